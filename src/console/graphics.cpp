#include "console/graphics.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kr {

void setGraphicsMode(Console& con) {
    con.mode = DisplayMode::Graphics;
    con.surface.pixels.fill(0);
    con.row = 1;
    con.col = 1;
    con.dirty = true;
}

PixelBlock copyBlock(const Console& con, int x1, int y1, int x2, int y2) {
    PixelBlock b;
    b.width = x2 - x1 + 1;
    b.height = y2 - y1 + 1;
    b.pixels.resize(static_cast<std::size_t>(b.width * b.height));
    auto out = b.pixels.begin();
    for (int y = y1; y <= y2; ++y) {
        const auto from = con.surface.pixels.begin() + (y * kSurfaceWidth + x1);
        out = std::copy(from, from + b.width, out);
    }
    return b;
}

void drawBlock(Console& con, const PixelBlock& block, int x, int y) {
    auto from = block.pixels.begin();
    for (int by = 0; by < block.height; ++by, from += block.width)
        std::copy(from, from + block.width,
                  con.surface.pixels.begin() + ((y + by) * kSurfaceWidth + x));
    con.dirty = true;
}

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
    std::copy(p.begin() + rowBytes, p.begin() + rowBytes * kPrintRows, p.begin());
    std::fill(p.begin() + rowBytes * (kPrintRows - 1), p.begin() + rowBytes * kPrintRows, 0);
}

std::uint64_t cellPixels(const Surface& surface, int row, int col) {
    std::uint64_t bits = 0;
    const std::uint8_t* p =
        &surface.pixels[static_cast<std::size_t>((row - 1) * 8 * kSurfaceWidth + (col - 1) * 8)];
    for (int y = 0; y < 8; ++y, p += kSurfaceWidth) {
        if constexpr (std::endian::native == std::endian::little) {
            // The terminal asks for every cell of every frame: gather a row's eight 0/1 bytes
            // into one byte with a multiply, leftmost pixel into bit 7.
            std::uint64_t row8;
            std::memcpy(&row8, p, sizeof row8);
            row8 &= 0x0101010101010101u;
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

}  // namespace kr
