#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

namespace kr::test {
namespace {

struct PastimeRig : Rig {
    PastimeRig() { startNewGame(state, "Testi"); }
};

// Sets the clock so that the re-seed on entry and the first draw after it give `amount`.
// The draw is worked out here from the generator's rule, not by running the game.
void steerDraw(Rig& rig, int amount) {
    for (int i = 0; i < 100000; ++i) {
        rig.platform.setClock(10 * 3600 + i / 100.0);
        const std::uint32_t seeded = reseededState(rig.con.rndState, clockSeconds(rig.con));
        const std::uint32_t next = (seeded * 16598013u + 12820163u) & 0xFFFFFFu;
        if (std::floor(static_cast<float>(next) / 16777216.0f * 10.0f) == amount) return;
    }
    FAIL() << "no clock value draws " << amount;
}

struct Row {
    int amount;
    const char* shown;  // the printed number with its blanks
    const char* message;
    float moraleChange, charge;
};

const struct {
    ScreenId id;
    const char* lead;
    const char* tail;
    std::vector<Row> rows;
} kPastimes[] = {
    {ScreenId::Bar,
     "Olit Baarissa ja joit ",
     " tuopillista olutta.",
     {
         {0, " 0 ", "Sinua huvittanut juoda yhtään.", 0, 0},
         {1, " 1 ", "Se ei auttanut yhtään.", 0, 20},
         {2, " 2 ", "Se kohensi mielialaasi, mutta ei muuta.", 0, 40},
         {3, " 3 ", "Moraalisi nousi hiukan.", 1, 60},
         {4, " 4 ", "Moraalisi nousi hiukan.", 1, 80},
         {5, " 5 ", "Moraalisi nousi.", 2, 100},
         {6, " 6 ", "Moraalisi nousi.", 2, 120},
         {7, " 7 ", "Tulit känniin, moraalisi laski.", -1, 140},
         {8, " 8 ", "Tulit känniin, moraalisi laski.", -1, 160},
         {9, " 9 ", "Tulit umpikänniin, moraalisi laski.", -2, 180},
     }},
    {ScreenId::DrugDen,
     "Olit narkkarilla ja vedit ",
     " grammaa kamaa.",
     {
         {0, " 0 ", "Sinua huvittanut vetää yhtään.", 0, 0},
         {1, " 10 ", "Se ei auttanut yhtään.", 0, 200},
         {2, " 20 ", "Se kohensi mielialaasi, mutta ei muuta.", 0, 400},
         {3, " 30 ", "Moraalisi nousi hiukan.", 1, 600},
         {4, " 40 ", "Moraalisi nousi hiukan.", 1, 800},
         {5, " 50 ", "Moraalisi nousi.", 2, 1000},
         {6, " 60 ", "Moraalisi nousi.", 3, 1200},
         {7, " 70 ", "Jouduit pilveen, moraalisi laski.", -1, 1400},
         {8, " 80 ", "Jouduit pilveen, moraalisi laski.", -1, 1600},
         {9, " 90 ", "Jouduit pilveen, moraalisi laski.", -2, 1800},
     }},
};

// With no money and no morale every change shows unlimited: money goes below zero and
// morale below zero or up without a clamp.
TEST(Pastimes, OutcomeTablesRowByRow) {
    for (const auto& p : kPastimes) {
        for (const Row& row : p.rows) {
            SCOPED_TRACE(std::string(p.lead) + std::to_string(row.amount));
            PastimeRig rig;
            rig.state.money = 0;
            rig.state.morale = 0;
            rig.state.riskLevel = 50;
            setColour(rig.con, 9);  // no colour of its own: this one stays
            printLine(rig.con, "left over");
            steerDraw(rig, row.amount);
            rig.platform.press("x");
            EXPECT_EQ(runOne(rig, p.id), ScreenId::Hub);
            EXPECT_EQ(screenText(rig.con),
                      std::string(p.lead) + row.shown + p.tail + "\n" + row.message + "\n");
            for (int c = 1; c <= kCols; ++c) EXPECT_EQ(cellAt(rig.con.grid, 1, c).colour, 9);
            EXPECT_EQ(rig.con.colour, 9);
            EXPECT_EQ(rig.state.morale, row.moraleChange);
            EXPECT_EQ(rig.state.money, -row.charge);
            EXPECT_EQ(rig.state.riskLevel, 50);
            // The key that ended the wait is still queued.
            ASSERT_EQ(rig.con.keys.size(), 1u);
            EXPECT_EQ(rig.con.keys.front(), "x");
        }
    }
}

// The key that ends a visit is the hub's first choice: B opens the bar again at once with a
// new draw, and the hub in between has clamped morale.
TEST(Pastimes, DismissingKeyIsTheHubsFirstChoice) {
    PastimeRig rig;
    rig.state.morale = 10;
    rig.platform.press("b");
    ASSERT_EQ(runOne(rig, ScreenId::Hub), ScreenId::Bar);
    steerDraw(rig, 5);
    rig.platform.press("b");
    EXPECT_EQ(runOne(rig, ScreenId::Bar), ScreenId::Hub);
    EXPECT_EQ(cellAt(rig.con.grid, 1, 1).colour, 12);  // the hub menu's colour
    EXPECT_EQ(rig.state.morale, 12);
    EXPECT_EQ(rig.state.money, 9900);

    EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::Bar);
    EXPECT_EQ(rowText(rig.con, 3).substr(0, 14), "|Moraali:  10 ");
    EXPECT_EQ(rowText(rig.con, 7).substr(0, 12), "|raha: 9900 ");
    EXPECT_EQ(rig.state.morale, 10);

    steerDraw(rig, 9);
    rig.platform.press("h");
    EXPECT_EQ(runOne(rig, ScreenId::Bar), ScreenId::Hub);
    EXPECT_EQ(rowTrimmed(rig.con, 1), "Olit Baarissa ja joit  9  tuopillista olutta.");
    EXPECT_EQ(rig.state.morale, 8);
    EXPECT_EQ(rig.state.money, 9720);

    // H goes on to the drug den the same way.
    EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::DrugDen);
    steerDraw(rig, 6);
    rig.platform.press("s");
    EXPECT_EQ(runOne(rig, ScreenId::DrugDen), ScreenId::Hub);
    EXPECT_EQ(rig.state.morale, 11);
    EXPECT_EQ(rig.state.money, 8520);
    EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::MonthEnd);
    EXPECT_EQ(rig.state.morale, 10);
}

}  // namespace
}  // namespace kr::test
