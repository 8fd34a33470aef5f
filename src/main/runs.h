// Where runs are kept: a run written down as it is played (--record, the runs folder), and
// taken up again where its recording stopped (--resume).
#pragma once

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/platform.h"
#include "core/game_state.h"
#include "core/language.h"
#include "platform/os/os.h"
#include "platform/record/record.h"

namespace kr {

// The header of a recording: what the run depends on besides its input (the word lists) and
// what changes what it shows (its language, `lang`).
std::vector<std::string> recordingHeader(const GameState& state,
                                         std::string_view lang = kNativeLanguage);

// The language the run in the recording at `path` was played in, read from its header: false
// when it cannot be read that way (a pipe, which is read once; no recording), and the replay
// itself says why.
bool recordedLanguage(const std::string& path, std::string& lang);

// --record FILE: writes what the front end delivers. Without a file it does nothing.
class RunRecorder {
  public:
    // The run is played in `lang`: its recording says so.
    explicit RunRecorder(std::string lang = std::string(kNativeLanguage))
        : lang_(std::move(lang)) {}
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
    std::string lang_;
    std::string path_;
    bool made_ = false;                  // open() made the file
    std::filesystem::path savedIn_;      // the runs folder, for openSaved()
    std::unique_ptr<os::OutFile> file_;  // held from when it is made or taken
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
    std::unique_ptr<os::OutFile> file_;  // held from open() on
    std::string cannotWrite_;            // why file_ could not be opened
    std::unique_ptr<RecordingPlatform> recorder_;
    std::string error_;
};

// Opens the recording at `path`, or says why not in `error`. A pipe is fine (a recording
// unpacked on the fly); a folder would only read as garbage.
bool openRecording(const std::string& path, std::ifstream& in, std::string& error);

}  // namespace kr
