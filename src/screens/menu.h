// The letter menus: every screen that offers choices by a letter reads them here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screens/screens.h"

namespace kr {

// What a menu letter does.
enum class MenuAction {
    GoTo,     // straight on to the choice's screen
    AskQuit,  // the screen asks whether the player really means to quit
};

struct MenuChoice {
    char key;  // upper case
    std::string_view line;
    MenuAction action;
    ScreenId next;  // for GoTo
};

inline constexpr MenuChoice goTo(char key, std::string_view line, ScreenId next) {
    return {key, line, MenuAction::GoTo, next};
}
inline constexpr MenuChoice askQuit(char key, std::string_view line) {
    return {key, line, MenuAction::AskQuit, ScreenId::End};
}

// The letter that chooses a row: in a translated line, the letter it shows in parentheses
// (the letter is part of the translation), otherwise the row's own.
inline char menuLetter(const Console& con, char key, std::string_view line) {
    const std::string_view shown = tr(con, line);
    if (shown.data() == line.data()) return key;
    for (std::size_t i = 0; i + 2 < shown.size(); ++i)
        if (shown[i] == '(' && shown[i + 2] == ')') return upperCase(shown.substr(i + 1, 1))[0];
    return key;
}
inline char menuLetter(const Console& con, const MenuChoice& row) {
    return menuLetter(con, row.key, row.line);
}

// The key loop of every letter menu. Reads keys until one, as menus compare it, is the letter
// of a row still on offer, or `leaveKey`: null then. Every other key, an extended one
// included, is taken and dropped, and nothing is redrawn, so keys typed ahead are used up one
// by one. The letters a reader is told (the wait's keys) are the ones compared: each row's
// menuLetter(), in the console's language.
template <typename Row, typename OnOffer>
const Row* readChoice(Console& con, std::span<const Row> rows, OnOffer onOffer, char leaveKey = 0) {
    std::string keys;
    std::vector<const Row*> offered;
    for (const Row& row : rows)
        if (onOffer(row)) {
            keys += menuLetter(con, row);
            offered.push_back(&row);
        }
    if (leaveKey) keys += leaveKey;
    const MenuWait wait(con, keys);
    for (;;) {
        const char letter = keyLetter(nextKey(con));
        if (letter == 0) continue;
        if (letter == leaveKey) return nullptr;
        if (const auto at = keys.find(letter); at < offered.size()) return offered[at];
    }
}

// A menu whose every row is always on offer.
inline const MenuChoice& readChoice(Console& con, std::span<const MenuChoice> menu) {
    return *readChoice(con, menu, [](const MenuChoice&) { return true; });
}

}  // namespace kr
