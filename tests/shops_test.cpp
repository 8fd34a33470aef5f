/*
 * Runs the weapon shop and the car shop on scripted key presses and checks the drawn menu,
 * purchases, refusals and the risk level. Each case builds a fresh rig with a new game, sets the
 * money or holdings it needs, queues keys and then runs a screen, which takes them as it asks for
 * input. Results are read from the rig's state, its console and the frames its platform kept. The
 * count of unused script keys shows whether a screen returned where it should.
 */
#include <string>
#include <vector>

#include "support.h"

namespace kr::test {
namespace {

struct ShopRig : Rig {
    ShopRig() { startNewGame(state, "Testi"); }
};

// Counts matching rows over all kept frames, so a message presented again in a second frame counts
// twice. The refusal tests rely on each refusal being presented in exactly one frame.
int framesShowing(const Rig& rig, const std::string& text) {
    int n = 0;
    for (const FrameRecord& f : rig.platform.frames())
        for (int r = 1; r <= kRows; ++r)
            if (rowTrimmed(f.grid, r) == text) ++n;
    return n;
}

const std::string kCannotAfford = "Sinulla ei ole varaa!";

// What a shop should look like, and the keys that lead in and out. Menu order is not the order of
// the holding numbers: the weapon menu's fourth item, at 19000, is holding 7.
struct ShopLook {
    ScreenId id;
    char hubKey;
    std::string exitKey;
    int blankLines;
    std::string title;  // with the blanks before it
    int titleColour, itemColour;
    std::vector<std::string> items;  // menu order
    std::string exitLine;
};

const ShopLook kWeaponLook = {
    ScreenId::WeaponShop,
    'A',
    "o",
    1,
    std::string(21, ' ') + "Tervetuloa maan laajimpaan asekauppaan!",
    1,
    3,
    {"(P) Pistooli: 3500", "(H) Haulikko: 6500", "(U) Uzi: 13500", "(K) Kivääri: 19000",
     "(R) Rynnäkkö-Kivääri: 26500", "(T) Tarkka-ammunta kivääri: 37500", "(S) Sinko: 50000"},
    "(O) Poistu",
};

const ShopLook kCarLook = {
    ScreenId::CarShop,
    'U',
    "p",
    2,
    std::string(28, ' ') + "Tervetuloa autokauppaan!",
    2,
    2,
    {"(F) Fada: 10000", "(G) Gopel: 50000", "(I) Fissan: 90000", "(K) Konda: 160000",
     "(S) Sercedes-Senz: 200000", "(B) Borsche: 300000", "(W) Wamborghini: 400000",
     "(E) Werrari: 500000"},
    "(P) Poistu",
};

// Returns a reference into the state, so the tests can both set and read a holding through it. Any
// id other than the weapon shop's is taken as the car shop. Elements count from 1.
float& flagOf(GameState& state, ScreenId shop, int element) {
    return shop == ScreenId::WeaponShop ? holding(state.weapons, element)
                                        : holding(state.ownedCars, element);
}

TEST(Shops, ScreenShowsOnlyWhatIsForSale) {
    const struct {
        const ShopLook* look;
        std::vector<int> owned;       // holding elements
        std::vector<char> ownedKeys;  // their letters, pressed to no effect
        // Has to agree with the owned holdings after translation to menu places: cars 1 and 2 are
        // the menu's last and first items, so indices 1 to 6 remain.
        std::vector<int> shownItems;  // indices into the menu
    } cases[] = {
        {&kWeaponLook, {}, {}, {0, 1, 2, 3, 4, 5, 6}},
        {&kWeaponLook, {2, 7}, {'H', 'k'}, {0, 2, 4, 5, 6}},
        {&kWeaponLook, {1, 2, 3, 4, 5, 6, 7}, {'P', 'H', 'U', 'K', 'R', 'T', 's'}, {}},
        {&kCarLook, {}, {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {&kCarLook, {1, 2}, {'E', 'f'}, {1, 2, 3, 4, 5, 6}},
        {&kCarLook, {1, 2, 3, 4, 5, 6, 7, 8}, {'F', 'G', 'I', 'K', 'S', 'B', 'W', 'e'}, {}},
    };
    for (const auto& c : cases) {
        const ShopLook& look = *c.look;
        SCOPED_TRACE(look.title + " owned " + std::to_string(c.owned.size()));
        ShopRig rig;
        // More than any single price, so if the letter of an owned item still bought something,
        // the money would drop instead of a refusal hiding it.
        rig.state.money = 1000000;
        for (int e : c.owned) flagOf(rig.state, look.id, e) = 1;
        const auto before = heapCopy(rig.state);
        rig.platform.press(std::string(1, look.hubKey));
        for (char k : c.ownedKeys) rig.platform.press(std::string(1, k));
        rig.platform.press(ext(0x48));
        rig.platform.press(look.exitKey);
        // The hub takes its one letter and the shop gets the rest of the script, up to and
        // including the exit key.
        ASSERT_EQ(runOne(rig, ScreenId::Hub), look.id);
        EXPECT_EQ(runOne(rig, look.id), ScreenId::Hub);
        EXPECT_EQ(rig.platform.scriptLeft(), 0u);
        EXPECT_EQ(rig.state.money, before->money);
        EXPECT_EQ(rig.state.riskLevel, before->riskLevel);
        EXPECT_EQ(rig.state.weapons, before->weapons);
        EXPECT_EQ(rig.state.ownedCars, before->ownedCars);

        std::string text(static_cast<std::size_t>(look.blankLines), '\n');
        std::string colours = text;
        // The first line end closes the title and the other two make empty rows. In the weapon
        // shop this puts the title on row 2, the first item on row 5 and, with all seven items
        // shown, the exit line on row 12. Owned items leave no gap.
        text += look.title + "\n\n\n";
        colours += painted(look.title, look.titleColour) + "\n\n\n";
        for (int i : c.shownItems) {
            const std::string& item = look.items[static_cast<std::size_t>(i)];
            text += item + '\n';
            colours += painted(item, look.itemColour) + '\n';
        }
        text += look.exitLine + '\n';
        colours += painted(look.exitLine, look.itemColour) + '\n';
        EXPECT_EQ(screenText(rig.con), text);
        EXPECT_EQ(screenColours(rig.con), colours);
    }
}

TEST(Shops, EachItemAloneSetsItsOwnHolding) {
    const struct {
        ScreenId shop;
        char key;
        float price;
        float risk;   // from 100
        int element;  // of weapons or ownedCars
    } cases[] = {
        {ScreenId::WeaponShop, 'P', 3500, 95, 1},  {ScreenId::WeaponShop, 'h', 6500, 95, 2},
        {ScreenId::WeaponShop, 'U', 13500, 95, 3}, {ScreenId::WeaponShop, 'k', 19000, 95, 7},
        {ScreenId::WeaponShop, 'R', 26500, 55, 5}, {ScreenId::WeaponShop, 't', 37500, 45, 6},
        {ScreenId::WeaponShop, 'S', 50000, 90, 4}, {ScreenId::CarShop, 'f', 10000, 95, 2},
        {ScreenId::CarShop, 'G', 50000, 95, 3},    {ScreenId::CarShop, 'i', 90000, 95, 4},
        {ScreenId::CarShop, 'K', 160000, 95, 5},   {ScreenId::CarShop, 's', 200000, 95, 6},
        {ScreenId::CarShop, 'B', 300000, 45, 7},   {ScreenId::CarShop, 'w', 400000, 95, 8},
        {ScreenId::CarShop, 'E', 500000, 95, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.key));
        ShopRig rig;
        rig.state.money = 1000000;
        rig.platform.press(std::string(1, c.key));
        rig.platform.press("Z");  // a purchase leaves at once, with no wait
        EXPECT_EQ(runOne(rig, c.shop), ScreenId::Hub);
        EXPECT_EQ(rig.platform.scriptLeft(), 1u);
        EXPECT_EQ(rig.state.money, 1000000 - c.price);
        EXPECT_EQ(rig.state.riskLevel, c.risk);
        // A second new game with just this one holding set. Comparing whole arrays catches a
        // purchase that sets the wrong holding or more than one.
        auto expected = std::make_unique<GameState>();
        startNewGame(*expected, "Testi");
        flagOf(*expected, c.shop, c.element) = 1;
        EXPECT_EQ(rig.state.weapons, expected->weapons);
        EXPECT_EQ(rig.state.ownedCars, expected->ownedCars);
    }
}

// Buys through the hub and checks the risk level after each purchase; the hub in between
// puts a level of 0 or below back to 25 with its line.
TEST(Shops, RiskLevelsThroughTheHub) {
    struct Step {
        char key;
        // The level right after this purchase, before the hub sees it. In the first weapon case 35
        // - 55 gives -20, the hub turns that into 25, and the last weapon's 10 off gives 15.
        float risk;
    };
    const struct {
        ScreenId shop;
        std::vector<Step> steps;
    } cases[] = {
        {ScreenId::WeaponShop,
         {{'P', 95}, {'H', 90}, {'U', 85}, {'K', 80}, {'R', 35}, {'T', -20}, {'S', 15}}},
        {ScreenId::WeaponShop, {{'R', 55}, {'T', 0}}},
        {ScreenId::WeaponShop, {{'S', 90}}},
        {ScreenId::CarShop,
         {{'F', 95}, {'G', 90}, {'I', 85}, {'K', 80}, {'S', 75}, {'B', 20}, {'W', 15}, {'E', 10}}},
        {ScreenId::CarShop, {{'B', 45}}},
        {ScreenId::CarShop, {{'E', 95}}},
    };
    const std::string floorLine = "Sinulla on niin paljon tavaraa, että päätät myydä osan niistä!";
    for (const auto& c : cases) {
        ShopRig rig;
        // Enough for all eight cars, which cost 1710000 together, so no step ends in a refusal.
        rig.state.money = 2000000;
        // The level with which the next hub visit begins; a new game has 100.
        float risk = 100;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::string(1, step.key));
            rig.platform.press(c.shop == ScreenId::WeaponShop ? "A" : "U");
            rig.platform.press(std::string(1, step.key));
            ASSERT_EQ(runOne(rig, ScreenId::Hub), c.shop);
            // Row 1 still shows what the hub drew, as the shop has not run yet. The line must be
            // there for a level of 0 or below and absent for any other.
            EXPECT_EQ(rowTrimmed(rig.con, 1) == floorLine, risk <= 0);
            EXPECT_EQ(rig.state.riskLevel, risk <= 0 ? 25 : risk);
            EXPECT_EQ(runOne(rig, c.shop), ScreenId::Hub);
            EXPECT_EQ(rig.state.riskLevel, step.risk);
            risk = step.risk;
        }
        // One more hub visit for the last purchase's level. The case that ends on 0 meets the
        // floor only here.
        rig.platform.press("D");
        EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::Dealers);
        EXPECT_EQ(rowTrimmed(rig.con, 1) == floorLine, risk <= 0);
        EXPECT_EQ(rig.state.riskLevel, risk <= 0 ? 25 : risk);
    }
}

