// Any bytes as a word-list file: the loader must keep every list within bounds, take only
// lines the acceptance rule allows, and give the same list however the file is cut into the
// pieces that reads return.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/word_lists.h"

namespace {

void checkBounds(const kr::WordList& list) {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kr::WordList whole, pieces;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kr::parseWordList(bytes, whole);
    checkBounds(whole);

    // Piece sizes from the data itself, 1 to 64 bytes, so cuts fall everywhere: inside a CR LF,
    // right before a Ctrl-Z, in the middle of an overlong line.
    kr::WordListParser parser(pieces);
    std::size_t at = 0, k = 0;
    while (at < size) {
        const std::size_t n = 1 + (size > 0 ? data[k++ % size] % 64 : 0);
        if (!parser.feed(bytes.substr(at, n))) break;
        at += n;
    }
    parser.finish();
    if (pieces.count != whole.count) std::abort();
    for (int i = 1; i <= whole.count; ++i)
        if (pieces.entries[static_cast<std::size_t>(i)] !=
            whole.entries[static_cast<std::size_t>(i)])
            std::abort();
    return 0;
}
