// Placeholder font: every byte draws a hollow box until the real font lands.
#include "console/graphics.h"

namespace kr {

const std::array<std::uint8_t, 8>& glyph8x8(std::uint8_t ch) {
    static const std::array<std::uint8_t, 8> box = {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};
    static const std::array<std::uint8_t, 8> blank = {};
    return ch == ' ' || ch == 0 ? blank : box;
}

}  // namespace kr
