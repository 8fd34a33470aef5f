// A menu of one-letter choices, as the hub and the dealers show it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "screens/screens.h"

namespace kr {

struct MenuChoice {
    char key;  // upper case
    std::string_view line;
    ScreenId next;
};

// Reads keys until one, upper-cased, is a choice's letter; every other key is dropped and
// nothing is redrawn.
inline const MenuChoice& readChoice(Console& con, std::span<const MenuChoice> choices) {
    for (;;) {
        const std::string key = upperCase(nextKey(con));
        if (key.size() != 1) continue;
        for (const MenuChoice& choice : choices)
            if (key[0] == choice.key) return choice;
    }
}

}  // namespace kr
