/*
 * Resets name, holdings, money, date and odds for a new game; the word lists and their picks keep
 * their values.
 */
#include "core/game_state.h"

namespace kr {

void startNewGame(GameState& state, std::string_view name) {
    state.playerName = std::string(name);
    state.weapons.fill(kNotOwned);
    state.ownedCars.fill(kNotOwned);
    state.members.fill(kMemberStanding);
    state.money = 10000;
    state.age = 15;
    state.year = 2000;
    state.month = 1;
    state.riskLevel = 100;
    state.contractOdds = kNoContract;
}

}  // namespace kr
