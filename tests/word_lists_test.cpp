#include "core/word_lists.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "support.h"
#include "temp_files.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The two
// #if lines are nested because a compiler without __has_feature could not parse both tests in one
// condition.
#define KR_TEST_ASAN_BY_FEATURE 1
#endif
#endif

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// Every call starts from a fresh list, so no entries carry over from one case to the next.
WordList parsed(std::string_view bytes) {
    WordList list;
    parseWordList(bytes, list);
    return list;
}

TEST(WordListParse, AcceptanceAndLineEnds) {
    // A name; an empty line; a name after a blank; "!" alone; "!" and a letter; a name with Ö.
    const WordList six = parsed("Matti\r\n\r\n Liisa\r\n!\r\n!a\r\n\x99rkki\r\n");
    // Three of the six lines are dropped: the empty one, the one starting with a blank and the
    // lone "!". Entries are numbered from 1, so the last one is at 3 and slot 4 is still empty.
    EXPECT_EQ(six.count, 3);
    EXPECT_EQ(six.entries[1], "Matti");
    EXPECT_EQ(six.entries[2], "!a");
    EXPECT_EQ(six.entries[3], "\x99rkki");
    EXPECT_EQ(six.entries[4], "");

    // In the control byte case "\x01" is a literal of its own because a hex escape takes in every
    // hex digit that follows, and the B of "Bb" is one.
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
        // The count is asserted before the entries, so a wrong number stops the test here under
        // the case's name.
        ASSERT_EQ(list.count, static_cast<int>(c.entries.size())) << c.name;
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(list.entries[i + 1], c.entries[i]) << c.name;
    }
}

TEST(WordListParse, CapacityAndLongLines) {
    std::string thousand, more;
    // Gives n1 to n1000, exactly as many lines as a list holds.
    for (int i = 1; i <= 1000; ++i) thousand += "n" + std::to_string(i) + "\r\n";
    more = thousand + "n1001\r\nn1002\r\n";
    const WordList full = parsed(thousand);
    EXPECT_EQ(full.count, 1000);
    EXPECT_EQ(full.entries[1000], "n1000");
    const WordList over = parsed(more);
    // The two extra lines are dropped without a trace: the count stays at 1000 and the last slot
    // is not overwritten.
    EXPECT_EQ(over.count, 1000);
    EXPECT_EQ(over.entries[1000], "n1000");

    const WordList longLine = parsed(std::string(40000, 'x') + "\r\nok\r\n");
    // The overlong line is cut to kMaxEntryLength and its remainder thrown away. Were the
    // remainder taken as a new line, the count would be more than 2.
    EXPECT_EQ(longLine.count, 2);
    EXPECT_EQ(longLine.entries[1].size(), kMaxEntryLength);
    EXPECT_EQ(longLine.entries[2], "ok");
}

// A file read piece by piece gives the lists that the whole file gives, wherever it is cut
// (a CR LF or an overlong line split across two reads included).
TEST(WordListParse, PiecesGiveTheSameListsAsTheWhole) {
    // The last input is one byte over the limit in its first line, so the cut falls between the
    // two z's; the others bring mixed line ends and a Ctrl-Z.
    const std::string inputs[] = {
        "Matti\r\n\r\n Liisa\r\n!\r\n!a\r\n\x99rkki\r\n",
        "Aa\r\n\nBb\rCc\nDd",
        std::string("Aa\r\nBb\x1A\r\nCc\r\n"),
        std::string(kMaxEntryLength - 1, 'y') + "zz\r\n \tskip\r\nok",
    };
    for (const std::string& bytes : inputs) {
        const WordList whole = parsed(bytes);
        // Pieces of one byte split every CR LF in two and put every boundary between two calls of
        // feed().
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
            WordList list;
            WordListParser parser(list);
            // feed() returning false means that the parser wants no more, so the remaining pieces
            // are not offered.
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                if (!parser.feed(std::string_view(bytes).substr(at, piece))) break;
            // Some inputs end without a line end ("Dd", "ok"). While being fed, the parser cannot
            // know that no more bytes will follow, so this call has to come before the list is
            // compared.
            parser.finish();
            ASSERT_EQ(list.count, whole.count) << piece;
            for (int i = 1; i <= whole.count; ++i)
                EXPECT_EQ(list.entries[static_cast<std::size_t>(i)],
                          whole.entries[static_cast<std::size_t>(i)])
                    << piece;
        }
    }
}

