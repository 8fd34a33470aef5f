/*
 * Plays the dealers' menu and the three offer screens with scripted keys and compares the screen,
 * the picks, the odds and the failure count with what the generator's rules predict. DrawModel
 * works on a copy of the console taken before the screen runs, and repeats the same re-seeds and
 * draws to foretell each index. Tables of pointers to GameState members let one loop serve all
 * three dealers. A test that runs the menu and then an offer uses the same rig for both, since the
 * offer is printed below what the menu left.
 */
#include "screens/dealers.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

namespace kr::test {
namespace {

using ListMember = WordList GameState::*;
using PickMember = std::int16_t GameState::*;

// A new game with six lists of different lengths and the picks as start-up leaves them.
struct DealerRig : Rig {
    DealerRig() {
        startNewGame(state, "Testi");
        fillTestLists(state);
    }
};

// The offers' index draws as they must come out with the rig's clock: each re-seeds first.
struct DrawModel {
    std::unique_ptr<Console> con;
    // The model draws from its own copy, so it does not advance the generator the screen is about
    // to use. Take the copy before running the screen, or the two no longer start from the same
    // state.
    explicit DrawModel(const Console& from) : con(heapCopy(from)) {}
    std::int16_t index(std::int16_t count) {
        // Each index has its own re-seed, so drawing all the numbers after a single one would give
        // other picks.
        reseed(*con);
        return static_cast<std::int16_t>(std::floor(rnd(*con) * static_cast<float>(count)) + 1);
    }
    // `passes` draws over lists of these counts, in order.
    std::vector<std::vector<std::int16_t>> passes(const std::vector<std::int16_t>& counts,
                                                  int passes) {
        std::vector<std::vector<std::int16_t>> out;
        // A pass draws from every list even if an earlier entry in it proves unusable; stopping
        // early would shift all later draws.
        for (int p = 0; p < passes; ++p) {
            out.emplace_back();
            for (std::int16_t n : counts) out.back().push_back(index(n));
        }
        return out;
    }
};

const std::string kMenuScreen = screen(R"(


(H) Helppojen keikkojen diilerit.
(K) Keskitason keikkojen diilerit.
(V) Vaikeitten keikkojen diilerit.
(E) Ei keikkoja tässä kuussa.
(P) Poistu
)");
// One digit for each character of the menu, giving the colour of its cell.
const std::string kMenuColours = screen(R"(


333333333333333333333333333333333
3333333333333333333333333333333333
3333333333333333333333333333333333
33333333333333333333333333333
3333333333
)");

TEST(Dealers, MenuAndItsKeys) {
    // Keys that are no choice are passed over until one is, and both letter cases count. Only E
    // changes the odds, from 50 to 1.
    const struct {
        std::vector<std::string> keys;
        ScreenId next;
        float oddsAfter;
    } cases[] = {
        {{"x", ext(0x48), "\r", "h"}, ScreenId::EasyOffer, 50},
        {{"K"}, ScreenId::MediumOffer, 50},
        {{"v"}, ScreenId::HardOffer, 50},
        {{"\x84", "E"}, ScreenId::Hub, 1},  // ä is no choice
        {{"e"}, ScreenId::Hub, 1},
        {{"p"}, ScreenId::Hub, 50},
    };
    for (const auto& c : cases) {
        DealerRig rig;
        rig.state.contractOdds = 50;
        // A colour other than the menu's 3 shows that the menu sets its own.
        setColour(rig.con, 12);
        for (const std::string& k : c.keys) rig.platform.press(k);
        EXPECT_EQ(runOne(rig, ScreenId::Dealers), c.next) << c.keys.back();
        EXPECT_EQ(rig.state.contractOdds, c.oddsAfter) << c.keys.back();
        EXPECT_EQ(rig.platform.scriptLeft(), 0u);
        // The picks still at 1000 show that the menu draws nothing; drawing is left to the offer
        // screens.
        for (const WordListSlot& slot : kWordListSlots) EXPECT_EQ(rig.state.*slot.pick, 1000);

        EXPECT_EQ(screenText(rig.con), kMenuScreen);
        EXPECT_EQ(screenColours(rig.con), kMenuColours);
    }
}

TEST(Dealers, IndexDrawsAndUsableEntries) {
    const struct {
        const char* entry;
        bool usable;
    } entries[] = {{"", false}, {" ", false}, {"  ", true}, {" a", true}, {"a", true}, {"!", true}};
    // Only an empty entry and a single blank are refused; two blanks already count as text.
    for (const auto& e : entries) EXPECT_EQ(isUsable(e.entry), e.usable) << '[' << e.entry << ']';

    // The first rnd() of the start state is 0.7055475.
    const struct { std::int16_t count, index; } draws[] = {{1000, 706}, {10, 8}, {1, 1}, {0, 1}};
    // A fresh rig gives each count the same first number. Times 1000 it is 705.5, floored to 705
    // and raised by 1 to 706; times 10 it is 7.06, which gives 8. A count of 0 still gives index
    // 1.
    for (const auto& d : draws) {
        Rig rig;
        EXPECT_EQ(drawIndex(rig.con, d.count), d.index) << d.count;
    }

    Rig rig;
    // Eight places let the indexes 1 to 7 be used directly, with place 0 unused. The range is
    // asserted before the count is raised, so a bad index stops the test and does not write
    // outside the vector.
    std::vector<int> seen(8, 0);
    for (int i = 0; i < 2000; ++i) {
        const std::int16_t index = drawIndex(rig.con, 7);
        ASSERT_GE(index, 1);
        ASSERT_LE(index, 7);
        ++seen[static_cast<std::size_t>(index)];
    }
    for (int i = 1; i <= 7; ++i) EXPECT_GT(seen[static_cast<std::size_t>(i)], 0) << i;
}

TEST(Offers, ShownUnderTheMenuInBlue) {
    DealerRig rig;
    rig.platform.press("H");
    EXPECT_EQ(runOne(rig, ScreenId::Dealers), ScreenId::EasyOffer);
    rig.platform.press("E");
    EXPECT_EQ(runOne(rig, ScreenId::EasyOffer), ScreenId::Dealers);

    // The picks are read after the run, because the offer has only then drawn them.
    GameState& s = rig.state;
    const std::string line = "Tapa " + entry(s.firstNames, s.pickFirst) + " " +
                             entry(s.lastNames, s.pickLast) + ", " +
                             entry(s.personReasons, s.pickPersonReason);
    const std::string shown = cp437ToUtf8(line);
    EXPECT_EQ(screenText(rig.con), kMenuScreen + "\n\n" + shown + "\n(K/E)\n");
    EXPECT_EQ(screenColours(rig.con),
              kMenuColours + "\n\n" + painted(shown, 1) + "\n" + painted("(K/E)", 1) + "\n");
    // Only the easy dealer's picks were drawn.
    EXPECT_EQ(s.pickCar, 1000);
    EXPECT_EQ(s.pickCarReason, 1000);
    EXPECT_EQ(s.pickGang, 1000);
}

// One list a dealer draws from, with the member that takes the index and the text used when
// drawing keeps failing. The text is UTF-8 and is converted before it is compared with an entry.
struct Draw {
    ListMember list;
    PickMember pick;
    const char* fallback;
};
// The order of the rows matters: the model uses up random numbers in this order, so it must match
// the order in which the screen draws.
const std::vector<Draw> kEasyDraws = {
    {&GameState::firstNames, &GameState::pickFirst, "Reino "},
    {&GameState::lastNames, &GameState::pickLast, "Tiirikainen"},
    {&GameState::personReasons, &GameState::pickPersonReason,
     ", koska mä en tykkää siitä jätkästä!"},
};
const std::vector<Draw> kMediumDraws = {
    {&GameState::carNames, &GameState::pickCar, "Lada "},
    {&GameState::carReasons, &GameState::pickCarReason, " koska mä en tykkää siitä autosta!"},
};
const std::vector<Draw> kHardDraws = {{&GameState::gangs, &GameState::pickGang, "KettuPoikien"}};

std::size_t occurrences(const WordList& list, const std::string& text) {
    std::size_t n = 0;
    // The comparison adds 1 for an equal entry and 0 for any other.
    for (const std::string& e : list.entries) n += e == text;
    return n;
}

TEST(Offers, FailedDrawsFallBackAtTheSlotsDrawnLast) {
    // A pass fails if any of its entries is unusable. At the tenth failure the fallbacks are
    // written at the indexes that pass drew, the count goes back to 0 and one more pass makes the
    // offer.
    const struct {
        const char* what;
        ScreenId offer;
        const std::vector<Draw>* draws;
        std::vector<ListMember> emptied;
        float triesBefore;
        int failedPasses;  // counted since the count was last cleared
        // Covers only the pieces from emptied lists. The other lists are drawn again after the
        // fallbacks are written, so their text may be any entry.
        const char* lineStart;
    } cases[] = {
        {"no first names",
         ScreenId::EasyOffer,
         &kEasyDraws,
         {&GameState::firstNames},
         0,
         10,
         "Tapa Reino "},
        // Two bad entries in a draw count once; the easy dealer clears the count on opening.
        {"no first names nor surnames",
         ScreenId::EasyOffer,
         &kEasyDraws,
         {&GameState::firstNames, &GameState::lastNames},
         9,
         10,
         "Tapa Reino  Tiirikainen, "},
        // The medium dealer goes on from the count the last draw left.
        {"no cars, nine failures before",
         ScreenId::MediumOffer,
         &kMediumDraws,
         {&GameState::carNames},
         9,
         1,
         "Tuhoa Lada , "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DealerRig rig;
        GameState& s = rig.state;
        // An emptied list has a count of 0, so each draw from it gives index 1.
        for (ListMember list : c.emptied) s.*list = WordList{};
        s.drawTries = c.triesBefore;

        std::vector<std::int16_t> counts;
        for (const Draw& d : *c.draws) counts.push_back((s.*d.list).count);
        // One pass more than the failures, for the one that succeeds. With nine failures already
        // counted a single failed pass is enough, so the model makes two.
        const auto passes = DrawModel(rig.con).passes(counts, c.failedPasses + 1);
        const auto& lastFailed = passes[static_cast<std::size_t>(c.failedPasses - 1)];
        const auto& offered = passes.back();

        rig.platform.press("E");
        EXPECT_EQ(runOne(rig, c.offer), ScreenId::Dealers);
        EXPECT_EQ(s.drawTries, 0);
        // All of the dealer's lists are checked, not just the emptied ones: a full list also has
        // the entry drawn last overwritten by its fallback.
        for (std::size_t i = 0; i < c.draws->size(); ++i) {
            const Draw& d = (*c.draws)[i];
            const std::string fallback = utf8ToCp437(d.fallback);
            EXPECT_EQ(entry(s.*d.list, lastFailed[i]), fallback) << d.fallback;
            // Exactly one copy shows that the failed passes before the last wrote nothing.
            EXPECT_EQ(occurrences(s.*d.list, fallback), 1u) << d.fallback;
            EXPECT_EQ(s.*d.pick, offered[i]) << d.fallback;
        }
        EXPECT_EQ(rowText(rig.con, 3).substr(0, std::string(c.lineStart).size()), c.lineStart);
    }
}

TEST(Offers, AllFallbackLinesJoinThePiecesUntrimmed) {
    const struct {
        ScreenId offer;
        const std::vector<Draw>* draws;
        const char* line;
    } cases[] = {
        {ScreenId::EasyOffer, &kEasyDraws,
         "Tapa Reino  Tiirikainen, , koska mä en tykkää siitä jätkästä!"},
        {ScreenId::MediumOffer, &kMediumDraws, "Tuhoa Lada ,  koska mä en tykkää siitä autosta!"},
        {ScreenId::HardOffer, &kHardDraws, "Hyökkää KettuPoikien kimppuun."},
    };
    // The pieces keep their own blanks and commas: "Reino " plus the joining blank gives two
    // blanks, and the joining ", " before ", koska" gives ", ,".
    for (const auto& c : cases) {
        DealerRig rig;
        for (const Draw& d : *c.draws) rig.state.*d.list = WordList{};
        // The x is no answer, so the offer must go on waiting for the e.
        rig.platform.press("x");
        rig.platform.press("e");
        EXPECT_EQ(runOne(rig, c.offer), ScreenId::Dealers);
        EXPECT_EQ(rowTrimmed(rig.con, 3), c.line);
        EXPECT_EQ(rowTrimmed(rig.con, 4), "(K/E)");
        // With every list empty, index 1 is the only one that can be drawn.
        for (const Draw& d : *c.draws) EXPECT_EQ(rig.state.*d.pick, 1) << c.line;
    }
}

TEST(Offers, AcceptingTakesTheOddsFromTheNextDraw) {
    const struct {
        ScreenId offer;
        std::vector<ListMember> lists;
        // The formula for the odds, given the number drawn. For the easy offer the floor runs from
        // 0 to 24, so the odds run from 105 down to 81; for the hard one it runs from 5 to 39,
        // giving 55 down to 21.
        float (*odds)(float r);
        float lowest, highest;
    } cases[] = {
        {ScreenId::EasyOffer,
         {&GameState::firstNames, &GameState::lastNames, &GameState::personReasons},
         [](float r) { return 100 - std::floor(r * 25.0f) + 5; },
         81,
         105},
        {ScreenId::MediumOffer,
         {&GameState::carNames, &GameState::carReasons},
         [](float r) { return 70 - std::floor(r * 25.0f) + 5; },
         51,
         75},
        {ScreenId::HardOffer,
         {&GameState::gangs},
         [](float r) { return 60 - std::floor(r * 35.0f + 5.0f); },
         21,
         55},
    };
    for (const auto& c : cases) {
        DealerRig rig;
        float low = 1000, high = -1000;
        for (int t = 0; t < 400; ++t) {
            // Moving the clock gives the re-seeds new bits each round, so that 400 rounds can
            // reach both ends of the range.
            rig.platform.setClock(1000 + t * 7.31);
            std::vector<std::int16_t> counts;
            for (ListMember list : c.lists) counts.push_back((rig.state.*list).count);
            DrawModel model(rig.con);
            model.passes(counts, 1);
            // The odds come from the number right after the index draws, without a re-seed in
            // between.
            const float expected = c.odds(rnd(*model.con));

            // Both letter cases accept, in turn.
            rig.platform.press(t % 2 ? "K" : "k");
            ASSERT_EQ(runOne(rig, c.offer), ScreenId::Hub);
            ASSERT_EQ(rig.state.contractOdds, expected) << t;
            low = std::min(low, rig.state.contractOdds);
            high = std::max(high, rig.state.contractOdds);
        }
        // Each end must really occur, which also catches a formula that is too narrow.
        EXPECT_EQ(low, c.lowest);
        EXPECT_EQ(high, c.highest);
    }
}

TEST(Offers, DecliningLeavesThePicksAndOnlyAPendingEKeepsTheOdds) {
    // The odds stay at 90 only if E is the first key already queued when the offer opens. An E
    // behind another queued key, or one pressed later, sets them to 0.
    const struct {
        std::vector<std::string> typedAhead, pressed;
        float oddsAfter;
    } cases[] = {
        {{"E"}, {}, 90},
        {{"e"}, {}, 90},
        {{}, {"E"}, 0},
        {{"x", "E"}, {}, 0},
        {{ext(0x3B), "e"}, {}, 0},  // F1
        {{}, {"x", ext(0x48), "e"}, 0},
    };
    for (const auto& c : cases) {
        DealerRig rig;
        GameState& s = rig.state;
        s.contractOdds = 90;
        // The counts are the test lists' lengths for first names, surnames and reasons, in drawing
        // order.
        const auto drawn = DrawModel(rig.con).passes({30, 40, 20}, 1)[0];
        for (const std::string& k : c.typedAhead) rig.platform.typeAhead(k);
        for (const std::string& k : c.pressed) rig.platform.press(k);
        EXPECT_EQ(runOne(rig, ScreenId::EasyOffer), ScreenId::Dealers);
        EXPECT_EQ(s.contractOdds, c.oddsAfter);
        EXPECT_EQ(rig.platform.scriptLeft(), 0u);
        EXPECT_EQ(s.pickFirst, drawn[0]);
        EXPECT_EQ(s.pickLast, drawn[1]);
        EXPECT_EQ(s.pickPersonReason, drawn[2]);
        EXPECT_EQ(s.pickCar, 1000);
        EXPECT_EQ(s.pickCarReason, 1000);
        EXPECT_EQ(s.pickGang, 1000);
        // Each test first name ends in its own index, so this also proves that entries are
        // numbered from 1.
        EXPECT_EQ(entry(s.firstNames, s.pickFirst), "Etu" + std::to_string(drawn[0]));
    }
}

}  // namespace
}  // namespace kr::test
