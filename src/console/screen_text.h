// The screen read back as text: for whatever shows the game's words without its pictures (the
// words left after the game, the replay's last screen, a plain or spoken console) and for the
// tests. Each row loses its trailing blanks.
#pragma once

#include <string>
#include <vector>

#include "console/frame.h"

namespace kr {

// Row `row` (1-25) of what the frame shows, as code page 437 bytes. A text cell is its byte;
// a graphics cell is the character whose glyph its pixels are exactly, a blank where none is
// lit, and '?' where they are no glyph (a picture, a cell the melt has shifted).
std::string rowBytes(const Frame& frame, int row);
// The same in UTF-8.
std::string rowText(const Frame& frame, int row);

// Which blank rows a whole screen keeps.
enum class BlankRows {
    Keep,        // all 25, the screen as it stands
    DropBelow,   // those below the last written row go
    DropAround,  // those above the first and below the last written row go
};

// The rows as rowBytes gives them, blank ones as `blank` says.
std::vector<std::string> screenRows(const Frame& frame, BlankRows blank);
// The same in UTF-8, each row ended by a newline.
std::string screenText(const Frame& frame, BlankRows blank);

}  // namespace kr
