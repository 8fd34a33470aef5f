// Frames rendered and fed into a real terminal emulator: its cells must be the frame's.
#include "platform/vt/renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/graphics.h"
#include "emulator.h"
#include "model_frames.h"
#include "platform/raster/raster.h"

namespace kr::test {
namespace {

// One terminal to test against. The name is printed with each failure, because the same test body
// runs for several setups and the numbers alone would not tell which one broke.
struct Config {
    const char* name;
    TermCaps caps;
    int rows, cols;
};

// Sets only the three capabilities that vary between setups. The other fields keep the defaults of
// TermCaps, so a test that needs another glyph set or synchronized output changes it afterwards.
TermCaps capsOf(ColourDepth depth, bool bce, bool ech) {
    TermCaps c;
    c.depth = depth;
    c.bce = bce;
    c.ech = ech;
    return c;
}

// The sizes matter as much as the colours. 100x30 leaves margins on all sides, 81x26 leaves a
// single spare row and column that cannot be split evenly, and 80x24 is a row too short for the
// whole canvas.
std::vector<Config> setups() {
    return {
        {"24-bit, bce, 80x25", capsOf(ColourDepth::Direct, true, true), 25, 80},
        {"256 colours, bce, 100x30", capsOf(ColourDepth::Palette256, true, true), 30, 100},
        {"256 colours, no bce (tmux), 80x25", capsOf(ColourDepth::Palette256, false, false), 25,
         80},
        {"16 colours, bce, 81x26", capsOf(ColourDepth::Ansi16, true, false), 26, 81},
        {"8 colours, bce (Linux console), 80x24", capsOf(ColourDepth::Ansi8, true, true), 24, 80},
        {"no colours, 80x25", capsOf(ColourDepth::None, false, false), 25, 80},
    };
}

// A terminal as the renderer sees it, and an emulator showing what it was sent.
struct Screen {
    Config setup;
    Emulator emu;
    // What the renderer believes is on the terminal. It has to live as long as the emulator beside
    // it, since each frame is sent as changes from this state.
    TermScreen state;
    // The bytes of the latest show() only. Tests that compare sizes must read them before the next
    // call.
    std::string last;
    explicit Screen(const Config& s)
        : setup(s), emu(s.rows, s.cols, s.caps.depth == ColourDepth::Ansi8) {
        emu.feed(s.caps.hideCursor);  // as the platform does when it takes the terminal
    }

    // Takes the same two steps for the expected picture as for the rendered one, so a test can
    // also ask for the view and render it again without feeding it.
    TermView view(const FrameCopy& f) const {
        return layoutView(canvasOf(f.frame(), setup.caps.depth), setup.rows, setup.cols);
    }
    // Renders the frame, feeds it, and returns where the emulator differs from it.
    std::string show(const FrameCopy& f) {
        const TermView want = view(f);
        // This call moves state on to the new frame, so its bytes must be fed exactly once and in
        // order. Dropping or repeating non-empty output would leave the emulator and state
        // disagreeing about the screen.
        last = renderFrame(state, want, setup.caps);
        emu.feed(last);
        // A copy, so that the renderer gets the view with its real colours while the comparison
        // can use altered ones.
        TermView seen = want;
        if (setup.caps.depth == ColourDepth::None)  // no colours sent: the terminal's own show
            for (TermCell& c : seen.cells) c.fg = c.bg = kDefaultColour;
        std::string diff = differences(emu, seen, setup.caps.depth == ColourDepth::Ansi8);
        // The position counts only for a visible cursor. A hidden one may be left wherever the
        // last write put it.
        if (want.cursorVisible) {
            const VTermPos pos = emu.cursor();
            if (pos.row != want.cursorRow || pos.col != want.cursorCol || !emu.cursorVisible())
                diff += "cursor not shown where the typed line goes\n";
        } else if (emu.cursorVisible()) {
            diff += "cursor shown\n";
        }
        // Empty means the emulator matches, which is why callers compare the result with "".
        return diff;
    }
};

// The control sequences in a frame's bytes, and any control byte that is not part of one.
struct Scan {
    std::vector<std::string> sequences;  // parameters and final byte of each CSI
    std::string stray;                   // what should never reach a terminal
};

// Walks the bytes once, jumping over each CSI as a unit so that its parameters are not examined as
// text.
Scan scan(const std::string& out) {
    Scan s;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') {
                s.stray += "ESC not starting a CSI at " + std::to_string(i) + "; ";
                // Only the ESC is reported here. The byte after it is examined by itself on the
                // next turn and may be reported too.
                continue;
            }
            // Parameter and intermediate bytes are below 0x40, so the first byte at or above it
            // ends the sequence. For ESC [ 3 1 m at i = 0, j stops at 4 and the three characters
            // from position 2, "31m", are kept.
            std::size_t j = i + 2;
            while (j < out.size() && static_cast<unsigned char>(out[j]) < 0x40) ++j;
            s.sequences.push_back(out.substr(i + 2, j - i - 1));
            // Leaves i on the final byte, and the loop's own increment steps past it.
            i = j;
        } else if ((b < 0x20 && b != '\r' && b != '\n') || b == 0x7F) {
            // CR and LF are let through as ordinary cursor movement. The other bytes below 0x20
            // and DEL count as stray, ESC having been dealt with above.
            s.stray += "byte " + std::to_string(b) + " at " + std::to_string(i) + "; ";
        } else if (b == 0xC2 && i + 1 < out.size() &&
                   static_cast<unsigned char>(out[i + 1]) < 0xA0) {
            // In UTF-8 the controls U+0080 to U+009F are C2 followed by 80 to 9F. From C2 A0 on
            // the characters are printable, such as the cent sign at C2 A2, so the second byte
            // decides.
            s.stray += "C1 control at " + std::to_string(i) + "; ";
        }
    }
    return s;
}

