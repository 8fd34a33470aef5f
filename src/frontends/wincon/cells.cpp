/*
 * Turns one frame into what a classic console needs: character cells, a 16-entry colour table and
 * a cursor position. Cell attributes are indexes into that table, so the cells and the table must
 * come from the same frame. The functions keep no state between calls.
 */
#include "frontends/wincon/cells.h"

#include <algorithm>

#include "console/cp437.h"
#include "platform/vt/graphics_cells.h"

namespace kr::wincon {

namespace {

constexpr std::uint16_t kGraphicsAttributes = 15;  // colour 15 on colour 0

std::uint32_t colourRef(Rgb c) {
    return std::uint32_t{levelTo8Bit(c.r)} | std::uint32_t{levelTo8Bit(c.g)} << 8 |
           std::uint32_t{levelTo8Bit(c.b)} << 16;
}

// Any of the 256 glyphs, the ones of the control bytes (the card suits, the arrows) too.
bool inCodePage(char32_t ch) {
    if (ch < 0x80) return true;
    for (char32_t g : kCp437ToUnicode)
        if (g == ch) return true;
    return false;
}

}  // namespace

char16_t classicGlyph(char32_t ch) {
    // Must come before inCodePage, which accepts everything below 0x80 and would let control codes
    // through.
    if (ch < 0x20 || ch == 0x7F) return u' ';
    if (inCodePage(ch)) return static_cast<char16_t>(ch);
    if (ch >= 0x2800 && ch <= 0x28FF) return static_cast<char16_t>(brailleAsBlock(ch));
    if (ch == U'\u25A1') return u'\u25A0';  // the font's box for a byte it lacks
    return ch == U' ' || ch == 0xA0 ? u' ' : u'\u2588';
}

ConsoleCells consoleCells(const Frame& frame) {
    ConsoleCells cells;
    if (frame.mode == DisplayMode::Graphics) {
        // Rows and columns count from 1 here, the array from 0: row 2, column 1 is cell 80.
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c)
                cells[static_cast<std::size_t>((r - 1) * kCols + (c - 1))] = ConsoleCell{
                    classicGlyph(graphicsCellCharacter(frame.surface, r, c)), kGraphicsAttributes};
        return cells;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = frame.grid[i];
        // The mask drops the high bits, leaving background 0: colour 0x1E becomes attribute 14.
        cells[i] = ConsoleCell{static_cast<char16_t>(kCp437ToUnicode[cell.ch]),
                               static_cast<std::uint16_t>(cell.colour & 15u)};
    }
    return cells;
}

ColourTable colourTable(const Frame& frame) {
    ColourTable table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = colourRef(frame.palette[static_cast<std::size_t>(kTextColourEntry[i])]);
    if (frame.mode == DisplayMode::Graphics) {
        // The surface is white on black whatever the text palette holds.
        table[0] = colourRef(Rgb{0, 0, 0});
        // Entries 0 and 15 are set after the loop, which would otherwise overwrite them with
        // palette colours.
        table[kGraphicsAttributes] = colourRef(Rgb{63, 63, 63});
    }
    return table;
}

CursorPlace cursorPlace(const Frame& frame) {
    // Clamped before the 1 is taken off, so row 0 gives 0 and row 26 gives 24.
    if (frame.cursorVisible)
        return {true, std::clamp(frame.cursorRow, 1, kRows) - 1,
                std::clamp(frame.cursorCol, 1, kCols) - 1};
    return {false, std::clamp(frame.focus.row, 1, kRows) - 1,
            std::clamp(frame.focus.col, 1, kCols) - 1};
}

}  // namespace kr::wincon
