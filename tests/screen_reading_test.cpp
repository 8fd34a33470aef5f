// The screen as a reader takes it in: one row as a line, the rows a screen adds, a menu's
// options as one line.
#include "platform/reading/screen_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "support.h"

namespace kr::test {
namespace {

TEST(ScreenReading, ARowReadsWithoutItsBlanksAndRulesAsTheSeparator) {
    const struct {
        std::string_view row;
        std::string line;
    } cases[] = {
        {"  Hei  "_cp, "Hei"},
        {"\xFF\xFFHei\xFF", "Hei"},  // no-break spaces are blanks too
        {"\xFF \xFF", ""},
        {"----------", kSeparator},
        {"= = = = = = = = = =", kSeparator},  // ten of one dash, spaced
        {"-- 5 --", "-- 5 --"},
        {"---------", "---------"},  // nine: not yet a rule
        {"═══════"_cp, kSeparator},
        {"║ Raha ║"_cp, "║ Raha ║"},
        {"Sait  7117 Mk"_cp, "Sait  7117 Mk"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScreenReading::line(std::string(c.row)), c.line) << c.row;
}

// Each line printed past the bottom scrolls the screen: only that line is new.
TEST(ScreenReading, AScrollingScreenAddsOnlyItsNewLine) {
    Rig rig;
    ScreenReading reading;
    for (int i = 1; i <= kPrintRows + 6; ++i) {
        const std::string line = "Rivi " + std::to_string(i);
        printLine(rig.con, line);
        EXPECT_EQ(reading.update(currentFrame(rig.con), false), line + "\n") << i;
    }
}

// A menu's letters once each, in the order shown, though one stands on the screen twice.
TEST(ScreenReading, AMenusOptionsOnceEach) {
    Rig rig;
    printLine(rig.con, "(U) Uusi peli   (P) Poistu");
    printLine(rig.con, "(U) Uusi peli");
    Frame f = currentFrame(rig.con);
    f.focus = Focus{FocusKind::Menu, 3, 1, "UP", ""};
    EXPECT_EQ(ScreenReading().options(f), "U Uusi peli, P Poistu");
}

// The answer typed at a prompt, echoed by the game on the prompt's row, is not read again.
TEST(ScreenReading, AnEchoedAnswerIsNotReadAgain) {
    Rig rig;
    ScreenReading reading;
    printLine(rig.con, "Anna nimi:");
    printText(rig.con, "? ");
    Frame f = currentFrame(rig.con);
    f.focus = Focus{FocusKind::Line, 2, 3, "", ""};
    EXPECT_EQ(reading.update(f, false), "Anna nimi:\n");
    EXPECT_EQ(reading.prompt(f), "? ");
    reading.typed("Matti");
    printLine(rig.con, "Matti");
    EXPECT_EQ(reading.update(currentFrame(rig.con), false), "");
}

}  // namespace
}  // namespace kr::test
