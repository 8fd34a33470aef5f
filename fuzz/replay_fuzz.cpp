// Any bytes as a recording given to --replay: it is refused with a line number, or played to
// its end (or to the first item that does not fit the run) without a crash, a hang or the
// screen leaving its bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "console/console.h"
#include "core/word_lists.h"
#include "platform/record/record.h"
#include "screens/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    kr::Recording recording;
    std::string error;
    if (!kr::parseRecording(in, recording, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    static const std::unique_ptr<kr::GameState> lists = [] {
        auto s = std::make_unique<kr::GameState>();
        for (const kr::WordListSlot& slot : kr::kWordListSlots) {
            kr::parseWordList("Matti\r\nTeppo\r\n", s.get()->*slot.list);
            s.get()->*slot.pick = 1000;
        }
        return s;
    }();
    auto state = std::make_unique<kr::GameState>(*lists);
    kr::ReplayPlatform replay(recording);
    auto con = std::make_unique<kr::Console>(replay);
    kr::runGame(*state, *con, kr::ScreenId::Title);
    if (con->row < 1 || con->row > kr::kPrintRows || con->col < 1 || con->col > kr::kCols + 1)
        std::abort();
    if (con->keys.size() > kr::kKeyQueueLimit) std::abort();
    return 0;
}
