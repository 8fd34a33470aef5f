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
#include "platform/export/export.h"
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

// A platform whose input closes with the status `closeWith` gives once it gives one (not 0):
// how an end signal or the player stops a replay that plays on its own.
class ClosablePlatform final : public Platform {
  public:
    ClosablePlatform(Platform& inner, std::function<int()> closeWith)
        : inner_(inner), closeWith_(std::move(closeWith)) {}
    void present(const Frame& frame, Pace pace) override { inner_.present(frame, pace); }
    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override { return inner_.clockHundredths(); }
    void bell() override { inner_.bell(); }
    void finish(const Frame& last) override { inner_.finish(last); }

  private:
    Platform& inner_;
    std::function<int()> closeWith_;
};

// --replay FILE: plays the recording back with the lists in `state`, showing it on `shown` when
// given, else printing the final screen on stdout. On `shown` it plays as fast as the screens'
// effects go, or in the run's own time by `timing` (--speed, --idle-limit); a run that was cut
// off (Ctrl-C, a hang-up) keeps its last screen there, saying that the recording has ended,
// until a key. Returns the run's exit status (0 for a cut-off run shown to its end, the
// player's when they closed the replay), or kExitFailure with `error` set ("FILE: line N: ...",
// "cannot write to standard output"). The screens speak the language of `catalog` when given.
int replayRun(const std::string& path, GameState& state, Platform* shown, std::string& error,
              const Catalog* catalog = nullptr, const ExportTiming* timing = nullptr);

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

// A finished career into the hall in `folder`: `recording` is verified first (with the word
// lists of `lists`), so that an entry is always what its recording proves. `name`, when given,
// stands in the entry for the name typed in the run (a host's player's own). `note` says a
// hall moved aside; `why` why the career did not land.
Hall::Added enterHall(const std::filesystem::path& folder, const std::string& recording,
                      const GameState& lists, const Catalog* catalog, std::string_view lang,
                      std::string_view name, std::string& note, std::string& why);

}  // namespace kr
