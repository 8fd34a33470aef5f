#include "main/runs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "core/language.h"
#include "core/word_lists.h"
#include "platform/os/os.h"

namespace kr {

std::vector<std::string> recordingHeader(const GameState& state, std::string_view lang) {
    std::string w = "w";
    for (const WordListSlot& slot : kWordListSlots) {
        char hex[20];
        std::snprintf(hex, sizeof hex, " %016llx",
                      static_cast<unsigned long long>(wordListDigest(state.*slot.list)));
        w += hex;
    }
    std::vector<std::string> header{w};
    if (std::string l = languageHeaderLine(lang, kNativeLanguage); !l.empty())
        header.push_back(std::move(l));
    return header;
}

bool recordedLanguage(const std::string& path, std::string& lang) {
    if (std::error_code ec; !std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    RecordingReader reader(in);
    std::vector<std::pair<char, std::string>> header;
    std::string error;
    if (!in || !reader.readHeader(header, error)) return false;
    lang = headerLanguage(header, kNativeLanguage);
    return true;
}

RunRecorder::~RunRecorder() {
    recorder_.reset();  // its end line goes out while the file is open
}

bool RunRecorder::open(const std::string& path, const GameState& state, bool force,
                       const std::vector<std::filesystem::path>& wordLists, std::string& error) {
    if (path.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    // A link counts as there, even one to nothing: it is never written through.
    const fs::file_status st = fs::symlink_status(path, ec);
    if (fs::exists(st)) {
        // A FIFO would hold the start until someone reads it; a device or a folder is no place
        // for a recording.
        if (!fs::is_regular_file(st) && !fs::is_symlink(st)) {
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
        bool held = false;
        std::string why;
        file_ = os::OutFile::open(path, os::OutFile::How::New, true, false, why, held);
        if (!file_) {
            error = path + ": cannot write the recording: " + why;
            return false;
        }
        made_ = true;
    }
    path_ = path;
    header_ = recordingHeader(state, lang_);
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
        // Made only where the name is free, in one step: a game started in the same second
        // takes the next name.
        const fs::path file = folder / savedRunName(now, n);
        // Made only where nothing is, in one step: a name taken, by a run before or by another
        // program beginning one this very moment, is passed for the next.
        bool held = false;
        std::string why;
        file_ = os::OutFile::open(file, os::OutFile::How::New, true, true, why, held);
        if (!file_) {
            if (fs::exists(fs::symlink_status(file, ec))) continue;
            error = file.string() + ": cannot write the recording: " + why + unsaved;
            return false;
        }
        made_ = true;
        path_ = file.string();
        header_ = recordingHeader(state, lang_);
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
    if (!file_) {
        // --force: a file there is emptied only now, a link there replaced by the file.
        bool held = false;
        std::string why;
        file_ = os::OutFile::open(path_, os::OutFile::How::Replace, true, false, why, held);
        if (!file_) {
            error = path_ + (held ? ": is being played by another game; record to another file"
                                  : ": cannot write the recording: " + why);
            return nullptr;
        }
    }
    recorder_ = std::make_unique<RecordingPlatform>(front, file_->stream(), header_, onError);
    // Only now, so that a run that never started costs no older one.
    if (!savedIn_.empty()) pruneSavedRuns(savedIn_, kSavedRuns, path_);
    return recorder_.get();
}

void RunRecorder::close() {
    if (!recorder_) return;
    recorder_->end();
    if (file_) file_->close();
}

void RunRecorder::abandon() {
    file_.reset();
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

}  // namespace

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
    // One that another game is writing is that game's.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (!playedToItsEnd(*it) && !os::isHeld(*it)) return it->string();
    return "";
}

RunResumer::~RunResumer() {
    recorder_.reset();  // its end line goes out while the file is open
}

bool RunResumer::open(const std::string& path, const GameState& state, std::string& error,
                      std::string& note) {
    // Held from before it is read to the run's end: two games never take up one run.
    bool held = false;
    std::string why;
    if (std::error_code ec; std::filesystem::is_regular_file(path, ec))
        file_ = os::OutFile::open(path, os::OutFile::How::Append, true, false, why, held);
    cannotWrite_ = file_ ? "" : why.empty() ? "Not a regular file" : why;
    if (held) {
        error = path + ": is being played by another game; take it up when that game has ended";
        return false;
    }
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
    const std::string why = file_ ? file_->resize(keep_) : cannotWrite_;
    if (!why.empty()) {
        error_ = path_ + ": cannot write the recording: " + why;
        return nullptr;
    }
    recorder_ = std::make_unique<RecordingPlatform>(front, file_->stream(), onError);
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
    if (file_) file_->close();
}

void RunResumer::endNow(int status) {
    if (recorder_) recorder_->endClosed(status);
}

}  // namespace kr
