#include "main/replay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string_view>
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

bool RunRecorder::openSaved(const std::filesystem::path& folder, const GameState& state,
                            std::string& error) {
    namespace fs = std::filesystem;
    const std::string unsaved = "; this run is not saved";
    if (folder.empty()) {
        error = "no folder to keep runs in (HOME is not set)" + unsaved;
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            error =
                folder.string() + ": cannot make the folder for runs: " + ec.message() + unsaved;
            return false;
        }
        fs::permissions(folder, fs::perms::owner_all, ec);  // runs are the player's own
    }
    const std::time_t now = std::time(nullptr);
    for (int n = 0; n < 100; ++n) {
        const fs::path file = folder / savedRunName(now, n);
        // Made only where nothing is: a name taken, by a run before or by another program
        // beginning one this very moment, is passed for the next.
        if (!open(file.string(), state, false, {}, error)) {
            if (fs::exists(fs::symlink_status(file, ec))) continue;
            error += unsaved;
            return false;
        }
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
        savedIn_ = folder;
        return true;
    }
    error = folder.string() + ": too many runs begun this second" + unsaved;
    return false;
}

Platform* RunRecorder::wrap(Platform& front, OnWriteError onError, std::string& error,
                            std::string_view frontEnd) {
    if (path_.empty()) return &front;
    // What the hall needs of a run that is not in its keys: when it was played, and where.
    header_.push_back("u " + std::to_string(static_cast<long long>(std::time(nullptr))));
    if (!frontEnd.empty()) header_.push_back("f " + std::string(frontEnd));
    errno = 0;
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = path_ + ": cannot write the recording: " + std::strerror(errno ? errno : EACCES);
        return nullptr;
    }
    recorder_ = std::make_unique<RecordingPlatform>(front, out_, header_, onError);
    // Only now, so that a run that never started costs no older one.
    if (!savedIn_.empty()) pruneSavedRuns(savedIn_, kSavedRuns, path_);
    return recorder_.get();
}

void RunRecorder::close() {
    if (!recorder_) return;
    recorder_->end();
    out_.close();
}

void RunRecorder::abandon() {
    if (std::error_code ec; made_ && !recorder_) std::filesystem::remove(path_, ec);
    made_ = false;
    path_.clear();
}

namespace {

// Why the recording at `path` stopped being written, and what that leaves; "" while it writes.
std::string recordingWriteError(const std::string& path, const RecordingPlatform* recorder) {
    if (!recorder || recorder->writeError().empty()) return "";
    return path + ": " + recorder->writeError() +
           "; it holds the run up to there and replays to that point";
}

}  // namespace

std::string RunRecorder::writeError() const {
    return recordingWriteError(path_, recorder_.get());
}

void RunRecorder::endNow(int status) {
    if (recorder_) recorder_->endClosed(status);
}

bool isSavedRunName(const std::string& name) {
    // run-YYYYMMDD-HHMMSS-NN.rec
    static constexpr std::string_view shape = "run-00000000-000000-00.rec";
    if (name.size() != shape.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (shape[i] == '0' ? !digit : name[i] != shape[i]) return false;
    }
    return true;
}

std::string savedRunName(std::time_t when, int n) {
    const std::tm* t = std::gmtime(&when);
    std::tm utc = t ? *t : std::tm{};
    char name[40];
    std::snprintf(name, sizeof name, "run-%04d%02d%02d-%02d%02d%02d-%02d.rec",
                  (utc.tm_year + 1900) % 10000, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                  utc.tm_min, utc.tm_sec, n % 100);
    return name;
}