// A folder of word lists.
struct TempDir : test::TempDir {
    // The six lists of one entry, `tag`, here or in the folder `sub` below.
    void writeAll(const std::string& tag, const fs::path& sub = {}) const {
        fs::create_directories(path / sub);
        for (const WordListSlot& slot : kWordListSlots)
            write((sub / slot.file).string(), tag + "\r\n");
    }
};

TEST(WordListLoad, FindsFilesInOrderOfThePlaces) {
    TempDir first, second;
    // The second place is complete while the first has one file, so the results below show that
    // each file is searched for separately and that the earlier place wins.
    second.writeAll("fallback");
    first.write("nimet.txt", "Oma\r\n");  // matched without regard to case
    auto stateOnHeap = std::make_unique<GameState>();
    GameState& state = *stateOnHeap;
    // An empty string is how loadWordLists reports success.
    EXPECT_EQ(loadWordLists(state, {{first.path, second.path}}), "");
    EXPECT_EQ(state.firstNames.entries[1], "Oma");
    EXPECT_EQ(state.lastNames.entries[1], "fallback");
    EXPECT_EQ(state.carReasons.count, 1);
    // After a load all six hold 1000, although the lists here have one entry each.
    for (std::int16_t pick : {state.pickFirst, state.pickLast, state.pickGang, state.pickCar,
                              state.pickCarReason, state.pickPersonReason})
        EXPECT_EQ(pick, 1000);
}

TEST(WordListLoad, MissingAndUnreadableFilesAreReported) {
    TempDir dir, other;
    dir.writeAll("x");
    // `other` stays empty, so autot.txt is missing from both places while the other five files are
    // found.
    fs::remove(dir.path / "autot.txt");
    auto stateOnHeap = std::make_unique<GameState>();
    GameState& state = *stateOnHeap;
    const std::string missing = loadWordLists(state, {{dir.path, other.path}});
    EXPECT_NE(missing.find("autot.txt"), std::string::npos) << missing;
    EXPECT_NE(missing.find("File not found"), std::string::npos) << missing;
    // The report also names the later place, so a player can see everywhere that was searched.
    EXPECT_NE(missing.find(other.path.string()), std::string::npos) << missing;

    fs::create_directory(dir.path / "autot.txt");
    // A folder of that name is not treated as a missing file: the report gives the system's reason
    // instead.
    const std::string unreadable = loadWordLists(state, {{dir.path}});
    EXPECT_NE(unreadable.find("autot.txt: Is a directory"), std::string::npos) << unreadable;
}

