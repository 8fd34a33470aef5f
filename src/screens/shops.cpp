// The weapon shop and the car shop: each item is sold once per game for money and a
// change of the risk level.
#include "screens/shops.h"

#include <array>

#include "screens/menu.h"

namespace kr {

namespace {

// The holding element numbers follow GameState's order, not the menu's.
constexpr std::array<ShopItem, 7> kWeapons = {{
    {'P', "(P) Pistooli: 3500"_cp, 3500, {-5, std::nullopt}, 1},
    {'H', "(H) Haulikko: 6500"_cp, 6500, {+5, -10}, 2},
    {'U', "(U) Uzi: 13500"_cp, 13500, {+10, -15}, 3},
    {'K', "(K) Kivääri: 19000"_cp, 19000, {+15, -20}, 7},
    {'R', "(R) Rynnäkkö-Kivääri: 26500"_cp, 26500, {-20, -25}, 5},
    {'T', "(T) Tarkka-ammunta kivääri: 37500"_cp, 37500, {-25, -30}, 6},
    {'S', "(S) Sinko: 50000"_cp, 50000, {+30, -40}, 4},
}};

// The Werrari stands last in the menu but is element 1 of the cars held, so a row that moves must
// keep its number.
constexpr std::array<ShopItem, 8> kCars = {{
    {'F', "(F) Fada: 10000"_cp, 10000, {-5, std::nullopt}, 2},
    {'G', "(G) Gopel: 50000"_cp, 50000, {+5, -10}, 3},
    {'I', "(I) Fissan: 90000"_cp, 90000, {+10, -15}, 4},
    {'K', "(K) Konda: 160000"_cp, 160000, {+15, -20}, 5},
    {'S', "(S) Sercedes-Senz: 200000"_cp, 200000, {+20, -25}, 6},
    {'B', "(B) Borsche: 300000"_cp, 300000, {-25, -30}, 7},
    {'W', "(W) Wamborghini: 400000"_cp, 400000, {+30, -35}, 8},
    {'E', "(E) Werrari: 500000"_cp, 500000, {+35, -40}, 1},
}};

// Gives a reference, so one function serves both owned(), which reads the flag, and runShop(),
// which sets it. Each Shop carries its own through holdingFlag, and the shared code need not know
// which list it works on.
float& weaponFlag(GameState& state, int element) {
    return holding(state.weapons, element);
}
float& carFlag(GameState& state, int element) {
    return holding(state.ownedCars, element);
}

bool owned(const Shop& shop, GameState& state, const ShopItem& item) {
    return shop.holdingFlag(state, item.holding) == kOwned;
}

// Leaves out what the player owns, so the list grows shorter with each purchase, while the exit
// line is printed even when nothing is left to sell.
void drawShop(const Shop& shop, GameState& state, Console& con) {
    clearScreen(con);
    for (int i = 0; i < shop.leadingBlankLines; ++i) newLine(con);
    setColour(con, shop.titleColour);
    tabTo(con, shop.titleColumn);
    printLine(con, tr(con, shop.titleLine));
    newLine(con);
    newLine(con);
    if (shop.itemColour) setColour(con, *shop.itemColour);
    for (const ShopItem& item : shop.items)
        if (!owned(shop, state, item)) printLine(con, tr(con, item.menuLine));
    printLine(con, tr(con, shop.exitLine));
}

// Null for the exit key; keys of items already owned are ignored like any other key.
const ShopItem* chooseItem(const Shop& shop, GameState& state, Console& con) {
    // Uses the same ownership test as drawShop(), so a key picks an item only while its line is on
    // the screen.
    return readChoice(
        con, shop.items, [&](const ShopItem& item) { return !owned(shop, state, item); },
        menuLetter(con, shop.exitKey, shop.exitLine));
}

}  // namespace

// The exit key must differ from the item keys: P picks the pistol here, so leaving is O. No car
// uses P, so the car shop can have it.
const Shop kWeaponShop = {
    .leadingBlankLines = 1,
    .titleColour = 1,
    .titleColumn = 22,
    .titleLine = "Tervetuloa maan laajimpaan asekauppaan!"_cp,
    .itemColour = 3,
    .items = kWeapons,
    .exitKey = 'O',
    .exitLine = "(O) Poistu"_cp,
    .dismissKeyPending = false,
    .holdingFlag = weaponFlag,
};

const Shop kCarShop = {
    .leadingBlankLines = 2,
    .titleColour = 2,
    .titleColumn = 29,
    .titleLine = "Tervetuloa autokauppaan!"_cp,
    .itemColour = std::nullopt,
    .items = kCars,
    .exitKey = 'P',
    .exitLine = "(P) Poistu"_cp,
    .dismissKeyPending = true,
    .holdingFlag = carFlag,
};

// One visit sells at most one item: a purchase returns to the hub, and only a refusal draws the
// shop again.
ScreenId runShop(const Shop& shop, GameState& state, Console& con) {
    for (;;) {
        drawShop(shop, state, con);
        const ShopItem* item = chooseItem(shop, state, con);
        if (!item) return ScreenId::Hub;
        // Money equal to the price is enough: 3500 buys the pistol and leaves 0, while 3499 is
        // refused. The test comes before any change to the state, so a refusal costs nothing.
        if (state.money - item->price < 0) {
            newLine(con);
            printLine(con, tr(con, "Sinulla ei ole varaa!"_cp));
            // waitForKey leaves the key it saw in the queue and readKey takes one out, so their
            // order matters. Reading last uses up the dismissing key; reading first leaves it for
            // the redrawn menu, where it can pick an item at once.
            if (shop.dismissKeyPending) {
                readKey(con);
                waitForKey(con);
            } else {
                waitForKey(con);
                readKey(con);
            }
            continue;
        }
        state.money = state.money - item->price;
        // From a level of 20, the shotgun goes to 25 and then to 15; the pistol has no second step
        // and goes straight to 15. No limit is applied here.
        state.riskLevel = state.riskLevel + item->riskSteps.first;
        if (item->riskSteps.second) state.riskLevel = state.riskLevel + *item->riskSteps.second;
        // Without this flag the item would be listed and sold again on the next visit.
        shop.holdingFlag(state, item->holding) = kOwned;
        return ScreenId::Hub;
    }
}

ScreenId weaponShop(GameState& state, Console& con) {
    return runShop(kWeaponShop, state, con);
}
ScreenId carShop(GameState& state, Console& con) {
    return runShop(kCarShop, state, con);
}

}  // namespace kr
