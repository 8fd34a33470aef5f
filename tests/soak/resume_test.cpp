// Runs taken up where their recording stopped: a career cut anywhere and resumed with the same
// later keys and clock ends as the uncut one did, the file written on is the uncut recording,
// and a recording that cannot be taken up is left as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen_text.h"
#include "core/word_lists.h"
#include "main/runs.h"
#include "screens/driver.h"
#include "soak.h"
#include "temp_files.h"

namespace kr {
namespace {

namespace fs = std::filesystem;

const GameState& shipped() {
    static const std::unique_ptr<GameState> lists = [] {
        auto s = std::make_unique<GameState>();
        EXPECT_EQ(loadWordLists(*s, {{fs::path(KR_SOURCE_DIR) / "data"}}), "");
        return s;
    }();
    return *lists;
}

using test::readFile;

// How a run ended: its last screen and every field of the state but the word lists.
struct Ending {
    std::string screen;
    std::string fields;
    int status = 0;
    bool operator==(const Ending&) const = default;
};

std::string fieldsOf(const GameState& s) {
    std::ostringstream out;
    out << s.pickFirst << ' ' << s.pickLast << ' ' << s.pickGang << ' ' << s.pickCar << ' '
        << s.pickCarReason << ' ' << s.pickPersonReason << " [" << s.playerName << "]";
    for (float v : s.weapons) out << ' ' << v;
    for (float v : s.ownedCars) out << ' ' << v;
    for (float v : s.members) out << ' ' << v;
    for (float v :
         {s.money, s.age, s.year, s.month, s.riskLevel, s.contractOdds, s.morale, s.drawTries})
        out << ' ' << v;
    for (const WordListSlot& slot : kWordListSlots)
        for (int i = 1; i <= (s.*slot.list).count; ++i)
            out << '|' << (s.*slot.list).entries[static_cast<std::size_t>(i)];
    return out.str();
}

Ending endingOf(const GameState& state, const Console& con, int status) {
    return {screenText(currentFrame(con), BlankRows::Keep), fieldsOf(state), status};
}

// A soak career: its recording, the lists it was played with, and the offsets just past each
// of its items.
struct Career {
    std::string text;
    std::unique_ptr<GameState> lists = std::make_unique<GameState>();
    Recording recording;
    std::vector<long long> ends;
    explicit Career(std::uint64_t seed) {
        text = soak::playCareer(seed, shipped(), {}).recording;
        soak::careerLists(seed, shipped(), *lists);
        std::istringstream in(text);
        std::string error;
        EXPECT_TRUE(parseRecording(in, recording, error)) << error;
        for (const RecordedItem& item : recording.items) ends.push_back(item.end);
    }
    // The items from `first` on, as the live front end hands them over.
    Recording rest(std::size_t first) const {
        Recording r;
        r.items.assign(recording.items.begin() + static_cast<long>(first), recording.items.end());
        return r;
    }
};

Ending playUncut(const Career& career) {
    auto state = std::make_unique<GameState>(*career.lists);
    ReplayPlatform replay(career.recording);
    auto con = std::make_unique<Console>(replay);
    const int status = runGame(*state, *con, ScreenId::Title);
    return endingOf(*state, *con, status);
}

// The career's recording up to the end of its item `items` (counted from 1).
std::string playTo(const Career& career, std::size_t items) {
    return career.text.substr(0, static_cast<std::size_t>(career.ends[items - 1]));
}

// Cut after item `items` (then `tail`, what a killed or closed run leaves), resumed in process
// with the rest of the career's keys and clock: how it ends, and the recording written on.
Ending playResumed(const Career& career, std::size_t items, const std::string& tail,
                   std::string& written) {
    const std::string cut = playTo(career, items) + tail;
    std::istringstream in(cut);
    RecordingReader reader(in);
    std::vector<std::pair<char, std::string>> header;
    std::string error;
    EXPECT_TRUE(reader.readHeader(header, error)) << error;
    const Recording rest = career.rest(items);
    ReplayPlatform live(rest);
    std::ostringstream appended;
    auto state = std::make_unique<GameState>(*career.lists);
    std::unique_ptr<Console> con;
    std::unique_ptr<RecordingPlatform> recorder;
    ResumingPlatform resuming(reader, [&]() -> Platform* {
        recorder = std::make_unique<RecordingPlatform>(live, appended, OnWriteError::Stop);
        return recorder.get();
    });
    con = std::make_unique<Console>(resuming);
    const int status = runGame(*state, *con, ScreenId::Title);
    EXPECT_TRUE(resuming.handedOver()) << items;
    EXPECT_EQ(resuming.error(), "") << items;
    EXPECT_EQ(live.error(), "") << items;
    recorder.reset();
    written = playTo(career, items) + appended.str();
    return endingOf(*state, *con, status);
}

TEST(Resume, ACareerCutAnywhereEndsAsTheUncutOne) {
    for (const std::uint64_t seed : {11u, 12u, 20u, 33u}) {
        const Career career(seed);
        const Ending uncut = playUncut(career);
        const std::size_t n = career.recording.items.size();
        ASSERT_GT(n, 20u);
        // Where a killed run stops (nothing more, or half a line) or an end request left it;
        // spread over the career: its first month, a typed name, the shops, the end.
        const std::vector<std::string> tails = {"", "k 6", "x 130\ne\n", "c 12"};
        for (std::size_t k = 0; k < 12; ++k) {
            const std::size_t items = 1 + (n - 3) * k / 11;  // the last one leaves a key to ask for
            const std::string& tail = tails[k % tails.size()];
            std::string written;
            EXPECT_EQ(playResumed(career, items, tail, written), uncut)
                << "seed " << seed << " cut after item " << items << " of " << n;
            // Written on in place, the file is the uncut recording again.
            EXPECT_TRUE(written == career.text) << "seed " << seed << " cut after item " << items;
        }
    }
}

// --- the file ---

using Folder = test::TempDir;

// RunResumer on FILE with the rest of the career as the live front end: the status, and
// what it said.
int resumeFile(const Career& career, const fs::path& file, std::size_t liveFrom, std::string& error,
               std::string& note) {
    RunResumer resumer;
    auto state = std::make_unique<GameState>(*career.lists);
    if (!resumer.open(file.string(), *state, error, note)) return kExitFailure;
    const Recording rest = career.rest(liveFrom);
    ReplayPlatform live(rest);
    std::unique_ptr<Console> con;
    Platform& played =
        resumer.play(live, OnWriteError::Stop, [&con] { return currentFrame(*con); });
    con = std::make_unique<Console>(played);
    const int status = runGame(*state, *con, ScreenId::Title);
    error = resumer.error();
    return error.empty() ? status : kExitFailure;
}

TEST(Resume, TheFileIsCutBackToItsPlayAndWrittenOn) {
    const Career career(31);
    const std::size_t items = career.recording.items.size() / 2;
    const std::string play = playTo(career, items);
    Folder f;
    const fs::path file = f.path / "run.rec";
    for (const std::string& tail : {std::string("x 129\ne\n"), std::string("k 0")}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << play << tail;
        std::string error, note;
        EXPECT_EQ(resumeFile(career, file, items, error, note), kExitOk) << error;
        EXPECT_TRUE(readFile(file) == career.text) << tail;
        // Only a recording whose end is missing is noted.
        EXPECT_EQ(note.empty(), tail.starts_with("x")) << note;
    }
}

// A recording that cannot be taken up is named and left as it was: nothing is cut before all
// of it was read and played.
TEST(Resume, ARecordingThatCannotBeTakenUpIsLeftAsItWas) {
    const Career career(31);
    const std::size_t items = career.recording.items.size() / 2;
    const std::string play = playTo(career, items);
    std::string flipped = play;
    flipped[flipped.size() / 2] ^= 0x40;
    std::string otherLists = play;
    otherLists.replace(otherLists.find("\nw ") + 3, 1,
                       otherLists[otherLists.find("\nw ") + 3] == '0' ? "1" : "0");
    // A key where the game asks for the clock: the run and the recording part.
    std::string parted = play;
    const std::size_t clock = parted.find("\nc ", parted.size() / 2);
    ASSERT_NE(clock, std::string::npos);
    parted.replace(clock, parted.find('\n', clock + 1) - clock, "\nk 61");
    const struct {
        std::string name, text, error;
    } cases[] = {
        {"played to its end", career.text, "the run was played to its end"},
        {"garbage in the middle", play + "\x01\x02garbage\nk 61\n", "unknown item"},
        {"a bit flipped", flipped, "line "},
        {"a wrong version", "kalmaritari recording 2\n" + play.substr(play.find('\n') + 1),
         "line 1: not a recording"},
        {"not a recording", "#!/bin/sh\necho hello\n", "line 1: not a recording"},
        {"gigantic", play + std::string(1 << 20, 'k') + "\n", "the line is too long"},
        {"other word lists", otherLists, "line 2: the word lists"},
        {"more after the end", play + "x 130\nk 61\ne\n", "more after the run's end"},
        {"the run parts from it", parted, "the run asks for"},
    };
    Folder f;
    const fs::path file = f.path / "run.rec";
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        std::string error, note;
        EXPECT_EQ(resumeFile(career, file, items, error, note), kExitFailure) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << "\n got: " << error;
        EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << c.name << "\n got: " << error;
        EXPECT_TRUE(readFile(file) == c.text) << c.name;
    }
}

// The runs folder: only our own names are runs; the oldest go beyond the newest ten, never the
// one being written and never another file; the last unfinished one is the newest not played
// to its end.
TEST(Resume, TheRunsFolderKeepsItsNewestAndTakesUpTheLastUnfinished) {
    EXPECT_TRUE(isSavedRunName(savedRunName(0, 0)));
    EXPECT_EQ(savedRunName(86400 * 365 + 3661, 7), "run-19710101-010101-07.rec");
    for (const char* name : {"run-19710101-010101-7.rec", "run-19710101-010101-07.txt", "notes.txt",
                             "run-1971010a-010101-07.rec"})
        EXPECT_FALSE(isSavedRunName(name)) << name;
    Folder f;
    const std::string head = std::string(kRecordingMagic) + "\nc 100\nk 61\n";
    std::vector<std::string> names;
    for (int i = 0; i < 14; ++i) {
        names.push_back(savedRunName(1000000 + i, 0));
        // Every third played to its end; the rest closed or cut short.
        std::ofstream(f.path / names.back()) << head
                                             << (i % 3 == 0   ? "e\n"
                                                 : i % 3 == 1 ? "x 130\ne\n"
                                                              : "k 6");
    }
    std::ofstream(f.path / "notes.txt") << "mine";
    fs::create_directory(f.path / "run-19700101-000000-00.rec");  // not a file: left alone
    EXPECT_EQ(lastUnfinishedRun(f.path), (f.path / names[13]).string());
    std::ofstream(f.path / names[13], std::ios::app) << "1\ne\n";  // now played to its end
    EXPECT_EQ(lastUnfinishedRun(f.path), (f.path / names[11]).string());
    pruneSavedRuns(f.path, kSavedRuns, f.path / names[1]);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(fs::exists(f.path / names[i]), i >= 4 || i == 1) << i;
    EXPECT_TRUE(fs::exists(f.path / "notes.txt"));
    EXPECT_TRUE(fs::exists(f.path / "run-19700101-000000-00.rec"));
    EXPECT_EQ(lastUnfinishedRun(f.path / "none"), "");
}

// The program itself: a recording that cannot be taken up gets one clear line and status 1
// from --resume as from --replay, and is left as it was; one whose end is missing is taken up
// after a note.
TEST(Resume, TheProgramRefusesHostileRecordingsAsReplayDoes) {
    const Career career(31);
    const std::size_t items = career.recording.items.size() / 2;
    const std::string play = playTo(career, items);
    Folder f;
    for (const auto& list : fs::directory_iterator(fs::path(KR_SOURCE_DIR) / "data"))
        if (list.path().extension() == ".txt")
            fs::copy_file(list.path(), f.path / list.path().filename());
    std::string flipped = play;
    flipped[flipped.size() / 3] ^= 0x40;
    std::string endless;  // the memory of one line, however long the file
    for (int i = 0; i < 100000; ++i) endless += "p 1\nk 78\n";
    const struct {
        std::string name, text;
    } cases[] = {
        {"a bit flipped", flipped},
        {"garbage in the middle", play + "\x01\x02garbage\n" + "k 61\n"},
        {"gigantic", play + endless + "q\n"},
        {"a wrong version", "kalmaritari recording 2\n" + play.substr(play.find('\n') + 1)},
        {"not a recording",
         "\x7f"
         "ELF\x02\x01\x01"},
        {"played to its end", career.text},
    };
    for (const auto& c : cases) {
        const fs::path file = f.path / "hostile.rec";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        for (const std::string mode : {"--resume", "--replay"}) {
            if (c.name == "played to its end" && mode == "--replay") continue;  // it replays
            const fs::path err = f.path / "err.txt";
            const int st = std::system(("cd " + f.path.string() + " && " KR_BINARY " " + mode +
                                        " hostile.rec </dev/null >/dev/null 2>" + err.string())
                                           .c_str());
            const std::string said = readFile(err);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1)
                << c.name << " " << mode << " " << st;
            EXPECT_EQ(said.rfind("kalmaritari: hostile.rec: ", 0), 0u)
                << c.name << " " << mode << ": " << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1)
                << c.name << " " << mode << ": " << said;
            EXPECT_TRUE(readFile(file) == c.text) << c.name << " " << mode;
        }
    }
    // Cut short: a note, the game, and the file then cut back and written on.
    std::ofstream(f.path / "cut.rec", std::ios::binary) << play << "k 4";
    const int st =
        std::system(("cd " + f.path.string() +
                     " && " KR_BINARY " --plain --resume cut.rec </dev/null >/dev/null 2>err.txt")
                        .c_str());
    const std::string said = readFile(f.path / "err.txt");
    EXPECT_NE(said.find("cut.rec: line "), std::string::npos) << said;
    EXPECT_NE(said.find("taken up after line"), std::string::npos) << said;
    EXPECT_TRUE(WIFEXITED(st)) << st;
    const std::string after = readFile(f.path / "cut.rec");
    EXPECT_EQ(after.rfind(play, 0), 0u);
    EXPECT_EQ(after.find("k 4", play.size()), std::string::npos) << after.substr(play.size());
}

