// Any bytes as a word-list file: the loader must keep every list within bounds and take only
// lines the acceptance rule allows.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/word_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kr::WordList list;
    kr::parseWordList({reinterpret_cast<const char*>(data), size}, list);
    if (list.count < 0 || list.count > kr::kWordListCapacity) std::abort();
    for (int i = 1; i <= kr::kWordListCapacity; ++i) {
        const std::string& e = list.entries[static_cast<std::size_t>(i)];
        if (i > list.count) {
            if (!e.empty()) std::abort();
            continue;
        }
        if (e.empty() || e.size() > kr::kMaxEntryLength) std::abort();
        if (static_cast<unsigned char>(e[0]) < '!' || e == "!") std::abort();
        if (e.find_first_of("\r\n\x1A") != std::string::npos) std::abort();
    }
    return 0;
}
