/*
 * Encodes characters for a terminal that speaks UTF-8, an 8-bit set or ASCII, and replaces what
 * the set lacks with one ASCII character. glyphSetNamed() picks the set from a codeset name and
 * has the caller's reader fill the upper half when it is an 8-bit one. eightBit() turns that table
 * into a sorted reverse index, which append() searches for each character beyond ASCII. standIn()
 * supplies the replacement when the search fails, and for ASCII terminals.
 */
#include "platform/vt/charset.h"

#include <algorithm>
#include <bit>
#include <cctype>

#include "console/cp437.h"

namespace kr {

namespace {

// Latin-1's upper half, U+00A0 to U+00FF, as ASCII: letters without their accents.
constexpr std::string_view kLatin1StandIns =
    " !cL$Y|S\"ca<--R-o+23'uP.,1o>///?"
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPB"
    "aaaaaaaceeeeiiiidnooooo/ouuuuypy";

struct StandIn {
    char32_t ch;
    char ascii;
};

// The rest of the code page's glyphs, and the few the terminal front end adds.
constexpr StandIn kStandIns[] = {
    {U'☺', 'o'}, {U'☻', 'o'}, {U'♥', '*'}, {U'♦', '*'}, {U'♣', '*'}, {U'♠', '*'}, {U'•', '*'},
    {U'◘', '#'}, {U'○', 'o'}, {U'◙', '#'}, {U'♂', 'o'}, {U'♀', 'o'}, {U'♪', '*'}, {U'♫', '*'},
    {U'☼', '*'}, {U'►', '>'}, {U'◄', '<'}, {U'↕', '|'}, {U'‼', '!'}, {U'¶', 'P'}, {U'§', 'S'},
    {U'▬', '-'}, {U'↨', '|'}, {U'↑', '^'}, {U'↓', 'v'}, {U'→', '>'}, {U'←', '<'}, {U'∟', 'L'},
    {U'↔', '-'}, {U'▲', '^'}, {U'▼', 'v'}, {U'⌂', '^'}, {U'₧', 'P'}, {U'ƒ', 'f'}, {U'⌐', '-'},
    {U'░', '.'}, {U'▒', ':'}, {U'▓', '#'}, {U'█', '#'}, {U'▄', '#'}, {U'▌', '#'}, {U'▐', '#'},
    {U'▀', '#'}, {U'■', '#'}, {U'α', 'a'}, {U'Γ', 'G'}, {U'π', 'p'}, {U'Σ', 'S'}, {U'σ', 's'},
    {U'τ', 't'}, {U'Φ', 'F'}, {U'Θ', 'O'}, {U'Ω', 'O'}, {U'δ', 'd'}, {U'∞', '8'}, {U'φ', 'f'},
    {U'ε', 'e'}, {U'∩', 'n'}, {U'≡', '='}, {U'≥', '>'}, {U'≤', '<'}, {U'⌠', '|'}, {U'⌡', '|'},
    {U'≈', '~'}, {U'∙', '.'}, {U'√', 'v'}, {U'ⁿ', 'n'}, {U'€', 'E'},
};

// Box drawing (U+2500-U+257F): lines that only run across are '-', only up and down '|',
// every corner, tee and cross '+'.
char boxStandIn(char32_t ch) {
    switch (ch) {
        case U'─':
        case U'═':
        case U'━':
        case U'╌':
        case U'┄':
            return '-';
        case U'│':
        case U'║':
        case U'┃':
        case U'╎':
        case U'┆':
            return '|';
        default:
            return '+';
    }
}

}  // namespace

// Ranges are tried before the list, and whatever matches nothing, control characters included,
// becomes '?', so the result is always printable ASCII.
char standIn(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
    // The table is indexed from U+00A0: for U+00E9 the index is 0x49, or 73, the tenth character
    // of the third row, 'e'.
    if (ch >= 0xA0 && ch <= 0xFF) return kLatin1StandIns[ch - 0xA0];
    if (ch >= 0x2500 && ch <= 0x257F) return boxStandIn(ch);
    if (ch >= 0x2800 && ch <= 0x28FF) {  // braille: as dark as its dots
        // The low eight bits hold one bit per dot, giving 0 to 8 and so nine entries in the
        // string. U+2807 has three dots and shows ':', U+28FF has eight and shows '#'.
        const int dots = std::popcount(static_cast<unsigned>(ch - 0x2800));
        return " ..::+*##"[dots];
    }
    for (const StandIn& s : kStandIns)
        if (s.ch == ch) return s.ascii;
    if (ch == U'\u00D7') return 'x';
    return '?';
}

GlyphSet GlyphSet::ascii() {
    GlyphSet g;
    g.kind_ = Charset::Ascii;
    return g;
}

// Keeps two views that must agree: upper_ from byte to character, for reading typed bytes, and
// bytes_ from character to byte, for output. An entry refused for one is zeroed in the other.
GlyphSet GlyphSet::eightBit(const std::array<char32_t, 128>& upper) {
    GlyphSet g;
    g.kind_ = Charset::EightBit;
    g.upper_ = upper;
    for (int i = 0x20; i < 0x80; ++i) {  // 0x80-0x9F are C1 controls: never sent as glyphs
        const char32_t c = upper[static_cast<std::size_t>(i)];
        // Index i is byte 0x80 + i, so U+20AC at index 0x24 is stored with byte 0xA4. Characters
        // below 0xA0 are refused: ASCII is sent directly by append(), and 0x80 to 0x9F are
        // controls.
        if (c >= 0xA0 && c <= 0x10FFFF)
            g.bytes_.emplace_back(c, static_cast<std::uint8_t>(0x80 + i));
        else
            g.upper_[static_cast<std::size_t>(i)] = 0;
    }
    for (int i = 0; i < 0x20; ++i) g.upper_[static_cast<std::size_t>(i)] = 0;
    // append() does a binary search, which needs this order. Pairs sort by character, then by
    // byte.
    std::sort(g.bytes_.begin(), g.bytes_.end());
    return g;
}

void GlyphSet::append(std::string& out, char32_t ch) const {
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
        return;
    }
    switch (kind_) {
        case Charset::Utf8:
            appendUtf8(out, ch);
            return;
        case Charset::EightBit: {
            // Byte 0 sorts before any stored byte, so the search lands on the first pair for ch;
            // if two bytes show the same character, the lower one is sent.
            const auto at = std::lower_bound(bytes_.begin(), bytes_.end(),
                                             std::pair<char32_t, std::uint8_t>{ch, 0});
            if (at != bytes_.end() && at->first == ch) {
                out.push_back(static_cast<char>(at->second));
                return;
            }
            out.push_back(standIn(ch));
            return;
        }
        case Charset::Ascii:
            out.push_back(standIn(ch));
            return;
    }
}

int GlyphSet::length(char32_t ch) const {
    if (kind_ != Charset::Utf8 || ch < 0x80) return 1;
    return ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

}  // namespace kr

namespace kr {

GlyphSet glyphSetNamed(const std::string& codeset, UpperHalfReader upperHalf) {
    std::string name;
    // Spellings vary, so only letters and digits count, in upper case: "utf-8" becomes "UTF8". The
    // casts matter because the ctype functions are undefined for negative char values.
    for (char c : codeset)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (name == "UTF8") return GlyphSet{};
    if (name.empty() || name == "ANSIX341968" || name == "ASCII" || name == "USASCII" ||
        name == "646")
        return GlyphSet::ascii();
    std::array<char32_t, 128> upper{};
    // The reader gets the codeset name as it was given, not the reduced one. Without a reader, or
    // when it fails, ASCII is used and upper is discarded, even if partly filled.
    if (!upperHalf || !upperHalf(codeset, upper)) return GlyphSet::ascii();
    return GlyphSet::eightBit(upper);
}

}  // namespace kr
