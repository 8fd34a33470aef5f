// The two shops are one screen over two constant descriptions.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "screens/menu.h"

namespace kr {

// What a purchase does to the risk level: one step, or two added one after the other (not
// their sum at once), so the level rounds as each addition does.
struct RiskSteps {
    float first;
    std::optional<float> second;
};

struct ShopItem {
    char key;  // upper case
    std::string_view menuLine;
    float price;
    RiskSteps riskSteps;
    int holding;  // element of the shop's holding list, counted from 1
};

struct Shop {
    int leadingBlankLines;
    int titleColour;
    int titleColumn;
    std::string_view titleLine;
    std::optional<int> itemColour;    // none: the title colour stays
    std::span<const ShopItem> items;  // menu order
    char exitKey;
    std::string_view exitLine;
    // Whether the key that dismisses "Sinulla ei ole varaa!" is left for the menu to read.
    bool dismissKeyPending;
    float& (*holdingFlag)(GameState& state, int element);
};

inline char menuLetter(const Console& con, const ShopItem& item) {
    return menuLetter(con, item.key, item.menuLine);
}

extern const Shop kWeaponShop;
extern const Shop kCarShop;

ScreenId runShop(const Shop& shop, GameState& state, Console& con);

}  // namespace kr
