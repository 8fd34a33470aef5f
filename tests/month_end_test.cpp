/*
 * Runs the month-end screen on prepared games and checks the money, morale, calendar and picked
 * entries it leaves, along with its text. The tests pin an order of steps: bankruptcy is tested
 * first, then the month advances, then the age limit is checked, and after that a contract is
 * resolved, a reminder is shown or the month passes silently. Contract odds steer the last step: 0
 * brings the reminder, and other values are weighed against the risk level if a picked entry is
 * still there. Random amounts are predicted from the console's generator before the screen runs.
 */
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "support.h"

namespace kr::test {
namespace {

enum class Kind { Person, Car, Gang };

// A game in its first month whose six picks point at entries left by offers; `kind` decides
// which of them are still there (a person outranks a car, a car a gang).
struct MonthRig : Rig {
    // The defaults make a contract succeed, since odds of 60 beat a risk level of 50. Morale
    // starts at 5 so that both a gain and a loss can be seen.
    explicit MonthRig(Kind kind = Kind::Person) {
        startNewGame(state, "Testi");
        state.money = 1000;
        state.morale = 5;
        state.riskLevel = 50;
        state.contractOdds = 60;
        // The three arrays run in parallel: slot i gets pick i and text i. Each pick lies within
        // the ten filler entries, and they differ from one another, so a mixed-up pick would show
        // the wrong text.
        const WordListSlot slots[] = {kFirstNameSlot, kLastNameSlot,  kPersonReasonSlot,
                                      kCarSlot,       kCarReasonSlot, kGangSlot};
        const std::int16_t picks[] = {3, 4, 2, 5, 6, 7};
        const char* texts[] = {"Reino ", "Tiirikainen", "syy", "Lada ", "autosyy", "KettuPoikien"};
        for (std::size_t i = 0; i < 6; ++i) {
            WordList& list = state.*slots[i].list;
            fillList(list, "x", 10);
            state.*slots[i].pick = picks[i];
            entry(list, picks[i]) = texts[i];
        }
        // Clearing the first name alone is enough to rule out the person; the last name and the
        // reason stay in place. In the same way the car name alone decides about the car.
        if (kind != Kind::Person) pickedEntry(state, kFirstNameSlot).clear();
        if (kind == Kind::Gang) pickedEntry(state, kCarSlot).clear();
        setColour(con, 12);  // as the hub leaves it
    }
    // The next rnd() the screen will draw.
    float nextRnd() const { return rnd(*heapCopy(con)); }
    bool allPickedEmpty() {
        for (const WordListSlot& slot : kWordListSlots)
            if (!pickedEntry(state, slot).empty()) return false;
        return true;
    }
};

TEST(MonthEnd, OutcomeOfEveryKind) {
    const char* success = "Keikka onnistui!";
    const char* escape = "Keikka epäonnistui, mutta pääsit pakoon ilman että sinut saatiin kiinni!";
    const char* caught2 = "Keikka epäonnistui täysin! Sinä jäit kiinni ja sait 2 vuotta vankeutta!";
    const char* caught3 = "Keikka epäonnistui täysin! Sinä jäit kiinni ja sait 3 vuotta vankeutta!";
    // There are two blanks between the names because the entry "Reino " ends in one and the screen
    // adds another. The blank before the full stop in the car's line also comes from its entry.
    const char* person = "Keikan kohde: Reino  Tiirikainen.";
    const char* car = "Keikan kohde: Lada .";
    const char* gang = "Keikan kohde: Hyökkää KettuPoikien kimppuun.";
    const struct {
        Kind kind;
        // Odds above the risk level succeed, equal odds let the player escape, and lower odds mean
        // prison.
        float odds;  // against a risk level of 50
        const char* target;
        const char* headline;
        // The amount is floor(rnd * span) + base, so a person's reward runs from 2000 to 9999. The
        // sign tells whether it is paid to the player or taken.
        float span, base, sign;
        float moraleAfter;  // from 5
        // Prison years are added to both age and year: two years turn 15 and 2000 into 17 and
        // 2002. The odds return to 0 except after a gang success, which keeps them.
        float years, oddsAfter;
    } cases[] = {
        {Kind::Person, 51, person, success, 8000, 2000, +1, 6, 0, 0},
        {Kind::Person, 50, person, escape, 900, 100, -1, 5, 0, 0},
        {Kind::Person, 49, person, caught2, 1400, 100, -1, 5, 2, 0},
        {Kind::Car, 75, car, success, 15000, 5000, +1, 7, 0, 0},
        {Kind::Car, 50, car, escape, 4900, 100, -1, 0, 0, 0},
        {Kind::Car, 21, car, caught3, 2400, 100, -1, 0, 3, 0},
        {Kind::Gang, 55, gang, success, 40000, 10000, +1, 10, 0, 55},
        {Kind::Gang, 50, gang, escape, 4900, 100, -1, 0, 0, 0},
        {Kind::Gang, 30, gang, caught3, 2400, 100, -1, 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " / " + c.headline);
        MonthRig rig(c.kind);
        rig.state.contractOdds = c.odds;
        // This must be computed before the run, because the screen's own draw moves the generator
        // on.
        const float amount = std::floor(rig.nextRnd() * c.span) + c.base;
        EXPECT_GE(amount, c.base);
        EXPECT_LT(amount, c.base + c.span);

        rig.platform.press("x");
        EXPECT_EQ(runOne(rig, ScreenId::MonthEnd), ScreenId::Hub);
        EXPECT_EQ(readKey(rig.con), "x");  // left for the hub

        const GameState& s = rig.state;
        EXPECT_EQ(s.money, 1000 + c.sign * amount);
        EXPECT_EQ(s.morale, c.moraleAfter);
        EXPECT_EQ(s.month, 2);
        EXPECT_EQ(s.age, 15 + c.years);
        EXPECT_EQ(s.year, 2000 + c.years);
        EXPECT_EQ(s.contractOdds, c.oddsAfter);
        EXPECT_TRUE(rig.allPickedEmpty());

        const std::string shown = formatNumber(amount) + "Mk";
        EXPECT_EQ(rowTrimmed(rig.con, 1), c.target);
        EXPECT_EQ(rowTrimmed(rig.con, 2), c.headline);
        if (c.sign > 0) {
            EXPECT_EQ(rowTrimmed(rig.con, 3), "Sait " + shown);
            EXPECT_EQ(rowTrimmed(rig.con, 4), "Diileri kiittää sinua!");
        } else {
            EXPECT_EQ(rowTrimmed(rig.con, 3),
                      "Diileri ottaa sinulta epäonnistumisen takia " + shown);
            EXPECT_EQ(rowTrimmed(rig.con, 4), "");
        }
        // The screen prints in the colour it finds, here the 12 set by the rig.
        EXPECT_EQ(cellAt(rig.con.grid, 1, 1).colour, 12);
    }
}

TEST(MonthEnd, AmountsAreDrawnInSinglePrecision) {
    // A generator state whose next draw floors differently in float and in double.
    std::uint32_t state = 0;
    float r = 0;
    bool found = false;
    // The generator has 24 bits of state, so the search can cover every state. The 32-bit product
    // may wrap without harm, because the mask keeps just the low 24 bits.
    for (std::uint32_t s = 0; s < (1u << 24) && !found; ++s) {
        const std::uint32_t next = (s * 16598013u + 12820163u) & 0xFFFFFFu;
        r = static_cast<float>(next) / 16777216.0f;
        // Floats from 32768 to 65536 are 1/256 apart, so a product less than 1/512 below a whole
        // number rounds up to it. Its floor is then one higher than in double.
        if (std::floor(r * 40000.0f) != std::floor(static_cast<double>(r) * 40000.0)) {
            state = s;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    // 40000 and 10000 are the span and base of a gang success, which the rig's odds of 60 against
    // 50 ensure.
    const float reward = std::floor(r * 40000.0f) + 10000;

    MonthRig rig(Kind::Gang);
    rig.state.money = 0;
    // This is the state before the draw: the generator steps first and then returns its value,
    // just as the search did.
    rig.con.rndState = state;
    rig.platform.press("x");
    runOne(rig, ScreenId::MonthEnd);
    EXPECT_EQ(rig.state.money, reward);
    EXPECT_EQ(rowTrimmed(rig.con, 3), "Sait " + formatNumber(reward) + "Mk");
}

TEST(MonthEnd, BankruptcyOnlyBelowMinusThousand) {
    // A month declared without contracts and nothing left to resolve: it passes silently.
    MonthRig passes;
    for (const WordListSlot& slot : kWordListSlots) pickedEntry(passes.state, slot).clear();
    passes.state.contractOdds = 1;
    // Exactly -1000 is still solvent; -1001 below is not.
    passes.state.money = -1000;
    EXPECT_EQ(runOne(passes, ScreenId::MonthEnd), ScreenId::Hub);
    EXPECT_EQ(passes.state.month, 2);

    MonthRig broke;
    broke.state.money = -1001;
    // This text must be gone afterwards, which shows that the ending clears the screen.
    printLine(broke.con, "left over");
    EXPECT_EQ(runOne(broke, ScreenId::MonthEnd), ScreenId::End);
    EXPECT_EQ(screenText(broke.con), "Fyrkka loppu. Harmi! THE END.\n");
    // The month, money, odds and entries are untouched, so bankruptcy ends the game before
    // anything else is processed.
    EXPECT_EQ(broke.state.month, 1);
    EXPECT_EQ(broke.state.money, -1001);
    EXPECT_EQ(broke.state.contractOdds, 60);
    EXPECT_EQ(entry(broke.state.firstNames, broke.state.pickFirst), "Reino ");
    EXPECT_EQ(broke.platform.scriptLeft(), 0u);
}

TEST(MonthEnd, ElevenMonthsMakeAYear) {
    const struct {
        float month, age, year;
        float monthAfter, ageAfter, yearAfter;
    } cases[] = {
        {1, 15, 2000, 2, 15, 2000},
        {10, 15, 2000, 11, 15, 2000},
        {11, 15, 2000, 1, 16, 2001},
        {11, 98, 2083, 1, 99, 2084},
    };
    // Month 11 wraps to 1 and adds a year to both age and year. The last row reaches 99 and still
    // goes on to the hub.
    for (const auto& c : cases) {
        MonthRig rig;
        for (const WordListSlot& slot : kWordListSlots) pickedEntry(rig.state, slot).clear();
        rig.state.contractOdds = 1;
        rig.state.month = c.month;
        rig.state.age = c.age;
        rig.state.year = c.year;
        EXPECT_EQ(runOne(rig, ScreenId::MonthEnd), ScreenId::Hub) << c.month;
        EXPECT_EQ(rig.state.month, c.monthAfter);
        EXPECT_EQ(rig.state.age, c.ageAfter);
        EXPECT_EQ(rig.state.year, c.yearAfter);
        EXPECT_EQ(screenText(rig.con), "");
    }
}

// Age 99 in month 11 becomes 100 as the year turns. Retirement then comes before the contract, so
// the money, odds and entries stay as they were, although these odds would have succeeded.
TEST(MonthEnd, TheHundredthYearRetiresWithoutResolvingTheContract) {
    MonthRig rig;
    rig.state.age = 99;
    rig.state.month = 11;
    EXPECT_EQ(runOne(rig, ScreenId::MonthEnd), ScreenId::Retirement);
    EXPECT_EQ(rig.state.age, 100);
    EXPECT_EQ(rig.state.month, 1);
    EXPECT_EQ(rig.state.money, 1000);
    EXPECT_EQ(rig.state.contractOdds, 60);
    EXPECT_EQ(entry(rig.state.firstNames, rig.state.pickFirst), "Reino ");
    EXPECT_EQ(entry(rig.state.gangs, rig.state.pickGang), "KettuPoikien");
    EXPECT_EQ(rowTrimmed(rig.con, 1), "");
}

TEST(MonthEnd, WithoutAContractItRemindsAndTheKeyGoesToTheDealers) {
    MonthRig rig;
    for (const WordListSlot& slot : kWordListSlots)
        rig.state.*slot.pick = 1000;  // no offer drawn yet
    rig.state.contractOdds = 0;
    rig.platform.typeAhead("q");  // typed before the wait: it does not end it
    rig.platform.press("e");
    EXPECT_EQ(runOne(rig, ScreenId::MonthEnd), ScreenId::Dealers);
    EXPECT_EQ(rowTrimmed(rig.con, 1), "Et ole valinnut keikan kohdetta vielä!");
    EXPECT_EQ(rowTrimmed(rig.con, 2),
              "Jos et halua tehdä keikkoja, niin paina diilerit valikossa (E)");
    EXPECT_EQ(cellAt(rig.con.grid, 2, 1).colour, 12);
    // The month has advanced although the reminder sends the player back to the dealers.
    EXPECT_EQ(rig.state.month, 2);
    // Both keys wait in the order they arrived. The dealers therefore meet q first, which has no
    // effect, and then e.
    EXPECT_EQ(rig.con.keys, (std::deque<std::string>{"q", "e"}));

    // The E that dismissed the reminder declares the month without contracts.
    EXPECT_EQ(runOne(rig, ScreenId::Dealers), ScreenId::Hub);
    EXPECT_EQ(rig.state.contractOdds, 1);
    EXPECT_EQ(rig.state.pickFirst, 1000);
    EXPECT_EQ(runOne(rig, ScreenId::MonthEnd), ScreenId::Hub);
    EXPECT_EQ(rig.state.month, 3);
    EXPECT_EQ(rig.state.money, 1000);
    EXPECT_EQ(rig.state.contractOdds, 1);
}

// Declining an offer leaves its picked names in the lists, and a person outranks a car, so the
// person becomes the target when the car offer is accepted.
TEST(MonthEnd, ADeclinedPersonOfferIsResolvedWithTheAcceptedCarOdds) {
    Rig rig;
    GameState& s = rig.state;
    startNewGame(s, "Testi");
    fillTestLists(s);
    // A risk level of 10 lies below the whole 51 to 75 range of the accepted odds, so success is
    // certain.
    s.riskLevel = 10;
    s.morale = 3;
    for (const char* key : {"H", "E", "K", "K"}) rig.platform.press(key);
    EXPECT_EQ(runUntil(rig, ScreenId::Dealers, ScreenId::Hub), ScreenId::Hub);
    ASSERT_GE(s.contractOdds, 51);
    ASSERT_LE(s.contractOdds, 75);
    // The names are copied before the run, because resolving the contract empties the entries.
    const std::string target = "Keikan kohde: " + entry(s.firstNames, s.pickFirst) + " " +
                               entry(s.lastNames, s.pickLast) + ".";

    rig.platform.press("x");
    EXPECT_EQ(runOne(rig, ScreenId::MonthEnd), ScreenId::Hub);
    EXPECT_EQ(rowTrimmed(rig.con, 1), target);
    EXPECT_EQ(rowTrimmed(rig.con, 2), "Keikka onnistui!");
    EXPECT_EQ(s.morale, 4);  // a person's reward, not a car's
    EXPECT_GE(s.money, 10000 + 2000);
    EXPECT_LE(s.money, 10000 + 9999);
    for (const WordListSlot& slot : kWordListSlots) EXPECT_EQ(pickedEntry(s, slot), "");
    EXPECT_EQ(s.contractOdds, 0);
}

// The odds stay at 60 after a gang success while the picked entries are empty. The screen then
// finds neither a target to resolve nor the zero odds that bring the reminder.
TEST(MonthEnd, AfterAGangSuccessTheMonthsPassSilently) {
    MonthRig rig(Kind::Gang);
    rig.platform.press("x");
    EXPECT_EQ(runOne(rig, ScreenId::MonthEnd), ScreenId::Hub);
    // Reading the key also removes it from the queue, so it cannot satisfy a wait in the months
    // that follow.
    ASSERT_EQ(readKey(rig.con), "x");
    const float money = rig.state.money;
    EXPECT_EQ(rig.state.contractOdds, 60);

    // Nothing is scripted: a wait for a key would end the run.
    for (float month = 3; month <= 5; ++month) {
        EXPECT_EQ(runOne(rig, ScreenId::MonthEnd), ScreenId::Hub);
        EXPECT_EQ(rig.state.month, month);
        EXPECT_EQ(rig.state.money, money);
        EXPECT_EQ(rig.state.morale, 10);
        EXPECT_EQ(rig.state.contractOdds, 60);
        EXPECT_EQ(screenText(rig.con), "");
    }
    EXPECT_FALSE(rig.platform.scriptExhausted());
}

}  // namespace
}  // namespace kr::test
