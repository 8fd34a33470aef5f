#pragma once

#include "screens/screens.h"

namespace kr {

// Runs screens from `first` until one ends the program; returns the exit status. `last`, when
// given, is set to the screen that ended it (the month end of a bankruptcy, the exit screen),
// or to the one that was running when the input closed.
int runGame(GameState& state, Console& con, ScreenId first, ScreenId* last = nullptr);

// Whether a run that runGame() ended with `status` after `last` reached the game's own end: the
// retirement verdict (then the farewell) or bankruptcy. A quit career, or one whose input
// closed, did not.
enum class GameEnd { None, Retired, Bankrupt };
GameEnd gameEnd(const GameState& state, int status, ScreenId last);

// The month ends a career reached: the calendar starts at month 1 of 2000 and has eleven
// months a year, and a bankruptcy is found at a month end that does not turn it.
int monthEndsPlayed(const GameState& state, GameEnd end);

// The line a replay shown on a front end ends on when its run was cut off, in the language of
// `catalog`.
std::string_view recordingEndedText(const Catalog* catalog);

}  // namespace kr
