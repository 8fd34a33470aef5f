/*
 * Checks the drawing of text and graphics frames into pixel pictures, along with the level, font
 * and cursor blink functions. Most tests set up a FrameCopy by hand, draw it through picture() and
 * compare single pixels, read by at(), with palette colours turned into bytes by shown(). Made-up
 * fonts with fixed patterns separate ink from background without the shapes of real letters. A
 * pseudo-random walk holds partial drawing against full drawing, and two screens run in a Rig are
 * compared with stored pictures.
 */
#include "platform/raster/raster.h"

#include <fstream>
#include <sstream>

#include "console/frame_copy.h"
#include "console/surface.h"
#include "support.h"

namespace kr::test {
namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << '(' << int(p.r) << ',' << int(p.g) << ',' << int(p.b) << ',' << int(p.a) << ')';
}

// Pixels lie row by row, four bytes each: in a picture 640 wide, (5, 2) starts at byte (2 * 640 +
// 5) * 4 = 5140. x and y must lie inside the picture.
Rgba at(const Image& img, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}

Rgba shown(const Rgb& level) {
    return {levelTo8Bit(level.r), levelTo8Bit(level.g), levelTo8Bit(level.b), 255};
}

Image picture(const FrameCopy& s, const Font8x16& font, bool cursorOn = true) {
    Image img;
    rasterize(s.frame(), font, cursorOn, img);
    return img;
}

// Every glyph a solid block: whatever is not ink is the background.
Font8x16 solidFont() {
    Font8x16 f;
    for (auto& g : f.rows) g.fill(0xFF);
    return f;
}

TEST(Raster, LevelsSpreadOverTheFullByte) {
    // Level times 4 would end at 252 for 63. The bytes here reach 255 and follow level * 255 / 63
    // to the nearest whole number: 62 gives 250.95, so 251.
    const struct {
        int level, byte;
    } cases[] = {{0, 0}, {1, 4}, {21, 85}, {42, 170}, {62, 251}, {63, 255}};
    for (const auto& c : cases) EXPECT_EQ(levelTo8Bit(c.level), c.byte) << c.level;
}

TEST(Raster, NinthColumnRepeatsOnlyForLineDrawingCharacters) {
    Font8x16 font;
    for (auto& g : font.rows) g.fill(0x01);  // only the eighth column lit
    font.rows[0xC5].fill(0x80);              // a line character whose eighth column is dark
    // Codes 0xC0 to 0xDF repeat their eighth column in the ninth; 0xBF and 0xE0 stand just
    // outside, and 0xB3 is a line character that does not repeat. 0xC5 is in the range, but its
    // eighth column is dark, so the ninth stays dark too.
    const struct {
        std::uint8_t ch;
        bool repeats;
    } cases[] = {
        {'A', false}, {0xB3, false}, {0xBF, false}, {0xC0, true},  {0xC4, true},
        {0xDA, true}, {0xDF, true},  {0xE0, false}, {0xC5, false},
    };
    FrameCopy s;
    // The background is blue, so a ninth column painted black by mistake would fail.
    s.palette[0] = {0, 0, 63};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        cellAt(s.grid, 1, 1 + static_cast<int>(i)) = {cases[i].ch, 15};
    const Image img = picture(s, font);
    ASSERT_EQ(img.width, kTextPixelWidth);
    ASSERT_EQ(img.height, kTextPixelHeight);
    const Rgba ink = shown(s.palette[63]), paper = shown(s.palette[0]);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int x0 = static_cast<int>(i) * kCellPixelWidth;
        const bool eighthLit = cases[i].ch != 0xC5;
        for (int y = 0; y < kCellPixelHeight; ++y) {
            EXPECT_EQ(at(img, x0 + 7, y), eighthLit ? ink : paper) << int(cases[i].ch);
            EXPECT_EQ(at(img, x0 + 8, y), cases[i].repeats ? ink : paper)
                << int(cases[i].ch) << " row " << y;
        }
    }
}

