// --record and --replay: a run written down as it is played, and played back to the same end.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/game_state.h"
#include "platform/record/record.h"

namespace kr {

// The header of a recording: what the run depends on besides its input (the word lists).
std::vector<std::string> recordingHeader(const GameState& state);

// --record FILE: writes what the front end delivers. Without a file it does nothing.
class RunRecorder {
  public:
    // False with the message when the file cannot be written.
    bool open(const std::string& path, const GameState& state, std::string& error);
    // The platform to run the game on: `front` itself, or the recorder around it.
    Platform& wrap(Platform& front);

  private:
    std::ofstream out_;
    std::vector<std::string> header_;
    std::unique_ptr<RecordingPlatform> recorder_;
};

// --replay FILE: plays the recording back with the lists in `state`, showing it on `shown` when
// given (a run that was cut off keeps its last screen there until a key), else printing the
// final screen on stdout. Returns the run's exit status, or kExitFailure with `error` set
// ("FILE: line N: ...").
// The screens speak the language of `catalog` when given.
int replayRun(const std::string& path, GameState& state, Platform* shown, std::string& error,
              const Catalog* catalog = nullptr);

}  // namespace kr