// The 256 bytes fill the grid from its first cell, 80 to a row, so bytes 240 to 255 end up in the
// fourth row. The colour changes with every cell, which forces a colour change between neighbours.
TEST(Renderer, EveryByteShowsAsItsCodePageGlyphAndNoneAsAControl) {
    FrameCopy f;
    for (int i = 0; i < 256; ++i)
        f.grid[static_cast<std::size_t>(i)] =
            Cell{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i % 16)};
    for (const Config& s : setups()) {
        Screen screen(s);
        EXPECT_EQ(screen.show(f), "") << s.name;
        EXPECT_EQ(scan(screen.last).stray, "") << s.name;
        // show() compares the emulator with a view made by the code under test, so an error in the
        // view itself would pass. These bytes, the ones a terminal would obey as controls, are
        // therefore also checked against the code page table.
        for (int i = 1; i < 32; ++i) {
            // Repeats the centring by hand. At 100x30 the margins are (30 - 25) / 2 = 2 rows and
            // (100 - 80) / 2 = 10 columns, so byte 1 is expected at row 2, column 11. At 24 rows
            // the top margin is 0, not negative.
            const int row = i / 80 + (s.rows > 25 ? (s.rows - 25) / 2 : 0);
            const int col = i % 80 + (s.cols - 80) / 2;
            EXPECT_EQ(screen.emu.cell(row, col).ch, kCp437ToUnicode[static_cast<std::size_t>(i)])
                << s.name << " byte " << i;
        }
    }
}

TEST(Renderer, AnEscapeSequenceInTheDataIsShownNotObeyed) {
    auto f = firstHub();
    // Holds a clear screen, a title change, a colour set through the one-byte CSI 0x9B, and CR, LF
    // and backspace. The literal is split after \x9b because the digits of "31m" would otherwise
    // be read as part of the hex escape.
    const std::string_view evil =
        "\x1b[2J\x1b]0;x\x07\x9b"
        "31m\r\n\x08";
    for (std::size_t i = 0; i < evil.size(); ++i)
        cellAt(f->grid, 20, 1 + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(evil[i]), 15};
    for (const Config& s : setups()) {
        Screen screen(s);
        EXPECT_EQ(screen.show(*f), "") << s.name;  // the hub around it is intact
        EXPECT_EQ(scan(screen.last).stray, "") << s.name;
        // Each of the 17 bytes takes one cell, so the controls appear as glyphs: 0x1B as the
        // arrow, 0x07 as the bullet, 0x9B as the cent sign.
        EXPECT_TRUE(screen.emu.shows("←[2J←]0;x•¢31m♪◙◘")) << s.name << "\n" << screen.emu.text();
    }
}

