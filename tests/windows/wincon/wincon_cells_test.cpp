// A frame as the classic console's cells, colours and cursor.
#include <gtest/gtest.h>

#include <memory>

#include "console/frame_copy.h"
#include "frontends/wincon/cells.h"

namespace kr::wincon {
namespace {

TEST(WinConsoleCells, TextCellsAreCodePage437InTheirTextColourOnColourZero) {
    auto f = std::make_unique<FrameCopy>();
    cellAt(f->grid, 1, 1) = Cell{0x84, 14};  // ä
    cellAt(f->grid, 1, 2) = Cell{0xDB, 3};   // a full block
    cellAt(f->grid, 2, 80) = Cell{0x10, 9};  // the right-pointing triangle
    cellAt(f->grid, 25, 80) = Cell{0x00, 5};
    const ConsoleCells cells = consoleCells(f->frame());
    EXPECT_EQ(cells[0], (ConsoleCell{u'\u00E4', 14}));
    EXPECT_EQ(cells[1], (ConsoleCell{u'\u2588', 3}));
    EXPECT_EQ(cells[159], (ConsoleCell{u'\u25BA', 9}));
    EXPECT_EQ(cells[kRows * kCols - 1], (ConsoleCell{u' ', 5})) << "byte 0 shows as a blank";
    EXPECT_EQ(cells[2], (ConsoleCell{u' ', 7}));
}

TEST(WinConsoleCells, ColourTableIsTheFramesPaletteAndFollowsItsChanges) {
    auto f = std::make_unique<FrameCopy>();
    f->palette[20] = Rgb{42, 21, 0};  // text colour 6's entry
    f->palette[63] = Rgb{63, 63, 63};
    ColourTable t = colourTable(f->frame());
    EXPECT_EQ(t[6], 0x0055AAu) << "0x00BBGGRR, levels as the VGA's DAC makes them";
    EXPECT_EQ(t[15], 0xFFFFFFu);
    // A flash: the background's entry changes, and with it console colour 0.
    f->palette[0] = Rgb{63, 0, 0};
    t = colourTable(f->frame());
    EXPECT_EQ(t[0], 0x0000FFu);
}

TEST(WinConsoleCells, GraphicsShowWhiteOnBlackWhateverThePalette) {
    auto f = std::make_unique<FrameCopy>();
    f->mode = DisplayMode::Graphics;
    f->palette[0] = Rgb{10, 20, 30};
    f->palette[63] = Rgb{0, 0, 0};
    for (int y = 8; y < 16; ++y)  // cell (2, 3): every pixel lit
        for (int x = 16; x < 24; ++x) pixelAt(f->surface, x, y) = 1;
    const ConsoleCells cells = consoleCells(f->frame());
    EXPECT_EQ(cells[kCols + 2], (ConsoleCell{u'\u2588', 15}));
    EXPECT_EQ(cells[0], (ConsoleCell{u' ', 15}));
    const ColourTable t = colourTable(f->frame());
    EXPECT_EQ(t[0], 0u);
    EXPECT_EQ(t[15], 0xFFFFFFu);
}

TEST(WinConsoleCells, GlyphsAnOldConsoleFontHas) {
    struct Case {
        char32_t in;
        char16_t out;
    };
    const Case cases[] = {
        {U'A', u'A'},           {U'\u2022', u'\u2022'},  // in code page 437: as it is
        {U'\u28FF', u'\u2588'},                          // every braille dot
        {U'\u281B', u'\u2580'}, {U'\u28E4', u'\u2584'},  // the top or bottom half
        {U'\u2847', u'\u258C'}, {U'\u28B8', u'\u2590'},  // the left or right half
        {U'\u2881', u'\u2591'}, {U'\u28AA', u'\u2592'},  // scattered dots: a shade
        {U'\u2800', u' '},      {U'\u25A1', u'\u25A0'}, {U'\u4E00', u'\u2588'}, {U'\x1B', u' '},
        {U'\0', u' '},          {U'\x1F', u' '},        {U'\x7F', u' '},  // control codes: blank
    };
    for (const Case& c : cases)
        EXPECT_EQ(classicGlyph(c.in), c.out) << std::hex << static_cast<unsigned>(c.in);
}

TEST(WinConsoleCells, CursorAtTheTypedLineOrHiddenAtTheFocus) {
    auto f = std::make_unique<FrameCopy>();
    f->cursorVisible = true;
    f->cursorRow = 5;
    f->cursorCol = 81;  // wrap pending: shown on the last column
    EXPECT_EQ(cursorPlace(f->frame()), (CursorPlace{true, 4, 79}));
    f->cursorVisible = false;
    f->focus = Focus{FocusKind::Menu, 12, 33, "UIP", ""};
    EXPECT_EQ(cursorPlace(f->frame()), (CursorPlace{false, 11, 32}));
}

}  // namespace
}  // namespace kr::wincon