TEST(Raster, TextColoursShowThroughTheirPaletteEntriesOnEntryZero) {
    FrameCopy s;
    // Red and blue repeat every 64 entries and green tells the groups apart: entry 20 is {20, 5,
    // 43}, entry 84 is {20, 21, 43}.
    for (int e = 0; e < 256; ++e)  // every entry a different colour
        s.palette[static_cast<std::size_t>(e)] = {static_cast<std::uint8_t>(e & 63),
                                                  static_cast<std::uint8_t>((e >> 2) & 63),
                                                  static_cast<std::uint8_t>(63 - (e & 63))};
    const struct {
        int colour, entry;
    } cases[] = {{0, 0},  {1, 1},  {5, 5},   {6, 20},  {7, 7},
                 {8, 56}, {9, 57}, {12, 60}, {14, 62}, {15, 63}};
    Font8x16 font;
    for (auto& g : font.rows)
        g = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0,
             0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        cellAt(s.grid, 3, 1 + static_cast<int>(i)) = {'x',
                                                      static_cast<std::uint8_t>(cases[i].colour)};
    const Image img = picture(s, font);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Row 3 covers pixel rows 32 to 47, so y is 37. 0xF0 lights columns 0 to 3 of a cell:
        // column 1 is ink and column 6 background.
        const int x0 = static_cast<int>(i) * kCellPixelWidth, y = 2 * kCellPixelHeight + 5;
        EXPECT_EQ(at(img, x0 + 1, y), shown(s.palette[static_cast<std::size_t>(cases[i].entry)]))
            << "colour " << cases[i].colour;
        EXPECT_EQ(at(img, x0 + 6, y), shown(s.palette[0])) << "colour " << cases[i].colour;
    }
}

// Left half ink, right half background.
Font8x16 halfFont() {
    Font8x16 f;
    for (auto& g : f.rows) g.fill(0xF0);
    return f;
}

// The flash of the exit screen, step by step: each picture is exactly that step's palette.
TEST(Raster, MidFlashPictureIsThePaletteOfThatStep) {
    Rig rig;
    setColour(rig.con, 15);
    printLine(rig.con, "Oletko Varma?"_cp);
    EXPECT_THROW(runOne(rig, ScreenId::ExitScreen), InputClosed);
    const Font8x16 font = halfFont();
    const Surface none{};
    int steps = 0;
    for (const FrameRecord& f : rig.platform.frames()) {
        // Only text frames with a hold time count as steps of the flash; graphics frames and
        // frames without a hold are passed over.
        if (f.mode != DisplayMode::Text || f.pace.holdSeconds <= 0) continue;
        ++steps;
        Image img;
        // The cursor is both hidden and out of phase, so no underline can cover a sampled pixel.
        rasterize({f.mode, f.grid, f.palette, none, f.cursorRow, f.cursorCol, false}, font, false,
                  img);
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const Cell& cell = f.grid[static_cast<std::size_t>(row * kCols + col)];
                const auto entry = static_cast<std::size_t>(kTextColourEntry[cell.colour]);
                const int x = col * 9, y = row * 16 + 7;
                ASSERT_EQ(at(img, x + 1, y), shown(f.palette[entry])) << "step " << steps;
                ASSERT_EQ(at(img, x + 6, y), shown(f.palette[0])) << "step " << steps;
            }
    }
    // Without this the test would pass with no step found at all; at least three are needed.
    EXPECT_GT(steps, 2);
}

TEST(Raster, GraphicsRowsShowTwiceInWhiteAndBlack) {
    FrameCopy s;
    s.mode = DisplayMode::Graphics;
    s.palette.fill({63, 0, 0});  // the surface does not go through the palette
    pixelAt(s.surface, 0, 0) = 1;
    pixelAt(s.surface, 5, 1) = 1;
    pixelAt(s.surface, 639, 199) = 1;
    const Image img = picture(s, solidFont());
    ASSERT_EQ(img.width, kGraphicsPixelWidth);
    ASSERT_EQ(img.height, kGraphicsPixelHeight);
    const Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255};
    // Three pixels on two picture rows each make six lit ones: (5, 1) shows at y 2 and 3. The loop
    // finds strays, the count finds missing ones.
    int lit = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Rgba p = at(img, x, y);
            EXPECT_TRUE(p == black || p == white);
            if (p == white) {
                ++lit;
                EXPECT_EQ(pixelAt(s.surface, x, y / 2), 1) << x << "," << y;
            }
        }
    EXPECT_EQ(lit, 6);
}