namespace {

// Our runs in the folder, oldest first.
std::vector<std::filesystem::path> savedRuns(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> runs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (isSavedRunName(it->path().filename().string()) &&
            it->symlink_status(e).type() == fs::file_type::regular)
            runs.push_back(it->path());
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

// Whether the run at `path` was played to its end: its last item the end line, not after an
// input that closed. Read from its tail only.
bool playedToItsEnd(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    const std::streamoff from = size > 512 ? size - 512 : 0;
    in.seekg(from);
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    std::vector<std::string> lines;
    std::string line;
    for (std::istringstream text(tail); std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return !lines.empty() && lines.back() == "e" &&
           (lines.size() < 2 || !lines[lines.size() - 2].starts_with("x "));
}

// Opens the recording at `path`, or says why not in `error`. A pipe is fine (a recording
// unpacked on the fly); a folder would only read as garbage.
bool openRecording(const std::string& path, std::ifstream& in, std::string& error) {
    if (std::error_code ec; std::filesystem::is_directory(path, ec)) {
        error = path + ": Is a directory";
        return false;
    }
    errno = 0;
    in.open(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno ? errno : EACCES);
        return false;
    }
    return true;
}

}  // namespace

void pruneSavedRuns(const std::filesystem::path& folder, int keep,
                    const std::filesystem::path& spare) {
    const std::vector<std::filesystem::path> runs = savedRuns(folder);
    const std::size_t kept = static_cast<std::size_t>(std::max(keep, 0));
    for (std::size_t i = 0; i + kept < runs.size(); ++i) {
        std::error_code ec;
        if (runs[i].filename() != spare.filename()) std::filesystem::remove(runs[i], ec);
    }
}

std::string lastUnfinishedRun(const std::filesystem::path& folder) {
    if (folder.empty()) return "";
    const std::vector<std::filesystem::path> runs = savedRuns(folder);
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (!playedToItsEnd(*it)) return it->string();
    return "";
}

RunResumer::~RunResumer() {
    recorder_.reset();  // its end line goes out while the file is open
}

bool RunResumer::open(const std::string& path, const GameState& state, std::string& error,
                      std::string& note) {
    std::ifstream in;
    if (!openRecording(path, in, error)) return false;
    // All of it is read before anything is changed: a file that cannot be taken up stays as
    // it is.
    ResumePoint point;
    if (!findResumePoint(in, recordingHeader(state)[0].substr(2), point, error)) {
        error = path + ": " + error;
        return false;
    }
    if (point.cutAfter)
        note = path + ": line " + std::to_string(point.cutAfter + 1) +
               ": the recording stops without its end line \"e\" (cut short?); taken up after "
               "line " +
               std::to_string(point.cutAfter);
    in.close();
    errno = 0;
    in_.open(path, std::ios::binary);
    reader_ = std::make_unique<RecordingReader>(in_);
    std::vector<std::pair<char, std::string>> header;
    std::string again;
    if (!in_ || !reader_->readHeader(header, again)) {
        error = path + ": " + (again.empty() ? std::strerror(errno ? errno : EIO) : again);
        return false;
    }
    path_ = path;
    keep_ = point.keep;
    return true;
}

Platform& RunResumer::play(Platform& front, OnWriteError onError, std::function<Frame()> current) {
    resuming_ = std::make_unique<ResumingPlatform>(
        *reader_, [this, &front, onError, current = std::move(current)] {
            return handOver(front, onError, current);
        });
    return *resuming_;
}

Platform* RunResumer::handOver(Platform& front, OnWriteError onError,
                               const std::function<Frame()>& current) {
    // The replay has checked the whole play: only now is the file cut back to it (the run's
    // end, a half-written last line) and written on.
    in_.close();
    std::error_code ec;
    std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(keep_), ec);
    if (ec) {
        error_ = path_ + ": cannot write the recording: " + ec.message();
        return nullptr;
    }
    errno = 0;
    out_.open(path_, std::ios::binary | std::ios::app);
    if (!out_) {
        error_ = path_ + ": cannot write the recording: " + std::strerror(errno ? errno : EACCES);
        return nullptr;
    }
    recorder_ = std::make_unique<RecordingPlatform>(front, out_, onError);
    front.present(current(), {});  // the screen the recording stopped on
    return recorder_.get();
}

std::string RunResumer::error() const {
    if (!error_.empty()) return error_;
    if (!resuming_) return "";
    if (!resuming_->error().empty()) return path_ + ": " + resuming_->error();
    if (!resuming_->handedOver())
        return path_ + ": the run was played to its end; there is nothing to resume";
    return "";
}

std::string RunResumer::writeError() const {
    return recordingWriteError(path_, recorder_.get());
}

void RunResumer::close() {
    if (!recorder_) return;
    recorder_->end();
    out_.close();
}

