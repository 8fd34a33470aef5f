// The hall of fame on a real SQLite database in a scratch folder: its order, its refusals, a
// damaged file moved aside, many writers at once; its lists as a terminal and a tool read
// them; and a career played on the headless front end entering it.
#include "main/hall.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "core/word_lists.h"
#include "frontends/headless/headless_platform.h"
#include "main/replay.h"
#include "main/runs.h"
#include "main/sha256.h"
#include "screens/driver.h"

namespace {

namespace fs = std::filesystem;
using kr::Ending;
using kr::Hall;
using kr::HallEntry;

struct Scratch {
    fs::path dir;
    Scratch() {
        std::string name = (fs::temp_directory_path() / "kr-hall-XXXXXX").string();
        dir = ::mkdtemp(name.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A recording file of its own bytes, so that every entry has a digest of its own.
fs::path recordingFile(const fs::path& dir, const std::string& text) {
    const fs::path p = dir / ("in-" + kr::sha256Hex(text).substr(0, 12) + ".rec");
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

HallEntry entry(std::string name, Ending ending, int age, double money, long long ended) {
    HallEntry e;
    e.name = std::move(name);
    e.ending = ending;
    e.age = age;
    e.money = money;
    e.months = (age - 15) * 11;
    e.ended = ended;
    e.lang = "fi";
    e.frontEnd = "plain";
    return e;
}

// Adds `e` with a recording of its own; returns what add() said.
Hall::Added addWith(Hall& hall, const fs::path& dir, HallEntry& e) {
    const fs::path rec = recordingFile(
        dir, "kalmaritari recording 1\n# " + e.name + " " + std::to_string(e.ended) + "\ne\n");
    std::string error;
    e.digest = kr::fileDigest(rec, error);
    EXPECT_EQ(error, "");
    return hall.add(e, rec, error);
}

bool same(const HallEntry& a, const HallEntry& b) {
    return a.name == b.name && a.ending == b.ending && a.age == b.age && a.money == b.money &&
           a.months == b.months && a.ended == b.ended && a.lang == b.lang &&
           a.frontEnd == b.frontEnd && a.digest == b.digest;
}

TEST(Sha256, KnownDigests) {
    const struct {
        std::string in, hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits in the last block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(kr::sha256Hex(c.in), c.hex) << c.in.size();
    // Fed in pieces, the same.
    kr::Sha256 pieces;
    for (int i = 0; i < 1000; ++i) pieces.update(std::string(1000, 'a'));
    EXPECT_EQ(pieces.hex(), cases[3].hex);
}

TEST(Hall, RanksRetiredByMoneyThenBankruptByAgeTiesByTheEarlierEnd) {
    Scratch s;
    Hall hall;
    std::string note, error;
    ASSERT_TRUE(hall.open(s.dir, note, error)) << error;
    EXPECT_EQ(note, "");
    std::vector<HallEntry> in = {
        entry("Poor", Ending::Retired, 100, 500, 50),
        entry("Old bankrupt", Ending::Bankrupt, 60, -2000, 40),
        entry("Rich", Ending::Retired, 100, 900000, 30),
        entry("Young bankrupt", Ending::Bankrupt, 16, -90000, 10),
        entry("Rich later", Ending::Retired, 100, 900000, 31),
        entry("Rich earlier", Ending::Retired, 100, 900000, 29),
        entry("Older bankrupt", Ending::Bankrupt, 99, -1001, 60),
    };
    for (HallEntry& e : in) ASSERT_EQ(addWith(hall, s.dir, e), Hall::Added::New) << e.name;
    std::vector<HallEntry> out;
    ASSERT_TRUE(hall.ranked(out, error)) << error;
    std::vector<std::string> names;
    for (const HallEntry& e : out) names.push_back(e.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Rich earlier", "Rich", "Rich later", "Poor",
                                        "Older bankrupt", "Old bankrupt", "Young bankrupt"}));
    // Every field comes back as it went in.
    for (const HallEntry& e : in) {
        const auto it = std::find_if(out.begin(), out.end(),
                                     [&](const HallEntry& o) { return o.digest == e.digest; });
        ASSERT_NE(it, out.end());
        EXPECT_TRUE(same(*it, e)) << e.name;
    }
}

TEST(Hall, KeepsEachRecordingUnderItsDigestAndRefusesItTwice) {
    Scratch s;
    Hall hall;
    std::string note, error;
    ASSERT_TRUE(hall.open(s.dir / "state", note, error)) << error;
    HallEntry e = entry("Twice", Ending::Bankrupt, 20, -1500, 100);
    ASSERT_EQ(addWith(hall, s.dir, e), Hall::Added::New);
    const fs::path kept = hall.recordingPath(e.digest);
    EXPECT_EQ(kept, s.dir / "state" / "recordings" / (e.digest + ".rec"));
    EXPECT_EQ(kr::sha256Hex(slurp(kept)), e.digest);
    HallEntry again = e;
    again.name = "Another name";
    EXPECT_EQ(addWith(hall, s.dir, e), Hall::Added::Already);
    EXPECT_TRUE(hall.contains(e.digest, error));
    std::vector<HallEntry> out;
    ASSERT_TRUE(hall.ranked(out, error));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "Twice");
    // A file that is not what its digest says is not kept.
    HallEntry wrong = entry("Wrong", Ending::Bankrupt, 20, -1500, 100);
    wrong.digest = std::string(64, '0');
    EXPECT_EQ(hall.add(wrong, recordingFile(s.dir, "something else"), error), Hall::Added::Failed);
    EXPECT_FALSE(fs::exists(hall.recordingPath(wrong.digest)));
    // Nor one that cannot be read.
    EXPECT_EQ(hall.add(wrong, s.dir / "missing.rec", error), Hall::Added::Failed);
    EXPECT_NE(error.find("missing.rec"), std::string::npos) << error;
}

TEST(Hall, IsInWalModeWithItsSchemaVersion) {
    Scratch s;
    {
        Hall hall;
        std::string note, error;
        ASSERT_TRUE(hall.open(s.dir, note, error)) << error;
        HallEntry e = entry("Wal", Ending::Bankrupt, 20, -1500, 100);
        ASSERT_EQ(addWith(hall, s.dir, e), Hall::Added::New);
        EXPECT_TRUE(fs::exists(s.dir / "hall.sqlite3-wal"));
    }
    // The file's own header: WAL is versions 2 and 2 at offsets 18 and 19, the user version a
    // big-endian word at 60.
    const std::string head = slurp(s.dir / "hall.sqlite3").substr(0, 100);
    ASSERT_EQ(head.size(), 100u);
    EXPECT_EQ(head.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(head[18], 2);
    EXPECT_EQ(head[19], 2);
    EXPECT_EQ(head.substr(60, 4), std::string("\0\0\0\1", 4));
}

// A hall that is damaged, or no database at all, costs one line; it is moved aside with every
// byte and a new one is started.
TEST(Hall, ADamagedDatabaseIsMovedAsideAndANewOneStarted) {
    const struct {
        const char* what;
        std::size_t keep;  // bytes of a real hall kept; npos: a file of text instead
    } cases[] = {{"truncated to its header", 100},
                 {"truncated to its first page", 4096},
                 {"cut to half", 0},
                 {"not a database", std::string::npos}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        const fs::path file = s.dir / "hall.sqlite3";
        {
            Hall hall;
            std::string note, error;
            ASSERT_TRUE(hall.open(s.dir, note, error)) << error;
            for (int i = 0; i < 300; ++i) {
                HallEntry e = entry("Entry " + std::to_string(i) + std::string(200, 'x'),
                                    Ending::Bankrupt, 20 + i % 50, -2000, i);
                ASSERT_EQ(addWith(hall, s.dir, e), Hall::Added::New);
            }
        }
        ASSERT_FALSE(fs::exists(s.dir / "hall.sqlite3-wal"));  // checkpointed at the close
        std::string bytes = slurp(file);
        ASSERT_GT(bytes.size(), 8192u);
        if (c.keep == std::string::npos)
            bytes = "these are not the droids\n";
        else
            bytes.resize(c.keep ? c.keep : bytes.size() / 2);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

        Hall hall;
        std::string note, error;
        ASSERT_TRUE(hall.open(s.dir, note, error)) << error;
        EXPECT_EQ(note.find('\n'), std::string::npos);
        EXPECT_NE(note.find("moved aside to hall.sqlite3.damaged-"), std::string::npos) << note;
        std::vector<fs::path> aside;
        for (const auto& f : fs::directory_iterator(s.dir))
            if (f.path().filename().string().starts_with("hall.sqlite3.damaged-"))
                aside.push_back(f.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(slurp(aside[0]), bytes);
        std::vector<HallEntry> out;
        ASSERT_TRUE(hall.ranked(out, error)) << error;
        EXPECT_TRUE(out.empty());
        HallEntry e = entry("After", Ending::Bankrupt, 20, -2000, 1);
        EXPECT_EQ(addWith(hall, s.dir, e), Hall::Added::New);
    }
}

TEST(Hall, AFolderThatCannotBeMadeIsOneLineAndNoHall) {
    Scratch s;
    std::ofstream(s.dir / "file") << "x";
    Hall hall;
    std::string note, error;
    EXPECT_FALSE(hall.open(s.dir / "file" / "kalmaritari", note, error));
    EXPECT_NE(error, "");
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(hall.open("", note, error));
    EXPECT_NE(error, "");
}

// Programs that end at the same moment each open the hall and add at once: every one lands,
// into a hall that is there and into one the first of them makes (a race, so run a few times).
TEST(Hall, ManyProcessesAddingAtOnceAllLand) {
    constexpr int kWriters = 8;
    for (const bool madeBefore : {true, false, false, false, false, false, false}) {
        SCOPED_TRACE(madeBefore ? "a hall there" : "no hall yet");
        Scratch s;
        if (madeBefore) {
            Hall first;
            std::string note, error;
            ASSERT_TRUE(first.open(s.dir, note, error));
        }
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kWriters; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(go[1]);
                char c;
                if (::read(go[0], &c, 1) != 0) ::_exit(3);  // all start when the pipe closes
                Hall hall;
                std::string note, error;
                if (!hall.open(s.dir, note, error) || !note.empty()) ::_exit(1);
                HallEntry e = entry("Writer " + std::to_string(i), Ending::Bankrupt, 20, -2000, i);
                const fs::path rec = recordingFile(s.dir, "writer " + std::to_string(i));
                e.digest = kr::fileDigest(rec, error);
                ::_exit(hall.add(e, rec, error) == Hall::Added::New ? 0 : 2);
            }
            children.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        Hall hall;
        std::string note, error;
        ASSERT_TRUE(hall.open(s.dir, note, error));
        std::vector<HallEntry> out;
        ASSERT_TRUE(hall.ranked(out, error));
        EXPECT_EQ(out.size(), std::size_t{kWriters});
    }
}

// Names of every byte, and the ones that would break a line or reach the terminal.
std::vector<HallEntry> hostileEntries() {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    std::vector<HallEntry> out;
    const std::string names[] = {
        "Tab\there",  "New\nline", "Back\\slash\\n",  "\x1b[2J\x1b]0;x\x07",
        "Cr\rlf\r\n", everyByte,   "\x84iti \x94ljy", ""};
    long long when = 1798000000;
    for (const std::string& name : names) {
        HallEntry e = entry(name, out.size() % 2 ? Ending::Retired : Ending::Bankrupt, 40,
                            -1234567.0 + static_cast<double>(out.size()), when++);
        e.digest = kr::sha256Hex(name + std::to_string(when));
        out.push_back(e);
    }
    return out;
}

TEST(HallTsv, ParsesBackToTheEntriesAndNoNameBreaksALine) {
    const std::vector<HallEntry> in = hostileEntries();
    const std::string tsv = kr::hallTsv(in);
    // One line a entry and the header; each of exactly ten fields; no control byte but tab
    // and line end.
    EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), static_cast<long>(in.size() + 1));
    std::istringstream lines(tsv);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 9) << line;
        for (const char c : line)
            EXPECT_TRUE(c == '\t' || static_cast<unsigned char>(c) >= 0x20) << line;
        EXPECT_EQ(line.find('\x7f'), std::string::npos);
    }
    std::vector<HallEntry> back;
    std::string error;
    ASSERT_TRUE(kr::parseHallTsv(tsv, back, error)) << error;
    ASSERT_EQ(back.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_TRUE(same(back[i], in[i])) << i << " " << kr::cp437ToUtf8(in[i].name);
    // The named escapes, as a tool expects them; the rest in UTF-8.
    EXPECT_NE(tsv.find("\tTab\\there\t"), std::string::npos);
    EXPECT_NE(tsv.find("\tBack\\\\slash\\\\n\t"), std::string::npos);
    EXPECT_NE(tsv.find("\tCr\\rlf\\r\\n\t"), std::string::npos);
    EXPECT_NE(tsv.find("\t\\x1b[2J\\x1b]0;x\\x07\t"), std::string::npos);
    EXPECT_NE(tsv.find("\täiti öljy\t"), std::string::npos);
    EXPECT_NE(tsv.find("\t2026-12-23T"), std::string::npos);  // 1798000000 and on, in UTC
}

TEST(HallTsv, RefusesWhatIsNotTheHalls) {
    const std::string good = kr::hallTsv(hostileEntries());
    const std::string header = good.substr(0, good.find('\n') + 1);
    const std::string row =
        good.substr(header.size(), good.find('\n', header.size()) + 1 - header.size());
    auto withField = [&](int n, const std::string& value) {
        std::string r = row;
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) at = r.find('\t', at) + 1;
        const std::size_t end = r.find_first_of("\t\n", at);
        return header + r.replace(at, end - at, value);
    };
    const std::string bad[] = {"",
                               "rank\tname\n",
                               header + "1\tonly\tthree\n",
                               withField(1, "a\\qb"),
                               withField(1, "a\\x4"),
                               withField(2, "quit"),
                               withField(3, "old"),
                               withField(4, "1e"),
                               withField(6, "2027-01-03 02:50"),
                               withField(9, "abc")};
    for (const std::string& text : bad) {
        std::vector<HallEntry> out;
        std::string error;
        EXPECT_FALSE(kr::parseHallTsv(text, out, error)) << text;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

// The number of characters of a UTF-8 line.
std::size_t columns(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

TEST(HallTable, FitsIn80ColumnsAndShowsNamesAsTheGameDoes) {
    std::vector<HallEntry> entries = hostileEntries();
    for (int i = 0; i < 5; ++i)
        entries.push_back(entry(std::string(70, 'L'), Ending::Retired, 100, 1e12, i));
    const struct {
        const char* what;
        kr::GlyphSet glyphs;
    } sets[] = {{"utf-8", kr::GlyphSet{}}, {"ascii", kr::GlyphSet::ascii()}};
    for (const auto& set : sets) {
        SCOPED_TRACE(set.what);
        const std::string table = kr::hallTable(entries, 10, nullptr, set.glyphs);
        std::istringstream lines(table);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            EXPECT_LE(columns(line), 79u) << line;
            for (const char c : line) {
                EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
                EXPECT_NE(c, '\x7f') << line;
                EXPECT_TRUE(set.glyphs.kind() != kr::Charset::Ascii ||
                            static_cast<unsigned char>(c) < 0x80)
                    << line;
            }
        }
        // The title, the headings, ten entries and how many more there are.
        EXPECT_EQ(count, 13) << table;
        EXPECT_NE(table.find("... ja 3 muuta: kalmaritari --hall --all"), std::string::npos);
        EXPECT_EQ(kr::hallTable(entries, 0, nullptr, set.glyphs).find("muuta"), std::string::npos);
    }
    // A tab shows as code page 437's glyph for it, ESC as its arrow.
    const std::string table = kr::hallTable(hostileEntries(), 0, nullptr, kr::GlyphSet{});
    EXPECT_NE(table.find("Tab○here"), std::string::npos) << table;
    EXPECT_NE(table.find("←[2J←]0;x•"), std::string::npos) << table;
    EXPECT_NE(table.find("äiti öljy"), std::string::npos) << table;
    EXPECT_EQ(kr::hallTable({}, 10, nullptr, kr::GlyphSet{}),
              "KalmaRitari: kunniagalleria\nKunniagalleria on tyhjä.\n");
}

// The six lists of one name each in `dir`, loaded; null when they cannot be.
std::unique_ptr<kr::GameState> oneNameLists(const fs::path& dir) {
    for (const kr::WordListSlot& slot : kr::kWordListSlots)
        std::ofstream(dir / slot.file, std::ios::binary) << "Matti\r\n";
    auto lists = std::make_unique<kr::GameState>();
    if (!kr::loadWordLists(*lists, kr::WordListSource{{dir}}).empty()) return nullptr;
    return lists;
}

// A short career to bankruptcy on the headless front end: recorded, verified by its replay and
// entered with the fields the run had.
TEST(HallCareer, ABankruptcyOnTheHeadlessFrontEndEntersWithItsFields) {
    Scratch s;
    const auto lists = oneNameLists(s.dir);
    ASSERT_TRUE(lists);
    auto state = std::make_unique<kr::GameState>(*lists);
    const fs::path rec = s.dir / "career.rec";
    kr::HeadlessPlatform front;
    front.press("u");
    front.type("Hede");
    for (int i = 0; i < 40; ++i) {
        front.press("h");
        front.press(" ");
    }
    front.press("s");
    kr::RunRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(rec.string(), *state, false, {}, error)) << error;
    const long long began = std::time(nullptr);
    kr::Platform* played = recorder.wrap(front, kr::OnWriteError::Stop, error, "headless");
    ASSERT_NE(played, nullptr) << error;
    auto con = std::make_unique<kr::Console>(*played);
    kr::ScreenId last{};
    const int status = kr::runGame(*state, *con, kr::ScreenId::Title, &last);
    ASSERT_EQ(kr::gameEnd(*state, status, last), kr::GameEnd::Bankrupt)
        << status << " money " << state->money;
    recorder.close();

    auto replayed = std::make_unique<kr::GameState>(*lists);
    const kr::Verdict v = kr::verifyRun(rec.string(), *replayed, nullptr, "fi");
    ASSERT_TRUE(v.reached) << v.why;
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.entry.name, "Hede");
    EXPECT_EQ(v.entry.ending, Ending::Bankrupt);
    EXPECT_EQ(v.entry.age, 15);
    EXPECT_EQ(v.entry.money, state->money);
    EXPECT_LT(v.entry.money, -1000);
    EXPECT_EQ(v.entry.months, 1);
    EXPECT_EQ(v.entry.lang, "fi");
    EXPECT_EQ(v.entry.frontEnd, "headless");
    // Its start, and the time its clock ran (here the clock stood still).
    EXPECT_GE(v.entry.ended, began);
    EXPECT_LE(v.entry.ended, std::time(nullptr));
    EXPECT_EQ(v.entry.digest, kr::sha256Hex(slurp(rec)));

