// The real program and its hall of fame, as a player and a script use them: careers played in
// the plain mode into a scratch state folder, then --hall, --verify and --hall --add.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/hall.h"
#include "main/sha256.h"
#include "word_list_folder.h"

namespace {

namespace fs = std::filesystem;
using kr::HallEntry;

// Reads in binary so that digests and byte comparisons see the file as it is. A file that cannot
// be opened gives an empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The status is the exit code, or 128 and the signal's number for a program that was killed. It
// stays -1 when the program could not be started or waited for, which no test takes for success.
struct Result {
    int status = -1;
    std::string out, err;
};

// A folder of one-name word lists to play in, and a state folder of its own.
struct Game {
    // Must stay declared before `state`, whose initializer reads it: members are initialized in
    // the order they are declared.
    fs::path dir = kr::test::wordListFolder("kr-hall-game", "Matti\r\n");
    // Only a path: nothing is made here, and LookingAtNoHallYetMakesNoFile relies on the folder
    // being absent at first.
    fs::path state = dir / "state";
    ~Game() {
        // The overload with an error code does not throw when a removal fails, which matters
        // inside a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The program's own folder under XDG_STATE_HOME, which start() points at `state`. The
    // database, the runs and the recordings folder are all looked for here.
    fs::path folder() const { return state / "kalmaritari"; }

    // Starts the program and returns at once; finish() must be called with the same tag to collect
    // it. The tag names the files for input, output and errors, so programs running at the same
    // time need different ones. Returns -1 if the program could not be started.
    pid_t start(const std::vector<std::string>& args, const std::string& input,
                const std::string& tag, const std::vector<std::string>& env = {}) const {
        const fs::path in = dir / (tag + ".in");
        // The unnamed stream is closed at the end of this statement, so the whole input is on disk
        // before the child opens it.
        std::ofstream(in, std::ios::binary) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / (tag + ".out")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / (tag + ".err")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child works in `dir`, so a relative path among its arguments lands there: `--record
        // run.rec` writes what a test reads as `g.dir / "run.rec"`.
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);  // no terminal to fall back on
        std::vector<std::string> words = {KR_GAME_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        // This is the child's whole environment; nothing is inherited from the test's own, so the
        // tester's locale and real state folder play no part. An LC_ALL given in `env` still
        // decides the character set, as it takes precedence over LANG.
        std::vector<std::string> vars = {"XDG_STATE_HOME=" + state.string(), "LANG=C.UTF-8",
                                         "PATH=/usr/bin:/bin"};
        vars.insert(vars.end(), env.begin(), env.end());
        // These point into the strings of `words` and `vars`, so they are filled only once both
        // vectors have stopped growing: a reallocation would move the strings and leave the
        // pointers dangling. Each list ends in a null pointer, as posix_spawn requires.
        std::vector<char*> argv, envp;
        for (std::string& w : words) argv.push_back(w.data());
        for (std::string& v : vars) envp.push_back(v.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn returns an error number instead of setting errno, and `pid` means something
        // only when that number is 0.
        const int spawned =
            posix_spawn(&pid, KR_GAME_BINARY, &actions, &attr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        return spawned == 0 ? pid : -1;
    }
    // Waits for the end before reading the output files, so that they are complete.
    Result finish(pid_t pid, const std::string& tag) const {
        Result r;
        int status = 0;
        // A negative pid must not reach waitpid, where -1 means any child and could reap another
        // program of the same test.
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
        // A crash stays apart from the exit codes 0, 1 and 2 that the tests expect: signal 11, for
        // example, gives 139.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = slurp(dir / (tag + ".out"));
        r.err = slurp(dir / (tag + ".err"));
        return r;
    }
    // Each call reuses the tag "run" and so overwrites the files of the call before. Results
    // already returned are unaffected, since finish() copies the text into them.
    Result run(const std::vector<std::string>& args, const std::string& input = "",
               const std::vector<std::string>& env = {}) const {
        return finish(start(args, input, "run", env), "run");
    }
    // Reads the hall through the program's own --tsv output and the parser for it. A failure here
    // is recorded in the test, but the caller goes on with whatever entries were parsed, so tests
    // check the size before they index.
    std::vector<HallEntry> hall() const {
        const Result r = run({"--hall", "--tsv"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<HallEntry> entries;
        std::string error;
        EXPECT_TRUE(kr::parseHallTsv(r.out, entries, error)) << error << "\n" << r.out;
        return entries;
    }
    // The recordings directly in the folder; the copies under recordings/ are not counted, as the
    // iteration does not descend. The names carry the time and then a number, so sorting puts
    // older runs first and back() is the latest. A folder that does not exist gives an empty list.
    std::vector<fs::path> runs() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(folder(), ec))
            if (f.path().extension() == ".rec") out.push_back(f.path());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A career to bankruptcy in the plain mode: the drug den charges up to 1800 a visit, and
// thirty visits spend the 11000 it takes; then the month ends.
std::string bankruptKeys(const std::string& name) {
    // Each visit is two lines, the key h and an empty line for the wait after it. Thirty visits
    // need about 367 each on average to use up 11000. The last s ends the month, when the
    // bankruptcy is found.
    std::string keys = "u\n" + name + "\n";
    for (int i = 0; i < 30; ++i) keys += "h\n\n";
    return keys + "s\n";
}
const std::string kQuitKeys = "u\nTesti\np\nk\n\n\n";

TEST(HallProgram, ABankruptcyInThePlainModeEntersWithItsFields) {
    Game g;
    // Taken on both sides of the run, so that the entry's end can be checked against the clock
    // without knowing the exact second.
    const long long before = std::time(nullptr);
    const Result r = g.run({"--plain"}, bankruptKeys("Testi"));
    const long long after = std::time(nullptr);
    ASSERT_EQ(r.status, 0) << r.err;
    // Any line on standard error fails this, a notice about the hall included.
    EXPECT_EQ(r.err, "");  // the hall is entered without a word
    EXPECT_NE(r.out.find("Fyrkka loppu. Harmi! THE END."), std::string::npos);
    const auto entries = g.hall();
    ASSERT_EQ(entries.size(), 1u);
    const HallEntry& e = entries[0];
    EXPECT_EQ(e.name, "Testi");
    EXPECT_EQ(e.ending, kr::Ending::Bankrupt);
    EXPECT_EQ(e.age, 15);
    EXPECT_LT(e.money, -1000);
    EXPECT_EQ(e.months, 1);
    EXPECT_GE(e.ended, before);
    EXPECT_LE(e.ended, after);
    EXPECT_EQ(e.lang, "fi");
    EXPECT_EQ(e.frontEnd, "plain");
    // Its recording is the run's, kept beside the database under its digest.
    const auto runs = g.runs();
    // One, although a second copy exists by now: that one is in recordings/, where runs() does not
    // look.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(e.digest, kr::sha256Hex(slurp(runs[0])));
    EXPECT_EQ(slurp(g.folder() / "recordings" / (e.digest + ".rec")), slurp(runs[0]));

    // The table, in Finnish and in English.
    const Result fi = g.run({"--hall"});
    EXPECT_EQ(fi.status, 0);
    EXPECT_NE(fi.out.find("KalmaRitari: kunniagalleria"), std::string::npos) << fi.out;
    // The two spaces before the age belong to the table's layout, so a change to its column widths
    // shows up here.
    EXPECT_NE(fi.out.find("1 Testi konkurssi  15"), std::string::npos) << fi.out;
    if (KR_EXPECT_ENGLISH) {
        const Result en = g.run({"--hall", "--lang", "en"});
        EXPECT_NE(en.out.find("1 Testi bankrupt  15"), std::string::npos) << en.out;
    }
}

TEST(HallProgram, AQuitCareerAndOneWithNoSaveStayOut) {
    Game g;
    const Result quit = g.run({"--plain"}, kQuitKeys);
    EXPECT_EQ(quit.status, 0) << quit.err;
    EXPECT_EQ(quit.err, "");
    // The same keys enter the hall in the test before, so it is --no-save alone that keeps this
    // career out.
    const Result unsaved = g.run({"--plain", "--no-save"}, bankruptKeys("Testi"));
    EXPECT_EQ(unsaved.status, 0) << unsaved.err;
    EXPECT_NE(unsaved.out.find("THE END."), std::string::npos);
    EXPECT_TRUE(g.hall().empty());
    const Result empty = g.run({"--hall"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "KalmaRitari: kunniagalleria\nKunniagalleria on tyhjä.\n");
}

// Looking at a hall not made yet shows it empty in each form and makes nothing: no state
// folder, no database.
TEST(HallProgram, LookingAtNoHallYetMakesNoFile) {
    Game g;
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--hall"}, "KalmaRitari: kunniagalleria\nKunniagalleria on tyhjä.\n"},
        {{"--hall", "--all", "--lang", "en"},
         "KalmaRitari: hall of fame\nThe hall of fame is empty.\n"},
        {{"--hall", "--tsv"}, kr::hallTsv({})},
    };
    // All the cases share one Game, and the state folder is checked after each, so the first form
    // that makes a file is the one named in the failure.
    for (const auto& c : cases) {
        const Result r = g.run(c.args);
        EXPECT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.err, "") << c.args.back();
        EXPECT_FALSE(fs::exists(g.state)) << c.args.back();
    }
    // With the folder there (runs kept, no career ended yet), still no database.
    fs::create_directories(g.folder());
    EXPECT_EQ(g.run({"--hall"}).status, 0);
    EXPECT_FALSE(fs::exists(g.folder() / kr::kHallFile));
    // A hall kept elsewhere behind a link is a hall there.
    ASSERT_EQ(g.run({"--plain"}, bankruptKeys("Testi")).status, 0);
    // The program that wrote the database has ended and closed it, which folds the write-ahead log
    // into the file. Moving this one file therefore moves the whole hall.
    fs::rename(g.folder() / kr::kHallFile, g.dir / "kept.sqlite3");
    fs::create_symlink(g.dir / "kept.sqlite3", g.folder() / kr::kHallFile);
    // The look for an existing hall has to follow the link; one that stopped at the link itself
    // would show an empty hall here.
    EXPECT_EQ(g.hall().size(), 1u);
}

TEST(HallProgram, TwoProgramsEndingAtOnceBothLand) {
    Game g;
    // Both are started before either is waited for, so that their lives overlap.
    const pid_t a = g.start({"--plain"}, bankruptKeys("Eka"), "a");
    const pid_t b = g.start({"--plain"}, bankruptKeys("Toka"), "b");
    const Result ra = g.finish(a, "a"), rb = g.finish(b, "b");
    EXPECT_EQ(ra.status, 0) << ra.err;
    EXPECT_EQ(rb.status, 0) << rb.err;
    EXPECT_EQ(ra.err + rb.err, "");
    std::vector<std::string> names;
    for (const HallEntry& e : g.hall()) names.push_back(e.name);
    // Sorted because the ranking depends on the careers themselves, and which of the two comes
    // first is not what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Eka", "Toka"}));
}

// Programs that start in the same second each keep their run, under a name of its own.
TEST(HallProgram, ProgramsStartingAtOnceEachKeepTheirRun) {
    Game g;
    constexpr int kPrograms = 10;
    std::vector<pid_t> pids;
    for (int i = 0; i < kPrograms; ++i)
        pids.push_back(g.start({"--plain"}, "p\nk\n\n\n", "p" + std::to_string(i)));
    // Every program is collected, even after one has failed an expectation, so none is left
    // running when the folder is removed.
    for (int i = 0; i < kPrograms; ++i) {
        const Result r = g.finish(pids[static_cast<std::size_t>(i)], "p" + std::to_string(i));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    // Two programs that shared a file name would leave fewer than ten files.
    EXPECT_EQ(g.runs().size(), std::size_t{kPrograms});
}

// A name a run before took this second is passed for the next, and that run left alone.
TEST(HallProgram, ARunsNameTakenAlreadyIsPassedForTheNext) {
    Game g;
    fs::create_directories(g.folder());
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> taken;
    // Four seconds are taken in advance because the program starts a moment after `now` is read.
    // If that was 12:00:00, the names up to 12:00:03 are taken, and a start at 12:00:01 still
    // meets one.
    for (int s = 0; s < 4; ++s) {
        char name[40];
        std::tm utc{};
        const std::time_t when = now + s;
        gmtime_r(&when, &utc);
        // In UTC, as the program names its runs. The result is 26 characters, so it fits the
        // buffer with its closing null.
        std::strftime(name, sizeof name, "run-%Y%m%d-%H%M%S-00.rec", &utc);
        taken.push_back(g.folder() / name);
        std::ofstream(taken.back()) << "an older run\n";
    }
    const Result r = g.run({"--plain"}, "p\nk\n\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The four older files and one new run: 5.
    EXPECT_EQ(g.runs().size(), taken.size() + 1);
    for (const fs::path& p : taken) EXPECT_EQ(slurp(p), "an older run\n") << p;
}

TEST(HallProgram, VerifyProvesAnUntouchedRecordingOnly) {
    Game g;
    ASSERT_EQ(g.run({"--plain"}, bankruptKeys("Testi")).status, 0);
    const auto runs = g.runs();
    ASSERT_EQ(runs.size(), 1u);
    const std::string text = slurp(runs[0]);

    const Result good = g.run({"--verify", runs[0].string()});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_NE(good.out.find("Nimi: Testi\n"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("Loppu: konkurssi\n"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("Pelattu: plain\n"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("SHA-256: " + kr::sha256Hex(text) + "\n"), std::string::npos);

    // The name's first key changed: another result, or none.
    std::string changed = text;
    // Keys are recorded in hexadecimal: 54 is T and 4d is M, which makes Testi into Mesti. The
    // first match is the name's first letter, since the u before it is 75. The replacement has the
    // same six characters, so nothing else in the file moves.
    const std::size_t key = changed.find("\nk 54\n");  // the T of Testi
    ASSERT_NE(key, std::string::npos);
    changed.replace(key, 6, "\nk 4d\n");
    std::ofstream(g.dir / "changed.rec", std::ios::binary) << changed;
    const Result other = g.run({"--verify", (g.dir / "changed.rec").string()});
    // A changed recording may still replay to a proper end. That is acceptable only if it then
    // shows the name that is really in the file.
    EXPECT_TRUE(other.status != 0 || other.out.find("Nimi: Mesti\n") != std::string::npos)
        << other.out;
    EXPECT_EQ(other.out.find("Nimi: Testi\n"), std::string::npos);

    std::ofstream(g.dir / "cut.rec", std::ios::binary) << text.substr(0, text.size() / 2);
    std::ofstream(g.dir / "text.rec", std::ios::binary) << "hello\n";
    const struct {
        const char* file;
        const char* why;
    } failing[] = {
        {"cut.rec", "cut short"},
        {"text.rec", "not a recording"},
        {"missing.rec", "No such file"},
    };
    for (const auto& f : failing) {
        const Result r = g.run({"--verify", (g.dir / f.file).string()});
        EXPECT_EQ(r.status, 1) << f.file;
        EXPECT_EQ(r.out, "") << f.file;
        EXPECT_NE(r.err.find(f.why), std::string::npos) << f.file << ": " << r.err;
        // Exactly one line of error and nothing on standard output, so that a script can rely on
        // both. Status 1 means the recording proves nothing; 2, below, means the command line was
        // wrong.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // A quit career is no result.
    ASSERT_EQ(g.run({"--plain"}, kQuitKeys).status, 0);
    // The quit run was made last, so it sorts last.
    const auto quit = g.runs().back();
    const Result q = g.run({"--verify", quit.string()});
    EXPECT_EQ(q.status, 1);
    EXPECT_NE(q.err.find("quit before the game's end"), std::string::npos) << q.err;
    // Wrong usage.
    EXPECT_EQ(g.run({"--verify"}).status, 2);
    EXPECT_EQ(g.run({"--verify", "a.rec", "--replay", "b.rec"}).status, 2);
}

TEST(HallProgram, AddTakesAVerifiedRunOnceAndRefusesTheRest) {
    // Two state folders, so that a run played in `from` is new to the hall of `to`.
    Game from, to;
    ASSERT_EQ(from.run({"--plain"}, bankruptKeys("Testi")).status, 0);
    ASSERT_EQ(from.run({"--plain"}, kQuitKeys).status, 0);
    // Sorted by age: runs[0] is the bankruptcy and runs[1] the career that was quit.
    const auto runs = from.runs();
    ASSERT_EQ(runs.size(), 2u);
    // `to` plays in the same word lists' words.
    const Result first = to.run({"--hall", "--add", runs[0].string()});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, runs[0].string() + ": lisätty kunniagalleriaan\n");
    const Result second = to.run({"--hall", "--add", runs[0].string()});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err,
              "kalmaritari: " + runs[0].string() + ": is in the hall of fame already\n");
    const Result quit = to.run({"--hall", "--add", runs[1].string()});
    EXPECT_EQ(quit.status, 1);
    EXPECT_NE(quit.err.find("quit before the game's end; not added to the hall of fame"),
              std::string::npos)
        << quit.err;
    EXPECT_EQ(std::count(quit.err.begin(), quit.err.end(), '\n'), 1);
    // Neither the second try nor the quit career may have left an entry, though both reached the
    // program's --add.
    const auto entries = to.hall();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Testi");
    EXPECT_EQ(to.run({"--add", runs[0].string()}).status, 2);  // --add is --hall's
}

TEST(HallProgram, ATruncatedHallIsMovedAsideWithOneLineAndTheGamePlays) {
    Game g;
    ASSERT_EQ(g.run({"--plain"}, bankruptKeys("Eka")).status, 0);
    const fs::path file = g.folder() / "hall.sqlite3";
    const std::string whole = slurp(file);
    // Ensures that the cut below really removes something.
    ASSERT_GT(whole.size(), 100u);
    // The first 100 bytes are SQLite's file header, so what remains still begins like a database
    // but has lost its contents.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, 100);
    const Result r = g.run({"--plain"}, bankruptKeys("Toka"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Fyrkka loppu. Harmi! THE END."), std::string::npos);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("moved aside to hall.sqlite3.damaged-"), std::string::npos) << r.err;
    std::vector<std::string> aside;
    for (const auto& f : fs::directory_iterator(g.folder()))
        if (f.path().filename().string().starts_with("hall.sqlite3.damaged-"))
            aside.push_back(slurp(f.path()));
    ASSERT_EQ(aside.size(), 1u);
    // The damaged file is kept byte for byte, not repaired or emptied.
    EXPECT_EQ(aside[0], whole.substr(0, 100));
    const auto entries = g.hall();
    ASSERT_EQ(entries.size(), 1u);
    // Eka's entry went aside with the old file; the new hall holds only the career that ended
    // after it.
    EXPECT_EQ(entries[0].name, "Toka");
}

// A hall that cannot be had at all (its folder is a file) costs the game nothing but a line;
// the run recorded elsewhere with --record would have entered it.
TEST(HallProgram, NoHallIsOneLineAndTheGameEndsWell) {
    Game g;
    fs::create_directories(g.state);
    // A plain file takes the name the program needs for its folder, so the folder cannot be made.
    std::ofstream(g.state / "kalmaritari") << "in the way";
    const Result r = g.run({"--plain", "--record", "run.rec"}, bankruptKeys("Testi"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("THE END."), std::string::npos);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("the career is not in the hall of fame"), std::string::npos) << r.err;
    const Result list = g.run({"--hall"});
    // Unlike a hall that is not made yet, which lists as empty with status 0, one that cannot be
    // reached is an error.
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(std::count(list.err.begin(), list.err.end(), '\n'), 1) << list.err;
    // Once the way is clear, the run's recording enters.
    fs::remove(g.state / "kalmaritari");
    // The recording was written to the scratch folder, outside the blocked one, so the career can
    // still be proved by its replay and added.
    EXPECT_EQ(g.run({"--hall", "--add", (g.dir / "run.rec").string()}).status, 0);
    ASSERT_EQ(g.hall().size(), 1u);
}

// Hostile names reach the terminal only as code page 437's glyphs, in its character set.
TEST(HallProgram, ANameReachesTheTerminalOnlyAsGlyphs) {
    Game g;
    {
        // Entries are added through the library because a name typed in the plain mode ends at its
        // line end and could not hold these bytes. The block closes the hall before the program
        // opens it.
        kr::Hall hall;
        std::string note, error;
        ASSERT_TRUE(hall.open(g.folder(), note, error)) << error;
        const char* names[] = {"\x1b]0;pwned\x07\x1b[2J", "Tab\tNew\nline\r", "\x84iti\\"};
        for (const char* name : names) {
            HallEntry e;
            e.name = name;
            e.age = 50;
            e.lang = "fi";
            e.ended = 1798000000;
            // The same file is rewritten for each name: add() keeps a copy under the digest, and
            // the differing contents give each entry a digest of its own.
            const fs::path rec = g.dir / "r.rec";
            std::ofstream(rec, std::ios::binary) << name;
            e.digest = kr::fileDigest(rec, error);
            ASSERT_EQ(hall.add(e, rec, error), kr::Hall::Added::New) << error;
        }
    }
    // LC_ALL wins over the LANG=C.UTF-8 that start() sets, so the second case makes the program
    // write plain ASCII.
    const struct {
        const char* locale;
        bool ascii;
    } locales[] = {{"LC_ALL=C.UTF-8", false}, {"LC_ALL=C", true}};
    for (const auto& l : locales) {
        const Result r = g.run({"--hall"}, "", {l.locale});
        EXPECT_EQ(r.status, 0);
        // The title, the headings and three entries: the line end inside the second name must not
        // add a sixth.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;
        for (const char c : r.out) {
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << r.out;
            if (l.ascii) {
                EXPECT_LT(static_cast<unsigned char>(c), 0x80) << r.out;
            }
        }
        if (!l.ascii) {
            // ESC shows as ← and BEL as •, so the terminal gets the sequence as visible text and
            // does not act on it.
            EXPECT_NE(r.out.find("←]0;pwned•←[2J"), std::string::npos) << r.out;
        }
    }
    const Result tsv = g.run({"--hall", "--tsv"});
    EXPECT_NE(tsv.out.find("\tTab\\tNew\\nline\\r\t"), std::string::npos) << tsv.out;
    // The byte 84 is ä in code page 437 and comes out in UTF-8; the single backslash of the name
    // is doubled as an escape.
    EXPECT_NE(tsv.out.find("\täiti\\\\\t"), std::string::npos) << tsv.out;
    // The header and three entries, with no line for a title.
    EXPECT_EQ(std::count(tsv.out.begin(), tsv.out.end(), '\n'), 4);
}

}  // namespace