// The frames a game goes through: a hub, a flash over it, a typed line, a scroll, the graphics
// surface, and back.
std::vector<std::unique_ptr<FrameCopy>> gameFrames() {
    std::vector<std::unique_ptr<FrameCopy>> frames;
    auto hub = firstHub();
    // Copied rather than moved, because the hub is still needed for the frames after it and for
    // the console's grid.
    frames.push_back(std::make_unique<FrameCopy>(*hub));
    frames.push_back(std::make_unique<FrameCopy>(*hub));  // the same again
    auto one = std::make_unique<FrameCopy>(*hub);
    cellAt(one->grid, 7, 8) = Cell{'9', 14};
    frames.push_back(std::move(one));
    HeadlessPlatform platform;
    auto conOnHeap = std::make_unique<Console>(platform);  // large: not on the stack
    Console& con = *conOnHeap;
    con.grid = hub->grid;
    for (Rgb target : {Rgb{63, 63, 63}, Rgb{32, 32, 32}, Rgb{0, 0, 0}}) {
        // Eight rounds of up to nine levels make 72, more than the 63 a component can have to
        // travel, so each target is fully reached before the next one starts.
        for (int step = 0; step < 64; step += 9) {
            for (Rgb& e : con.palette) {
                auto toward = [](std::uint8_t& v, std::uint8_t t) {
                    // Moves one level at a time so that it stops on the target. From 58 towards 63
                    // the first five turns count and the other four leave it alone, where adding 9
                    // would overshoot.
                    for (int i = 0; i < 9; ++i) v = v < t ? v + 1 : v > t ? v - 1 : v;
                };
                toward(e.r, target.r), toward(e.g, target.g), toward(e.b, target.b);
            }
            // Keeps a copy of the frame, since the same console goes on being changed.
            frames.push_back(keptFrame(con));
        }
    }
    resetDisplay(con);
    printLine(con, "Oletko varma?"_cp);
    printText(con, "? äö"_cp);
    con.cursorVisible = true;
    frames.push_back(keptFrame(con));
    con.cursorVisible = false;
    // Thirty lines are more than the 25 rows, so the screen must scroll. Each line differs in
    // length and colour from its neighbours, so a row left over from before the scroll shows up as
    // a difference.
    for (int i = 0; i < 30; ++i) {
        setColour(con, i % 16);
        printLine(con,
                  "rivi " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 2), '#'));
    }
    frames.push_back(keptFrame(con));
    printText(con, std::string(79, '='));
    con.cursorVisible = true;  // col 80: the cursor at the end of the row
    frames.push_back(keptFrame(con));
    setGraphicsMode(con);
    printLine(con, "Kiitos kun pelasit!");
    // Sets a block of 50 by 4 pixels: x % 50 runs along a line and x / 50 picks one of four lines.
    for (int x = 0; x < 200; ++x) pixelAt(con.surface, 300 + x % 50, 100 + x / 50) = 1;
    frames.push_back(keptFrame(con));
    resetDisplay(con);
    frames.push_back(keptFrame(con));
    return frames;
}

// One Screen goes through the whole list, so each frame is drawn as changes from the one before
// and an error left behind by any step is carried into the next comparison.
TEST(Renderer, AGameSequenceOfFramesShowsEachFrameExactly) {
    const auto frames = gameFrames();
    for (const Config& s : setups()) {
        Screen screen(s);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(screen.show(*frames[i]), "") << s.name << ", frame " << i;
            // show() has just brought state up to this very view, so nothing is left to send. The
            // result is not fed, which is harmless only while it is empty.
            const std::string again = renderFrame(screen.state, screen.view(*frames[i]), s.caps);
            EXPECT_EQ(again, "") << s.name << ", frame " << i << " drawn twice";
        }
    }
}

// Random frames, each a random change of the one before: sparse cells, runs of blanks, colour
// changes, palette changes, cursor.
TEST(Renderer, RandomChangesShowExactlyAndNeverLeakControls) {
    for (const Config& s : setups()) {
        // Seeded anew for each setup, so all terminals go through the same frames and a reported
        // step number can be reproduced.
        std::mt19937 rng(20240611);
        // Gives 0 to n - 1, so n must be at least 1.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        Screen screen(s);
        auto f = firstHub();
        for (int step = 0; step < 150; ++step) {
            const int kind = pick(6);
            if (kind == 0) {  // scattered cells
                // Changes from 1 to 40 cells, because the loop also runs for n = 0.
                for (int n = pick(40); n >= 0; --n)
                    f->grid[static_cast<std::size_t>(pick(kRows * kCols))] = Cell{
                        static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(16))};
            } else if (kind == 1) {  // a run of blanks or of one character
                // The length may be 0, which changes nothing, and a run is cut off at the right
                // edge: from column 70 with length 20 it stops after 11 cells. The colour is drawn
                // again for each cell, so even blanks vary in it.
                const int row = 1 + pick(kRows), col = 1 + pick(kCols), len = pick(81);
                const auto ch = static_cast<std::uint8_t>(pick(2) ? ' ' : pick(256));
                for (int c = col; c <= kCols && c < col + len; ++c)
                    cellAt(f->grid, row, c) = Cell{ch, static_cast<std::uint8_t>(pick(16))};
            } else if (kind == 2) {  // the background or a text colour
                // Entry 0 is the background. It is picked at least half the time, because changing
                // it touches the whole screen, including the margins.
                const int entry =
                    pick(2) ? 0 : kTextColourEntry[static_cast<std::size_t>(pick(16))];
                f->palette[static_cast<std::size_t>(entry)] =
                    Rgb{static_cast<std::uint8_t>(pick(64)), static_cast<std::uint8_t>(pick(64)),
                        static_cast<std::uint8_t>(pick(64))};
            } else if (kind == 3) {  // a whole row recoloured
                const int row = 1 + pick(kRows);
                const auto colour = static_cast<std::uint8_t>(pick(16));
                for (int c = 1; c <= kCols; ++c) cellAt(f->grid, row, c).colour = colour;
            } else if (kind == 4) {
                f->cursorVisible = pick(2);
                f->cursorRow = 1 + pick(kRows);
                // Goes up to kCols + 1, one past the last column, where there is no cell to put
                // the cursor on.
                f->cursorCol = 1 + pick(kCols + 1);
            } else if (pick(8) == 0) {
                // Reached about once in 48 steps, or some three times in a run, so the screen is
                // emptied now and then but usually stays full enough to test changes.
                f->grid.fill(Cell{' ', 7});
            }
            // ASSERT stops at the first mismatch. From then on the emulator and the renderer's
            // state no longer agree, and later steps would only repeat the failure.
            ASSERT_EQ(screen.show(*f), "") << s.name << ", step " << step;
            ASSERT_EQ(scan(screen.last).stray, "") << s.name << ", step " << step;
        }
    }
}

