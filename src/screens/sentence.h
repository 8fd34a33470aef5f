// The lines that name a contract's target: an offer and the month end's "Keikan kohde" line
// both join fixed pieces and the entries the offer picked.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "core/game_state.h"

namespace kr {

// pieces[0], entry 0, pieces[1], ..., entry n-1, pieces[n]; n is entryCount.
struct Sentence {
    std::size_t entryCount;
    std::array<WordListSlot, 3> entries;
    std::array<std::string_view, 4> pieces;
};

// The pieces are translated one by one; a language orders its sentence within them.
inline std::string compose(const Sentence& sentence, GameState& state, const Console& con) {
    std::string line(tr(con, sentence.pieces[0]));
    for (std::size_t i = 0; i < sentence.entryCount; ++i) {
        line += pickedEntry(state, sentence.entries[i]);
        line += tr(con, sentence.pieces[i + 1]);
    }
    return line;
}

}  // namespace kr
