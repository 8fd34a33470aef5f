// Shared helpers for the headless tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "core/game_state.h"
#include "main/driver.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"

namespace kr::test {

// A console on the headless platform, with the clock at a fixed time.
struct Rig {
    HeadlessPlatform platform;
    Console con;
    GameState state;
    Rig() {
        platform.setClock(12 * 3600 + 34 * 60 + 56.78);
        initConsole(con, platform);
    }
};

// A row of the screen as UTF-8, trailing blanks kept.
inline std::string rowText(const TextGrid& grid, int row) {
    std::string bytes;
    for (int c = 1; c <= kCols; ++c) bytes.push_back(static_cast<char>(cellAt(grid, row, c).ch));
    return cp437ToUtf8(bytes);
}
inline std::string rowText(const Console& con, int row) {
    return rowText(con.grid, row);
}

// The same with trailing blanks removed.
inline std::string rowTrimmed(const TextGrid& grid, int row) {
    std::string s = rowText(grid, row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
inline std::string rowTrimmed(const Console& con, int row) {
    return rowTrimmed(con.grid, row);
}

// Entries stem1 .. stemN, all usable and all different.
inline void fillList(WordList& list, const std::string& stem, int n) {
    list = WordList{};
    for (int i = 1; i <= n; ++i)
        list.entries[static_cast<std::size_t>(i)] = stem + std::to_string(i);
    list.count = static_cast<std::int16_t>(n);
}

// Six lists of different lengths and the picks as start-up leaves them.
inline void fillTestLists(GameState& state) {
    for (const PickedSlot& slot : kPickedSlots) state.*slot.pick = 1000;
    fillList(state.firstNames, "Etu", 30);
    fillList(state.lastNames, "Suku", 40);
    fillList(state.personReasons, "syy", 20);
    fillList(state.carNames, "Auto", 25);
    fillList(state.carReasons, "autosyy", 15);
    fillList(state.gangs, "Jengi", 12);
}

inline std::string ext(char scan) {
    return std::string(1, '\0') + scan;
}

// Runs screens from `first` until `stop` is about to run, or the script runs dry.
inline ScreenId runUntil(Rig& rig, ScreenId first, ScreenId stop, int maxScreens = 1000) {
    ScreenId id = first;
    try {
        for (int n = 0; n < maxScreens && id != stop && id != ScreenId::End; ++n)
            id = screenFunction(id)(rig.state, rig.con);
    } catch (const InputClosed&) {
        ADD_FAILURE() << "script ran out before reaching the screen wanted";
    }
    return id;
}

// Runs one screen and returns the next.
inline ScreenId runOne(Rig& rig, ScreenId id) {
    return screenFunction(id)(rig.state, rig.con);
}

}  // namespace kr::test
