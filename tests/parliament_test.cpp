#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

namespace kr::test {
namespace {

constexpr std::uint32_t kMultiplier = 16598013u, kIncrement = 12820163u;

constexpr std::uint32_t inverseMod2To32(std::uint32_t odd) {
    std::uint32_t x = odd;  // right to 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) x *= 2u - odd * x;
    return x;
}
static_assert(kMultiplier * inverseMod2To32(kMultiplier) == 1u);

// The generator state whose next step is `next`.
std::uint32_t stateBefore(std::uint32_t next) {
    return ((next - kIncrement) * inverseMod2To32(kMultiplier)) & 0xFFFFFFu;
}

// A state whose next draw gives floor(rnd() * 100) == k, well inside k's range.
std::uint32_t drawingPercent(int k) {
    return stateBefore(static_cast<std::uint32_t>((k * 16777216LL + 8388608) / 100));
}

struct ParliamentRig : Rig {
    ParliamentRig() { startNewGame(state, "Testi"); }
};

const std::vector<std::string> kMemberLines = {
    "(A) Tauno Pölhö",  "(L) Kerttu Mäkkylä", "(R) Oiva Suppula",   "(E) Hilma Nuppu",
    "(S) Ylermi Tokko", "(V) Raimo Kuhmu",    "(U) Jalmari Ketola", "(H) Valto Riippa",
    "(I) Elvi Sorkka",  "(D) Pentti Lummo",
};
const char kMemberKeys[] = "ALRESVUHID";                        // screen order
const int kMemberElements[] = {1, 2, 3, 9, 4, 5, 10, 7, 8, 6};  // of GameState::members

TEST(Parliament, ScreenListsTheMembersNotYetDone) {
    const struct {
        std::vector<int> done;  // screen positions
    } cases[] = {{{}}, {{3, 7}}, {{0, 9}}, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.done.size());
        ParliamentRig rig;
        rig.state.riskLevel = -100;  // any attempt would succeed
        for (int i : c.done) holding(rig.state.members, kMemberElements[i]) = 2;
        const auto before = heapCopy(rig.state);
        const std::uint32_t rndBefore = rig.con.rndState;
        rig.platform.press("e");
        for (int i : c.done) rig.platform.press(std::string(1, kMemberKeys[i]));
        rig.platform.press(ext(0x19));  // Alt-P: two characters, no P
        rig.platform.press("p");
        ASSERT_EQ(runOne(rig, ScreenId::Hub), ScreenId::Parliament);
        EXPECT_EQ(runOne(rig, ScreenId::Parliament), ScreenId::Hub);
        EXPECT_EQ(rig.platform.scriptLeft(), 0u);
        EXPECT_EQ(rig.state.members, before->members);
        EXPECT_EQ(rig.state.money, before->money);
        EXPECT_EQ(rig.con.rndState, rndBefore);

        const std::string welcome = "Tervetuloa Eduskuntatalolle!";
        std::string text = "\n" + welcome + '\n';
        std::string colours = "\n" + painted(welcome, 4) + '\n';
        std::vector<bool> shown(10, true);
        for (int i : c.done) shown[static_cast<std::size_t>(i)] = false;
        int row = 2, hRow = 0;
        for (std::size_t i = 0; i < 10; ++i) {
            if (!shown[i]) continue;
            text += kMemberLines[i] + '\n';
            colours += painted(kMemberLines[i], 4) + '\n';
            if (kMemberKeys[i] == 'H') hRow = row + 1;
            ++row;
        }
        text += "\n\n(P) Poistu\n";
        colours += "\n\n" + painted("(P) Poistu", 5) + '\n';
        EXPECT_EQ(screenText(rig.con), text);
        EXPECT_EQ(screenColours(rig.con), colours);
        if (hRow) {
            // "(H) Valto Riippa " ends in a blank written in red; the cleared cells after it
            // keep the hub's colour.
            EXPECT_EQ(cellAt(rig.con.grid, hRow, 17), (Cell{' ', 4}));
            EXPECT_EQ(cellAt(rig.con.grid, hRow, 18), (Cell{' ', 12}));
        }
    }
}

// T = riskLevel - 2 * morale against k = floor(rnd() * 100): success when 100 - k > T.
TEST(Parliament, AttemptSucceedsWhenTheDrawBeatsTheThreshold) {
    const struct {
        float risk, morale;
        int lastSuccessfulK;  // -1: never
    } cases[] = {
        {100, 0, -1}, {20, 10, 99}, {60, 5, 49}, {100, 3, 5}, {150, 0, -1}, {-30, 2, 99},
    };
    for (const auto& c : cases) {
        for (int k = 0; k < 100; ++k) {
            SCOPED_TRACE(std::to_string(c.risk) + " " + std::to_string(c.morale) + " k " +
                         std::to_string(k));
            ParliamentRig rig;
            rig.state.riskLevel = c.risk;
            rig.state.morale = c.morale;
            rig.con.rndState = drawingPercent(k);
            rig.platform.press("a");
            rig.platform.press("z");
            const bool success = k <= c.lastSuccessfulK;
            EXPECT_EQ(runOne(rig, ScreenId::Parliament),
                      success ? ScreenId::Parliament : ScreenId::Hub);
            EXPECT_EQ(rig.state.members[0], success ? 2 : 1);
            EXPECT_EQ(rig.state.riskLevel, c.risk);
            EXPECT_EQ(rig.state.morale, success ? c.morale : 0);
            EXPECT_EQ(rig.state.age, success ? 15 : 16);
        }
    }
}

// Every member has its own flag; D pays 100 to 1999 Mk, the others 100 to 999 Mk, and the
// reward is not shown.
TEST(Parliament, RewardsAndFlagsOfASuccess) {
    for (int i = 0; i < 10; ++i) {
        for (std::uint32_t rewardDraw : {0u, 0xFFFFFFu}) {
            const char key = kMemberKeys[i];
            SCOPED_TRACE(std::string(1, key) + " " + std::to_string(rewardDraw));
            ParliamentRig rig;
            rig.state.riskLevel = 0;
            rig.state.morale = 10;
            rig.con.rndState = stateBefore(stateBefore(rewardDraw));
            rig.platform.press(std::string(1, i % 2 ? key : static_cast<char>(key - 'A' + 'a')));
            rig.platform.press("z");
            EXPECT_EQ(runOne(rig, ScreenId::Parliament), ScreenId::Parliament);
            const float most = key == 'D' ? 1999 : 999;
            EXPECT_EQ(rig.state.money, 10000 + (rewardDraw ? most : 100));
            std::array<float, 10> members;
            members.fill(1);
            members[static_cast<std::size_t>(kMemberElements[i] - 1)] = 2;
            EXPECT_EQ(rig.state.members, members);
            EXPECT_EQ(rig.state.riskLevel, 0);
            EXPECT_EQ(rig.state.morale, 10);
            EXPECT_EQ(rig.state.age, 15);
            EXPECT_EQ(rowTrimmed(rig.con, 15), "(P) Poistu");
            EXPECT_EQ(rowTrimmed(rig.con, 16), "");
            EXPECT_EQ(rowTrimmed(rig.con, 17), "Tehtävä onnistui!");
            EXPECT_EQ(cellAt(rig.con.grid, 17, 1).colour, 5);
            for (int r = 18; r <= kRows; ++r) EXPECT_EQ(rowTrimmed(rig.con, r), "") << r;
            EXPECT_EQ(rig.con.keys.size(), 1u);  // the key that ended the wait
        }
    }
}

// The key that ends the wait after a success is the redrawn screen's first key; the member
// just done is gone from it and its key does nothing.
TEST(Parliament, PendingKeyOfTheMemberJustDoneIsIgnored) {
    ParliamentRig rig;
    rig.state.riskLevel = 0;
    rig.con.rndState = drawingPercent(10);
    const std::uint32_t afterTwoDraws =
        (((rig.con.rndState * kMultiplier + kIncrement) & 0xFFFFFFu) * kMultiplier + kIncrement) &
        0xFFFFFFu;
    rig.platform.press("a");
    rig.platform.press("A");
    rig.platform.press("p");
    EXPECT_EQ(runUntil(rig, ScreenId::Parliament, ScreenId::Hub), ScreenId::Hub);
    EXPECT_EQ(rig.platform.scriptLeft(), 0u);
    EXPECT_EQ(rig.con.rndState, afterTwoDraws);
    EXPECT_EQ(rig.state.members[0], 2);
    EXPECT_GE(rig.state.money, 10100);
    EXPECT_LE(rig.state.money, 10999);
    EXPECT_EQ(rowTrimmed(rig.con, 3), "(L) Kerttu Mäkkylä");
    EXPECT_EQ(rowTrimmed(rig.con, 14), "(P) Poistu");
}

// A failure: one year in prison, morale gone, 100 Mk taken even into debt; the key that ends
// the wait is the hub's first choice, and the hub sends an age of 100 to the verdict.
TEST(Parliament, FailureCostsAYearMoraleAndMoney) {
    const struct {
        float age;
        std::string dismiss;
        ScreenId afterHub;
    } cases[] = {
        {40, "e", ScreenId::Parliament},
        {40, "B", ScreenId::Bar},
        {99, "e", ScreenId::Retirement},
    };
    for (const auto& c : cases) {
        ParliamentRig rig;
        rig.state.money = 50;
        rig.state.morale = 4;
        rig.state.riskLevel = 200;
        rig.state.age = c.age;
        rig.state.year = 2025;
        rig.platform.press("E");
        rig.platform.press("S");
        rig.platform.press(c.dismiss);
        ASSERT_EQ(runOne(rig, ScreenId::Hub), ScreenId::Parliament);
        EXPECT_EQ(runOne(rig, ScreenId::Parliament), ScreenId::Hub);
        EXPECT_EQ(rowTrimmed(rig.con, 16), "");
        EXPECT_EQ(rowTrimmed(rig.con, 17),
                  "Tehtävä epäonnistui! Sinut pidätetään murhan yrityksestä yhdeksi vuodeksi!");
        EXPECT_EQ(cellAt(rig.con.grid, 17, 1).colour, 5);
        EXPECT_EQ(rig.state.money, -50);
        EXPECT_EQ(rig.state.morale, 0);
        EXPECT_EQ(rig.state.age, c.age + 1);
        EXPECT_EQ(rig.state.year, 2026);
        EXPECT_EQ(rig.state.riskLevel, 200);
        EXPECT_EQ(rig.state.members[3], 1);
        EXPECT_EQ(runOne(rig, ScreenId::Hub), c.afterHub);
    }
}

}  // namespace
}  // namespace kr::test
