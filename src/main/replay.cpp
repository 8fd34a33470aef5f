#include "main/replay.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "console/screen_text.h"
#include "core/word_lists.h"
#include "platform/os/os.h"
#include "screens/driver.h"

namespace kr {

std::vector<std::string> recordingHeader(const GameState& state) {
    std::string w = "w";
    for (const WordListSlot& slot : kWordListSlots) {
        char hex[20];
        std::snprintf(hex, sizeof hex, " %016llx",
                      static_cast<unsigned long long>(wordListDigest(state.*slot.list)));
        w += hex;
    }
    return {w};
}

RunRecorder::~RunRecorder() {
    recorder_.reset();  // its end line goes out while the file is open
}

bool RunRecorder::open(const std::string& path, const GameState& state, bool force,
                       const std::vector<std::filesystem::path>& wordLists, std::string& error) {
    if (path.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st)) {
        // A FIFO would hold the start until someone reads it; a device or a folder is no place
        // for a recording.
        if (!fs::is_regular_file(st)) {
            error = path + ": cannot write the recording there: " +
                    (fs::is_directory(st) ? "Is a directory" : "Not a regular file");
            return false;
        }
        for (const fs::path& list : wordLists) {
            if (std::error_code e; fs::equivalent(path, list, e)) {
                error = path + ": is a word list the game uses; record to another file";
                return false;
            }
        }
        if (!force) {
            error = path + ": is there already; record to a new file, or give --force to " +
                    "replace it";
            return false;
        }
    } else {
        // Made now, so that a folder that cannot be written to is said before the game starts.
        if (const std::string why = os::createNewFile(path); !why.empty()) {
            error = path + ": cannot write the recording: " + why;
            return false;
        }
        made_ = true;
    }
    path_ = path;
    header_ = recordingHeader(state);
    return true;
}

Platform* RunRecorder::wrap(Platform& front, OnWriteError onError, std::string& error) {
    if (path_.empty()) return &front;
    errno = 0;
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = path_ + ": cannot write the recording: " + std::strerror(errno ? errno : EACCES);
        return nullptr;
    }
    recorder_ = std::make_unique<RecordingPlatform>(front, out_, header_, onError);
    return recorder_.get();
}

void RunRecorder::abandon() {
    if (std::error_code ec; made_ && !recorder_) std::filesystem::remove(path_, ec);
    made_ = false;
    path_.clear();
}

std::string RunRecorder::writeError() const {
    if (!recorder_ || recorder_->writeError().empty()) return "";
    return path_ + ": " + recorder_->writeError() +
           "; it holds the run up to there and replays to that point";
}

void RunRecorder::endNow(int status) {
    if (recorder_) recorder_->endClosed(status);
}

namespace {

// Plays the recording at `path` on `play(replay)` (the replay itself when it gives null).
// Returns the run's status, or kExitFailure with `error` set; a recording cut short plays up to
// its last whole line, with `error` saying so and `cut` set.
int playRecording(const std::string& path, GameState& state, Platform* shown,
                  const std::function<Platform*(Platform&)>& play, std::string& error,
                  const Catalog* catalog, std::unique_ptr<Console>& con, bool& finished,
                  bool& cut) {
    cut = false;
    // A pipe is fine (a recording unpacked on the fly); a folder would only read as garbage.
    if (std::error_code ec; std::filesystem::is_directory(path, ec)) {
        error = path + ": Is a directory";
        return kExitFailure;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno ? errno : EACCES);
        return kExitFailure;
    }
    // Played as it is read: a recording of any length takes the memory of one line.
    RecordingReader reader(in);
    std::vector<std::pair<char, std::string>> header;
    if (!reader.readHeader(header, error)) {
        error = path + ": " + error;
        return kExitFailure;
    }
    std::string recorded;
    for (const auto& [tag, rest] : header)
        if (tag == 'w' && recorded.empty()) recorded = rest;
    const std::string lists = recordingHeader(state)[0].substr(2);
    if (!recorded.empty() && recorded != lists) {
        error = path +
                ": line 2: the word lists found here are not the ones the run was played "
                "with";
        return kExitFailure;
    }
    ReplayPlatform replay(reader, shown);
    Platform* played = play ? play(replay) : nullptr;
    con = std::make_unique<Console>(played ? *played : replay);
    con->catalog = catalog;
    int status = runGame(state, *con, ScreenId::Title);
    finished = replay.finished();
    const bool atEnd = replay.atEnd();  // reads on to the next item: it may be damaged
    if (!replay.error().empty()) {
        error = path + ": " + replay.error();
        return kExitFailure;
    }
    if (const int cutAfter = replay.cutShort()) {
        // A run that was killed: its recording plays up to its last whole line.
        error = path + ": line " + std::to_string(cutAfter + 1) +
                ": the recording stops without its end line \"e\" (cut short?); played up to "
                "line " +
                std::to_string(cutAfter);
        status = kExitFailure;
        cut = true;
    } else if (!atEnd) {
        error = path + ": the run ended before the recording did";
        return kExitFailure;
    } else if (RecordedItem after; reader.next(after, error) == RecordingReader::Next::Error) {
        error = path + ": " + error;
        return kExitFailure;
    } else {
        error.clear();
    }
    return status;
}

}  // namespace

