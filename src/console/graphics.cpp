/*
 * Switches the console to its pixel surface and carries rectangles of pixels between that surface
 * and separate blocks.
 */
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
    // Both corners count, hence the + 1: x1 = 8 to x2 = 15 is 8 pixels.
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

// Nothing is clipped, so the block must fit: a row passing x = 639 would run on into the next one.
void drawBlock(Console& con, const PixelBlock& block, int x, int y) {
    auto from = block.pixels.begin();
    for (int by = 0; by < block.height; ++by, from += block.width)
        std::copy(from, from + block.width,
                  con.surface.pixels.begin() + ((y + by) * kSurfaceWidth + x));
    con.dirty = true;
}

}  // namespace kr