void RunResumer::endNow(int status) {
    if (recorder_) recorder_->endClosed(status);
}

namespace {

// Plays the recording at `path` on `play(replay)` (the replay itself when it gives null).
// Returns the run's status, or kExitFailure with `error` set; a recording cut short plays up to
// its last whole line, with `error` saying so and `cut` set.
int playRecording(const std::string& path, GameState& state, Platform* shown,
                  const std::function<Platform*(Platform&)>& play, std::string& error,
                  const Catalog* catalog, std::unique_ptr<Console>& con, bool& finished, bool& cut,
                  std::vector<std::pair<char, std::string>>* headerOut = nullptr,
                  ScreenId* last = nullptr) {
    cut = false;
    std::ifstream in;
    if (!openRecording(path, in, error)) return kExitFailure;
    // Played as it is read: a recording of any length takes the memory of one line.
    RecordingReader reader(in);
    std::vector<std::pair<char, std::string>> header;
    if (!reader.readHeader(header, error)) {
        error = path + ": " + error;
        return kExitFailure;
    }
    if (headerOut) *headerOut = header;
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
    int status = runGame(state, *con, ScreenId::Title, last);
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

namespace {

// Adds up the time that passed between the clock readings a run took.
class ClockWatch final : public Platform {
  public:
    explicit ClockWatch(Platform& inner) : inner_(inner) {}
    void present(const Frame& frame, Pace pace) override { inner_.present(frame, pace); }
    InputEvent waitInput(double timeout) override { return inner_.waitInput(timeout); }
    int clockHundredths() override {
        const int now = inner_.clockHundredths();
        if (last_ >= 0) elapsed_ += clockStep(last_, now);
        last_ = now;
        return now;
    }
    void bell() override { inner_.bell(); }
    void finish(const Frame& last) override { inner_.finish(last); }
    long long elapsedSeconds() const { return elapsed_ / 100; }

  private:
    Platform& inner_;
    int last_ = -1;
    long long elapsed_ = 0;  // hundredths
};

}  // namespace

long long clockStep(int from, int to) {
    constexpr long long kDay = 24LL * 3600 * 100;
    return ((static_cast<long long>(to) - from) % kDay + kDay) % kDay;
}

Verdict verifyRun(const std::string& path, GameState& state, const Catalog* catalog,
                  std::string_view lang) {
    Verdict v;
    std::string error;
    v.entry.digest = fileDigest(path, error);
    if (v.entry.digest.empty()) {
        v.why = error;
        return v;
    }
    std::unique_ptr<ClockWatch> watch;
    std::unique_ptr<Console> con;
    std::vector<std::pair<char, std::string>> header;
    bool finished = false, cut = false;
    ScreenId last = ScreenId::Title;
    v.status = playRecording(
        path, state, nullptr,
        [&](Platform& replay) {
            watch = std::make_unique<ClockWatch>(replay);
            return watch.get();
        },
        error, catalog, con, finished, cut, &header, &last);
    HallEntry& e = v.entry;
    e.name = state.playerName;
    e.age = static_cast<int>(state.age);
    e.money = state.money;
    e.lang = std::string(lang);
    long long began = -1;
    for (const auto& [tag, rest] : header) {
        if (tag == 'u' && began < 0) began = std::atoll(rest.c_str());
        if (tag == 'f' && e.frontEnd.empty()) e.frontEnd = rest;
    }
    if (began < 0) {
        // A recording of before the hall: its file's time stands for the end.
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(path, ec);
        e.ended = ec ? 0
                     : std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::file_clock::to_sys(written).time_since_epoch())
                           .count();
    } else {
        e.ended = began + (watch ? watch->elapsedSeconds() : 0);
    }
    if (!error.empty()) {
        v.why = error;  // not a recording, damaged, other word lists, cut short
        return v;
    }
    const GameEnd end = gameEnd(state, v.status, last);
    if (end == GameEnd::None) {
        v.why = path + ": " +
                (finished ? std::string("the career was quit before the game's end")
                          : "the run's input closed before the game's end (status " +
                                std::to_string(v.status) + ")");
        if (v.status == kExitOk) v.status = kExitFailure;
        return v;
    }
    e.ending = end == GameEnd::Retired ? Ending::Retired : Ending::Bankrupt;
    e.months = monthEndsPlayed(state, end);
    v.reached = true;
    v.status = kExitOk;
    return v;
}

namespace {

std::string boundText(const char* option, const PartBound& bound) {
    return std::string(option) + " " +
           (bound.text.empty() ? bound.screen > 0 ? "#" + std::to_string(bound.screen)
                                                  : std::to_string(bound.seconds)
                               : bound.text);
}

// "" or what is wrong with the part asked for, once the run has been played through `part`.
std::string partError(const ExportRequest& request, const PartSink& part) {
    const int screens = part.screens();
    const auto beyond = [&](const char* option, const PartBound& bound) {
        return "option " + boundText(option, bound) + ": the run has " +
               (screens == 1 ? std::string("1 screen") : std::to_string(screens) + " screens") +
               "; see --help";
    };
    if (request.from.screen > screens) return beyond("--from", request.from);
    if (request.to.screen > screens) return beyond("--to", request.to);
    if (part.endedFirst() || !part.begun())
        return "option " + boundText("--to", request.to) + " ends the part before " +
               boundText("--from", request.from) + " begins it; see --help";
    return "";
}

}  // namespace

int exportRun(const std::string& path, const ExportRequest& request, GameState& state,
              std::string& error, std::string& note, const Catalog* catalog) {
    const auto origState = std::make_unique<GameState>(state);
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
    // A file is played once without writing: the part's screens are checked before OUT is
    // made, and the progress knows its total.
    double total = -1, origin = 0;
    if (fs::is_regular_file(path, ec)) {
        struct Measure : FrameSink {
            double length = 0;
            void frame(const Frame&, double) override {}
            bool end(double seconds) override {
                length = seconds;
                return true;
            }
        };
        auto measure = std::make_unique<Measure>();
        Measure& measured = *measure;
        PartSink part(std::move(measure), request.from, request.to);
        std::unique_ptr<TimedPlatform> timed;
        std::unique_ptr<Console> con;
        bool finished = false, cut = false;
        playRecording(
            path, state, nullptr,
            [&](Platform& replay) {
                timed = std::make_unique<TimedPlatform>(replay, part, request.timing);
                return timed.get();
            },
            error, catalog, con, finished, cut);
        if (!con || (!error.empty() && !cut)) return kExitFailure;
        error.clear();
        if (!finished) part.frame(currentFrame(*con), timed->now());
        part.end(timed->now());
        if ((error = partError(request, part)) != "") return kExitUsage;
        total = measured.length;
        origin = part.origin();
        state = *origState;  // the run plays again from its start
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
    auto partSink = std::make_unique<PartSink>(std::move(sink), request.from, request.to);
    PartSink& part = *partSink;
    sink = std::move(partSink);
    if (request.progress) {
        // Said after each frame, in the export's own seconds.
        struct Progress : FrameSink {
            std::unique_ptr<FrameSink> inner;
            const PartSink& part;
            const std::function<void(double, double)>& say;
            double total, origin;
            Progress(std::unique_ptr<FrameSink> in, const PartSink& p,
                     const std::function<void(double, double)>& s, double t, double o)
                : inner(std::move(in)), part(p), say(s), total(t), origin(o) {}
            void frame(const Frame& frame, double seconds) override {
                inner->frame(frame, seconds);
                double done = seconds - (total >= 0 ? origin : part.origin());
                if (total >= 0) done = std::min(done, total);
                say(part.begun() ? std::max(0.0, done) : 0, total);
            }
            bool end(double seconds) override { return inner->end(seconds); }
        };
        sink = std::make_unique<Progress>(std::move(sink), part, request.progress, total, origin);
    }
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
    const bool wrote = played && sink->end(timed->now());
    std::string partProblem = played ? partError(request, part) : "";
    if (!partProblem.empty()) {
        error = partProblem;
        status = kExitUsage;
    } else if (played && !wrote) {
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
        std::error_code gone;
        std::filesystem::remove(outPath, gone);  // no half an animation left behind
        return status == kExitUsage ? kExitUsage : kExitFailure;
    }
    return status;
}

}  // namespace kr
