// --record and --replay: a run written down as it is played, and played back to the same end.
#pragma once

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "core/game_state.h"
#include "main/hall.h"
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
    // The same for a new run in the player's runs folder (made when missing), a file only the
    // player may read; once the front end is up the oldest runs there beyond kSavedRuns go.
    bool openSaved(const std::filesystem::path& folder, const GameState& state, std::string& error);
    // The front end is up: the recording starts (an existing file is emptied only now). The
    // platform to run the game on: `front` itself, or the recorder around it; null with the
    // message when the file cannot be opened after all.
    // The header names `frontEnd` ("terminal", "window", ...) and when the run began.
    Platform* wrap(Platform& front, OnWriteError onError, std::string& error,
                   std::string_view frontEnd = "");
    // The file being written, once wrap() has begun it ("" otherwise).
    std::string path() const { return recorder_ ? path_ : std::string(); }
    // Ends the recording (its end line) and closes the file, so that it can be read whole.
    void close();
    // The front end could not be opened: a file made by open() goes again.
    void abandon();
    // "" or the one line to say after the run: the recording could not be written.
    std::string writeError() const;
    // Ends the recording as a run that closed with `status`, now (the display went away).
    void endNow(int status);

  private:
    std::string path_;
    bool made_ = false;              // open() made the file
    std::filesystem::path savedIn_;  // the runs folder, for openSaved()
    std::ofstream out_;
    std::vector<std::string> header_;
    std::unique_ptr<RecordingPlatform> recorder_;
};

// The player's runs folder: how many runs it keeps, whether a file name is one of them
// ("run-YYYYMMDD-HHMMSS-NN.rec", the time in UTC, so that names sort by time), and the newest
// one not played to its end (""). Files of other names are never touched.
inline constexpr int kSavedRuns = 10;
bool isSavedRunName(const std::string& name);
std::string savedRunName(std::time_t when, int n);
// Removes the oldest runs beyond the newest `keep`, never `spare`.
void pruneSavedRuns(const std::filesystem::path& folder, int keep,
                    const std::filesystem::path& spare);
std::string lastUnfinishedRun(const std::filesystem::path& folder);

// --resume FILE: a run taken up where its recording stopped, and written on in the same file.
class RunResumer {
  public:
    ~RunResumer();
    // Reads all of FILE first and changes nothing: false with the message when it cannot be
    // taken up (not a recording, damaged, played to its end, other word lists). `note` says
    // so when its end was missing and it is taken up to its last whole line.
    bool open(const std::string& path, const GameState& state, std::string& error,
              std::string& note);
    // The platform to run the game on: the recording played on nothing, then FILE cut back to
    // its play and appended to, and the game handed to `front`, where `current()` is shown.
    Platform& play(Platform& front, OnWriteError onError, std::function<Frame()> current);
    // "" or why the run could not be taken up after all ("FILE: line N: ...").
    std::string error() const;
    // As RunRecorder's.
    std::string writeError() const;
    void endNow(int status);
    void close();
    bool handedOver() const { return resuming_ && resuming_->handedOver(); }

  private:
    Platform* handOver(Platform& front, OnWriteError onError,
                       const std::function<Frame()>& current);
    std::string path_;
    long long keep_ = 0;  // the bytes of FILE that stay
    std::ifstream in_;
    std::unique_ptr<RecordingReader> reader_;
    std::unique_ptr<ResumingPlatform> resuming_;
    std::ofstream out_;
    std::unique_ptr<RecordingPlatform> recorder_;
    std::string error_;
};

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
