// The 640 x 200 two-colour graphics surface and its 8 x 8 character set: pure pixel work,
// with nothing of the console model, so a front end can draw the surface without it.
#pragma once

#include <array>
#include <cstdint>

#include "console/frame.h"

namespace kr {

// The 8 x 8 glyph of a code page 437 byte: row 0 first, bit 7 the leftmost pixel.
const std::array<std::uint8_t, 8>& glyph8x8(std::uint8_t ch);
// Whether the font has a picture of the byte: every byte has one.
bool glyphDrawn(std::uint8_t ch);
// Draws a character into text cell (row, col), 1-based, replacing the cell's pixels.
void drawGlyph(Surface& surface, int row, int col, std::uint8_t ch);
// Moves text rows 2-24 of the surface up by one row and blanks row 24.
void scrollSurface(Surface& surface);

// The 64 pixels of text cell (row, col), 1-based, packed as a glyph's rows: row 0 in the top
// byte, the leftmost pixel of each row in the byte's bit 7.
std::uint64_t cellPixels(const Surface& surface, int row, int col);
std::uint64_t glyphPixels(std::uint8_t ch);
// The lowest byte whose glyph is exactly these pixels (packed as cellPixels packs them), so a
// cell of the surface can be read back as text; -1 where no glyph draws them, a blank included.
int characterOfPixels(std::uint64_t pixels);

}  // namespace kr
