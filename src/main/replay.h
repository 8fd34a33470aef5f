// --record and --replay: a run written down as it is played, and played back to the same end.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/game_state.h"
#include "platform/export/export.h"
#include "platform/raster/raster.h"
#include "platform/record/record.h"

namespace kr {

// The header of a recording: what the run depends on besides its input (the word lists).
std::vector<std::string> recordingHeader(const GameState& state);

// --record FILE: writes what the front end delivers. Without a file it does nothing.
class RunRecorder {
  public:
    ~RunRecorder();
    // Checks the file before the front end is opened, and makes it when it is new: false with
    // the message when it cannot be written, is not a regular file, is one of `wordLists` or
    // is there already and `force` is not given. An existing file is not touched here.
    bool open(const std::string& path, const GameState& state, bool force,
              const std::vector<std::filesystem::path>& wordLists, std::string& error);
    // The front end is up: the recording starts (an existing file is emptied only now). The
    // platform to run the game on: `front` itself, or the recorder around it; null with the
    // message when the file cannot be opened after all.
    Platform* wrap(Platform& front, OnWriteError onError, std::string& error);
    // The front end could not be opened: a file made by open() goes again.
    void abandon();
    // "" or the one line to say after the run: the recording could not be written.
    std::string writeError() const;
    // Ends the recording as a run that closed with `status`, now (the display went away).
    void endNow(int status);

  private:
    std::string path_;
    bool made_ = false;  // open() made the file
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

struct ExportRequest {
    std::string out;  // its end names the format: .cast, .gif, .png
    bool force = false;
    ExportTiming timing;
    PartBound from, to;  // the part of the run (not given: its start, its end)
    Font8x16 font;
    int scale = 1;
    // Called as the export goes on: `done` of its `total` seconds are written (-1: the total
    // is not known, the recording being read as it comes).
    std::function<void(double done, double total)> progress;
};

// --replay FILE --export OUT: the run written to OUT, shown nowhere. Returns 0, or non-zero
// with `error` set, and OUT removed (a part that is not in the run: kExitUsage, before OUT is
// made, where the recording is a file that can be read twice). A recording cut short is exported up
// to its last whole line, with `note` saying so.
int exportRun(const std::string& path, const ExportRequest& request, GameState& state,
              std::string& error, std::string& note, const Catalog* catalog = nullptr);

}  // namespace kr
