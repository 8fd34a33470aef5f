// Any bytes as a recording played as it is read, the way --replay plays it: a damaged line
// stops the run with its line number, a recording cut short plays to its last whole line, and
// neither crashes, hangs or takes the screen out of its bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "core/word_lists.h"
#include "platform/record/record.h"
#include "screens/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    kr::RecordingReader reader(in);
    std::vector<std::pair<char, std::string>> header;
    std::string error;
    if (!reader.readHeader(header, error)) {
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
    kr::ReplayPlatform replay(reader);
    auto con = std::make_unique<kr::Console>(replay);
    kr::runGame(*state, *con, kr::ScreenId::Title);
    replay.atEnd();
    if (!replay.error().empty() && replay.error().rfind("line ", 0) != 0) std::abort();
    if (!replay.error().empty() && replay.cutShort()) std::abort();
    if (con->row < 1 || con->row > kr::kPrintRows || con->col < 1 || con->col > kr::kCols + 1)
        std::abort();
    if (con->keys.size() > kr::kKeyQueueLimit) std::abort();
    return 0;
}