// The program's runs folder: each run kept there, the player's alone, the oldest beyond ten
// removed; a folder that cannot be made costs one line, not the game; --resume alone takes
// the last unfinished run, or says there is none.
TEST(Resume, TheProgramKeepsItsRunsAndGoesOnWithoutThem) {
    Folder f;
    for (const auto& list : fs::directory_iterator(fs::path(KR_SOURCE_DIR) / "data"))
        if (list.path().extension() == ".txt")
            fs::copy_file(list.path(), f.path / list.path().filename());
    // The plain mode with its input closed at once: the title, then the run ends.
    auto run = [&](const std::string& state, const std::string& args, std::string& said) {
        const int st =
            std::system(("cd " + f.path.string() + " && XDG_STATE_HOME=" + state +
                         " " KR_BINARY " --plain " + args + " </dev/null >out.txt 2>err.txt")
                            .c_str());
        said = readFile(f.path / "err.txt");
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    std::string said;
    const int plainStatus = run((f.path / "unused").string(), "--no-save", said);
    EXPECT_EQ(said, "");
    EXPECT_FALSE(fs::exists(f.path / "unused"));

    const fs::path runs = f.path / "state" / "kalmaritari";
    fs::create_directories(runs);
    for (int i = 0; i < 11; ++i) std::ofstream(runs / savedRunName(1000000 + i, 0)) << "old";
    std::ofstream(runs / "notes.txt") << "mine";
    EXPECT_EQ(run((f.path / "state").string(), "", said), plainStatus);
    EXPECT_EQ(said, "");
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(runs)) kept.push_back(e.path().filename());
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 11u);  // ten runs and the player's own file
    EXPECT_EQ(kept[0], "notes.txt");
    EXPECT_EQ(kept[1], savedRunName(1000002, 0));
    const fs::path newest = runs / kept.back();
    EXPECT_EQ(readFile(newest).rfind(kRecordingMagic, 0), 0u) << newest;
    EXPECT_EQ(fs::status(newest).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Its input closed, that run is unfinished: --resume alone takes it up and writes on.
    // (Its end is cut back before the new one goes on: one end line, not two.)
    EXPECT_EQ(run((f.path / "state").string(), "--resume", said), plainStatus) << said;
    EXPECT_EQ(said, "");
    const std::string after = readFile(newest);
    EXPECT_EQ(after.find("\ne\n"), after.size() - 3) << after;

    // None to take up; a folder that cannot be made.
    EXPECT_EQ(run((f.path / "empty").string(), "--resume", said), 1);
    EXPECT_EQ(said.rfind("kalmaritari: no unfinished run to resume in ", 0), 0u) << said;
    std::ofstream(f.path / "a-file") << "x";
    EXPECT_EQ(run((f.path / "a-file").string(), "", said), plainStatus);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("cannot make the folder for runs"), std::string::npos) << said;
    EXPECT_NE(said.find("this run is not saved"), std::string::npos) << said;
    EXPECT_NE(readFile(f.path / "out.txt").find("Uusi peli"), std::string::npos);
}

}  // namespace
}  // namespace kr
