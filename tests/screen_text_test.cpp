#include "console/screen_text.h"

#include "console/surface.h"
#include "support.h"

namespace kr::test {
namespace {

// A kept frame to write into (large: on the heap).
std::unique_ptr<FrameCopy> blankFrame(DisplayMode mode) {
    auto f = std::make_unique<FrameCopy>();
    f->mode = mode;
    return f;
}

void put(FrameCopy& f, int row, int col, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        const int c = col + static_cast<int>(i);
        if (f.mode == DisplayMode::Text)
            cellAt(f.grid, row, c) = Cell{b, 14};
        else
            drawGlyph(f.surface, row, c, b);
    }
}

TEST(ScreenText, RowsReadAsTheirCharactersWithoutTrailingBlanks) {
    using namespace std::string_literals;
    const std::string letters(" Ää ─ x  "_cp), lettersRead("  Ää ─ x"_cp);
    const struct {
        DisplayMode mode;
        std::string written;  // code page 437, from column 2
        std::string bytes;    // what the row reads as
        std::string utf8;
    } cases[] = {
        {DisplayMode::Text, letters, lettersRead, "  Ää ─ x"},
        {DisplayMode::Graphics, letters, lettersRead, "  Ää ─ x"},
        // Byte 0 shows as a blank, so it ends a row as a blank does; inside a row it stays.
        {DisplayMode::Text, "a\0b\0 \0"s, " a\0b"s, " a b"},
        {DisplayMode::Text, "\0 \0"s, "", ""},
        {DisplayMode::Text, std::string(78, '=') + "|", " " + std::string(78, '=') + "|",
         " " + std::string(78, '=') + "|"},
    };
    for (const auto& c : cases) {
        auto f = blankFrame(c.mode);
        put(*f, 7, 2, c.written);
        EXPECT_EQ(rowBytes(f->frame(), 7), c.bytes) << c.utf8;
        EXPECT_EQ(rowText(f->frame(), 7), c.utf8) << c.utf8;
        EXPECT_EQ(rowBytes(f->frame(), 6), "") << c.utf8;
        EXPECT_EQ(rowBytes(f->frame(), 8), "") << c.utf8;
    }
}

TEST(ScreenText, TheModeDecidesWhatIsReadAndGraphicsCellsAreGlyphsOrNone) {
    auto f = blankFrame(DisplayMode::Text);
    put(*f, 1, 1, "teksti");
    drawGlyph(f->surface, 1, 1, 'G');
    drawGlyph(f->surface, 1, 3, 'H');
    EXPECT_EQ(rowText(f->frame(), 1), "teksti");
    f->mode = DisplayMode::Graphics;
    EXPECT_EQ(rowText(f->frame(), 1), "G H");

    // A cell whose pixels are no glyph (the melt shifted it, a picture) reads as '?'; the
    // last row, which the game never prints on, is read like the others.
    pixelAt(f->surface, 8 * 4 + 3, 5) = 1;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) pixelAt(f->surface, 8 * 5 + x, y) = 1;
    drawGlyph(f->surface, 1, 7, 'A');
    for (int y = 7; y >= 0; --y)  // one pixel down
        for (int x = 0; x < 8; ++x)
            pixelAt(f->surface, 8 * 6 + x, y) = y > 0 ? pixelAt(f->surface, 8 * 6 + x, y - 1) : 0;
    drawGlyph(f->surface, 25, 80, '#');
    EXPECT_EQ(rowBytes(f->frame(), 1), "G H ?" + std::string(1, static_cast<char>(0xDB)) + "?");
    EXPECT_EQ(rowText(f->frame(), 25), std::string(79, ' ') + "#");
}

TEST(ScreenText, BlankRowsGoAsAskedAndEveryRowEndsALine) {
    for (DisplayMode mode : {DisplayMode::Text, DisplayMode::Graphics}) {
        auto f = blankFrame(mode);
        put(*f, 3, 1, "kolme");
        put(*f, 5, 2, "viisi  ");  // a written row between them stays blank
        const std::string kept = "\n\nkolme\n\n viisi\n" + std::string(20, '\n');
        EXPECT_EQ(screenText(f->frame(), BlankRows::Keep), kept);
        EXPECT_EQ(screenText(f->frame(), BlankRows::DropBelow), "\n\nkolme\n\n viisi\n");
        EXPECT_EQ(screenText(f->frame(), BlankRows::DropAround), "kolme\n\n viisi\n");
        EXPECT_EQ(screenRows(f->frame(), BlankRows::DropAround),
                  (std::vector<std::string>{"kolme", "", " viisi"}));

        put(*f, 1, 1, "a");
        put(*f, 25, 80, "z");
        for (BlankRows blank : {BlankRows::Keep, BlankRows::DropBelow, BlankRows::DropAround})
            EXPECT_EQ(screenRows(f->frame(), blank).size(), 25u) << static_cast<int>(blank);

        auto none = blankFrame(mode);
        EXPECT_EQ(screenText(none->frame(), BlankRows::Keep), std::string(25, '\n'));
        EXPECT_EQ(screenText(none->frame(), BlankRows::DropBelow), "");
        EXPECT_EQ(screenText(none->frame(), BlankRows::DropAround), "");
    }
}

}  // namespace
}  // namespace kr::test
