// One whole month of a new game, key by key: a contract from the easy dealer, a pistol, and
// the month end that pays for the contract.
#include <cstdint>
#include <string>

#include "core/word_lists.h"
#include "support.h"

namespace kr::test {
namespace {

// Screens are run one at a time, with the key for each queued just before it, so every transition
// and the state after it can be checked separately.
TEST(MonthRoad, EasyContractPistolAndPayday) {
    Rig rig;
    GameState& s = rig.state;
    // A clock at which the accepted odds come out above the risk level a pistol leaves.
    rig.platform.setClock(9 * 3600 + 15 * 60 + 2.5);

    // The lists hold CP437 text with CRLF line ends, as the conversion and the literals show.
    // Names read back from them need cp437ToUtf8 before they are compared with screen rows.
    parseWordList(utf8ToCp437("Matti\r\nPekka\r\nJukka\r\nÖrkki\r\n"), s.firstNames);
    parseWordList(utf8ToCp437("Virtanen\r\nKorhonen\r\nMäkinen\r\n"), s.lastNames);
    parseWordList(utf8ToCp437("Kulkurit\r\nYön Veljet\r\n"), s.gangs);
    parseWordList(utf8ToCp437("Volvo\r\nSaab\r\n"), s.carNames);
    parseWordList(utf8ToCp437("koska se velkaa rahaa.\r\nkoska se puhui poliisille.\r\n"),
                  s.personReasons);
    parseWordList(utf8ToCp437("koska se on naapurin.\r\n"), s.carReasons);
    for (std::int16_t GameState::*pick :
         {&GameState::pickFirst, &GameState::pickLast, &GameState::pickPersonReason,
          &GameState::pickCar, &GameState::pickCarReason, &GameState::pickGang})
        s.*pick = 1000;
    startNewGame(s, "Testi");

    rig.platform.press("D");
    EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::Dealers);
    rig.platform.press("H");
    EXPECT_EQ(runOne(rig, ScreenId::Dealers), ScreenId::EasyOffer);

    rig.platform.press("K");
    EXPECT_EQ(runOne(rig, ScreenId::EasyOffer), ScreenId::Hub);
    // These are copies, since the month end blanks the picked entries and the names are needed for
    // its target line.
    const std::string first = entry(s.firstNames, s.pickFirst);
    const std::string last = entry(s.lastNames, s.pickLast);
    const std::string reason = entry(s.personReasons, s.pickPersonReason);
    // The offer is still on the screen after it has been accepted.
    EXPECT_EQ(rowTrimmed(rig.con, 10), cp437ToUtf8("Tapa " + first + " " + last + ", " + reason));
    EXPECT_GE(s.contractOdds, 81);
    EXPECT_LE(s.contractOdds, 105);

    rig.platform.press("A");
    EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::WeaponShop);
    rig.platform.press("P");
    EXPECT_EQ(runOne(rig, ScreenId::WeaponShop), ScreenId::Hub);
    // The pistol costs 3500 of the starting 10000.
    EXPECT_EQ(s.money, 6500);
    EXPECT_EQ(s.riskLevel, 95);
    // Odds from the easy dealer lie between 81 and 105, so some accepted contracts would not beat
    // a risk level of 95. At exactly 95 the player would merely escape. Stopping here blames the
    // clock rather than the month end.
    ASSERT_GT(s.contractOdds, s.riskLevel) << "pick a clock at which the contract succeeds";

    rig.platform.press("S");
    EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::MonthEnd);
    // D dismisses the outcome and is also a valid hub choice, which the final hub run relies on.
    rig.platform.press("D");
    EXPECT_EQ(runOne(rig, ScreenId::MonthEnd), ScreenId::Hub);
    EXPECT_EQ(rowTrimmed(rig.con, 1), cp437ToUtf8("Keikan kohde: " + first + " " + last + "."));
    EXPECT_EQ(rowTrimmed(rig.con, 2), "Keikka onnistui!");
    EXPECT_EQ(rowTrimmed(rig.con, 4), "Diileri kiittää sinua!");
    // The contract is the one thing that changes the money after the pistol, so the difference is
    // the reward. A person pays 2000 to 9999.
    const float reward = s.money - 6500;
    EXPECT_GE(reward, 2000);
    EXPECT_LE(reward, 9999);
    EXPECT_EQ(rowTrimmed(rig.con, 3), "Sait " + formatNumber(reward) + "Mk");
    EXPECT_EQ(s.month, 2);
    EXPECT_EQ(s.morale, 1);
    EXPECT_EQ(s.contractOdds, 0);
    // The picks still point at the same entries, which are now empty. They are blanked in place,
    // so the other names keep their positions and the count stays 4.
    EXPECT_EQ(entry(s.firstNames, s.pickFirst), "");
    EXPECT_EQ(entry(s.lastNames, s.pickLast), "");
    EXPECT_EQ(entry(s.personReasons, s.pickPersonReason), "");
    EXPECT_EQ(s.firstNames.count, 4);  // counts never change

    // The key that dismissed the outcome is the redrawn hub's first choice.
    EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::Dealers);
    // The last hub run was given no new key, so it must have used the waiting D.
    EXPECT_FALSE(rig.platform.scriptExhausted());
    EXPECT_EQ(rowTrimmed(rig.con, 3), "|Moraali:  1");
    EXPECT_EQ(rowTrimmed(rig.con, 6), "|Kuukausi: 2");
    // The blank after the colon comes from formatNumber.
    const std::string money = "|raha:" + formatNumber(s.money);
    EXPECT_EQ(rowText(rig.con, 7).substr(0, money.size()), money);
}

}  // namespace
}  // namespace kr::test
