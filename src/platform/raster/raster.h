// Frames as pictures: the VGA's text screen and the double-scanned graphics surface, as RGBA.
// Pure: no files, no windowing library, so every pixel front end (the window, the browser)
// stands on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame.h"

namespace kr {

inline constexpr int kTextPixelWidth = 720, kTextPixelHeight = 400;          // 80x25 cells of 9x16
inline constexpr int kGraphicsPixelWidth = 640, kGraphicsPixelHeight = 400;  // rows doubled
inline constexpr int kCellPixelWidth = 9, kCellPixelHeight = 16;
// The blinking underline of the text cursor: these pixel rows of its cell.
inline constexpr int kCursorFirstRow = 13, kCursorLastRow = 14;
// The cursor is on, then off, this long each.
inline constexpr double kCursorBlinkSeconds = 0.125;

struct Font8x16 {
    std::array<std::array<std::uint8_t, 16>, 256> rows{};  // bit 7 leftmost
};
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes/pixel, row-major
};
// A rectangle of an image's pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// The game's own 8x8 set with every row doubled: the fallback when no console font is found.
Font8x16 fallbackFont();
// Parses a PSF1 or PSF2 font already decompressed (8 pixels wide, 16 rows, at least 256
// glyphs; a Unicode table, when present, maps code page 437 to glyphs). False + message.
bool parsePsfFont(std::string_view bytes, Font8x16& font, std::string& error);
// The picture of a frame: 720x400 in text mode, 640x400 in graphics mode. `cursorOn` is the
// blink phase (the caller's clock decides it); the cursor shows only if frame.cursorVisible.
void rasterize(const Frame& frame, const Font8x16& font, bool cursorOn, Image& out);
// Brings `out`, the picture of `before` (its cursor in phase `beforeCursorOn`), up to `frame`:
// between two text frames in one palette only the changed cells and the cursor's are drawn
// again; otherwise the whole picture is. Returns the rectangle around what was drawn.
PixelRect rasterizeChanges(const Frame& frame, const Frame& before, bool beforeCursorOn,
                           const Font8x16& font, bool cursorOn, Image& out);
// The blink phase at a time in seconds: on for the first half of each period.
bool cursorPhaseOn(double seconds);

// The game's icon, kIconPixels square: the initials "KR" as the game shows them at the top
// left of its screen in its own character set, K in the title's light green and R in the
// menu's light red, on black (two cells; the ninth column of a letter is blank).
inline constexpr int kIconPixels = 16;
Image gameIcon();

}  // namespace kr