int replayRun(const std::string& path, GameState& state, Platform* shown, std::string& error,
              const Catalog* catalog) {
    std::unique_ptr<Console> con;
    bool finished = false, cut = false;
    const int status = playRecording(path, state, shown, {}, error, catalog, con, finished, cut);
    if (!con || (!error.empty() && !cut)) return status;
    if (!shown) {
        std::fputs(screenText(currentFrame(*con), BlankRows::Keep).c_str(), stdout);
    } else if (!finished) {
        // The run was cut off (Ctrl-C, a hang-up): its last screen stays until a key.
        shown->present(currentFrame(*con), {});
        shown->waitInput(-1);
    }
    return status;
}

int exportRun(const std::string& path, const ExportRequest& request, GameState& state,
              std::string& error, std::string& note, const Catalog* catalog) {
    const std::string& outPath = request.out;
    const std::string ext = std::filesystem::path(outPath).extension().string();
    if (ext != ".cast" && ext != ".gif" && ext != ".png") {
        error = outPath + ": the export's format is named by its end: .cast, .gif or .png";
        return kExitUsage;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(outPath, ec);
    if (fs::exists(st)) {
        if (!fs::is_regular_file(st)) {
            error = outPath + ": cannot write the export there: Not a regular file";
            return kExitFailure;
        }
        if (fs::equivalent(outPath, path, ec)) {
            error = outPath + ": is the recording itself; export to another file";
            return kExitFailure;
        }
        if (!request.force) {
            error = outPath + ": is there already; give --force to replace it";
            return kExitFailure;
        }
    }
    errno = 0;
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = outPath + ": cannot write the export: " + std::strerror(errno ? errno : EACCES);
        return kExitFailure;
    }
    std::unique_ptr<FrameSink> sink;
    if (ext == ".cast") {
        // The recording's time, in whole seconds since 1970.
        const auto written = fs::last_write_time(path, ec);
        const long long stamp =
            ec ? 0
               : std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::file_clock::to_sys(written).time_since_epoch())
                     .count();
        sink = castWriter(out, "KalmaRitari: " + fs::path(path).filename().string(), stamp);
    } else {
        sink = pictureWriter(out, ext == ".gif" ? PictureFormat::Gif : PictureFormat::Apng,
                             request.font, request.scale);
    }
    if (request.from > 0 || request.to >= 0)
        sink = cutSink(std::move(sink), request.from, request.to);
    std::unique_ptr<TimedPlatform> timed;
    std::unique_ptr<Console> con;
    bool finished = false, cut = false;
    int status = playRecording(
        path, state, nullptr,
        [&](Platform& replay) {
            timed = std::make_unique<TimedPlatform>(replay, *sink, request.timing);
            return timed.get();
        },
        error, catalog, con, finished, cut);
    const bool played = con && (error.empty() || cut);
    if (played && !finished) sink->frame(currentFrame(*con), timed->now());
    if (played && !sink->end(timed->now())) {
        error = outPath + ": cannot write the export: " + std::strerror(errno ? errno : EIO);
        status = kExitFailure;
    } else if (played) {
        if (cut) note = error, error.clear();
        status = kExitOk;
    }
    sink.reset();
    out.close();
    if (!error.empty() || out.fail()) {
        if (error.empty()) error = outPath + ": cannot write the export";
        ::unlink(outPath.c_str());  // no half an animation left behind
        return kExitFailure;
    }
    return status;
}

}  // namespace kr
