// What the console model hands to a platform to show: plain data, no behaviour.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kr {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr int kPrintRows = 24;  // row 25 is never written

struct Cell {
    std::uint8_t ch = ' ';    // code page 437 byte
    std::uint8_t colour = 7;  // text colour 0-15, shown through its palette entry
    bool operator==(const Cell&) const = default;
};
using TextGrid = std::array<Cell, kRows * kCols>;  // row-major, row 1 column 1 first

inline Cell& cellAt(TextGrid& g, int row, int col) {
    return g[(row - 1) * kCols + (col - 1)];
}
inline const Cell& cellAt(const TextGrid& g, int row, int col) {
    return g[(row - 1) * kCols + (col - 1)];
}

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;  // levels 0-63
    bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 256>;

// The 8-bit value of a palette level as the VGA's DAC makes it: the six bits it reads, with
// their top two repeated below, so that 63 is full. Every front end shows colours through
// this, so the terminal and the window agree to the last bit.
constexpr std::uint8_t levelTo8Bit(int level) {
    const int v = level & 63;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The palette entry through which each of the 16 text colours is shown.
inline constexpr std::array<int, 16> kTextColourEntry = {0,  1,  2,  3,  4,  5,  20, 7,
                                                         56, 57, 58, 59, 60, 61, 62, 63};

// The 640 x 200 two-colour graphics surface: one byte per pixel, 0 black, 1 white.
inline constexpr int kSurfaceWidth = 640;
inline constexpr int kSurfaceHeight = 200;
struct Surface {
    std::array<std::uint8_t, kSurfaceWidth * kSurfaceHeight> pixels{};
};
inline std::uint8_t& pixelAt(Surface& s, int x, int y) {
    return s.pixels[y * kSurfaceWidth + x];
}
inline std::uint8_t pixelAt(const Surface& s, int x, int y) {
    return s.pixels[y * kSurfaceWidth + x];
}

enum class DisplayMode { Text, Graphics };

// What the game waits for while a frame shows, and where a reader (a screen reader, a braille
// display, a speaking or plain front end) should look on it.
enum class FocusKind {
    None,  // no wait (an effect step, a frame on the way): the focus is as for Key
    Line,  // a typed line: the focus is right after what has been typed so far
    Menu,  // a letter menu: the focus is the "(" of its first option on the screen
    Key,   // any other key: the focus is the first character of the last line printed
};
struct Focus {
    FocusKind kind = FocusKind::None;
    int row = 1, col = 1;  // 1-based
    std::string menuKeys;  // a menu's letters on offer, upper case
    // A question's choices as a reader tells them, where the screen shows only their letters
    // ("(K/E)"): "K Kyllä, E Ei" in code page 437; empty for a menu of "(X) text" options.
    std::string menuWords;
    bool operator==(const Focus&) const = default;
};

struct Frame {
    DisplayMode mode;
    const TextGrid& grid;      // meaningful in text mode
    const Palette& palette;    // background of every cell is entry 0
    const Surface& surface;    // meaningful in graphics mode
    int cursorRow, cursorCol;  // 1-based; column 81 means "wrap pending"
    bool cursorVisible;        // true only while a typed line is being read
    Focus focus{};
    int clears = 0;  // times the screen was cleared so far: a reader's new screen
};

// How a frame is to be shown. Effect steps (fades, the melt) are held for a moment so they
// can be seen; a platform that falls behind may drop a droppable step, never a final one.
struct Pace {
    double holdSeconds = 0;
    bool droppable = false;
};

}  // namespace kr