TEST(Shops, MoneyMustCoverThePrice) {
    const struct {
        ScreenId shop;
        char key;
        float price;
        int element;
        // The weapon shop uses up the dismissing key, so x is followed by o. The car shop passes
        // the key on to its redrawn menu, so p alone both dismisses and leaves.
        std::string leave;  // after a refusal: dismiss, then the exit key
        // Two rows below the exit line of a full menu: 12 + 2 for weapons, 14 + 2 for cars.
        int messageRow;
    } cases[] = {
        {ScreenId::WeaponShop, 'P', 3500, 1, "xo", 14},
        {ScreenId::WeaponShop, 's', 50000, 4, "xo", 14},
        {ScreenId::CarShop, 'K', 160000, 5, "p", 16},
        {ScreenId::CarShop, 'e', 500000, 1, "p", 16},
    };
    for (const auto& c : cases) {
        // Exactly the price is enough and one less is not: 3500 buys the first item and leaves 0,
        // while 3499 is refused and kept.
        for (float money : {c.price, c.price - 1}) {
            SCOPED_TRACE(std::string(1, c.key) + " " + std::to_string(money));
            ShopRig rig;
            rig.state.money = money;
            rig.platform.press(std::string(1, c.key));
            const bool affordable = money == c.price;
            // A purchase returns to the hub by itself, so leaving keys queued for it would stay in
            // the script and fail the check below.
            if (!affordable)
                for (char k : c.leave) rig.platform.press(std::string(1, k));
            EXPECT_EQ(runUntil(rig, c.shop, ScreenId::Hub, 1), ScreenId::Hub);
            EXPECT_EQ(rig.platform.scriptLeft(), 0u);
            EXPECT_EQ(rig.state.money, affordable ? 0 : money);
            // A purchase lowers the level, so it stays at 100 exactly when nothing was bought.
            EXPECT_EQ(rig.state.riskLevel == 100, !affordable);
            EXPECT_EQ(flagOf(rig.state, c.shop, c.element), affordable ? 1 : 0);
            EXPECT_EQ(framesShowing(rig, kCannotAfford), affordable ? 0 : 1);
            if (affordable) continue;
            // The message stood below the menu, in the menu's colour; the redrawn shop has
            // no message.
            for (const FrameRecord& f : rig.platform.frames()) {
                if (rowTrimmed(f.grid, c.messageRow) != kCannotAfford) continue;
                EXPECT_EQ(rowTrimmed(f.grid, c.messageRow - 1), "");
                const bool weapons = c.shop == ScreenId::WeaponShop;
                EXPECT_EQ(rowTrimmed(f.grid, c.messageRow - 2),
                          weapons ? "(O) Poistu" : "(P) Poistu");
                EXPECT_EQ(cellAt(f.grid, c.messageRow, 1).colour, weapons ? 3 : 2);
            }
            EXPECT_EQ(rowTrimmed(rig.con, c.messageRow), "");
        }
    }
}

