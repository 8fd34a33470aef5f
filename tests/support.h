// Shared helpers for the headless tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/frame_copy.h"
#include "console/screen_text.h"
#include "core/game_state.h"
#include "frontends/headless/headless_platform.h"
#include "screens/driver.h"
#include "screens/screens.h"

namespace kr::test {

// A copy of a console or a game state on the heap: both are too large for the stack.
template <typename T>
std::unique_ptr<T> heapCopy(const T& from) {
    return std::make_unique<T>(from);
}

// A console on the headless platform, with the clock at a fixed time, and a game state.
struct Rig {
    HeadlessPlatform platform;
    std::unique_ptr<Console> conOnHeap = std::make_unique<Console>(platform);
    std::unique_ptr<GameState> stateOnHeap = std::make_unique<GameState>();
    Console& con = *conOnHeap;
    GameState& state = *stateOnHeap;
    Rig() { platform.setClock(12 * 3600 + 34 * 60 + 56.78); }
};

// A text grid as a frame, to be read back as text.
inline Frame textFrame(const TextGrid& grid) {
    static const auto nothingElse = std::make_unique<FrameCopy>();  // large: not on the stack
    return {DisplayMode::Text, grid, nothingElse->palette, nothingElse->surface, 1, 1, false};
}

// A row of the screen as UTF-8, trailing blanks kept.
inline std::string rowText(const TextGrid& grid, int row) {
    const std::string bytes = rowBytes(textFrame(grid), row);
    return cp437ToUtf8(bytes) + std::string(kCols - bytes.size(), ' ');
}
inline std::string rowText(const Console& con, int row) {
    return rowText(con.grid, row);
}

// The same with trailing blanks removed.
inline std::string rowTrimmed(const TextGrid& grid, int row) {
    return kr::rowText(textFrame(grid), row);
}
inline std::string rowTrimmed(const Console& con, int row) {
    return rowTrimmed(con.grid, row);
}

// The whole screen as text: one line per row, trailing blanks removed, each ending in a
// newline; the blank rows below the last written one are left out.
inline std::string screenText(const TextGrid& grid) {
    return kr::screenText(textFrame(grid), BlankRows::DropBelow);
}
inline std::string screenText(const Console& con) {
    return screenText(con.grid);
}

// The colours of the same cells screenText shows, one hex digit per cell (A-F for 10-15).
inline std::string screenColours(const TextGrid& grid) {
    std::string out;
    std::string pending;  // blank rows, kept only when a written row follows
    for (int r = 1; r <= kRows; ++r) {
        int len = kCols;
        while (len > 0 && cellAt(grid, r, len).ch == ' ') --len;
        std::string row;
        for (int c = 1; c <= len; ++c) row += "0123456789ABCDEF"[cellAt(grid, r, c).colour & 15];
        pending += row + '\n';
        if (len > 0) {
            out += pending;
            pending.clear();
        }
    }
    return out;
}
inline std::string screenColours(const Console& con) {
    return screenColours(con.grid);
}

// A screen written as a raw string literal that starts on the line after R"( : the first
// newline is dropped.
inline std::string screen(std::string_view raw) {
    if (!raw.empty() && raw.front() == '\n') raw.remove_prefix(1);
    return std::string(raw);
}

// As many cells of `colour` as `utf8` takes on the screen: one colour row for a line of text.
inline std::string painted(std::string_view utf8, int colour) {
    return std::string(utf8ToCp437(utf8).size(), "0123456789ABCDEF"[colour & 15]);
}

// Frames shown as steps of an effect (a fade or a melt pass).
inline std::size_t effectFrames(const HeadlessPlatform& platform) {
    std::size_t n = 0;
    for (const FrameRecord& f : platform.frames())
        if (f.pace.holdSeconds > 0) ++n;
    return n;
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
    for (const WordListSlot& slot : kWordListSlots) state.*slot.pick = 1000;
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

// The answers to "Oletko varma?" (the title's and the hub's quit question) and whether each
// one quits: only a yes, in either language and either case, around spaces.
struct QuitAnswer {
    const char* answer;
    bool quits;
};
inline constexpr QuitAnswer kQuitAnswers[] = {
    {"k", true},  {"K", true}, {"y", true},  {"Y", true},      {" y ", true},  {"n", false},
    {"N", false}, {"", false}, {"E", false}, {"kyllä", false}, {"yes", false},
};

}  // namespace kr::test
