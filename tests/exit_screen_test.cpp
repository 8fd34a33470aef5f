#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "console/graphics.h"
#include "support.h"

namespace kr::test {
namespace {

// A row of the surface read back through the font, as UTF-8 without its trailing blanks; '?'
// where a cell is no glyph.
std::string surfaceRow(const Surface& s, int row) {
    static const auto nothingElse = std::make_unique<FrameCopy>();  // large: not on the stack
    return kr::rowText(
        {DisplayMode::Graphics, nothingElse->grid, nothingElse->palette, s, 1, 1, false}, row);
}

// --- the graphics surface ---

// A pattern that no shift or mirror of a block leaves unchanged.
std::uint8_t noise(int x, int y) {
    const unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    return static_cast<std::uint8_t>((h >> 7) & 1u);
}

TEST(GraphicsSurface, BlockSlidesOnePixelDownAtEveryEdge) {
    // The melt's extremes: x + 49 reaches 619 and y + 50 reaches the bottom row, 199.
    const struct { int x, y; } corners[] = {{0, 0}, {570, 0}, {0, 149}, {570, 149}, {123, 77}};
    for (const auto& c : corners) {
        Rig rig;
        Surface& s = rig.con.surface;
        for (int y = 0; y < kSurfaceHeight; ++y)
            for (int x = 0; x < kSurfaceWidth; ++x) pixelAt(s, x, y) = noise(x, y);
        const Surface before = s;

        const PixelBlock block = copyBlock(rig.con, c.x, c.y, c.x + 49, c.y + 49);
        EXPECT_EQ(block.width, 50);
        EXPECT_EQ(block.height, 50);
        drawBlock(rig.con, block, c.x, c.y + 1);

        // Rows y + 1 to y + 50 show the block; its old top row y stays as it was.
        int wrong = 0;
        for (int y = 0; y < kSurfaceHeight; ++y)
            for (int x = 0; x < kSurfaceWidth; ++x) {
                const bool moved = x >= c.x && x <= c.x + 49 && y >= c.y + 1 && y <= c.y + 50;
                const std::uint8_t want = moved ? pixelAt(before, x, y - 1) : pixelAt(before, x, y);
                if (pixelAt(s, x, y) != want && wrong++ == 0)
                    ADD_FAILURE() << "block at " << c.x << "," << c.y << ": pixel " << x << ","
                                  << y;
            }
        EXPECT_EQ(wrong, 0) << "block at " << c.x << "," << c.y;
    }
}

TEST(GraphicsSurface, BlockCopyIncludesBothCornersAndDrawsAnywhere) {
    Rig rig;
    Surface& s = rig.con.surface;
    pixelAt(s, 10, 20) = 1;  // top-left corner
    pixelAt(s, 12, 21) = 1;  // bottom-right corner
    const PixelBlock block = copyBlock(rig.con, 10, 20, 12, 21);
    ASSERT_EQ(block.width, 3);
    ASSERT_EQ(block.height, 2);
    EXPECT_EQ(block.pixels, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 1}));

    pixelAt(s, 638, 198) = 1;
    drawBlock(rig.con, block, 637, 198);  // its last pixel lands on the surface's last
    EXPECT_EQ(pixelAt(s, 637, 198), 1);
    EXPECT_EQ(pixelAt(s, 638, 198), 0);  // replaced, not combined
    EXPECT_EQ(pixelAt(s, 639, 199), 1);
    EXPECT_EQ(pixelAt(s, 636, 198), 0);
}

TEST(GraphicsSurface, TextGoesIntoCellsWithTabWrapAndScroll) {
    Rig rig;
    Console& con = rig.con;
    con.surface.pixels.fill(1);
    printText(con, "x");
    setGraphicsMode(con);
    EXPECT_EQ(con.mode, DisplayMode::Graphics);
    EXPECT_EQ(con.row, 1);
    EXPECT_EQ(con.col, 1);
    for (std::uint8_t p : con.surface.pixels) ASSERT_EQ(p, 0);

    tabTo(con, 10);
    printLine(con, "Hyvää yötä!"_cp);
    EXPECT_EQ(surfaceRow(con.surface, 1), "         Hyvää yötä!");
    printLine(con, std::string(80, '-') + std::string("Å"_cp));  // the 81st character wraps
    EXPECT_EQ(surfaceRow(con.surface, 2), std::string(80, '-'));
    EXPECT_EQ(surfaceRow(con.surface, 3), "Å");

    // A line end on row 24 moves rows 2-24 up; row 25 is left alone.
    drawGlyph(con.surface, 25, 80, '#');
    clearScreen(con);
    drawGlyph(con.surface, 25, 80, '#');
    for (int i = 1; i <= 24; ++i) printLine(con, "rivi " + std::to_string(i));
    EXPECT_EQ(surfaceRow(con.surface, 1), "rivi 2");
    EXPECT_EQ(surfaceRow(con.surface, 23), "rivi 24");
    EXPECT_EQ(surfaceRow(con.surface, 24), "");
    EXPECT_EQ(surfaceRow(con.surface, 25), std::string(79, ' ') + "#");
}

