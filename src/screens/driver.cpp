#include "screens/driver.h"

namespace kr {

int runGame(GameState& state, Console& con, ScreenId first, ScreenId* last) {
    ScreenId running = first;
    try {
        for (ScreenId id = first; id != ScreenId::End;) {
            running = id;
            id = screenFunction(id)(state, con);
        }
    } catch (const InputClosed& closed) {
        if (last) *last = running;
        return closed.exitStatus;
    }
    if (last) *last = running;
    con.platform->finish(currentFrame(con));
    return 0;
}

GameEnd gameEnd(const GameState& state, int status, ScreenId last) {
    if (status != 0) return GameEnd::None;
    // The hub sends an age of 100 to the verdict before it offers to quit, so an exit screen
    // at that age follows the verdict.
    if (last == ScreenId::ExitScreen && state.age >= 100) return GameEnd::Retired;
    if (last == ScreenId::MonthEnd) return GameEnd::Bankrupt;
    return GameEnd::None;
}

int monthEndsPlayed(const GameState& state, GameEnd end) {
    if (state.year < 2000) return 0;  // no game begun
    return static_cast<int>((state.year - 2000) * 11 + state.month - 1) +
           (end == GameEnd::Bankrupt ? 1 : 0);
}

std::string_view recordingEndedText(const Catalog* catalog) {
    return translate(catalog, "Tallenne loppui tähän. Paina jotain näppäintä."_cp);
}

}  // namespace kr