TEST(Renderer, WithoutBceBlanksAreWrittenNotErased) {
    // libvterm erases in the current background, so it cannot tell; the bytes can.
    Config s{"no bce", capsOf(ColourDepth::Palette256, false, false), 25, 80};
    const auto frames = gameFrames();
    Screen screen(s);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const bool first = i == 0;
        // The differences are ignored here, but the call is still needed: it fills last and
        // carries the state on to the next frame.
        screen.show(*frames[i]);
        const std::vector<std::string> seqs = scan(screen.last).sequences;
        for (std::size_t j = 0; j < seqs.size(); ++j) {
            // The final byte names the command: K erases in the line, X erases characters and J
            // erases in the display.
            const char final = seqs[j].back();
            if (final == 'K' || final == 'X')
                ADD_FAILURE() << "frame " << i << ": erase " << seqs[j];
            // The one full clear is of a screen whose contents are unknown, in default colours.
            if (final == 'J') {
                EXPECT_TRUE(first) << "frame " << i;
                // A bare "m" resets all attributes. It must come directly before the clear, or the
                // clear could happen with another colour set.
                EXPECT_TRUE(j > 0 && seqs[j - 1] == "m") << "frame " << i;
            }
        }
    }
}

TEST(Renderer, ChangesCostOnlyWhatChanged) {
    Config s{"256", capsOf(ColourDepth::Palette256, true, true), 25, 80};
    Screen screen(s);
    auto hub = firstHub();
    ASSERT_EQ(screen.show(*hub), "");
    const std::size_t whole = screen.last.size();
    cellAt(hub->grid, 7, 8) = Cell{'5', 14};  // "10000" becomes "15000"
    ASSERT_EQ(screen.show(*hub), "");
    EXPECT_LT(screen.last.size(), 40u) << screen.last;
    // Gives the small limits their meaning: a full draw takes over 200 bytes, so a renderer that
    // redrew everything could not pass them.
    EXPECT_GT(whole, 200u);
    // A new background over a blank screen is one colour and one erase.
    hub->grid.fill(Cell{' ', 7});
    // Draws the blank screen first, so that the next measurement covers the background change
    // alone and not the removal of the hub's text.
    ASSERT_EQ(screen.show(*hub), "");
    // All 2000 cells change colour, yet with bce an erase fills them with the current background
    // and no blanks have to be written.
    hub->palette[0] = Rgb{30, 30, 30};
    ASSERT_EQ(screen.show(*hub), "");
    EXPECT_LT(screen.last.size(), 40u) << screen.last;
    // Synchronized output only where the terminal said it has it.
    const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l";
    EXPECT_EQ(screen.last.find("2026"), std::string::npos) << screen.last;
    s.caps.syncOutput = true;
    // screen.state already matches this view and would give no bytes to wrap. A fresh state makes
    // it a full draw. Changing s.caps does not disturb screen, which holds its own copy of the
    // setup.
    TermScreen fresh;
    const std::string synced = synchronized(renderFrame(fresh, screen.view(*hub), s.caps), s.caps);
    EXPECT_EQ(synced.substr(0, begin.size()), begin);
    EXPECT_EQ(synced.substr(synced.size() - end.size()), end);
}