TEST(Raster, CursorIsAnUnderlineInItsCellsColourWhileOn) {
    FrameCopy s;
    cellAt(s.grid, 5, 10) = {'A', 14};
    cellAt(s.grid, 7, 80) = {' ', 12};
    // With no ink in any glyph, a pixel that is not background can only come from the cursor.
    const Font8x16 blank{};
    const Rgba paper = shown(s.palette[0]);
    // row and col count from 1, cellX and cellY from 0, so row 5, column 10 is cell (9, 4). Column
    // 81 is one past the last and is drawn in cell 79, in the colour of the character cell there:
    // 12, through entry 60.
    const struct {
        int row, col;
        bool visible, on;
        int cellX, cellY;  // where the underline should be, 0-based cell; -1 none
        int entry;
    } cases[] = {
        {5, 10, true, true, 9, 4, 62},
        {5, 10, true, false, -1, -1, 0},
        {5, 10, false, true, -1, -1, 0},
        {7, 81, true, true, 79, 6, 60},  // a pending wrap shows in the last column
    };
    for (const auto& c : cases) {
        s.cursorRow = c.row;
        s.cursorCol = c.col;
        s.cursorVisible = c.visible;
        const Image img = picture(s, blank, c.on);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const bool under = c.cellX >= 0 && x / 9 == c.cellX && y / 16 == c.cellY &&
                                   y % 16 >= kCursorFirstRow && y % 16 <= kCursorLastRow;
                ASSERT_EQ(at(img, x, y),
                          under ? shown(s.palette[static_cast<std::size_t>(c.entry)]) : paper)
                    << c.row << "," << c.col << " pixel " << x << "," << y;
            }
    }
}

TEST(Raster, CursorBlinksAboutFourTimesASecond) {
    // The cases fit a period of 0.25 seconds with the cursor on in the first half: 0.13 is just
    // past the half at 0.125, 0.26 is in the second period, and 100.2 is 0.2 into its own.
    const struct {
        double t;
        bool on;
    } cases[] = {{0, true},    {0.1, true},   {0.13, false}, {0.24, false},
                 {0.26, true}, {100.0, true}, {100.2, false}};
    for (const auto& c : cases) EXPECT_EQ(cursorPhaseOn(c.t), c.on) << c.t;
}

TEST(Raster, FallbackFontIsTheGamesOwnSetDoubled) {
    const Font8x16 f = fallbackFont();
    // y / 2 uses each of the eight rows twice: rows 0 and 1 come from row 0, rows 14 and 15 from
    // row 7.
    for (int ch = 0; ch < 256; ++ch)
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ(f.rows[static_cast<std::size_t>(ch)][static_cast<std::size_t>(y)],
                      glyph8x8(static_cast<std::uint8_t>(ch))[static_cast<std::size_t>(y / 2)]);
}