TEST(Font, EveryByteIsVisibleAndTheGamesLettersAreDrawn) {
    for (int b = 0; b < 256; ++b) {
        const bool blank = b == 0 || b == ' ' || b == 255;
        EXPECT_EQ(glyphPixels(static_cast<std::uint8_t>(b)) == 0, blank) << b;
    }
    const std::string letters = utf8ToCp437(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
        "ÄÖÅäöåéÉüÜ!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
    for (char c : letters) EXPECT_TRUE(glyphDrawn(static_cast<std::uint8_t>(c))) << c;
    for (int b = 0; b < 256; ++b) EXPECT_TRUE(glyphDrawn(static_cast<std::uint8_t>(b))) << b;
}

TEST(Font, GlyphReplacesItsCellOnly) {
    Surface s;
    s.pixels.fill(1);
    drawGlyph(s, 25, 80, 'A');
    EXPECT_EQ(cellPixels(s, 25, 80), glyphPixels('A'));
    EXPECT_EQ(cellPixels(s, 25, 79), ~std::uint64_t{0});
    EXPECT_EQ(cellPixels(s, 24, 80), ~std::uint64_t{0});
    drawGlyph(s, 1, 1, ' ');
    EXPECT_EQ(cellPixels(s, 1, 1), 0u);
    EXPECT_EQ(cellPixels(s, 1, 2), ~std::uint64_t{0});
}

// --- the exit screen ---

struct Farewell {
    Surface surface;
    std::vector<FrameRecord> frames;
    std::size_t framesBeforeMelt;
};

// The screen up to its wait for a key, over a quit question; no key comes, so input closes.
const Farewell& farewell() {
    static const std::unique_ptr<Farewell> shown = [] {
        auto rig = std::make_unique<Rig>();
        setColour(rig->con, 15);
        printLine(rig->con, "Oletko Varma?"_cp);
        EXPECT_THROW(runOne(*rig, ScreenId::ExitScreen), InputClosed);
        auto f = std::make_unique<Farewell>();
        f->surface = rig->con.surface;
        f->frames = rig->platform.frames();
        f->framesBeforeMelt = f->frames.size();
        EXPECT_EQ(rig->con.rndState, 0x50000u) << "nothing drawn before the melt";
        return f;
    }();
    return *shown;
}

// The frame at which a key pressed during pass `pass` of the melt arrives.
int meltFrame(int pass) {
    return static_cast<int>(farewell().framesBeforeMelt) + pass;
}

// The melt worked out from the generator's rules: each pass re-seeds and draws x, re-seeds
// and draws y, and slides that block down by one pixel.
struct Melted {
    std::uint32_t state;
    Surface surface;
};

Melted replayMelt(float clock, int passes) {
    Melted m{0x50000, farewell().surface};
    auto draw = [&](float n) {
        m.state = reseededState(m.state, clock);
        m.state = static_cast<std::uint32_t>((std::uint64_t{m.state} * 16598013u + 12820163u) %
                                             (1u << 24));
        return static_cast<int>(std::floor(static_cast<float>(m.state) / 16777216.0f * n));
    };
    for (int pass = 0; pass < passes; ++pass) {
        const int x = draw(571.0f);
        const int y = draw(150.0f);
        for (int row = y + 50; row > y; --row)
            for (int col = x; col < x + 50; ++col)
                pixelAt(m.surface, col, row) = pixelAt(m.surface, col, row - 1);
    }
    return m;
}

void expectMelted(Rig& rig, int passes) {
    const auto want = std::make_unique<Melted>(replayMelt(clockSeconds(rig.con), passes));
    EXPECT_EQ(rig.con.rndState, want->state) << passes << " passes";
    EXPECT_TRUE(rig.con.surface.pixels == want->surface.pixels) << passes << " passes";
}

TEST(ExitScreen, FlashesAwayTheQuestionAndShowsTheFarewell) {
    const Farewell& f = farewell();
    ASSERT_GE(f.frames.size(), 2u);

    // The flash plays over the question: white, then black, before the graphics mode.
    const FrameRecord& shown = f.frames.back();
    bool white = false;
    for (std::size_t i = 0; i + 1 < f.frames.size(); ++i) {
        const FrameRecord& fr = f.frames[i];
        ASSERT_EQ(fr.mode, DisplayMode::Text) << i;
        EXPECT_EQ(rowTrimmed(fr.grid, 1), "Oletko Varma?") << i;
        if (fr.palette[0] == Rgb{63, 63, 63} && fr.palette[7] == Rgb{63, 63, 63}) white = true;
    }
    EXPECT_TRUE(white);
    EXPECT_EQ(f.frames[f.frames.size() - 2].palette[7], (Rgb{0, 0, 0}));
    EXPECT_EQ(shown.mode, DisplayMode::Graphics);
    EXPECT_EQ(shown.palette, standardPalette());

    // The notices agree with the licence; the credits name the project. All other rows are
    // blank.
    const std::map<int, std::string> fixed = {
        {1, "         Kiitos kun pelasit Ridoziverave!"},
        {2, "         Tämä peli on vapaa ohjelma: saat kopioida, muuttaa ja jakaa sitä."},
        {3, "         Ehdot ovat pelin mukana tulevassa MIT-lisenssissä (LICENSE)."},
        {4, "- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -"},
        {5, "KalmaRitari-projekti: ohjelmointi, grafiikka ja sanalistat"},
        {6, "                      tekijät luetellaan projektin versiohistoriassa"},
        {9, "Ending..."},
        {10, "Press a key..."},
    };
    for (int row = 1; row <= kRows; ++row) {
        const std::string text = surfaceRow(f.surface, row);
        EXPECT_EQ(text.find('?'), std::string::npos) << "row " << row << ": " << text;
        const auto it = fixed.find(row);
        EXPECT_EQ(text, it == fixed.end() ? "" : it->second) << "row " << row;
    }
    // The second credit stands under the name that follows the maker's colon.
    const std::string maker = surfaceRow(f.surface, 5);
    const std::string further = surfaceRow(f.surface, 6);
    ASSERT_NE(maker.find(": "), std::string::npos);
    EXPECT_EQ(maker.find_first_not_of(' '), 0u);
    EXPECT_EQ(further.find_first_not_of(' '), maker.find(": ") + 2);
}

TEST(ExitScreen, MeltDrawsTwoReseededValuesPerPassAndDropsOtherKeys) {
    Rig rig;
    rig.platform.press("a");  // passes "Press a key..." and is the melt's first key
    // Nothing but Esc itself stops the melt: not an extended key with 27 in it.
    const struct {
        int pass;
        std::string key;
    } typed[] = {{1, "x"}, {40, "\r"}, {41, ext(0x1B)}, {2999, ext(0x01)}};
    for (const auto& t : typed) rig.platform.pressAtFrame(meltFrame(t.pass), t.key);
    rig.platform.press("z");  // ends the last wait
    EXPECT_EQ(runOne(rig, ScreenId::ExitScreen), ScreenId::End);

    expectMelted(rig, 3000);
    EXPECT_EQ(rig.con.keys, (std::deque<std::string>{"z"}));
    EXPECT_EQ(rig.platform.scriptLeft(), 0u);

    // The passes are handed over as droppable steps, the last one as a final frame, held
    // together for a few seconds.
    const auto& frames = rig.platform.frames();
    ASSERT_EQ(frames.size(), farewell().framesBeforeMelt + 3000);
    double held = 0;
    for (std::size_t i = farewell().framesBeforeMelt; i < frames.size(); ++i) {
        held += frames[i].pace.holdSeconds;
        EXPECT_EQ(frames[i].pace.droppable, i + 1 < frames.size()) << i;
    }
    EXPECT_GE(held, 3.0);
    EXPECT_LE(held, 6.0);
}

TEST(ExitScreen, EscEndsTheMeltAtOnce) {
    const struct {
        const char* when;
        int pressAtPass;  // 0: Esc is the key that passes "Press a key..."
        std::vector<std::string> keys;
        int passes;
    } cases[] = {
        {"queued by the wait", 0, {"\x1b"}, 1},
        {"during the melt", 7, {"\x1b"}, 7},
        {"behind another key", 7, {"q", "\x1b"}, 8},
        {"in the last pass", 3000, {"\x1b"}, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Rig rig;
        if (c.pressAtPass == 0) {
            for (const std::string& k : c.keys) rig.platform.press(k);
        } else {
            rig.platform.press("a");
            for (const std::string& k : c.keys)
                rig.platform.pressAtFrame(meltFrame(c.pressAtPass), k);
        }
        // No further key: a wait after the melt would find input closed.
        EXPECT_EQ(runOne(rig, ScreenId::ExitScreen), ScreenId::End);
        expectMelted(rig, c.passes);
        EXPECT_TRUE(rig.con.keys.empty());
    }
}

TEST(ExitScreen, LastWaitIsNotEndedByKeysStillQueued) {
    // Keys typed faster than one a pass are still queued when the melt ends, an Esc among them.
    const std::vector<std::string> flood = {"1", "2", "3", "4", "5", "6", "7", "\x1b", "9"};
    const std::deque<std::string> left = {"7", "\x1b", "9"};
    for (bool pressAgain : {false, true}) {
        SCOPED_TRACE(pressAgain ? "then a key" : "no key after");
        Rig rig;
        rig.platform.press("a");
        for (const std::string& k : flood) rig.platform.pressAtFrame(meltFrame(2995), k);
        if (pressAgain) {
            rig.platform.press("z");
            EXPECT_EQ(runOne(rig, ScreenId::ExitScreen), ScreenId::End);
            std::deque<std::string> queued = left;
            queued.push_back("z");
            EXPECT_EQ(rig.con.keys, queued);
        } else {
            EXPECT_THROW(runOne(rig, ScreenId::ExitScreen), InputClosed);
            EXPECT_EQ(rig.con.keys, left);
        }
        expectMelted(rig, 3000);
    }
}

}  // namespace
}  // namespace kr::test