TEST(Layout, CentredInALargerTerminalAndPaintedAroundInTheBackground) {
    auto hub = firstHub();
    hub->palette[0] = Rgb{10, 20, 30};
    const Canvas canvas = canvasOf(hub->frame(), ColourDepth::Direct);
    // The margins are (31 - 25) / 2 = 3 rows and (101 - 80) / 2 = 10 columns, so the canvas covers
    // rows 3 to 27 and columns 10 to 89, counted from 0.
    const TermView v = layoutView(canvas, 31, 101);
    EXPECT_EQ(v.at(3 + 2, 10 + 0).ch, U'|');  // row 3 of the canvas, column 1
    // Palette levels run from 0 to 63 and are scaled to 0 to 255: 10 becomes 40 (0x28), 20 becomes
    // 81 (0x51) and 30 becomes 121 (0x79).
    const TermColour bg = 0x285179;           // levels 10, 20, 30
    // Both corners lie outside the canvas. The third point is a blank inside it, so margin and
    // canvas must agree in colour.
    EXPECT_EQ(v.at(0, 0).bg, bg);
    EXPECT_EQ(v.at(30, 100).bg, bg);
    EXPECT_EQ(v.at(15, 50).bg, bg);
}

TEST(Layout, EightyByTwentyFourShowsThePrintAreaAndSmallerAsksForMore) {
    auto f = firstHub();
    cellAt(f->grid, 24, 1) = Cell{'x', 7};
    f->cursorVisible = true;
    f->cursorRow = 25;
    const Canvas canvas = canvasOf(f->frame(), ColourDepth::Palette256);
    const TermView fits = layoutView(canvas, 24, 80);
    // The grid counts from 1 and the view from 0. Row 24 landing on view row 23 shows that nothing
    // is shifted, so only row 25 is lost.
    EXPECT_EQ(fits.at(23, 0).ch, U'x');
    EXPECT_FALSE(fits.cursorVisible);  // row 25 is not on screen

    // One row short, one column short, and far too small in both, which pins the limit at exactly
    // 80 by 24.
    for (auto [rows, cols] : {std::pair{23, 80}, std::pair{24, 79}, std::pair{10, 40}}) {
        Emulator emu(rows, cols);
        TermScreen state;
        const TermView small = layoutView(canvas, rows, cols);
        emu.feed(renderFrame(state, small, capsOf(ColourDepth::Palette256, true, true)));
        EXPECT_TRUE(emu.shows("80×24")) << rows << "x" << cols << "\n" << emu.text();
        // The message takes the place of the canvas and is not laid over a cut-off piece of it.
        EXPECT_FALSE(emu.shows("Moraali"));
    }
}

TEST(Colours, TheModelsPaletteInEachDepth) {
    const Palette p = standardPalette();
    // A text colour finds its palette entry through kTextColourEntry, so the colour number must
    // not be used as the index.
    auto text = [&](int c) {
        return p[static_cast<std::size_t>(kTextColourEntry[static_cast<std::size_t>(c)])];
    };
    // The PC's colour order is blue-green-red, the ANSI order red-green-blue.
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    // The table swaps the bits worth 1 and 4 and keeps the one for brightness: blue 1 becomes 4,
    // cyan 3 becomes 6 and bright blue 9 becomes 12.
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(terminalColour(text(c), ColourDepth::Ansi16, false),
                  static_cast<TermColour>(ansi[c]))
            << c;
        EXPECT_LT(terminalColour(text(c), ColourDepth::Ansi8, true), 8u) << c;
    }
    EXPECT_EQ(terminalColour(text(6), ColourDepth::Direct, false), 0xAA5500u);  // brown
    EXPECT_EQ(terminalColour(Rgb{63, 63, 63}, ColourDepth::Direct, true), 0xFFFFFFu);
    // Three unequal levels catch swapped channels as well as wrong scaling: 1 becomes 4, 2 becomes
    // 8 and 62 becomes 251 (0xFB).
    EXPECT_EQ(terminalColour(Rgb{1, 2, 62}, ColourDepth::Direct, true), 0x0408FBu);
    // Black and white are the ends of the 6x6x6 colour cube, 16 and 16 + 215 = 231, and not
    // entries 0 and 15, which many terminals let the user redefine.
    EXPECT_EQ(terminalColour(Rgb{0, 0, 0}, ColourDepth::Palette256, true), 16u);
    EXPECT_EQ(terminalColour(Rgb{63, 63, 63}, ColourDepth::Palette256, true), 231u);
    // The cube entry is 16 + 36 * 5 + 6 * 5 + 1 = 227. The blue of 85 is nearest to the cube's
    // step of 95.
    EXPECT_EQ(terminalColour(text(14), ColourDepth::Palette256, false), 227u);  // 255,255,95
    // The grey ramp starts at 232 with grey 8 and rises by 10, so 248 is 8 + 16 * 10 = 168, next
    // to the wanted 170.
    EXPECT_EQ(terminalColour(text(7), ColourDepth::Palette256, false), 248u);   // grey 168
    // Every step of a fade to white in 24-bit colour is a colour of its own.
    TermColour previous = 1;
    // Compares neighbouring levels only. The starting value of 1 differs from black, which is 0,
    // so the first comparison holds.
    for (std::uint8_t level = 0; level < 64; ++level) {
        const TermColour c = terminalColour(Rgb{level, level, level}, ColourDepth::Direct, true);
        EXPECT_NE(c, previous);
        previous = c;
    }
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