TEST(Shops, KeyThatDismissesTheRefusal) {
    const struct {
        ScreenId shop;
        // Keys typed ahead are waiting from the start, so a refusal can drop them; pressed ones
        // are still there when the shop waits.
        std::vector<std::string> typedAhead, pressed;
        // Frames with the message. For p, p, p, p, o the first and third keys try to buy and the
        // second and fourth dismiss, hence 2.
        int refusals;
    } cases[] = {
        // The weapon shop uses the dismissing key up, even when it is the exit or an item.
        {ScreenId::WeaponShop, {}, {"p", "o", "o"}, 1},
        {ScreenId::WeaponShop, {}, {"p", "P", "O"}, 1},
        {ScreenId::WeaponShop, {}, {"p", "p", "p", "p", "o"}, 2},
        // The car shop leaves it for the redrawn menu: P leaves at once, a car's letter tries
        // again, a blank only redraws.
        {ScreenId::CarShop, {}, {"f", "p"}, 1},
        {ScreenId::CarShop, {}, {"f", "F", "p"}, 2},
        {ScreenId::CarShop, {}, {"f", " ", "P"}, 1},
        // A key already waiting when the message shows is dropped before the wait.
        {ScreenId::CarShop, {"f", "f"}, {"p"}, 1},
    };
    for (const auto& c : cases) {
        ShopRig rig;
        rig.state.money = 0;
        for (const std::string& k : c.typedAhead) rig.platform.typeAhead(k);
        for (const std::string& k : c.pressed) rig.platform.press(k);
        EXPECT_EQ(runUntil(rig, c.shop, ScreenId::Hub, 1), ScreenId::Hub);
        EXPECT_EQ(rig.platform.scriptLeft(), 0u);
        // A key can have left the script and still wait in the console's queue, so both must be
        // empty.
        EXPECT_TRUE(rig.con.keys.empty());
        EXPECT_EQ(framesShowing(rig, kCannotAfford), c.refusals);
        EXPECT_EQ(rig.state.money, 0);
        EXPECT_EQ(rig.state.riskLevel, 100);
    }
}

}  // namespace
}  // namespace kr::test
