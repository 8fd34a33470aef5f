#include "console/graphics.h"

#include <algorithm>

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
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.pixels[static_cast<std::size_t>(y * b.width + x)] = pixelAt(con.surface, x1 + x, y1 + y);
    return b;
}

void drawBlock(Console& con, const PixelBlock& block, int x, int y) {
    for (int by = 0; by < block.height; ++by)
        for (int bx = 0; bx < block.width; ++bx)
            pixelAt(con.surface, x + bx, y + by) =
                block.pixels[static_cast<std::size_t>(by * block.width + bx)];
    con.dirty = true;
}

void drawGlyph(Surface& surface, int row, int col, std::uint8_t ch) {
    const auto& g = glyph8x8(ch);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixelAt(surface, (col - 1) * 8 + x, (row - 1) * 8 + y) = (g[static_cast<std::size_t>(y)] >> (7 - x)) & 1;
}

void scrollSurface(Surface& surface) {
    auto& p = surface.pixels;
    const auto rowBytes = static_cast<std::ptrdiff_t>(kSurfaceWidth * 8);
    std::copy(p.begin() + rowBytes, p.begin() + rowBytes * kPrintRows, p.begin());
    std::fill(p.begin() + rowBytes * (kPrintRows - 1), p.begin() + rowBytes * kPrintRows, 0);
}

}  // namespace kr