// Loads the lists from `dir` in a child process and returns its report, so that a load that
// hangs (a FIFO) or runs away (/dev/zero) fails the test instead of stopping it. `before`
// runs in the child first.
std::string loadInChild(
    const fs::path& dir, const std::function<void()>& before = [] {}) {
    // Takes the report from the child to this process. Whatever the child does to its limits or
    // memory ends with it.
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(report[0]);
        // Comes after the pipe is open, so even a `before` that uses up every descriptor leaves
        // the report a way out.
        before();
        auto state = std::make_unique<GameState>();
        const std::string failure = loadWordLists(*state, {{dir}});
        // Slot 1000 is quoted because the huge file must fill the list to its last entry; with a
        // shorter list the text would end after "the last ".
        const std::string out = failure.empty()
                                    ? "loaded, " + std::to_string(state->carNames.count) +
                                          " cars, the last " + state->carNames.entries[1000]
                                    : failure;
        (void)!::write(report[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string out;
    char buf[512];
    // 600 polls of 100 ms each make the minute. A child still silent by then gives an empty
    // report, which matches none of the expected texts.
    for (int waited = 0; waited < 600; ++waited) {  // a minute, for a loaded machine
        pollfd p{report[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(report[0], buf, sizeof buf);
        // End of file means that the child has written its report and left. It can be seen because
        // this process closed its own write end first.
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return out;
}

TEST(WordListLoad, HostileFilesInAListsPlace) {
    TempDir dir;
    // The other five lists are good, so the report can only be about autot.txt.
    dir.writeAll("x");
    const fs::path autot = dir.path / "autot.txt";
    struct {
        const char* what;
        std::function<void()> make;
        std::string report;
    } cases[] = {
        // Opening a FIFO for reading would wait for a writer for ever.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(autot.c_str(), 0600), 0); },
         autot.string() + ": Not a regular file"},
        // Without a limit this grows until memory runs out.
        {"a symlink to /dev/zero", [&] { fs::create_symlink("/dev/zero", autot); },
         autot.string() + ": Not a regular file"},
        {"a folder", [&] { fs::create_directory(autot); }, autot.string() + ": Is a directory"},
        {"a dangling symlink", [&] { fs::create_symlink(dir.path / "nowhere", autot); },
         autot.string() + ": No such file or directory"},
        // A symlink to a regular file is read, and a file far larger than a list can hold no
        // further than its 1000th accepted line: the rest, a sparse hole, would take minutes.
        {"a symlink to a huge file",
         [&] {
             std::string thousand;
             // Exactly a full list, so reading can stop before the hole begins.
             for (int i = 1; i <= 1000; ++i) thousand += "auto" + std::to_string(i) + "\r\n";
             dir.write("real.txt", thousand);
             // 1 << 38 bytes are 256 GiB. Extending a file this way writes no data, so it takes
             // next to no disk space where sparse files are supported.
             fs::resize_file(dir.path / "real.txt", std::uintmax_t{1} << 38);
             fs::create_symlink(dir.path / "real.txt", autot);
         },
         "loaded, 1000 cars, the last auto1000"},
        // A huge file without line ends fills no list: it is refused at the cap, not read to
        // its end.
        {"a huge file without line ends",
         [&] {
             dir.write("autot.txt", "");
             // 16 GiB of zero bytes, far above the 64 MB named in the report and without a single
             // line end.
             fs::resize_file(autot, std::uintmax_t{1} << 34);
         },
         autot.string() + ": more than 64 MB without a full list of lines: not a word list"},
    };
    for (auto& c : cases) {
        // Clears what the case before left, be it file, FIFO, folder or link. For a symlink the
        // link goes and its target stays, which matters for /dev/zero.
        fs::remove_all(autot);
        c.make();
        EXPECT_EQ(loadInChild(dir.path), c.report) << c.what;
    }
}

// With no descriptor left, the report says which file could not be opened.
TEST(WordListLoad, TooManyOpenFilesNamesTheFile) {
    TempDir dir;
    dir.writeAll("x");
    const std::string report = loadInChild(dir.path, [] {
        // The low limit keeps the loop below short. It is set in the child, so the test program
        // keeps its own.
        const rlimit few{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &few);
        // Takes every free descriptor and holds on to it on purpose, until open fails.
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
    });
    // Nimet.txt is named because it is the first file to be loaded.
    EXPECT_EQ(report, (dir.path / "Nimet.txt").string() + ": Too many open files");
}

// The whole program on a terminal with ever fewer descriptors: wherever it runs out, its one
// line says what it could not open, not only "Too many open files".
TEST(WordListLoad, TheProgramSaysWhatItCouldNotOpen) {
#if defined(__SANITIZE_ADDRESS__) || defined(KR_TEST_ASAN_BY_FEATURE)
    // With so few descriptors the sanitizers' own checks fail (they probe memory through a
    // pipe) and report errors that are not the program's.
    GTEST_SKIP() << "not under the sanitizers";
#endif
    // The program is started in this directory, which is the first place searched, so the lists
    // are there and a failure comes from the descriptors.
    TempDir dir;
    for (const auto& f : fs::directory_iterator(fs::path(KR_SOURCE_DIR) / "data"))
        if (f.is_regular_file()) fs::copy_file(f.path(), dir.path / f.path().filename());
    int failures = 0;
    // A limit of 3 leaves room for descriptors 0 to 2 and nothing else; 10 leaves seven more. Each
    // step lets the program get a little further before it runs out.
    for (int limit = 3; limit <= 10; ++limit) {
        // O_NOCTTY keeps the new terminal from becoming the test program's controlling terminal.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        // ptsname returns a buffer that its next call overwrites, so the name is copied.
        const std::string slave = ::ptsname(master);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setsid();
            // After setsid the child has no controlling terminal, and on Linux opening this one
            // makes it that.
            const int fd = ::open(slave.c_str(), O_RDWR);
            for (int i = 0; i < 3; ++i) ::dup2(fd, i);
            // Inherited descriptors would count towards the limit and shift the point of failure.
            // This also closes `fd` and the master, leaving just 0 to 2.
            for (int i = 3; i < 1024; ++i) ::close(i);
            // Lowered after the terminal is set up, since the child's own open would fail under
            // the smallest limits.
            const rlimit few{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            ::setrlimit(RLIMIT_NOFILE, &few);
            if (::chdir(dir.path.c_str()) != 0) ::_exit(120);
            ::setenv("TERM", "xterm-256color", 1);
            ::execl(KR_BINARY, KR_BINARY, static_cast<char*>(nullptr));
            ::_exit(121);
        }
        std::string out;
        char buf[4096];
        // Stops at the first sign of life: an escape sequence means that drawing has begun, a line
        // end that a message was printed. Otherwise it gives up after about ten seconds.
        for (int waited = 0; waited < 100 && out.find("\x1b[") == std::string::npos &&
                             out.find('\n') == std::string::npos;
             ++waited) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(master, buf, sizeof buf);
            // On Linux, reading the master fails once the other side is closed, so a program that
            // has ended lands here too.
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(master);
        const std::size_t at = out.find("kalmaritari: ");
        if (at == std::string::npos) continue;  // it started, or the loader itself gave up
        // Cuts the message out up to its line end, which a terminal turns into CR LF. If there is
        // none, substr takes the rest.
        const std::string line = out.substr(at, out.find_first_of("\r\n", at) - at);
        if (line.find("Too many open files") == std::string::npos) continue;
        ++failures;
        // The bare system text with nothing before it would not tell what could not be opened.
        EXPECT_NE(line, "kalmaritari: Too many open files") << "with " << limit << " descriptors";
        // A window would not mend that: it is no answer to a terminal that could not start.
        EXPECT_EQ(line.find("in a window"), std::string::npos) << line;
    }
    // The loop skips runs that did not fail in this way, so without this check the test could pass
    // having examined nothing.
    EXPECT_GT(failures, 0) << "no descriptor limit made the program fail";
}

TEST(WordListLoad, PlacesInOrderEachOnce) {
    TempDir root;
    const fs::path bin = root.path / "bin", exe = bin / "kalmaritari";
    fs::create_directories(bin);
    std::ofstream(exe) << "";
    const fs::path data = KR_DATA_DIR, share = root.path / "share/kalmaritari";
    const fs::path cwd = fs::current_path();
    const fs::path alias = root.path / "alias";
    fs::create_directories(share);
    fs::create_directories(alias);
    fs::create_directory_symlink(share, alias / "kalmaritari");
    const struct {
        const char* what;
        fs::path exe;
        const char* xdg;
        const char* home;
        std::vector<fs::path> dirs;
    } cases[] = {
        {"XDG_DATA_HOME set", exe, "/xdg", "/home/p", {{}, "/xdg/kalmaritari", share, data, bin}},
        {"a relative XDG_DATA_HOME is ignored",
         exe,
         "rel",
         "/home/p",
         {{}, "/home/p/.local/share/kalmaritari", share, data, bin}},
        {"neither variable", exe, nullptr, nullptr, {{}, share, data, bin}},
        // The current directory is the player's place, never a shipped one: started in its
        // own folder, the program's lists stand where shipped lists do.
        {"the executable in the current directory",
         cwd / "kalmaritari",
         nullptr,
         nullptr,
         {(cwd / "../share/kalmaritari").lexically_normal(), data, cwd}},
        // The same folder by another name counts once, where the shipped one stands.
        {"XDG_DATA_HOME leads to the shared lists",
         exe,
         alias.c_str(),
         nullptr,
         {{}, share, data, bin}},
    };
    for (const auto& c : cases) {
        const std::vector<fs::path> dirs = wordListSourceFor(c.exe, c.xdg, c.home).dirs;
        EXPECT_EQ(dirs, c.dirs) << c.what;
    }
}

// In another language each shipped place's own folder comes just before the place; the
// player's own lists stay first.
TEST(WordListLoad, ALanguagesListsComeBeforeEachShippedPlace) {
    TempDir cwd, xdg, root;
    const fs::path bin = root.path / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "kalmaritari") << "";
    const fs::path share = root.path / "share/kalmaritari";
    fs::create_directories(share / "en");
    fs::create_directories(xdg.path / "kalmaritari");
    // The shared place gets both sets with different words, so an entry shows which folder it came
    // from.
    for (const WordListSlot& slot : kWordListSlots) {
        std::ofstream(share / slot.file) << "jaettu\r\n";
        std::ofstream(share / "en" / slot.file) << "shared\r\n";
    }
    // The player has this one list only, and not in a language folder.
    std::ofstream(xdg.path / "kalmaritari/jengit.txt") << "oma\r\n";
    const std::vector<fs::path> dirs =
        wordListSourceFor(bin / "kalmaritari", xdg.path.c_str(), nullptr, "en").dirs;
    // No "en" folder was made beside the executable, yet its path is expected in the list: places
    // are named whether or not they exist.
    const std::vector<fs::path> expected = {{},
                                            xdg.path / "kalmaritari",
                                            share / "en",
                                            share,
                                            fs::path(KR_DATA_DIR) / "en",
                                            KR_DATA_DIR,
                                            bin / "en",
                                            bin};
    EXPECT_EQ(dirs, expected);

    const fs::path before = fs::current_path();
    // The first place is the current directory, so the test moves to an empty one where no stray
    // lists can be found.
    fs::current_path(cwd.path);
    auto stateOnHeap = std::make_unique<GameState>();
    GameState& state = *stateOnHeap;
    EXPECT_EQ(loadWordLists(state, WordListSource{dirs}), "");
    // The player's gangs win over the shared English ones, while the names, which the player
    // lacks, come from "en" and not from the folder above it.
    EXPECT_EQ(state.gangs.entries[1], "oma");
    EXPECT_EQ(state.firstNames.entries[1], "shared");
    // Must happen before `cwd` is deleted at the end of the scope, or later tests would run in a
    // directory that no longer exists.
    fs::current_path(before);
}

// Windows: the current folder, the player's own %APPDATA%\kalmaritari, then beside the
// program (its language's folder first); nothing of the XDG places or the build's data folder.
// Started in its own folder (as Explorer starts it), that folder counts as the shipped one.
TEST(WordListLoad, WindowsLooksInTheCurrentFolderTheAppDataFolderAndBesideTheProgram) {
    TempDir appData, root;
    const fs::path bin = root.path / "game";
    fs::create_directories(bin / "en");
    std::ofstream(bin / "kalmaritari.exe") << "";
    const fs::path own = appData.path / "kalmaritari";
    struct Case {
        const char* what;
        fs::path appData;
        const char* lang;
        fs::path cwd;  // empty: the test's own
        std::vector<fs::path> dirs;
    };
    const Case cases[] = {
        {"Finnish", own, "", {}, {{}, own, bin}},
        {"English", own, "en", {}, {{}, own, bin / "en", bin}},
        {"no APPDATA", {}, "", {}, {{}, bin}},
        {"APPDATA is the program's folder", bin, "", {}, {{}, bin}},
        {"Finnish in its own folder", own, "", bin, {own, bin}},
        {"English in its own folder", own, "en", bin, {own, bin / "en", bin}},
        {"English in its en folder", {}, "en", bin / "en", {bin / "en", bin}},
    };
    const fs::path before = fs::current_path();
    for (const Case& c : cases) {
        fs::current_path(c.cwd.empty() ? before : c.cwd);
        EXPECT_EQ(windowsWordListSource(bin / "kalmaritari.exe", c.appData, c.lang).dirs, c.dirs)
            << c.what;
    }
    fs::current_path(before);
}

// The program started in its own folder in English takes the English lists it ships, not the
// Finnish ones beside it, on either system; the player's own lists still come first.
TEST(WordListLoad, AShippedFolderAsTheCurrentOneKeepsItsLanguagesLists) {
    TempDir own, game;
    const fs::path bin = game.path;
    game.write("kalmaritari", "");
    game.writeAll("suomeksi");
    game.writeAll("english", "en");
    own.write("jengit.txt", "oma\r\n");
    const fs::path before = fs::current_path();
    fs::current_path(bin);
    auto state = std::make_unique<GameState>();
    const WordListSource sources[] = {
        windowsWordListSource(bin / "kalmaritari", own.path, "en"),
        wordListSourceFor(bin / "kalmaritari", nullptr, nullptr, "en"),
    };
    for (const WordListSource& source : sources) {
        EXPECT_EQ(loadWordLists(*state, source), "");
        EXPECT_EQ(state->firstNames.entries[1], "english");
        EXPECT_EQ(state->carReasons.entries[1], "english");
    }
    // The player's own list, on Windows, before the shipped ones even in their folder.
    EXPECT_EQ(loadWordLists(*state, sources[0]), "");
    EXPECT_EQ(state->gangs.entries[1], "oma");
    EXPECT_EQ(loadWordLists(*state, windowsWordListSource(bin / "kalmaritari", own.path, "")), "");
    EXPECT_EQ(state->firstNames.entries[1], "suomeksi");
    EXPECT_EQ(state->gangs.entries[1], "oma");
    fs::current_path(before);
}

TEST(WordListLoad, ThePlayersOwnListsComeRightAfterTheCurrentDirectory) {
    // The current directory is empty, the player has one list and the shared place has all six, so
    // each entry shows how far the search went.
    TempDir cwd, xdg, root;
    const fs::path bin = root.path / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "kalmaritari") << "";
    fs::create_directories(xdg.path / "kalmaritari");
    fs::create_directories(root.path / "share/kalmaritari");
    for (const WordListSlot& slot : kWordListSlots)
        std::ofstream(root.path / "share/kalmaritari" / slot.file) << "jaettu\r\n";
    std::ofstream(xdg.path / "kalmaritari/jengit.txt") << "oma\r\n";

    const fs::path before = fs::current_path();
    fs::current_path(cwd.path);
    auto stateOnHeap = std::make_unique<GameState>();
    GameState& state = *stateOnHeap;
    // No language is given, so no language folders are among the places.
    const WordListSource source = wordListSourceFor(bin / "kalmaritari", xdg.path.c_str(), nullptr);
    EXPECT_EQ(loadWordLists(state, source), "");
    EXPECT_EQ(state.gangs.entries[1], "oma");
    EXPECT_EQ(state.firstNames.entries[1], "jaettu");

    // The player has no Syy2.txt either, so the search goes through every place before it fails.
    fs::remove(root.path / "share/kalmaritari/Syy2.txt");
    // The whole text is compared: the places appear in the order searched, with the current
    // directory written as ".".
    EXPECT_EQ(loadWordLists(state, source), "Syy2.txt: File not found (looked in ., " +
                                                (xdg.path / "kalmaritari").string() + ", " +
                                                (root.path / "share/kalmaritari").string() + ", " +
                                                KR_DATA_DIR + ", " + bin.string() + ")");
    fs::current_path(before);
}

// The real program, copied where it finds no lists next to itself.
TEST(WordListLoad, TheProgramStopsBeforeShowingAnything) {
    if (fs::exists(KR_DATA_DIR)) GTEST_SKIP() << "the lists are installed in " << KR_DATA_DIR;
    TempDir dir;
    const fs::path binary = dir.path / "kalmaritari";
    // copy_file keeps the permissions, so the copy can be executed.
    fs::copy_file(KR_BINARY, binary);
    // HOME leads into the empty directory, so lists that the person running the tests keeps at
    // home are not found.
    const std::string command = "cd " + dir.path.string() + " && HOME=" + dir.path.string() +
                                " XDG_DATA_HOME= ./kalmaritari </dev/null >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. A program killed by a signal fails
    // here, before its code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream err(dir.path / "err.txt");
    std::string line;
    // The first line must already carry the reason, and Nimet.txt is the first file looked for.
    std::getline(err, line);
    EXPECT_NE(line.find("Nimet.txt: File not found"), std::string::npos) << line;
    // Standard output stays empty, so not even a screen control sequence was sent before the lists
    // failed to load.
    EXPECT_EQ(fs::file_size(dir.path / "out.txt"), 0u);
}

}  // namespace
}  // namespace kr::test
