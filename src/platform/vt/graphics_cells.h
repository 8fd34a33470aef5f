// How the terminal shows the graphics surface: one character per 8 x 8 text cell.
#pragma once

#include "console/frame.h"

namespace kr {

// The character that best shows text cell (row, col), 1-based, of the surface: the character
// itself where the cell's pixels are exactly a glyph of the font, otherwise an approximation
// of its pixels.
char32_t graphicsCellCharacter(const Surface& surface, int row, int col);

}  // namespace kr
