// Any bytes as a whole recording, read before it is played (as the soak reads one): it is
// refused with a line number, or played to its end (or to the first item that does not fit
// the run) without a crash, a hang or the screen leaving its bounds.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/record/record.h"
#include "replay_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    kr::Recording recording;
    std::string error;
    if (!kr::parseRecording(in, recording, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    kr::ReplayPlatform replay(recording);
    playAndCheck(replay);
    return 0;
}