// Drawing only what changed ends in the same picture as drawing everything, whatever
// changes: cells, the cursor's place, visibility and phase, the palette, the mode.
TEST(Raster, ChangesDrawnAloneGiveTheWholePicture) {
    const Font8x16 font = fallbackFont();
    FrameCopy before, now;
    before.grid[0] = {0xC4, 3};
    Image picture;
    bool beforeOn = true;
    rasterize(before.frame(), font, beforeOn, picture);
    // A fixed seed gives the same steps on each run, so a failing step can be reached again.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        // Unsigned arithmetic wraps by definition, and the shift drops the lowest bits, which
        // repeat soonest in such a generator. n must not be 0; the result is 0 to n - 1.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 300; ++step) {
        now = before;
        // 0 to 2 change cells, 3 to 6 the cursor's place, its visibility, the palette or the mode,
        // and 7 the blink phase. A step may also change nothing, when next(5) gives 0, and the
        // picture must then stay as it is.
        const std::uint32_t what = next(8);
        if (what <= 2)
            for (std::uint32_t k = next(5); k > 0; --k)
                now.grid[next(kRows * kCols)] = {static_cast<std::uint8_t>(next(256)),
                                                 static_cast<std::uint8_t>(next(16))};
        if (what == 3) {
            now.cursorRow = static_cast<int>(next(kRows)) + 1;
            // Goes up to kCols + 1, to take in the pending wrap past the last column.
            now.cursorCol = static_cast<int>(next(kCols + 1)) + 1;
        }
        if (what == 4) now.cursorVisible = !now.cursorVisible;
        if (what == 5)
            now.palette[kTextColourEntry[next(16)]] = {static_cast<std::uint8_t>(next(64)), 7, 9};
        if (what == 6)
            now.mode = now.mode == DisplayMode::Text ? DisplayMode::Graphics : DisplayMode::Text;
        const bool on = what == 7 ? !beforeOn : beforeOn;
        const Image old = picture;
        // picture must hold the previous frame as drawn with beforeOn, because only the
        // differences are drawn into it.
        const PixelRect drawn =
            rasterizeChanges(now.frame(), before.frame(), beforeOn, font, on, picture);
        Image whole;
        rasterize(now.frame(), font, on, whole);
        ASSERT_EQ(picture.width, whole.width) << "step " << step;
        ASSERT_TRUE(picture.rgba == whole.rgba) << "step " << step << ", change " << what;
        // What changed lies in the rectangle said to be drawn (all of it for a new size).
        if (old.width != picture.width || old.height != picture.height) {
            EXPECT_EQ(drawn, (PixelRect{0, 0, picture.width, picture.height})) << "step " << step;
        } else {
            const auto row = [](const Image& img, int y, int x) {
                return img.rgba.begin() + static_cast<std::ptrdiff_t>(y * img.width + x) * 4;
            };
            for (int y = 0; y < picture.height; ++y) {
                // On the rectangle's rows only the parts left and right of it are compared: with x
                // 9 and width 18, columns 0 to 8 and from 27 on. On other rows from and to both
                // equal the picture's width, so the first comparison covers the whole row and the
                // second is empty.
                const bool crossed = y >= drawn.y && y < drawn.y + drawn.height;
                const int from = crossed ? drawn.x : picture.width;  // a row's part inside
                const int to = crossed ? drawn.x + drawn.width : picture.width;
                ASSERT_TRUE(
                    std::equal(row(old, y, 0), row(old, y, from), row(picture, y, 0)) &&
                    std::equal(row(old, y, to), row(old, y, picture.width), row(picture, y, to)))
                    << "step " << step << ", change " << what << ": row " << y
                    << " changed outside the rectangle";
            }
        }
        before = now;
        beforeOn = on;
    }
}

// --- whole screens against pictures checked by eye once ---

std::string ppm(const Image& img) {
    std::string out =
        "P6\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n255\n";
    // P6 takes three bytes a pixel, so the alpha byte is left out.
    for (std::size_t i = 0; i < img.rgba.size(); i += 4)
        out.append(reinterpret_cast<const char*>(&img.rgba[i]), 3);
    return out;
}

// Compares with the golden file; KR_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const Image& img, const std::string& name) {
    const std::string path = std::string(KR_GOLDEN_DIR) + "/" + name;
    const std::string want = ppm(img);
    // Only the variable's presence counts, so any value switches to writing, and nothing is
    // compared in that run.
    if (std::getenv("KR_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << want;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " missing: run with KR_UPDATE_GOLDEN=1 and look at it";
    std::stringstream have;
    have << in.rdbuf();
    // Testing a bool keeps gtest from printing two whole pictures on a mismatch, as EXPECT_EQ
    // would.
    EXPECT_TRUE(have.str() == want) << name << " differs from the picture checked by eye";
}

// The game's own font keeps the pictures free of any system font's bitmaps.
TEST(RasterGolden, TitleScreen) {
    Rig rig;
    EXPECT_THROW(runOne(rig, ScreenId::Title), InputClosed);
    Image img;
    // The blink phase is fixed to on, so the picture does not depend on the time.
    rasterize(currentFrame(rig.con), fallbackFont(), true, img);
    expectGolden(img, "title.ppm");
}

TEST(RasterGolden, Farewell) {
    Rig rig;
    EXPECT_THROW(runOne(rig, ScreenId::ExitScreen), InputClosed);
    Image img;
    rasterize(currentFrame(rig.con), fallbackFont(), true, img);
    // The farewell ends in graphics mode. A wrong width stops here, before a golden file could be
    // compared or written.
    ASSERT_EQ(img.width, kGraphicsPixelWidth);
    expectGolden(img, "farewell.ppm");
}

}  // namespace
}  // namespace kr::test
