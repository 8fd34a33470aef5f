// The exit screen's graphics mode on the console: the surface (console/surface.h) switched
// on, and blocks of its pixels copied and drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "console/console.h"
#include "console/surface.h"

namespace kr {

struct PixelBlock {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // row-major, 0 or 1
};

// Blank surface, text cursor at row 1, column 1.
void setGraphicsMode(Console& con);
// Copies the rectangle from (x1, y1) to (x2, y2), corners included.
PixelBlock copyBlock(const Console& con, int x1, int y1, int x2, int y2);
// Draws the block with its top-left corner at (x, y), replacing the pixels there.
void drawBlock(Console& con, const PixelBlock& block, int x, int y);

}  // namespace kr
