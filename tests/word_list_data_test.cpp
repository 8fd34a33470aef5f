// The six word-list files shipped in data/: every line is an entry the game takes, in code page
// 437 with CR LF line ends.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "core/game_state.h"
#include "core/word_lists.h"

namespace kr::test {
namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Printable ASCII, or one of the code page 437 letters the lists use: é ä å Ä Å ö Ö ü Ü.
bool allowedByte(unsigned char b) {
    if (b >= 0x20 && b <= 0x7E) return true;
    switch (b) {
        case 0x82:
        case 0x84:
        case 0x86:
        case 0x8E:
        case 0x8F:
        case 0x94:
        case 0x99:
        case 0x81:
        case 0x9A:
            return true;
        default:
            return false;
    }
}

TEST(WordListData, EveryShippedLineIsAnAcceptedUniqueCp437Entry) {
    struct Case {
        std::string_view file;
        int minimum;
    };
    const Case cases[] = {
        {"Nimet.txt", 400}, {"Nimet2.txt", 400}, {"jengit.txt", 120},
        {"autot.txt", 120}, {"Syy1.txt", 200},   {"Syy2.txt", 150},
    };
    // The table follows the loading order, so a renamed or missing file shows up here too.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].file, kWordListSlots[i].file);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file));
        const std::string bytes =
            readBytes(std::string(KR_SOURCE_DIR) + "/data/" + std::string(c.file));
        ASSERT_FALSE(bytes.empty());

        // Split into CR LF lines by hand, independently of the loader.
        int lines = 0;
        std::set<std::string> seen;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find("\r\n", start);
            ASSERT_NE(end, std::string::npos) << "last line without CR LF at byte " << start;
            const std::string line = bytes.substr(start, end - start);
            ++lines;
            SCOPED_TRACE("line " + std::to_string(lines) + ": " + line);
            ASSERT_FALSE(line.empty());
            EXPECT_GT(static_cast<unsigned char>(line.front()), '!');
            EXPECT_NE(line.back(), ' ');
            for (const char ch : line) {
                const auto b = static_cast<unsigned char>(ch);
                EXPECT_TRUE(allowedByte(b)) << "byte 0x" << std::hex << int(b);
            }
            EXPECT_TRUE(seen.insert(line).second) << "duplicate";
            start = end + 2;
        }

        WordList list;
        parseWordList(bytes, list);
        EXPECT_GE(list.count, c.minimum);
        // Every line of the file became an entry, in order, with nothing skipped or split.
        EXPECT_EQ(list.count, lines);
        EXPECT_EQ(
            std::set<std::string>(list.entries.begin() + 1, list.entries.begin() + 1 + list.count),
            seen);
    }
}

}  // namespace
}  // namespace kr::test
