// The 640 x 200 two-colour graphics surface, used only by the exit screen: text in the same
// 80 x 25 grid of 8 x 8 cells, white on black, and blocks of pixels copied and drawn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/console.h"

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

// The 8 x 8 glyph of a code page 437 byte: row 0 first, bit 7 the leftmost pixel.
const std::array<std::uint8_t, 8>& glyph8x8(std::uint8_t ch);
// False for the bytes the font has no picture of: they all show the same small box.
bool glyphDrawn(std::uint8_t ch);
// Draws a character into text cell (row, col), 1-based, replacing the cell's pixels.
void drawGlyph(Surface& surface, int row, int col, std::uint8_t ch);
// Moves text rows 2-24 of the surface up by one row and blanks row 24.
void scrollSurface(Surface& surface);

// The 64 pixels of text cell (row, col), 1-based, packed as a glyph's rows: row 0 in the top
// byte, the leftmost pixel of each row in the byte's bit 7.
std::uint64_t cellPixels(const Surface& surface, int row, int col);
std::uint64_t glyphPixels(std::uint8_t ch);

}  // namespace kr