// Every frame of an effect, kept for replaying through an emulator.
class FrameRecorder final : public Platform {
  public:
    // The frame is copied because it belongs to the caller, which goes on drawing. The pace is
    // ignored, so an effect runs through without delays.
    void present(const Frame& f, Pace) override {
        auto d = std::make_unique<FrameCopy>();
        d->take(f);
        frames.push_back(std::move(d));
    }
    // Answers at once with an empty event, and the clock below stands still at 0, so recording
    // does not depend on real time.
    InputEvent waitInput(double) override { return {}; }
    int clockHundredths() override { return 0; }
    void bell() override {}
    void finish(const Frame&) override {}
    std::vector<std::unique_ptr<FrameCopy>> frames;
};

// What the terminal is sent in 24-bit colour is what the window draws, for every level of every
// text colour and of the background.
TEST(Colours, DirectColourIsTheWindowsPixel) {
    FrameCopy f;
    f.grid.fill(Cell{' ', 7});
    for (int c = 0; c < 16; ++c) cellAt(f.grid, 1, 1 + c) = Cell{'A', static_cast<std::uint8_t>(c)};
    Font8x16 font;  // 'A' all ink, the rest all background
    font.rows['A'].fill(0xFF);
    Image img;
    // The image has four bytes to a pixel. The first three are packed as 0xRRGGBB, the form of a
    // direct TermColour, and the fourth is left out.
    auto pixel = [&](int x, int y) {
        const std::uint8_t* p = &img.rgba[static_cast<std::size_t>(y * img.width + x) * 4];
        return static_cast<TermColour>(p[0] << 16 | p[1] << 8 | p[2]);
    };
    for (int level = 0; level < 64; ++level) {
        // Turns 0 to 15 set the text colours and turn 16 the background. The background comes
        // last, so if a text colour shares entry 0 both sides still see the same final value.
        for (int e = 0; e < 17; ++e) {
            const std::size_t entry = e == 16 ? 0 : static_cast<std::size_t>(kTextColourEntry[e]);
            // The factors 1, 3 and 7 keep the channels apart, and over the 64 levels each channel
            // takes every value. With level 60 and e = 5 they give 65, 75 and 95, which wrap to 1,
            // 11 and 31.
            f.palette[entry] = Rgb{static_cast<std::uint8_t>((level + e) % 64),
                                   static_cast<std::uint8_t>((level + 3 * e) % 64),
                                   static_cast<std::uint8_t>((level + 7 * e) % 64)};
        }
        rasterize(f.frame(), font, false, img);
        const Canvas canvas = canvasOf(f.frame(), ColourDepth::Direct);
        // The letters fill the first 16 cells of the top row, so a pixel 20 cells in is pure
        // background.
        EXPECT_EQ(canvas.background, pixel(kCellPixelWidth * 20, 2)) << level;
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(canvas.cells[static_cast<std::size_t>(c)].fg,
                      pixel(kCellPixelWidth * c + 3, 2))
                << level << " colour " << c;
    }
}

