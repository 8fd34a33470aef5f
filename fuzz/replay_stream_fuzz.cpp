// Any bytes as a recording played as it is read, the way --replay plays it: a damaged line
// stops the run with its line number, a recording cut short plays to its last whole line, and
// neither crashes, hangs or takes the screen out of its bounds.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/record/record.h"
#include "replay_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    kr::RecordingReader reader(in);
    std::vector<std::pair<char, std::string>> header;
    std::string error;
    if (!reader.readHeader(header, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    kr::ReplayPlatform replay(reader);
    playAndCheck(replay);
    replay.atEnd();
    if (!replay.error().empty() && replay.error().rfind("line ", 0) != 0) std::abort();
    if (!replay.error().empty() && replay.cutShort()) std::abort();
    return 0;
}
