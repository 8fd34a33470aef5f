// What the two recording targets share: the game on small word lists, played to its end on a
// replay, and the checks on the console it leaves.
#pragma once

#include <cstdlib>
#include <memory>

#include "console/console.h"
#include "core/word_lists.h"
#include "screens/driver.h"

inline void playAndCheck(kr::Platform& replay) {
    static const std::unique_ptr<kr::GameState> lists = [] {
        auto s = std::make_unique<kr::GameState>();
        for (const kr::WordListSlot& slot : kr::kWordListSlots) {
            kr::parseWordList("Matti\r\nTeppo\r\n", s.get()->*slot.list);
            s.get()->*slot.pick = 1000;
        }
        return s;
    }();
    auto state = std::make_unique<kr::GameState>(*lists);
    auto con = std::make_unique<kr::Console>(replay);
    kr::runGame(*state, *con, kr::ScreenId::Title);
    if (con->row < 1 || con->row > kr::kPrintRows || con->col < 1 || con->col > kr::kCols + 1)
        std::abort();
    if (con->keys.size() > kr::kKeyQueueLimit) std::abort();
}
