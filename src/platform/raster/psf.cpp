// PC screen fonts (PSF1 and PSF2), already decompressed. Only 8 x 16 fonts of at least 256
// glyphs fit the text screen; everything read from the file is checked against its length.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "console/cp437.h"
#include "platform/raster/raster.h"

namespace kr {

namespace {

constexpr std::size_t kGlyphBytes = 16;  // 8 pixels wide: one byte a row

// Builds the value from the highest byte down, so the byte at `at` ends up lowest: 10 01 00 00
// reads as 0x110, or 272. It checks no length itself; parsePsf2 calls it only once the 32 header
// bytes are known to be there.
std::uint32_t le32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// First glyph of each Unicode character the table names on its own (sequences are skipped).
using UnicodeMap = std::unordered_map<char32_t, std::size_t>;

void noteGlyph(UnicodeMap& map, char32_t c, std::size_t glyph) {
    map.emplace(c, glyph);  // keeps the first glyph named for a character
}

// PSF1: per glyph, 16-bit little-endian characters; 0xFFFE starts sequences, 0xFFFF ends.
UnicodeMap psf1Table(std::string_view t, std::size_t glyphs) {
    UnicodeMap map;
    std::size_t glyph = 0, i = 0;
    bool inSequences = false;
    // Stopping at `glyphs` keeps each index in the map below the font's glyph count, which fill()
    // relies on when it reads the glyph data. A single odd byte at the end is ignored, and a table
    // that ends early just leaves the remaining glyphs unnamed.
    while (glyph < glyphs && i + 1 < t.size()) {
        const auto c = static_cast<char32_t>(static_cast<std::uint8_t>(t[i]) |
                                             (static_cast<std::uint8_t>(t[i + 1]) << 8));
        i += 2;
        if (c == 0xFFFF) {
            ++glyph;
            inSequences = false;
        } else if (c == 0xFFFE) {
            // Holds until the next 0xFFFF: a sequence's characters together describe the glyph, so
            // none of them may claim it alone.
            inSequences = true;
        } else if (!inSequences) {
            noteGlyph(map, c, glyph);
        }
    }
    return map;
}

// PSF2: per glyph, UTF-8 characters; byte 0xFE starts sequences, 0xFF ends.
UnicodeMap psf2Table(std::string_view t, std::size_t glyphs) {
    UnicodeMap map;
    std::size_t glyph = 0, i = 0;
    while (glyph < glyphs && i < t.size()) {
        // Neither 0xFE nor 0xFF can occur in valid UTF-8, so both marks can be searched for before
        // anything is decoded.
        std::size_t end = i;
        while (end < t.size() && static_cast<std::uint8_t>(t[end]) != 0xFF) ++end;
        std::size_t singles = i;
        while (singles < end && static_cast<std::uint8_t>(t[singles]) != 0xFE) ++singles;
        // Only the part before the first 0xFE is decoded. For 41 FE 41 CC 81 FF, `end` is 5 and
        // `singles` is 1, so the entry is the one byte 41 and the glyph is noted for "A" alone.
        const std::string_view entry = t.substr(i, singles - i);
        std::size_t j = 0;
        while (j < entry.size()) {
            // The loop has no step of its own and depends on this call to move `j` forward.
            // U+FFFD, the replacement character, is not entered in the map.
            const char32_t c = detail::decodeUtf8(entry.data(), entry.size(), j);
            if (c != 0xFFFD) noteGlyph(map, c, glyph);
        }
        // Steps over the 0xFF. If the last entry has none, `end` is the table's size and `i`
        // passes it, which ends the loop.
        i = end + 1;
        ++glyph;
    }
    return map;
}

// Table entries and the bytes 0-255 are all below `glyphs`, so every index is in range.
void fill(std::string_view glyphData, const UnicodeMap* table, Font8x16& font) {
    // Built on the first call and kept for later ones.
    static const Font8x16 own = fallbackFont();
    for (std::size_t b = 0; b < 256; ++b) {
        // Without a table the font is taken to be in code page order already, so byte b uses glyph
        // b. With one, the byte goes through its Unicode character to the glyph named for it.
        std::size_t index = b;
        if (table) {
            const auto it = table->find(kCp437ToUnicode[b]);
            if (it == table->end()) {
                // The font has no such character: the game's own glyph stands in.
                font.rows[b] = own.rows[b];
                continue;
            }
            index = it->second;
        }
        for (std::size_t y = 0; y < kGlyphBytes; ++y)
            font.rows[b][y] = static_cast<std::uint8_t>(glyphData[index * kGlyphBytes + y]);
    }
}

bool parsePsf1(std::string_view bytes, Font8x16& font, std::string& error) {
    if (bytes.size() < 4) {
        error = "the PSF1 header is cut short";
        return false;
    }
    const auto mode = static_cast<std::uint8_t>(bytes[2]);
    const auto height = static_cast<std::uint8_t>(bytes[3]);
    if (height != 16) {
        error = "the font is " + std::to_string(height) + " rows high, not 16";
        return false;
    }
    // Bit 0 of the mode doubles the glyph count, so the glyphs take 4096 or 8192 bytes.
    const std::size_t glyphs = (mode & 0x01) ? 512 : 256;
    const std::string_view body = bytes.substr(4);
    if (body.size() < glyphs * kGlyphBytes) {
        error = "the font's glyphs are cut short";
        return false;
    }
    const std::string_view data = body.substr(0, glyphs * kGlyphBytes);
    if (mode & 0x06) {
        const UnicodeMap table = psf1Table(body.substr(glyphs * kGlyphBytes), glyphs);
        fill(data, &table, font);
        return true;
    }
    fill(data, nullptr, font);
    return true;
}

bool parsePsf2(std::string_view bytes, Font8x16& font, std::string& error) {
    if (bytes.size() < 32) {
        error = "the PSF2 header is cut short";
        return false;
    }
    const std::uint32_t headerSize = le32(bytes, 8), flags = le32(bytes, 12);
    const std::uint32_t glyphs = le32(bytes, 16), glyphSize = le32(bytes, 20);
    const std::uint32_t height = le32(bytes, 24), width = le32(bytes, 28);
    if (width != 8 || height != 16) {
        error = "the font is " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, not 8x16";
        return false;
    }
    if (glyphSize != kGlyphBytes) {
        error = "the font's glyphs are " + std::to_string(glyphSize) + " bytes, not 16";
        return false;
    }
    if (glyphs < 256) {
        error = "the font has " + std::to_string(glyphs) + " glyphs, fewer than 256";
        return false;
    }
    // The order matters: the subtraction is unsigned and would wrap if headerSize could exceed the
    // file's size. The product is taken in 64 bits because 0x10000000 glyphs of 16 bytes make
    // 2^32, which a 32-bit size would turn into 0 and let through.
    if (headerSize < 32 || headerSize > bytes.size() ||
        static_cast<std::uint64_t>(glyphs) * kGlyphBytes > bytes.size() - headerSize) {
        error = "the font's glyphs are cut short";
        return false;
    }
    const std::size_t dataSize = static_cast<std::size_t>(glyphs) * kGlyphBytes;
    // The glyphs start at the header's stated size, not at byte 32, so a longer header is skipped
    // whole.
    const std::string_view data = bytes.substr(headerSize, dataSize);
    if (flags & 0x01) {
        const UnicodeMap table = psf2Table(bytes.substr(headerSize + dataSize), glyphs);
        fill(data, &table, font);
        return true;
    }
    fill(data, nullptr, font);
    return true;
}

}  // namespace

bool parsePsfFont(std::string_view bytes, Font8x16& font, std::string& error) {
    // Parsing goes into a local font, so the caller's `font` keeps its old contents when the
    // result is false. `error` is set on failure only and is not cleared on success.
    Font8x16 parsed;
    bool ok = false;
    if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0x36 &&
        static_cast<std::uint8_t>(bytes[1]) == 0x04)
        ok = parsePsf1(bytes, parsed, error);
    else if (bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\x72\xB5\x4A\x86", 4))
        ok = parsePsf2(bytes, parsed, error);
    else
        error = "not a PSF1 or PSF2 font";
    if (ok) font = parsed;
    return ok;
}

}  // namespace kr
