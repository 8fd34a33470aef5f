// Placeholder: a cell with any lit pixel shows as a full block.
#include "platform/terminal/graphics_cells.h"

namespace kr {

char32_t graphicsCellCharacter(const Surface& surface, int row, int col) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (pixelAt(surface, (col - 1) * 8 + x, (row - 1) * 8 + y)) return U'\u2588';
    return U' ';
}

}  // namespace kr
