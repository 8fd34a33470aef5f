// The character set a terminal speaks: UTF-8, an 8-bit set (ISO-8859-1, -15, KOI8 and the
// like) or plain ASCII. Output glyphs are encoded into it, and a glyph the set lacks becomes
// a plain ASCII stand-in of the same width (box lines as + - |), so a row never grows or
// shrinks; typed 8-bit characters are read back through the same table. Pure: the front end
// finds out which set the terminal has (the locale) and fills the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kr {

enum class Charset {
    Utf8,
    EightBit,  // `upper` says what bytes 0x80-0xFF show
    Ascii,
};

class GlyphSet {
  public:
    GlyphSet() = default;  // UTF-8
    static GlyphSet ascii();
    // An 8-bit set: upper[i] is the character of byte 0x80 + i, 0 where the byte shows none.
    static GlyphSet eightBit(const std::array<char32_t, 128>& upper);

    Charset kind() const { return kind_; }
    // The character that byte `b` (0x80-0xFF) of an 8-bit set stands for; 0 for none.
    char32_t upper(std::uint8_t b) const { return b >= 0x80 ? upper_[b - 0x80] : b; }

    // Appends `ch`, already safe to show (no control characters), in this set: exactly one
    // cell wide, as itself or as its stand-in.
    void append(std::string& out, char32_t ch) const;
    // How many bytes append() writes for `ch`.
    int length(char32_t ch) const;

  private:
    Charset kind_ = Charset::Utf8;
    std::array<char32_t, 128> upper_{};
    std::vector<std::pair<char32_t, std::uint8_t>> bytes_;  // sorted: character -> byte
};

// The glyph set of a character set by its name (as nl_langinfo(CODESET) gives it): UTF-8,
// ASCII, or an 8-bit set whose upper half `upperHalf` reads (false: a set it does not know,
// taken as ASCII).
using UpperHalfReader = bool (*)(const std::string& codeset, std::array<char32_t, 128>& upper);
GlyphSet glyphSetNamed(const std::string& codeset, UpperHalfReader upperHalf);

// The plain ASCII character that best stands in for `ch` in one cell.
char standIn(char32_t ch);

}  // namespace kr
