/*
 * Drives the console layer on a scripted platform and checks number formatting, the text screen,
 * the key queue, typed lines, the random generator, palette effects and the code page 437
 * conversion. Tests that need a console build their own Rig, so no cursor, palette, clock or
 * generator state passes from one test to the next. Keys and clock changes go in through
 * rig.platform before the call that meets them. The results are then read back from the grid, the
 * palette, the key queue or the recorded frames.
 */
#include <cmath>
#include <cstring>

#include "support.h"

namespace kr::test {
namespace {

TEST(NumberFormat, SignDigitsAndTrailingBlank) {
    struct Case {
        float value;
        const char* shown;
    };
    // A number that is not negative gets a blank in the sign's place. Up to seven digits are shown
    // plainly, so 9999999 stays whole and 1e7 turns to an exponent. 12345678 is rounded to seven
    // digits, 1.234568E+07, and 0.5 loses its leading zero.
    const Case cases[] = {
        {0, " 0 "},
        {10000, " 10000 "},
        {-500, "-500 "},
        {1000000, " 1000000 "},
        {9999999, " 9999999 "},
        {1e7f, " 1E+07 "},
        {1.5e7f, " 1.5E+07 "},
        {12345678, " 1.234568E+07 "},
        {0.5f, " .5 "},
        {-1e7f, "-1E+07 "},
        {3e38f, " 3E+38 "},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.shown) << c.value;
}

TEST(TextScreen, PrintingWrapsLateAndScrollsTheTopRows) {
    Rig rig;
    Console& con = rig.con;
    printText(con, "|raha:");
    printNumber(con, 10000);
    newLine(con);
    EXPECT_EQ(rowTrimmed(con, 1), "|raha: 10000");
    // The label's 6 characters and the 7 of " 10000 " make 13; the trimmed check above cannot see
    // the last blank.
    EXPECT_EQ(rowText(con, 1).substr(0, 13), "|raha: 10000 ");

    // An 80-character line leaves no blank row behind it.
    printLine(con, std::string(80, '-'));
    printLine(con, "next");
    EXPECT_EQ(rowText(con, 2), std::string(80, '-'));
    EXPECT_EQ(rowTrimmed(con, 3), "next");

    // 81 characters wrap the last one onto the next row.
    printLine(con, std::string(80, 'x') + "y");
    EXPECT_EQ(rowTrimmed(con, 5), "y");
    // The x's filled row 4 and y went to row 5, so its line end leaves the cursor on row 6.
    EXPECT_EQ(con.row, 6);

    // A line end on row 24 scrolls rows 1-24; row 25 stays blank.
    clearScreen(con);
    // The first 23 line ends only move the cursor down; the 24th scrolls once, so "row1" is lost
    // and the cursor stays on row 24.
    for (int i = 1; i <= 24; ++i) printLine(con, "row" + std::to_string(i));
    EXPECT_EQ(rowTrimmed(con, 1), "row2");
    EXPECT_EQ(rowTrimmed(con, 23), "row24");
    EXPECT_EQ(rowTrimmed(con, 24), "");
    EXPECT_EQ(rowTrimmed(con, 25), "");
    EXPECT_EQ(con.row, 24);
    EXPECT_EQ(con.col, 1);

    // Filling row 24 to column 80 and wrapping scrolls too; row 25 is never written.
    printText(con, std::string(81, 'z'));
    EXPECT_EQ(rowText(con, 23), std::string(80, 'z'));
    EXPECT_EQ(rowTrimmed(con, 24), "z");
    EXPECT_EQ(rowTrimmed(con, 25), "");
}

TEST(TextScreen, TabColoursAndClear) {
    Rig rig;
    Console& con = rig.con;
    setColour(con, 10);
    tabTo(con, 32);
    printLine(con, "KalmaRitari");
    // Columns count from 1 and string positions from 0, so column 32 is position 31.
    EXPECT_EQ(rowText(con, 1).substr(31, 11), "KalmaRitari");
    EXPECT_EQ(cellAt(con.grid, 1, 32).colour, 10);

    // Tabbing to a column already passed ends the line first.
    printText(con, std::string(40, 'a'));
    // The a's end with the cursor on row 2, column 41. Column 10 is behind it, so b lands on row 3
    // after nine blanks.
    tabTo(con, 10);
    printText(con, "b");
    EXPECT_EQ(rowText(con, 3).substr(0, 10), "         b");

    setColour(con, 3);
    clearScreen(con);
    EXPECT_EQ(con.colour, 3);
    EXPECT_EQ(con.row, 1);
    EXPECT_EQ(con.col, 1);
    for (int r = 1; r <= kRows; ++r) EXPECT_EQ(rowTrimmed(con, r), "");
}

TEST(TextScreen, ResetRestoresTextModeDefaults) {
    Rig rig;
    Console& con = rig.con;
    // Colour, cursor row, grid and one palette entry are all changed first, so a reset that
    // skipped one of them would fail below.
    setColour(con, 12);
    printLine(con, "x");
    con.palette[7] = Rgb{1, 2, 3};
    resetDisplay(con);
    EXPECT_EQ(con.colour, 7);
    EXPECT_EQ(con.row, 1);
    EXPECT_EQ(con.palette, standardPalette());
    EXPECT_EQ(rowTrimmed(con, 1), "");

    // The entries checked fit a six-bit index: the low three bits add 42 to red, green and blue,
    // the next three add 21. Index 20 is 16 + 4, giving green 21 and red 42; index 60 is 56 + 4,
    // giving 21 everywhere and 42 more in red.
    const Palette p = standardPalette();
    EXPECT_EQ(p[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(p[1], (Rgb{0, 0, 42}));
    EXPECT_EQ(p[20], (Rgb{42, 21, 0}));  // brown
    EXPECT_EQ(p[7], (Rgb{42, 42, 42}));
    EXPECT_EQ(p[56], (Rgb{21, 21, 21}));
    EXPECT_EQ(p[60], (Rgb{63, 21, 21}));
    EXPECT_EQ(p[63], (Rgb{63, 63, 63}));
}

TEST(Keyboard, QueueReadsAndUpperCase) {
    Rig rig;
    EXPECT_EQ(readKey(rig.con), "");
    rig.platform.typeAhead("a");
    rig.platform.typeAhead(ext(0x48));  // up arrow
    EXPECT_EQ(readKey(rig.con), "a");
    EXPECT_EQ(readKey(rig.con), ext(0x48));
    EXPECT_EQ(readKey(rig.con), "");
    // The literal is split because a hex escape takes all hex digits after it, so "\x94" would
    // swallow the 09.
    EXPECT_EQ(upperCase("az\x84\x94"
                        "09"),
              "AZ\x84\x94"
              "09");  // ä and ö stay
    EXPECT_EQ(upperCase(ext(0x48)), ext(0x48));
}

TEST(Keyboard, WaitsEndOnANewPressAndLeaveItQueued) {
    Rig rig;
    // A key already typed does not end the wait; the one pressed during it does, and both
    // stay queued in order.
    rig.platform.typeAhead("x");
    rig.platform.press("y");
    waitForKey(rig.con);
    EXPECT_EQ(readKey(rig.con), "x");
    EXPECT_EQ(readKey(rig.con), "y");

    // A modifier alone ends the wait and queues nothing.
    rig.platform.modifier();
    waitForKey(rig.con);
    EXPECT_EQ(readKey(rig.con), "");
    // An empty script proves that the wait took the modifier; a wait that returned at once would
    // also have left the queue empty.
    EXPECT_EQ(rig.platform.scriptLeft(), 0u);

    // The short wait runs out after one second of the clock.
    const int before = rig.platform.clockHundredths();
    // The idle stretch is for the first wait, which runs out 100 hundredths later with no key. The
    // z stays in the script for the second wait.
    rig.platform.idle();
    rig.platform.press("z");
    waitUpToOneSecond(rig.con);
    EXPECT_EQ(rig.platform.clockHundredths(), before + 100);
    EXPECT_EQ(readKey(rig.con), "");
    waitUpToOneSecond(rig.con);
    EXPECT_EQ(readKey(rig.con), "z");
}

TEST(Keyboard, QueueIsBoundedWithABell) {
    Rig rig;
    // Three keys more than fit: each rings the bell once, and one read from the full queue leaves
    // kKeyQueueLimit - 1.
    for (std::size_t i = 0; i < kKeyQueueLimit + 3; ++i) rig.platform.typeAhead("k");
    EXPECT_EQ(readKey(rig.con), "k");
    EXPECT_EQ(rig.con.keys.size(), kKeyQueueLimit - 1);
    EXPECT_EQ(rig.platform.bells(), 3);
}

// A name pasted at the prompt arrives all at once, far more keys than the queue holds; the
// typed line reads them as they come and keeps every one. Keys queued before it come first.
TEST(Keyboard, APastedLineIsNotCutAtTheQueuesLimit) {
    Rig rig;
    const std::string name(3 * kKeyQueueLimit, 'n');
    rig.platform.typeAhead("a");
    for (char c : name) rig.platform.typeAhead(std::string(1, c));
    rig.platform.typeAhead("\r");
    EXPECT_EQ(readTypedLine(rig.con), "a" + name);
    EXPECT_EQ(rig.platform.bells(), 0);
    // The prompt and the a take 3 columns, which leaves 77 of the row's 80 for the name.
    EXPECT_EQ(rowTrimmed(rig.con, 1), "? a" + name.substr(0, 77));
}

TEST(TypedLine, AnswerRules) {
    struct Case {
        const char* line;
        bool valid;
        const char* answer;
    };
    // Blanks and tabs around a plain answer are dropped, and a comma in it refuses the line. A
    // quote in first place keeps blanks and commas up to the closing quote or the line's end, and
    // only blanks may follow the closing quote. A quote further in is an ordinary character.
    const Case cases[] = {
        {"", true, ""},
        {"k", true, "k"},
        {"  y  ", true, "y"},
        {"\t y", true, "y"},
        {"kyllä", true, "kyllä"},
        {"a b ", true, "a b"},
        {"k,k", false, ""},
        {"k,", false, ""},
        {",", false, ""},
        {"\" quoted, with comma \"", true, " quoted, with comma "},
        {"\"open to the end ", true, "open to the end "},
        {"\"q\"   ", true, "q"},
        {"\"q\"x", false, ""},
        {"x\"y", true, "x\"y"},
    };
    for (const Case& c : cases) {
        std::string answer;
        const bool valid = parseTypedAnswer(c.line, answer);
        EXPECT_EQ(valid, c.valid) << '[' << c.line << ']';
        // The answer is compared for valid lines only; what a refused line leaves in it is not
        // fixed here.
        if (c.valid) {
            EXPECT_EQ(answer, c.answer) << '[' << c.line << ']';
        }
    }
}

TEST(TypedLine, EchoBackspaceAndRedoFromStart) {
    Rig rig;
    Console& con = rig.con;
    setColour(con, 1);
    tabTo(con, 32);
    // This line is entered whole and refused for its comma. The next is typed without its Enter,
    // so the backspace can remove the b before c completes "ac".
    rig.platform.type("k,k");
    rig.platform.type("ab", false);
    rig.platform.press(std::string(1, kBackspace));
    rig.platform.press(ext(0x4B));  // left arrow: nothing
    rig.platform.type("c");
    EXPECT_EQ(readTypedLine(con), "ac");
    // The first prompt starts where the tab left the cursor; the one after the refusal starts at
    // column 1.
    EXPECT_EQ(rowTrimmed(con, 1), std::string(31, ' ') + "? k,k");
    EXPECT_EQ(rowTrimmed(con, 2), "Redo from start");
    EXPECT_EQ(rowTrimmed(con, 3), "? ac");
    EXPECT_EQ(cellAt(con.grid, 3, 3).colour, 1);
    EXPECT_EQ(con.row, 4);
    EXPECT_EQ(con.col, 1);
    EXPECT_FALSE(con.cursorVisible);
    // The prompt showed the cursor while it read.
    EXPECT_TRUE(rig.platform.frames().back().cursorVisible);
}

TEST(TypedLine, LongLinesWrapAndBackspaceAcrossTheRow) {
    Rig rig;
    Console& con = rig.con;
    // The line stops growing at kTypedLineLimit, so one backspace leaves one character less than
    // that, not 299.
    rig.platform.type(std::string(300, 'x'), false);
    rig.platform.press(std::string(1, kBackspace));
    rig.platform.press("\r");
    const std::string answer = readTypedLine(con);
    EXPECT_EQ(answer, std::string(kTypedLineLimit - 1, 'x'));
}

TEST(Random, GeneratorAndReseed) {
    Rig rig;
    EXPECT_NEAR(rnd(rig.con), 0.7055475f, 1e-7f);
    Rig again;
    const float first = rnd(again.con);
    // The start state 327680 is multiplied, added to and cut to 24 bits, then divided by 2^24, so
    // the result stays below 1. Unsigned overflow does no harm, because wrapping at 2^32 leaves
    // the low 24 bits right.
    EXPECT_EQ(first,
              static_cast<float>((327680u * 16598013u + 12820163u) & 0xFFFFFF) / 16777216.0f);

    // The re-seed keeps bits 0-7 and puts the clock's bits into 8-23.
    const float clock = 45296.78f;
    double wide = clock;
    std::uint64_t bits;
    std::memcpy(&bits, &wide, sizeof bits);
    // The double's two highest 16-bit words are combined. Shifted up by 8 they fill bits 8-23, and
    // EF is what remains of the old state.
    const std::uint32_t w = static_cast<std::uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF);
    EXPECT_EQ(reseededState(0xABCDEF, clock), (w << 8) | 0xEF);

    // Two re-seeds in one tick with a draw between do not repeat the draw.
    reseed(rig.con);
    // The draw changes bits 0-7 whatever they were, as the multiplier less one is a multiple of 4
    // and the addend is odd. The second re-seed keeps those bits, so its state differs although
    // the clock has not moved.
    const float a = rnd(rig.con);
    reseed(rig.con);
    const float b = rnd(rig.con);
    EXPECT_NE(a, b);
}

TEST(Random, ClockIsSecondsSinceMidnightWithHundredths) {
    Rig rig;
    rig.platform.setClock(3723.45);
    EXPECT_FLOAT_EQ(clockSeconds(rig.con), 3723.45f);
}

TEST(Effects, FadeMovesEveryEntryOneLevelPerStep) {
    Rig rig;
    Console& con = rig.con;
    con.palette[9] = Rgb{63, 63, 63};
    // Red, green and blue move separately: here they need 53, 23 and 0 steps.
    con.palette[200] = Rgb{10, 40, 63};
    fadePalette(con, 63, 63, 63);
    for (const Rgb& e : con.palette) EXPECT_EQ(e, (Rgb{63, 63, 63}));
    const auto& frames = rig.platform.frames();
    // Levels run from 0 to 63, so no entry needs more than 63 steps and 64 always reach the
    // target. Frame 0 already shows the first step.
    ASSERT_EQ(frames.size(), 64u);
    for (const auto& f : frames) EXPECT_EQ(f.palette[9], (Rgb{63, 63, 63}));  // already there
    EXPECT_EQ(frames[0].palette[0], (Rgb{1, 1, 1}));
    EXPECT_EQ(frames[20].palette[7], (Rgb{63, 63, 63}));  // light grey needs 21 steps
    EXPECT_EQ(frames[19].palette[7], (Rgb{62, 62, 62}));
    EXPECT_TRUE(frames[62].pace.droppable);
    EXPECT_FALSE(frames[63].pace.droppable);  // the last step is always shown

    rig.platform.clearFrames();
    // Frame numbers start again at 0 for this fade. Going from 63 to 32 takes 31 steps, and the
    // remaining ones must hold the level, not pass it.
    fadePalette(con, 32, 32, 32);
    EXPECT_EQ(rig.platform.frames()[29].palette[0], (Rgb{33, 33, 33}));
    EXPECT_EQ(rig.platform.frames()[30].palette[0], (Rgb{32, 32, 32}));  // 31 steps
    EXPECT_EQ(rig.platform.frames()[63].palette[0], (Rgb{32, 32, 32}));
}

TEST(Effects, FlashEndsBlackAndResetBringsColoursBack) {
    Rig rig;
    flash(rig.con);
    // Three fades of 64 steps: to white by frame 63, to grey 32 by frame 127 and to black by frame
    // 191. The palette stays black until it is reset.
    EXPECT_EQ(rig.platform.frames().size(), 192u);
    for (const Rgb& e : rig.con.palette) EXPECT_EQ(e, (Rgb{0, 0, 0}));
    EXPECT_EQ(rig.platform.frames()[63].palette[0], (Rgb{63, 63, 63}));
    EXPECT_EQ(rig.platform.frames()[127].palette[0], (Rgb{32, 32, 32}));
    resetDisplay(rig.con);
    EXPECT_EQ(rig.con.palette, standardPalette());
}

TEST(Effects, KeysTypedDuringAFlashWaitInOrder) {
    Rig rig;
    // Frame 10 falls in the first fade and frame 150 in the third; neither key cuts the flash
    // short.
    rig.platform.pressAtFrame(10, "a");
    rig.platform.pressAtFrame(150, "b");
    flash(rig.con);
    EXPECT_EQ(readKey(rig.con), "a");
    EXPECT_EQ(readKey(rig.con), "b");
}

TEST(Cp437, LiteralsAndRoundTrip) {
    constexpr std::string_view s = "Ikä ÖÅé"_cp;
    EXPECT_EQ(s, std::string_view("Ik\x84 \x99\x8F\x82"));
    for (int b = 128; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        // Each byte from 128 up must map to a character of its own, or it could not come back
        // unchanged.
        EXPECT_EQ(utf8ToCp437(cp437ToUtf8(one)), one) << b;
    }
    // The euro sign is not in the code page and becomes one question mark, although it takes three
    // bytes in UTF-8.
    EXPECT_EQ(utf8ToCp437("ä€"), "\x84?");
    EXPECT_EQ(cp437ToUtf8("\x1b[2J"), "←[2J");
}

}  // namespace
}  // namespace kr::test
