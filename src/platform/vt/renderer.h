// How a frame becomes terminal output. Pure functions only: what the terminal can do goes in
// as TermCaps, what it shows now as TermScreen, and the bytes to send come out, so a test can
// feed them to a terminal emulator and compare its cells with the frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/frame.h"
#include "platform/vt/term_caps.h"

namespace kr {

// A colour as sent to the terminal: an ANSI or 256-colour index, or 0xRRGGBB in Direct.
using TermColour = std::uint32_t;
inline constexpr TermColour kDefaultColour = 0xFF000000u;  // the terminal's own default

// The terminal colour of a palette colour (levels 0-63).
TermColour terminalColour(Rgb level, ColourDepth depth, bool background);
// The 0-255 components of a 256-colour index as xterm defines them (16-255).
std::array<std::uint8_t, 3> xterm256Rgb(int index);

struct TermCell {
    char32_t ch = U' ';
    TermColour fg = kDefaultColour, bg = kDefaultColour;
    bool operator==(const TermCell&) const = default;
};

// What should be on the whole terminal: every cell and the cursor.
struct TermView {
    int rows = 0, cols = 0;
    std::vector<TermCell> cells;  // row-major
    bool cursorVisible = false;
    int cursorRow = 0, cursorCol = 0;  // 0-based, terminal coordinates
    // Where the hidden cursor is left for a screen reader or braille display; -1: anywhere.
    int focusRow = -1, focusCol = -1;
    TermCell& at(int r, int c) { return cells[static_cast<std::size_t>(r * cols + c)]; }
    const TermCell& at(int r, int c) const { return cells[static_cast<std::size_t>(r * cols + c)]; }
};

// The 80 x 25 canvas of a frame, in terminal colours, with its cursor.
struct Canvas {
    std::array<TermCell, kRows * kCols> cells;
    TermColour background = 0;  // palette entry 0: also paints the terminal around the canvas
    bool cursorVisible = false;
    int cursorRow = 1, cursorCol = 1;  // 1-based as in the frame; column 81 shown at 80
    int focusRow = 0, focusCol = 0;    // 1-based, the frame's focus; 0: none
};

// `braille`: the font shows the braille block, in which the graphics surface's shifted cells
// come; without it they come as blocks and shades (brailleAsBlock).
Canvas canvasOf(const Frame& frame, ColourDepth depth, bool braille = true);

// The smallest terminal that shows all of a text screen (the print area is rows 1-24).
inline constexpr int kMinRows = kPrintRows, kMinCols = kCols;

// Places the canvas on a terminal of the given size, centred; rows beyond 24 that do not fit
// are cut. A terminal smaller than kMinRows x kMinCols gets the tooSmallNotice instead.
TermView layoutView(const Canvas& canvas, int rows, int cols);
// What a terminal too small for the game shows: the size it has, the size needed, and that
// the game waits, in Finnish and English, centred in the default colours.
TermView tooSmallNotice(int rows, int cols);

// What the terminal shows now, as far as the renderer knows.
struct TermScreen {
    int rows = 0, cols = 0;
    bool valid = false;  // false: the contents are unknown and the next frame clears first
    std::vector<TermCell> cells;
    int cursorRow = -1, cursorCol = -1;  // -1: unknown
    bool penKnown = false;
    TermColour penFg = 0, penBg = 0;
    bool cursorShown = false;
};

// The bytes that turn `screen` into `want`, or "" when nothing changes. `screen` is updated to
// what the terminal then shows.
std::string renderFrame(TermScreen& screen, const TermView& want, const TermCaps& caps);
// The bytes that put the cursor where `want` has it (shown at a typed line, else at the
// focus), for after output that left it somewhere unknown (a picture).
std::string placeCursor(TermScreen& screen, const TermView& want, const TermCaps& caps);
// The bytes of one frame in the synchronized-output markers where the terminal has them, so
// that it shows the frame whole; "" stays "".
std::string synchronized(std::string body, const TermCaps& caps);

// The UTF-8 of a character that is safe to send: control characters never reach the
// terminal (they show as blanks).
void appendGlyph(std::string& out, char32_t ch);
// The same in the terminal's character set.
void appendGlyph(std::string& out, char32_t ch, const GlyphSet& glyphs);

}  // namespace kr
