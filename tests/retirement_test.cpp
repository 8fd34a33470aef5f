#include <string>

#include "support.h"

namespace kr::test {
namespace {

// The verdict screen for `money`, dismissed with x.
struct VerdictRig : Rig {
    explicit VerdictRig(float money) {
        startNewGame(state, "Testi");
        state.age = 100;
        state.money = money;
        setColour(con, 12);
        printLine(con, "left over");
        platform.press("x");
        next = runOne(*this, ScreenId::Retirement);
    }
    ScreenId next;
};

TEST(Retirement, BandsAtTheirEdges) {
    const struct {
        float money;
        const char* opening;
    } cases[] = {
        {-5000, "Olet täysi luuseri!"},    {1000, "Olet täysi luuseri!"},
        {1001, "Etkö tuon parempaan"},     {5000, "Etkö tuon parempaan"},
        {5001, "Rahoilla saat"},           {10000, "Rahoilla saat"},
        {10001, "Ihan kohtuullinen"},      {15000, "Ihan kohtuullinen"},
        {15001, "Ihan kohtuullinen"},  // the unjudged gap takes its lower neighbour
        {20000, "Ihan kohtuullinen"},      {20001, "Ihan hyvä..."},
        {30000, "Ihan hyvä..."},           {30001, "Hyvä! Sait kokoon aika"},
        {50000, "Hyvä! Sait kokoon aika"}, {50001, "Hyvä suoritus!"},
        {100000, "Hyvä suoritus!"},        {100001, "U-P-E-A-A-!"},
        {500000, "U-P-E-A-A-!"},           {500001, "OLET SUPER MURHAAJA!"},
        {999999, "OLET SUPER MURHAAJA!"},  {1000000, "IHAN USKOMATON"},
        {1e9f, "IHAN USKOMATON"},
    };
    for (const auto& c : cases) {
        VerdictRig rig(c.money);
        const std::string opening = c.opening;
        EXPECT_EQ(rowText(rig.con, 1).substr(0, opening.size()), opening) << c.money;
        EXPECT_EQ(rig.next, ScreenId::ExitScreen);
        EXPECT_EQ(rig.platform.bells(), 1);
        EXPECT_EQ(cellAt(rig.con.grid, 1, 1).colour, 1);
        EXPECT_EQ(readKey(rig.con), "x");  // the exit screen sees it
        EXPECT_EQ(rig.state.money, c.money);
    }
}

TEST(Retirement, MessagesWrapAtTheLastColumn) {
    VerdictRig loser(0);
    // The run of blanks carries the last sentence to the second column of the third row.
    EXPECT_EQ(rowTrimmed(loser.con, 3), " Yritä uudestaan seuraavassa elämässä!");
    EXPECT_EQ(loser.con.row, 4);
    EXPECT_EQ(rowTrimmed(loser.con, 4), "");

    // Exactly 80 characters: the next row stays empty and the cursor waits there.
    VerdictRig modest(12000);
    EXPECT_EQ(rowText(modest.con, 1),
              "Ihan kohtuullinen suoritus. Rahoillasi voit ostaa pikku talon eläkettäsi varten.");
    EXPECT_EQ(rowTrimmed(modest.con, 2), "");
    EXPECT_EQ(modest.con.row, 2);
    EXPECT_EQ(modest.con.col, 1);
}

}  // namespace
}  // namespace kr::test
