#include "main/replay.h"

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

bool RunRecorder::open(const std::string& path, const GameState& state, std::string& error) {
    if (path.empty()) return true;
    errno = 0;
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = path + ": cannot write the recording: " + std::strerror(errno ? errno : EACCES);
        return false;
    }
    header_ = recordingHeader(state);
    return true;
}

Platform& RunRecorder::wrap(Platform& front) {
    if (!out_.is_open()) return front;
    recorder_ = std::make_unique<RecordingPlatform>(front, out_, header_);
    return *recorder_;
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
    Recording recording;
    if (!parseRecording(in, recording, error)) {
        error = path + ": " + error;
        return kExitFailure;
    }
    const std::string lists = recordingHeader(state)[0].substr(2);
    if (const std::string recorded = recording.header1('w');
        !recorded.empty() && recorded != lists) {
        error = path +
                ": line 2: the word lists found here are not the ones the run was played "
                "with";
        return kExitFailure;
    }
    ReplayPlatform replay(recording, shown);
    auto con = std::make_unique<Console>(replay);
    con->catalog = catalog;
    const int status = runGame(state, *con, ScreenId::Title);
    if (!replay.error().empty()) {
        error = path + ": " + replay.error();
        return kExitFailure;
    }
    if (!replay.atEnd()) {
        error = path + ": the run ended before the recording did";
        return kExitFailure;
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
