// --replay and --verify: a recording played back to the same end, shown on a front end or not
// at all.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "core/game_state.h"
#include "main/hall.h"
#include "screens/screens.h"

namespace kr {

// Plays the recording at `path` on `play(replay)` (the replay itself when it gives null or is
// not given), the screens in the language of `catalog`. Returns the run's status, or
// kExitFailure with `error` set; a recording cut short plays up to its last whole line, with
// `error` saying so and `cut` set. `con` is left holding the run's console; `headerOut` gets
// the recording's header and `last` the screen the run ended on, where given.
int playRecording(const std::string& path, GameState& state, Platform* shown,
                  const std::function<Platform*(Platform&)>& play, std::string& error,
                  const Catalog* catalog, std::unique_ptr<Console>& con, bool& finished, bool& cut,
                  std::vector<std::pair<char, std::string>>* headerOut = nullptr,
                  ScreenId* last = nullptr);

// --replay FILE: plays the recording back with the lists in `state`, showing it on `shown` when
// given (a run that was cut off keeps its last screen there until a key), else printing the
// final screen on stdout. Returns the run's exit status, or kExitFailure with `error` set
// ("FILE: line N: ...").
// The screens speak the language of `catalog` when given.
int replayRun(const std::string& path, GameState& state, Platform* shown, std::string& error,
              const Catalog* catalog = nullptr);

// The hundredths from one clock reading of a run to the next: the readings are the local time
// of day, so a reading below the one before it is on the next day.
long long clockStep(int from, int to);

// --verify FILE: the recording replayed on nothing, and what it proves.
struct Verdict {
    bool reached = false;  // the run reached the game's own end: `entry` holds a hall entry
    HallEntry entry;       // its fields, as far as the run went
    int status = kExitFailure;
    std::string why;  // when not reached, the one line that says why (quit, cut short, ...)
};
// The screens speak the language of `catalog` when given. `state` holds the word lists.
// `lang` is the language the run is played in.
Verdict verifyRun(const std::string& path, GameState& state, const Catalog* catalog = nullptr,
                  std::string_view lang = "fi");

}  // namespace kr
