/*
 * Runs the hub screen on a scripted platform and checks what it drew, which screen it hands on to
 * and what it did to the game state. A test starts from a fresh new game, may change fields of the
 * state, queues its keys and then runs the screen; the limits on the state are applied on entry,
 * before a key is read. The picture is compared as text and as a matching map of colours, and the
 * quit question is looked up among the recorded frames.
 */
#include "support.h"

namespace kr::test {
namespace {

struct HubRig : Rig {
    HubRig() { startNewGame(state, "Testi"); }
};

// The hub of a new game.
const std::string kNewGameHub = screen(R"(


|Moraali:  0
|Ikä: 15
|Vuosi: 2000
|Kuukausi: 1
|raha: 10000

--------------------------------------------------------------------------------

(D) Diilerit
(A) Asekauppa
(E) Eduskunta
(U) Autokauppa
(B) Baari
(H) Huumeet
(P) Poistu
(S) Seuraava Kuukausi
)");
// One hex digit for each character above, E being 14 and C 12. Blanks inside a line count too:
// "|Ikä: 15" is eight cells, hence eight Es.
const std::string kNewGameHubColours = screen(R"(


EEEEEEEEEEEE
EEEEEEEE
EEEEEEEEEEEE
EEEEEEEEEEEE
EEEEEEEEEEEE

22222222222222222222222222222222222222222222222222222222222222222222222222222222

CCCCCCCCCCCC
CCCCCCCCCCCCC
CCCCCCCCCCCCC
CCCCCCCCCCCCCC
CCCCCCCCC
CCCCCCCCCCC
CCCCCCCCCC
CCCCCCCCCCCCCCCCCCCCC
)");

void expectNewGameHub(const Console& con) {
    EXPECT_EQ(screenText(con), kNewGameHub);
    EXPECT_EQ(screenColours(con), kNewGameHubColours);
    // Each number's trailing blank is written in the status colour too.
    for (int row = 3; row <= 7; ++row) {
        // The length is taken in code page bytes, one to a cell. In UTF-8 the ä of "|Ikä: 15" is
        // two bytes, which would make it 9 instead of 8 and check column 10, past the blank in
        // column 9.
        const int len = static_cast<int>(utf8ToCp437(rowTrimmed(con, row)).size());
        EXPECT_EQ(cellAt(con.grid, row, len + 1).colour, 14) << row;
    }
}

TEST(Hub, NewGameScreenCellByCell) {
    HubRig rig;
    rig.platform.press("D");
    EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::Dealers);
    expectNewGameHub(rig.con);
    EXPECT_EQ(rowText(rig.con, 3).substr(0, 13), "|Moraali:  0 ");
    EXPECT_EQ(rig.con.colour, 12);  // left for the next screen
}

TEST(Hub, RiskLevelFloorPrintsItsLineInTheColourLeftBefore) {
    HubRig rig;
    rig.state.riskLevel = 0;
    // The hub's own text has no colour 3, so finding it on row 1 shows that the line is printed
    // before the hub sets a colour.
    setColour(rig.con, 3);
    rig.platform.press("D");
    runOne(rig, ScreenId::Hub);
    EXPECT_EQ(rig.state.riskLevel, 25);
    EXPECT_EQ(rowTrimmed(rig.con, 1),
              "Sinulla on niin paljon tavaraa, että päätät myydä osan niistä!");
    EXPECT_EQ(cellAt(rig.con.grid, 1, 1).colour, 3);
    // Everything else moves down one row.
    EXPECT_EQ(rowTrimmed(rig.con, 4), "|Moraali:  0");
    EXPECT_EQ(rowTrimmed(rig.con, 19), "(S) Seuraava Kuukausi");
}

// A risk level of 0 or less becomes 25 while 1 stays, morale is held between 0 and 10, and age 100
// retires the player where 99 does not. The row with 0, 11 and 100 shows that both limits are
// applied even on the way to retirement.
TEST(Hub, LimitsOnEntry) {
    struct Case {
        float risk, morale, age;
        float riskAfter, moraleAfter;
        ScreenId next;
    };
    const Case cases[] = {
        {1, 0, 15, 1, 0, ScreenId::Dealers},        {-20, 0, 15, 25, 0, ScreenId::Dealers},
        {26, -3, 15, 26, 0, ScreenId::Dealers},     {100, 12, 15, 100, 10, ScreenId::Dealers},
        {100, 10, 15, 100, 10, ScreenId::Dealers},  {100, 0, 99, 100, 0, ScreenId::Dealers},
        {0, 11, 100, 25, 10, ScreenId::Retirement}, {50, 5, 103, 50, 5, ScreenId::Retirement},
    };
    for (const Case& c : cases) {
        HubRig rig;
        rig.state.riskLevel = c.risk;
        rig.state.morale = c.morale;
        rig.state.age = c.age;
        rig.platform.press("d");
        EXPECT_EQ(runOne(rig, ScreenId::Hub), c.next) << c.risk << " " << c.morale << " " << c.age;
        EXPECT_EQ(rig.state.riskLevel, c.riskAfter);
        EXPECT_EQ(rig.state.morale, c.moraleAfter);
        if (c.next == ScreenId::Retirement) {
            EXPECT_EQ(rig.platform.scriptLeft(), 1u);  // nothing read
        }
    }
}

TEST(Hub, DispatchOnTheEightLettersOnly) {
    const struct {
        char key;
        ScreenId next;
    } cases[] = {
        {'D', ScreenId::Dealers},  {'A', ScreenId::WeaponShop}, {'E', ScreenId::Parliament},
        {'U', ScreenId::CarShop},  {'B', ScreenId::Bar},        {'H', ScreenId::DrugDen},
        {'S', ScreenId::MonthEnd},
    };
    for (const auto& c : cases) {
        // P, the eighth letter, asks first and is covered by QuitQuestion. Among the junk,
        // ext(0x48) holds the code of the letter H, so a hub that took that byte for a key of its
        // own would leave for the drug den.
        for (char key : {c.key, static_cast<char>(c.key - 'A' + 'a')}) {
            HubRig rig;
            // Keys that are no choice are taken and dropped.
            for (const std::string& junk :
                 {std::string("\x84"), std::string("\x94"), std::string("1"), std::string(" "),
                  std::string("\r"), ext(0x48), ext(0x3B)})
                rig.platform.press(junk);
            rig.platform.press(std::string(1, key));
            // Has to stay in the script: the hub reads no further than the first key that is a
            // choice.
            rig.platform.press("Z");
            EXPECT_EQ(runOne(rig, ScreenId::Hub), c.next) << key;
            EXPECT_EQ(rig.platform.scriptLeft(), 1u);
        }
    }
}

TEST(Hub, QuitQuestion) {
    for (const QuitAnswer& a : kQuitAnswers) {
        const ScreenId next = a.quits ? ScreenId::ExitScreen : ScreenId::Hub;
        HubRig rig;
        rig.platform.press("p");
        rig.platform.type(utf8ToCp437(a.answer));
        EXPECT_EQ(runOne(rig, ScreenId::Hub), next) << a.answer;
        // The question as it stood while the answer was typed.
        const FrameRecord* asked = nullptr;
        for (const auto& f : rig.platform.frames())
            if (f.cursorVisible && !asked) asked = &f;
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(rowText(asked->grid, 1).substr(0, 14), "Oletko varma? ");
        EXPECT_EQ(cellAt(asked->grid, 1, 1).colour, 7);
        EXPECT_EQ(rowText(asked->grid, 2).substr(0, 2), "? ");
        EXPECT_EQ(asked->palette, standardPalette());
        // A declined quit plays the effect twice, 2 * 192 = 384 frames, an accepted one once.
        const std::size_t flashes = next == ScreenId::Hub ? 2 : 1;
        EXPECT_EQ(effectFrames(rig.platform), flashes * 192) << a.answer;
        if (next == ScreenId::Hub) {
            EXPECT_EQ(rig.con.palette, standardPalette());
        }
    }
}

// Declining returns ScreenId::Hub, so runUntil enters the hub a second time and S ends that visit.
// Rows 1 and 2, where the question stood, must be blank again.
TEST(Hub, ADeclinedQuitRedrawsTheHubInFull) {
    HubRig rig;
    rig.platform.press("P");
    rig.platform.type("n");
    rig.platform.press("S");
    EXPECT_EQ(runUntil(rig, ScreenId::Hub, ScreenId::MonthEnd), ScreenId::MonthEnd);
    expectNewGameHub(rig.con);
}

}  // namespace
}  // namespace kr::test