TEST(Colours, TheFlashStaysGreyInEveryDepth) {
    // The background of the flash at levels along its way (black, up to white, back through
    // grey), as each depth shows it: greys only, never brown or yellow.
    struct Step {
        std::uint8_t level;
        TermColour ansi8, ansi16, palette256;
    };
    const Step steps[] = {
        {0, 0, 0, 16},   {6, 0, 0, 234},   {16, 7, 8, 238},  {21, 7, 8, 240},  {32, 7, 7, 244},
        {42, 7, 7, 248}, {53, 7, 15, 188}, {58, 7, 15, 255}, {63, 7, 15, 231},
    };
    // Level 16 is 65 of 255, nearest to the ramp's grey 68 at 238. Level 53 is 215, which the cube
    // has exactly at 188 while the ramp offers only 208 and 218. Among the 16 colours 215 is
    // nearer to 255 than to 170, hence 15.
    for (const Step& s : steps) {
        const Rgb grey{s.level, s.level, s.level};
        // The cast makes the level print as a number, since a std::uint8_t would be printed as a
        // character.
        EXPECT_EQ(terminalColour(grey, ColourDepth::Ansi8, true), s.ansi8) << int(s.level);
        EXPECT_EQ(terminalColour(grey, ColourDepth::Ansi16, true), s.ansi16) << int(s.level);
        EXPECT_EQ(terminalColour(grey, ColourDepth::Palette256, true), s.palette256)
            << int(s.level);
    }
    // Every level is a grey in every depth, and lighter levels are never shown darker.
    auto isGrey = [](TermColour c, ColourDepth d) {
        // Among the ANSI colours the greys are known by index. The 256 colours have greys in both
        // the cube and the ramp, so there equal components decide.
        if (d != ColourDepth::Palette256) return c == 0 || c == 7 || c == 8 || c == 15;
        const auto rgb = xterm256Rgb(static_cast<int>(c));
        return rgb[0] == rgb[1] && rgb[1] == rgb[2];
    };
    auto lightness = [](TermColour c, ColourDepth d) {
        // Only entries 0, 7, 8 and 15 are read, as isGrey is asserted first. Colour 8 is darker
        // than 7, so comparing the indices themselves would give the wrong order.
        static constexpr int kAnsiGrey[16] = {0, 0, 0, 0, 0, 0, 0, 170, 85, 0, 0, 0, 0, 0, 0, 255};
        return d == ColourDepth::Palette256 ? xterm256Rgb(static_cast<int>(c))[0]
                                            : kAnsiGrey[c & 15];
    };
    for (ColourDepth d : {ColourDepth::Ansi8, ColourDepth::Ansi16, ColourDepth::Palette256}) {
        int previous = -1;
        for (std::uint8_t level = 0; level < 64; ++level) {
            const TermColour c = terminalColour(Rgb{level, level, level}, d, true);
            ASSERT_TRUE(isGrey(c, d)) << int(level) << " -> " << c;
            // Equal is allowed because 64 levels share a few greys. The start of -1 lets black
            // pass.
            EXPECT_GE(lightness(c, d), previous) << int(level);
            previous = lightness(c, d);
        }
    }
    // A colour keeps its hue: the flash's blue brightens through blues to white.
    EXPECT_EQ(terminalColour(Rgb{14, 14, 56}, ColourDepth::Ansi16, false), 12u);
    // The levels scale to 142, 142, 255, and 105 is the cube's 135, 135, 255.
    EXPECT_EQ(terminalColour(Rgb{35, 35, 63}, ColourDepth::Palette256, false), 105u);
}

TEST(Colours, A8ColourTerminalShowsNoHueBehindAWholeFlash) {
    FrameRecorder recorder;
    auto owned = std::make_unique<Console>(recorder);
    Console& con = *owned;
    con.grid = firstHub()->grid;
    flash(con);
    // Guards the loop below, which would pass without checking anything if too few frames had been
    // recorded.
    ASSERT_GE(recorder.frames.size(), 3u * 63);
    const Config setup{"8 colours", capsOf(ColourDepth::Ansi8, true, true), 25, 80};
    Screen screen(setup);
    for (std::size_t i = 0; i < recorder.frames.size(); ++i) {
        ASSERT_EQ(screen.show(*recorder.frames[i]), "") << "step " << i;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                // Read from the emulator and not from the view, so it is the colour left after all
                // the incremental updates. 0 is black and 7 is light grey.
                const TermColour bg = screen.emu.cell(r, c).bg;
                ASSERT_TRUE(bg == 0 || bg == 7)
                    << "step " << i << " (" << r << "," << c << ") background " << bg;
            }
    }
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

// What a terminal in an 8-bit set shows of `bytes`: each byte through its table.
std::string asShownBy(const std::string& bytes, const GlyphSet& glyphs) {
    std::string utf8;
    for (char c : bytes) {
        // The cast comes first because char may be signed, and an upper byte would then be
        // negative and pass as less than 0x80. Bytes below 0x80, escape sequences included, go
        // through unchanged.
        const auto b = static_cast<std::uint8_t>(c);
        appendUtf8(utf8, b < 0x80 ? char32_t{b} : glyphs.upper(b));
    }
    return utf8;
}

