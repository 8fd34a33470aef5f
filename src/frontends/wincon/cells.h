// A frame as the classic console shows it: 80 x 25 character cells with attributes, the 16
// console colours set from the frame's palette, and the cursor. Plain data, no windows.h.
#pragma once

#include <array>
#include <cstdint>

#include "console/frame.h"

namespace kr::wincon {

// One CHAR_INFO: a UTF-16 character and its attribute (foreground in the low four bits,
// background in the next four).
struct ConsoleCell {
    char16_t ch = u' ';
    std::uint16_t attributes = 7;
    bool operator==(const ConsoleCell&) const = default;
};
using ConsoleCells = std::array<ConsoleCell, kRows * kCols>;

// The console's 16 colours as COLORREFs (0x00BBGGRR).
using ColourTable = std::array<std::uint32_t, 16>;

// The cells of a frame. Text colour n is console colour n and every background is colour 0:
// the table below gives them the frame's palette, so the picture is exact. The graphics
// surface shows as colour 15 on 0, one character per 8 x 8 cell.
ConsoleCells consoleCells(const Frame& frame);
// The colour table that shows `frame`'s cells in the frame's colours (a flash changes them).
ColourTable colourTable(const Frame& frame);

// What an old console font can show for a character: the glyphs of code page 437 as they
// are, braille as the shade or half block nearest its dots, anything else as a full block
// or blank by whether it has ink.
char16_t classicGlyph(char32_t ch);

// Where the cursor goes, 0-based: at a typed line where it shows, otherwise (hidden) at the
// frame's focus, where a screen reader follows it.
struct CursorPlace {
    bool visible = false;
    int row = 0, col = 0;
    bool operator==(const CursorPlace&) const = default;
};
CursorPlace cursorPlace(const Frame& frame);

}  // namespace kr::wincon
