#pragma once

#include "screens/screens.h"

namespace kr {

// Runs screens from `first` until one ends the program; returns the exit status.
int runGame(GameState& state, Console& con, ScreenId first);

}  // namespace kr
