/*
 * Draws, scrolls and recognises 8 x 8 characters on the pixel surface. Recognition packs a cell
 * and every glyph into 64-bit numbers of the same layout, so finding a character is one table
 * lookup.
 */
#include "console/surface.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace kr {

void drawGlyph(Surface& surface, int row, int col, std::uint8_t ch) {
    const auto& g = glyph8x8(ch);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixelAt(surface, (col - 1) * 8 + x, (row - 1) * 8 + y) =
                (g[static_cast<std::size_t>(y)] >> (7 - x)) & 1;
}

void scrollSurface(Surface& surface) {
    auto& p = surface.pixels;
    const auto rowBytes = static_cast<std::ptrdiff_t>(kSurfaceWidth * 8);
    // Copying forwards is right for this overlap: each byte is read before the copy writes over
    // it. Row 25 lies past both ranges and keeps its pixels.
    std::copy(p.begin() + rowBytes, p.begin() + rowBytes * kPrintRows, p.begin());
    std::fill(p.begin() + rowBytes * (kPrintRows - 1), p.begin() + rowBytes * kPrintRows, 0);
}

std::uint64_t cellPixels(const Surface& surface, int row, int col) {
    std::uint64_t bits = 0;
    const std::uint8_t* p =
        &surface.pixels[static_cast<std::size_t>((row - 1) * 8 * kSurfaceWidth + (col - 1) * 8)];
    for (int y = 0; y < 8; ++y, p += kSurfaceWidth) {
        if constexpr (std::endian::native == std::endian::little) {
            // The terminal and the replay read every cell of every graphics frame: gather a row's
            // eight 0/1 bytes into one byte with a multiply, leftmost pixel into bit 7.
            std::uint64_t row8;
            std::memcpy(&row8, p, sizeof row8);
            row8 &= 0x0101010101010101u;
            // Pixel x sits at bit 8x and the factor's bit 63 - 9x lifts it to bit 63 - x. No two
            // partial products share a bit, so nothing carries. The leftmost pixel alone gives
            // 0x80.
            bits = (bits << 8) | ((row8 * 0x8040201008040201u) >> 56);
        } else {
            for (int x = 0; x < 8; ++x) bits = (bits << 1) | (p[x] & 1u);
        }
    }
    return bits;
}

std::uint64_t glyphPixels(std::uint8_t ch) {
    std::uint64_t bits = 0;
    for (std::uint8_t r : glyph8x8(ch)) bits = (bits << 8) | r;
    return bits;
}

int characterOfPixels(std::uint64_t pixels) {
    static const auto table = [] {
        std::unordered_map<std::uint64_t, std::uint8_t> t;
        for (int b = 0; b < 256; ++b) {
            const auto ch = static_cast<std::uint8_t>(b);
            // Bytes come in rising order and emplace keeps the first entry, so the lowest byte
            // wins among equal glyphs. Blank glyphs stay out, which makes a blank cell return -1.
            if (const std::uint64_t bits = glyphPixels(ch); bits != 0) t.emplace(bits, ch);
        }
        return t;
    }();
    const auto it = table.find(pixels);
    return it == table.end() ? -1 : it->second;
}

}  // namespace kr