    Hall hall;
    std::string note;
    ASSERT_TRUE(hall.open(s.dir / "hall", note, error)) << error;
    EXPECT_EQ(hall.add(v.entry, rec, error), Hall::Added::New) << error;
    std::vector<HallEntry> out;
    ASSERT_TRUE(hall.ranked(out, error));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(same(out[0], v.entry));
    // The kept recording proves the entry again.
    auto again = std::make_unique<kr::GameState>(*lists);
    const kr::Verdict kept = kr::verifyRun(hall.recordingPath(v.entry.digest).string(), *again);
    EXPECT_TRUE(kept.reached) << kept.why;
    EXPECT_TRUE(same(kept.entry, v.entry));
}

// When a run ended is its start and the time its clock readings ran, midnight included.
TEST(HallCareer, TheClockRunsOnPastMidnight) {
    const struct {
        int from, to;
        long long step;
    } cases[] = {{100, 250, 150}, {5, 5, 0}, {8639990, 10, 20}, {8639999, 0, 1}, {1, 0, 8639999}};
    for (const auto& c : cases) EXPECT_EQ(kr::clockStep(c.from, c.to), c.step) << c.from;
}

// A career quit at the hub, and one whose input closed, did not reach the game's end.
TEST(HallCareer, AQuitCareerAndAClosedOneDoNotReachTheEnd) {
    Scratch s;
    const auto lists = oneNameLists(s.dir);
    ASSERT_TRUE(lists);
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "closed");
        auto state = std::make_unique<kr::GameState>(*lists);
        kr::HeadlessPlatform front;
        front.press("u");
        front.type("Hede");
        if (quit) {
            front.press("p");
            front.type("k");
            front.press(" ");
            front.press("\x1b");
        }
        const fs::path rec = s.dir / (quit ? "quit.rec" : "closed.rec");
        kr::RunRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.open(rec.string(), *state, false, {}, error));
        auto con =
            std::make_unique<kr::Console>(*recorder.wrap(front, kr::OnWriteError::Stop, error));
        kr::ScreenId last{};
        const int status = kr::runGame(*state, *con, kr::ScreenId::Title, &last);
        EXPECT_EQ(kr::gameEnd(*state, status, last), kr::GameEnd::None);
        recorder.close();
        auto replayed = std::make_unique<kr::GameState>(*lists);
        const kr::Verdict v = kr::verifyRun(rec.string(), *replayed);
        EXPECT_FALSE(v.reached);
        EXPECT_EQ(v.status, 1);
        EXPECT_NE(v.why.find(quit ? "quit before the game's end" : "input closed"),
                  std::string::npos)
            << v.why << " status " << status;
    }
}

}  // namespace
