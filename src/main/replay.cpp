#include "main/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "console/screen_text.h"
#include "core/word_lists.h"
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
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = path + ": cannot write the recording: " + std::strerror(errno);
            return false;
        }
        ::close(fd);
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
    if (made_ && !recorder_) ::unlink(path_.c_str());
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

int replayRun(const std::string& path, GameState& state, Platform* shown, std::string& error,
              const Catalog* catalog) {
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
    auto con = std::make_unique<Console>(replay);
    con->catalog = catalog;
    int status = runGame(state, *con, ScreenId::Title);
    const bool atEnd = replay.atEnd();  // reads on to the next item: it may be damaged
    if (!replay.error().empty()) {
        error = path + ": " + replay.error();
        return kExitFailure;
    }
    if (const int cut = replay.cutShort()) {
        // A run that was killed: its recording plays up to its last whole line.
        error = path + ": line " + std::to_string(cut + 1) +
                ": the recording stops without its end line \"e\" (cut short?); played up to "
                "line " +
                std::to_string(cut);
        status = kExitFailure;
    } else if (!atEnd) {
        error = path + ": the run ended before the recording did";
        return kExitFailure;
    } else if (RecordedItem after; reader.next(after, error) == RecordingReader::Next::Error) {
        error = path + ": " + error;
        return kExitFailure;
    } else {
        error.clear();
    }
    if (!shown) {
        std::fputs(screenText(currentFrame(*con), BlankRows::Keep).c_str(), stdout);
    } else if (!replay.finished()) {
        // The run was cut off (Ctrl-C, a hang-up): its last screen stays until a key.
        shown->present(currentFrame(*con), {});
        shown->waitInput(-1);
    }
    return status;
}

}  // namespace kr
