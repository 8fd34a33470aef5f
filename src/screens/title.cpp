// Not built yet: the program starts straight into a new game.
#include "screens/screens.h"

namespace kr {

ScreenId title(GameState&, Console&) { return ScreenId::NewGame; }
ScreenId info(GameState&, Console&) { return ScreenId::Title; }
ScreenId newGame(GameState& state, Console&) {
    startNewGame(state, "");
    return ScreenId::Hub;
}

}  // namespace kr
