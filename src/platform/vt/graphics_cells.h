// How the terminal shows the graphics surface: one character per 8 x 8 text cell.
#pragma once

#include "console/frame.h"

namespace kr {

// The character that best shows text cell (row, col), 1-based, of the surface: the character
// itself where the cell's pixels are exactly a glyph of the font, otherwise an approximation
// of its pixels.
char32_t graphicsCellCharacter(const Surface& surface, int row, int col);

// For a font without the braille block: a braille character as the block or shade nearest its
// dots (a half block where its dots fill one half, else a shade by how many there are); any
// other character as it is.
char32_t brailleAsBlock(char32_t ch);

}  // namespace kr
