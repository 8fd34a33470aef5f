// A cell that holds exactly a glyph of the font shows as that character, so the farewell reads
// as text. Anything else (a cell the melt has shifted) shows as braille: 2 x 4 dots, each
// standing for a 4 x 2 block of pixels.
#include "platform/vt/graphics_cells.h"

#include <bit>
#include <cstdint>

#include "console/cp437.h"
#include "console/surface.h"

namespace kr {

namespace {

constexpr char32_t kFallbackBox = U'\u25A1';  // what the font draws for bytes it lacks

// The pixels of dot (column c, row r) of a braille cell: bits of the packed cell.
constexpr std::uint64_t dotMask(int c, int r) {
    std::uint64_t m = 0;
    for (int y = 2 * r; y < 2 * r + 2; ++y)
        for (int x = 4 * c; x < 4 * c + 4; ++x) m |= std::uint64_t{1} << (63 - (y * 8 + x));
    return m;
}

struct Dot {
    std::uint64_t mask;
    unsigned bit;  // braille dots 1-8, in the order of the code points' bits
};
constexpr Dot kDots[8] = {
    {dotMask(0, 0), 0x01}, {dotMask(0, 1), 0x02}, {dotMask(0, 2), 0x04}, {dotMask(1, 0), 0x08},
    {dotMask(1, 1), 0x10}, {dotMask(1, 2), 0x20}, {dotMask(0, 3), 0x40}, {dotMask(1, 3), 0x80},
};

// A dot is lit when a quarter of its pixels are: a one-pixel stroke through it is enough, a
// stray corner pixel is not.
constexpr int kLitPixels = 2;

char32_t braille(std::uint64_t bits) {
    unsigned dots = 0, touched = 0;
    for (const Dot& d : kDots) {
        const int n = std::popcount(bits & d.mask);
        if (n >= kLitPixels) dots |= d.bit;
        if (n > 0) touched |= d.bit;
    }
    // Sparse pixels never vanish: with nothing lit, every dot that has a pixel shows.
    if (dots == 0) dots = touched;
    return U'\u2800' + dots;
}

}  // namespace

char32_t graphicsCellCharacter(const Surface& surface, int row, int col) {
    const std::uint64_t bits = cellPixels(surface, row, col);
    if (bits == 0) return U' ';
    if (const int c = characterOfPixels(bits); c >= 0) {
        const auto ch = static_cast<std::uint8_t>(c);
        return glyphDrawn(ch) ? kCp437ToUnicode[ch] : kFallbackBox;
    }
    return braille(bits);
}

char32_t brailleAsBlock(char32_t ch) {
    if (ch < 0x2800 || ch > 0x28FF) return ch;
    // Dots 1-3 and 7 are the left column, 4-6 and 8 the right; 1, 2, 4, 5 the top half.
    const unsigned dots = ch - 0x2800;
    const int n = std::popcount(dots);
    const bool top = dots & 0x1B, bottom = dots & 0xE4;
    const bool left = dots & 0x47, right = dots & 0xB8;
    if (n == 0) return U' ';
    if (n == 8) return U'\u2588';
    if (!bottom) return U'\u2580';
    if (!top) return U'\u2584';
    if (!right) return U'\u258C';
    if (!left) return U'\u2590';
    return n <= 3 ? U'\u2591' : n <= 5 ? U'\u2592' : U'\u2593';
}

}  // namespace kr
