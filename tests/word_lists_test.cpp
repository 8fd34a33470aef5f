#include "core/word_lists.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

WordList parsed(std::string_view bytes) {
    WordList list;
    parseWordList(bytes, list);
    return list;
}

TEST(WordListParse, AcceptanceAndLineEnds) {
    // A name; an empty line; a name after a blank; "!" alone; "!" and a letter; a name with Ö.
    const WordList six = parsed("Matti\r\n\r\n Liisa\r\n!\r\n!a\r\n\x99rkki\r\n");
    EXPECT_EQ(six.count, 3);
    EXPECT_EQ(six.entries[1], "Matti");
    EXPECT_EQ(six.entries[2], "!a");
    EXPECT_EQ(six.entries[3], "\x99rkki");
    EXPECT_EQ(six.entries[4], "");

    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> entries;
    } cases[] = {
        {"trailing blanks kept", "Kalle  \r\nVille \r\n", {"Kalle  ", "Ville "}},
        {"no line end after the last line", "Aa\r\nBb", {"Aa", "Bb"}},
        {"only empty lines", "\r\n\r\n\r\n", {}},
        {"empty file", "", {}},
        {"a lone LF ends a line", "Aa\nBb\r\nCc\rDd", {"Aa", "Bb", "Cc", "Dd"}},
        {"CR LF LF is one line end then an empty line", "Aa\r\n\nBb", {"Aa", "Bb"}},
        {"Ctrl-Z ends the file", std::string("Aa\r\nBb\x1A\r\nCc\r\n"), {"Aa", "Bb"}},
        {"tab and control bytes start skipped lines",
         "\tAa\r\n\x01"
         "Bb\r\n\"Cc\r\n",
         {"\"Cc"}},
        {"case kept", "mIxEd\r\n", {"mIxEd"}},
        {"bytes from 128 up are taken", "\x84\r\n\xff\r\n", {"\x84", "\xff"}},
    };
    for (const auto& c : cases) {
        const WordList list = parsed(c.bytes);
        ASSERT_EQ(list.count, static_cast<int>(c.entries.size())) << c.name;
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(list.entries[i + 1], c.entries[i]) << c.name;
    }
}

TEST(WordListParse, CapacityAndLongLines) {
    std::string thousand, more;
    for (int i = 1; i <= 1000; ++i) thousand += "n" + std::to_string(i) + "\r\n";
    more = thousand + "n1001\r\nn1002\r\n";
    const WordList full = parsed(thousand);
    EXPECT_EQ(full.count, 1000);
    EXPECT_EQ(full.entries[1000], "n1000");
    const WordList over = parsed(more);
    EXPECT_EQ(over.count, 1000);
    EXPECT_EQ(over.entries[1000], "n1000");

    const WordList longLine = parsed(std::string(40000, 'x') + "\r\nok\r\n");
    EXPECT_EQ(longLine.count, 2);
    EXPECT_EQ(longLine.entries[1].size(), kMaxEntryLength);
    EXPECT_EQ(longLine.entries[2], "ok");
}

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/kr-lists-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    void writeAll(const std::string& tag) const {
        for (std::string_view name : kWordListFiles) write(std::string(name), tag + "\r\n");
    }
};

TEST(WordListLoad, FindsFilesInOrderOfThePlaces) {
    TempDir first, second;
    second.writeAll("fallback");
    first.write("nimet.txt", "Oma\r\n");  // matched without regard to case
    auto stateOnHeap = std::make_unique<GameState>();
    GameState& state = *stateOnHeap;
    EXPECT_EQ(loadWordLists(state, {{first.path, second.path}}), "");
    EXPECT_EQ(state.firstNames.entries[1], "Oma");
    EXPECT_EQ(state.lastNames.entries[1], "fallback");
    EXPECT_EQ(state.carReasons.count, 1);
    for (std::int16_t pick : {state.pickFirst, state.pickLast, state.pickGang, state.pickCar,
                              state.pickCarReason, state.pickPersonReason})
        EXPECT_EQ(pick, 1000);
}

TEST(WordListLoad, MissingAndUnreadableFilesAreReported) {
    TempDir dir, other;
    dir.writeAll("x");
    fs::remove(dir.path / "autot.txt");
    auto stateOnHeap = std::make_unique<GameState>();
    GameState& state = *stateOnHeap;
    const std::string missing = loadWordLists(state, {{dir.path, other.path}});
    EXPECT_NE(missing.find("autot.txt"), std::string::npos) << missing;
    EXPECT_NE(missing.find("File not found"), std::string::npos) << missing;
    EXPECT_NE(missing.find(other.path.string()), std::string::npos) << missing;

    fs::create_directory(dir.path / "autot.txt");
    const std::string unreadable = loadWordLists(state, {{dir.path}});
    EXPECT_NE(unreadable.find("autot.txt: Is a directory"), std::string::npos) << unreadable;
}

// The real program, copied where it finds no lists next to itself.
TEST(WordListLoad, TheProgramStopsBeforeShowingAnything) {
    if (fs::exists(KR_DATA_DIR)) GTEST_SKIP() << "the lists are installed in " << KR_DATA_DIR;
    TempDir dir;
    const fs::path binary = dir.path / "kalmaritari";
    fs::copy_file(KR_BINARY, binary);
    const std::string command =
        "cd " + dir.path.string() + " && ./kalmaritari </dev/null >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream err(dir.path / "err.txt");
    std::string line;
    std::getline(err, line);
    EXPECT_NE(line.find("Nimet.txt: File not found"), std::string::npos) << line;
    EXPECT_EQ(fs::file_size(dir.path / "out.txt"), 0u);
}

}  // namespace
}  // namespace kr::test
