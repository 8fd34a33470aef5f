#include "platform/vt/graphics_cells.h"

#include <string>

#include "console/graphics.h"
#include "support.h"

namespace kr::test {
namespace {

std::string shownRow(const Surface& s, int row, int from = 1, int to = kCols) {
    std::string out;
    for (int col = from; col <= to; ++col) appendUtf8(out, graphicsCellCharacter(s, row, col));
    return out;
}

// Sets the pixels of cell (row, col) from eight rows of '#' and '.'.
void paintCell(Surface& s, int row, int col, const char* const (&art)[8]) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixelAt(s, (col - 1) * 8 + x, (row - 1) * 8 + y) = art[y][x] == '#' ? 1 : 0;
}

TEST(GraphicsCells, CellsHoldingAGlyphShowItsCharacter) {
    Rig rig;
    Console& con = rig.con;
    setGraphicsMode(con);
    printLine(con, "Kiitos kun pelasit! Ääliö, åäö ÅÖ é üÜ {0O1Il|} ~#@"_cp);
    EXPECT_EQ(shownRow(con.surface, 1, 1, 51),
              "Kiitos kun pelasit! Ääliö, åäö ÅÖ é üÜ {0O1Il|} ~#@");
    EXPECT_EQ(shownRow(con.surface, 2), std::string(80, ' '));

    // Every byte, in the bottom row too: drawn ones as themselves, blanks as a blank, the rest
    // as the box the font draws for them.
    for (int b = 0; b < 256; ++b) {
        const auto ch = static_cast<std::uint8_t>(b);
        const int row = 25 - (b / kCols) % 3, col = b % kCols + 1;
        drawGlyph(con.surface, row, col, ch);
        const char32_t want = glyphPixels(ch) == 0 ? U' '
                              : glyphDrawn(ch)     ? kCp437ToUnicode[ch]
                                                   : U'\u25A1';
        EXPECT_EQ(graphicsCellCharacter(con.surface, row, col), want) << b;
    }
}

TEST(GraphicsCells, OtherCellsShowTheirPixelsInBraille) {
    // Each dot stands for 4 x 2 pixels and is lit when two of them are; a cell with fewer
    // pixels than that shows every dot it touches.
    const struct {
        const char* name;
        const char* art[8];
        char32_t shown;
    } cases[] = {
        {"A one pixel lower",
         {"........", "..###...", ".#...#..", ".#...#..", ".#####..", ".#...#..", ".#...#..",
          ".#...#.."},
         U'\u28F7'},
        {"top two rows",
         {"########", "########", "........", "........", "........", "........", "........",
          "........"},
         U'\u2809'},
        {"thin line left of the bar",
         {"..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "..#.....",
          "..#....."},
         U'\u2847'},
        {"one pixel of four",
         {"#.......", "........", "........", "........", "........", "....#...", "........",
          "........"},
         U'\u2821'},
        {"a lone stray beside a stroke",
         {"........", "........", "##......", "........", "........", "........", "........",
          ".......#"},
         U'\u2802'},
    };
    for (const auto& c : cases) {
        Surface s;
        paintCell(s, 12, 40, c.art);
        EXPECT_EQ(graphicsCellCharacter(s, 12, 40), c.shown) << c.name;
        EXPECT_EQ(graphicsCellCharacter(s, 12, 41), U' ') << c.name;
    }
}

TEST(GraphicsCells, ASlidBlockTurnsOnlyItsCellsIntoBraille) {
    Rig rig;
    Console& con = rig.con;
    setGraphicsMode(con);
    for (int i = 0; i < 8; ++i) newLine(con);
    printLine(con, "Ending...");
    // The block covers columns 1-7 (x 0-49) of rows 8-14: E to g move, the dots do not.
    drawBlock(con, copyBlock(con, 0, 60, 49, 109), 0, 61);
    const std::string shown = shownRow(con.surface, 9, 1, 10);
    for (int col = 1; col <= 6; ++col) {
        const char32_t c = graphicsCellCharacter(con.surface, 9, col);
        EXPECT_TRUE(c >= U'\u2800' && c <= U'\u28FF') << col << ": " << shown;
    }
    EXPECT_EQ(shownRow(con.surface, 9, 7, 10), "... ");
}

}  // namespace
}  // namespace kr::test