TEST(Charsets, EveryGlyphIsOneCellInTheSetOrItsStandIn) {
    // In Latin-1 the upper bytes equal their code points. The table therefore also lists the
    // controls 0x80 to 0x9F, which the renderer must not send even though the set has them.
    std::array<char32_t, 128> latin1{};
    for (int i = 0; i < 128; ++i)
        latin1[static_cast<std::size_t>(i)] = static_cast<char32_t>(0x80 + i);
    FrameCopy f;
    for (int i = 0; i < 256; ++i)
        f.grid[static_cast<std::size_t>(i)] = Cell{static_cast<std::uint8_t>(i), 7};
    for (const GlyphSet& glyphs : {GlyphSet::eightBit(latin1), GlyphSet::ascii()}) {
        TermCaps caps = capsOf(ColourDepth::Ansi16, true, true);
        caps.glyphs = glyphs;
        TermScreen state;
        const std::string out =
            renderFrame(state, layoutView(canvasOf(f.frame(), caps.depth), 25, 80), caps);
        for (char c : out) {
            const auto b = static_cast<std::uint8_t>(c);
            ASSERT_FALSE(b >= 0x80 && b < 0xA0) << "a C1 control sent";
            ASSERT_FALSE(glyphs.kind() == Charset::Ascii && b >= 0x80) << "8 bits sent as ASCII";
        }
        Emulator emu(25, 80);
        // The output is in the terminal's own set while the emulator is fed UTF-8, so each byte is
        // translated first.
        emu.feed(asShownBy(out, glyphs));
        for (int i = 32; i < 256; ++i) {
            const char32_t want = kCp437ToUnicode[static_cast<std::size_t>(i)];
            // The a with dots, U+00E4, stays itself in Latin-1 but becomes a plain "a" in ASCII.
            // The shade U+2593 is in neither set and becomes "#" in both.
            const bool inSet =
                want < 0x80 || (glyphs.kind() == Charset::EightBit && want >= 0xA0 && want <= 0xFF);
            EXPECT_EQ(emu.cell(i / 80, i % 80).ch, inSet ? want : char32_t(standIn(want)))
                << "byte " << i;
        }
    }
    // The stand-ins keep the shapes: box lines, shades, letters without their accents.
    EXPECT_EQ(std::string() + standIn(U'─') + standIn(U'║') + standIn(U'╬') + standIn(U'┘') +
                  standIn(U'ä') + standIn(U'Ö') + standIn(U'▓') + standIn(U'×') +
                  standIn(U'\u28FF') + standIn(U'\u2800'),
              "-|++aO#x# ");
}

// A set that puts glyphs at 0x80-0x9F (KOI8-R has its box lines there) still never sends those
// bytes: a terminal takes them as C1 controls. Its other bytes are sent as themselves.
TEST(Charsets, GlyphsAtTheC1BytesAreSentAsTheirStandIns) {
    std::array<char32_t, 128> koi{};
    koi[0x00] = U'─';
    koi[0x01] = U'│';
    koi[0x20] = U'═';
    const GlyphSet glyphs = GlyphSet::eightBit(koi);
    std::string out;
    for (char32_t ch : {U'─', U'│', U'═'}) glyphs.append(out, ch);
    EXPECT_EQ(out, "-|\xA0");
    EXPECT_EQ(glyphs.upper(0x80), 0u) << "a C1 byte typed is no glyph";
}

// The bytes a glyph costs, as the renderer counts them, are the bytes it sends.
TEST(Charsets, AGlyphsLengthIsWhatItIsSentAs) {
    std::array<char32_t, 128> latin1{};
    for (int i = 0x20; i < 128; ++i) latin1[static_cast<std::size_t>(i)] = char32_t(0x80 + i);
    for (const GlyphSet& glyphs : {GlyphSet(), GlyphSet::eightBit(latin1), GlyphSet::ascii()})
        for (char32_t ch : {U'A', U'\u00A0', U'\u00E4', U'\u07FF', U'\u0800', U'\u2500', U'\uFFFD',
                            U'\U00010000', U'\U0001F600'}) {
            std::string out;
            glyphs.append(out, ch);
            EXPECT_EQ(static_cast<std::size_t>(glyphs.length(ch)), out.size())
                << std::hex << static_cast<unsigned>(ch) << " in set "
                << static_cast<int>(glyphs.kind());
        }
}

TEST(Charsets, TheInfoPagesLongRowStaysOnItsRowInASCII) {
    FrameCopy f;
    f.grid.fill(Cell{' ', 7});
    const std::string_view cp =
        "Olet suomalainen FBI:n erikoiskoulun käynyt agentti, joka on saanut potkut."_cp;
    for (std::size_t i = 0; i < cp.size(); ++i)
        cellAt(f.grid, 13, 1 + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(cp[i]), 7};
    // The sentence has 75 characters, so five line characters fill columns 76 to 80 and the row
    // has no blank left at its end to hide an overrun.
    for (std::size_t i = cp.size(); i < 80; ++i)
        cellAt(f.grid, 13, 1 + static_cast<int>(i)) = Cell{0xCD, 7};  // ═ up to column 80
    TermCaps caps = capsOf(ColourDepth::Ansi16, true, true);
    caps.glyphs = GlyphSet::ascii();
    TermScreen state;
    Emulator emu(25, 80);
    emu.feed(renderFrame(state, layoutView(canvasOf(f.frame(), caps.depth), 25, 80), caps));
    EXPECT_EQ(emu.rowText(12).substr(0, 46), "Olet suomalainen FBI:n erikoiskoulun kaynyt ag");
    // In ASCII a byte is a column, so 80 bytes mean one character for each cell. The empty row
    // below confirms that nothing wrapped.
    EXPECT_EQ(emu.rowText(12).size(), 80u);
    EXPECT_EQ(emu.rowText(13), "");
}

}  // namespace
}  // namespace kr::test
