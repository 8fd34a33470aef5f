// The program's runs as files: the language a recording keeps, an export that an end signal
// stops, a replay whose output cannot be written, two games on one runs folder, a run being
// played that no second game may take, and links that are never written through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/word_lists.h"
#include "soak.h"
#include "temp_files.h"

namespace kr {
namespace {

namespace fs = std::filesystem;

using test::linesOf;
using test::readFile;

struct Ran {
    int status = -1;
    std::string out, err;
};

// A folder of its own, with a runs folder in it, and a whole career recorded there.
class Runs : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kr-runs-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        state = dir / "state";
        static const std::string career = [] {
            auto lists = std::make_unique<GameState>();
            EXPECT_EQ(loadWordLists(*lists, {{fs::path(KR_SOURCE_DIR) / "data"}}), "");
            return soak::playCareer(1, *lists, {}).recording;
        }();
        std::ofstream(dir / "career.rec", std::ios::binary) << career;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The program with `args` (shell words) in the folder, stdin from `in` (a shell
    // redirection or pipe source), `env` before it.
    Ran run(const std::string& args, const std::string& in = "</dev/null",
            const std::string& env = "") {
        const std::string command = "cd '" + dir.string() + "' && XDG_STATE_HOME='" +
                                    state.string() + "' " + env + " " KR_BINARY " " + args + " " +
                                    in + " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        Ran r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(dir / "out.txt");
        r.err = readFile(dir / "err.txt");
        return r;
    }

    // Started and left running: its stdin is the write end returned in `feed`; its stdout
    // `out` (else /dev/null), its stderr err.txt.
    pid_t start(const std::vector<std::string>& args, int& feed, int out = -1) {
        int fds[2];
        if (::pipe(fds) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[0], 0);
            ::close(fds[0]);
            ::close(fds[1]);
            ::dup2(out >= 0 ? out : ::open("/dev/null", O_WRONLY), 1);
            ::dup2(::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            ::signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            ::setenv("XDG_STATE_HOME", state.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(KR_BINARY)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(KR_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(fds[0]);
        feed = fds[1];
        return pid;
    }

    static int waitFor(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Waits (a bounded while) until `what` holds.
    static bool eventually(const std::function<bool()>& what) {
        for (int i = 0; i < 400; ++i) {
            if (what()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return what();
    }

    fs::path dir, state;
};

void expectOneLine(const Ran& r, const std::string& says, const std::string& what) {
    const std::vector<std::string> lines = linesOf(r.err);
    ASSERT_EQ(lines.size(), 1u) << what << ":\n" << r.err;
    EXPECT_TRUE(lines[0].starts_with("kalmaritari: ")) << what << ": " << lines[0];
    EXPECT_NE(lines[0].find(says), std::string::npos) << what << ": " << lines[0];
}

// A run played in English is replayed, exported and resumed in English with no --lang, and
// whatever the environment says; a run without the line is Finnish; a --lang that is not the
// run's own is refused in one line.
TEST_F(Runs, ARecordingKeepsItsLanguage) {
    const std::string finnishEnv = "LANG=C LC_ALL= LC_MESSAGES= LANGUAGE=";
    ASSERT_EQ(run("--plain --no-save --lang en --record en.rec", "</dev/null", finnishEnv).status,
              129);
    ASSERT_EQ(run("--plain --no-save --record env.rec", "</dev/null", "LANG=en_GB.UTF-8").status,
              129);
    ASSERT_EQ(run("--plain --no-save --record fi.rec", "</dev/null", finnishEnv).status, 129);
    EXPECT_NE(readFile(dir / "en.rec").find("\nl en\n"), std::string::npos);
    EXPECT_NE(readFile(dir / "env.rec").find("\nl en\n"), std::string::npos);
    EXPECT_EQ(readFile(dir / "fi.rec").find("\nl "), std::string::npos);

    const std::string english = "Made by the KalmaRitari project",
                      finnish = "KalmaRitari-projektin tuotantoa";
    const struct {
        std::string file, env, shows;
        int status;
    } replays[] = {
        {"en.rec", finnishEnv, english, 129},
        {"env.rec", "LANG=fi_FI.UTF-8", english, 129},
        {"fi.rec", "LANGUAGE=en LANG=en_GB.UTF-8", finnish, 129},
        {"career.rec", "LANG=en_GB.UTF-8", "Fyrkka loppu", 0},  // made before the line
    };
    int n = 0;
    for (const auto& c : replays) {
        const std::string what = c.file + " " + c.env;
        const Ran r = run("--replay " + c.file, "</dev/null", c.env);
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << what << r.out;
        const std::string cast = std::to_string(++n) + ".cast";
        const Ran e = run("--replay " + c.file + " --export " + cast, "</dev/null", c.env);
        EXPECT_EQ(e.status, 0) << what << ": " << e.err;
        EXPECT_NE(readFile(dir / cast).find(c.shows.substr(0, 12)), std::string::npos) << what;
    }
    // Taken up in its own language: the title again, and on in English.
    const Ran resumed = run("--resume en.rec --plain", "</dev/null", "LANG=fi_FI.UTF-8");
    EXPECT_EQ(resumed.status, 129) << resumed.err;
    EXPECT_EQ(resumed.err, "");

    for (const std::string args :
         {"--replay en.rec --lang fi", "--replay en.rec --export x.gif --lang fi",
          "--resume en.rec --plain --lang fi", "--replay career.rec --lang en"}) {
        const Ran r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        expectOneLine(r, "--lang", args);
        EXPECT_FALSE(fs::exists(dir / "x.gif"));
    }
    // A language this build does not have is named, and nothing is played.
    std::string foreign = readFile(dir / "en.rec");
    foreign.replace(foreign.find("\nl en\n"), 6, "\nl xx\n");
    std::ofstream(dir / "xx.rec", std::ios::binary) << foreign;
    const Ran r = run("--replay xx.rec");
    EXPECT_EQ(r.status, 1);
    expectOneLine(r, "\"xx\"", "xx.rec");
}

// Word lists other than the run's are refused before anything is played or written, by
// --replay and --export as by --resume.
TEST_F(Runs, OtherWordListsAreRefusedAtOnce) {
    std::string other = readFile(dir / "career.rec");
    const std::size_t w = other.find("\nw ") + 3;
    other[w] = other[w] == '0' ? '1' : '0';
    std::ofstream(dir / "other.rec", std::ios::binary) << other;
    for (const std::string args :
         {"--replay other.rec", "--replay other.rec --export o.gif", "--resume other.rec"}) {
        const Ran r = run(args);
        EXPECT_EQ(r.status, 1) << args;
        expectOneLine(r,
                      "other.rec: line 2: the word lists found here are not the ones the run "
                      "was played with",
                      args);
        EXPECT_EQ(r.out, "") << args;
        EXPECT_FALSE(fs::exists(dir / "o.gif"));
    }
    EXPECT_EQ(readFile(dir / "other.rec"), other);
}

// An end signal during an export ends it as a failure with 128 + N, one line, and no file.
TEST_F(Runs, AnEndSignalStopsAnExportAndTakesItsFile) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        const fs::path out = dir / "o.gif";
        int feed = -1;
        const pid_t pid = start(
            {"--replay", "career.rec", "--export", "o.gif", "--scale", "4", "--idle-limit", "0"},
            feed);
        ::close(feed);
        ASSERT_TRUE(eventually([&] { return fs::exists(out); })) << "the export never began";
        ::kill(pid, sig);
        EXPECT_EQ(waitFor(pid), 128 + sig) << "signal " << sig;
        EXPECT_FALSE(fs::exists(out)) << "signal " << sig;
        const std::string name = sig == SIGINT    ? "SIGINT"
                                 : sig == SIGTERM ? "SIGTERM"
                                 : sig == SIGHUP  ? "SIGHUP"
                                                  : "SIGQUIT";
        Ran r;
        r.err = readFile(dir / "err.txt");
        expectOneLine(r, "o.gif: not exported: stopped by " + name, name);
    }
}

// A replay's final screen that cannot be written is a failure, said as --help says it.
TEST_F(Runs, AReplayThatCannotBeWrittenFails) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Ran r;
    int feed = -1;
    const int full = ::open("/dev/full", O_WRONLY);
    const pid_t toFull = start({"--replay", "career.rec"}, feed, full);
    ::close(full);
    ::close(feed);
    EXPECT_EQ(waitFor(toFull), 1);
    r.err = readFile(dir / "err.txt");
    expectOneLine(r, "cannot write to standard output", "/dev/full");
    // A pipe whose reader has gone.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const pid_t pid = start({"--replay", "career.rec"}, feed, fds[1]);
    ::close(fds[1]);
    ::close(feed);
    EXPECT_EQ(waitFor(pid), 1);
    r.err = readFile(dir / "err.txt");
    expectOneLine(r, "cannot write to standard output", "closed pipe");
}

// A part that begins past the run's end is refused as a screen past its last one is.
TEST_F(Runs, APartPastTheRunsEndIsRefused) {
    for (const std::string from : {"99999", "'#999'", "100:00"}) {
        const Ran r = run("--replay career.rec --export o.gif --from " + from);
        EXPECT_EQ(r.status, 2) << from;
        expectOneLine(r, "--from", from);
        EXPECT_NE(r.err.find("see --help"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "o.gif")) << from;
    }
    // Just past the end, as the refusal gives its length, and just before it.
    const Ran far = run("--replay career.rec --export o.cast --from 99999");
    const std::size_t at = far.err.find("the run lasts ");
    ASSERT_NE(at, std::string::npos) << far.err;
    const double length = std::strtod(far.err.c_str() + at + 14, nullptr);
    ASSERT_GT(length, 10);
    const Ran past =
        run("--replay career.rec --export o.cast --from " + std::to_string(length + 1));
    EXPECT_EQ(past.status, 2);
    EXPECT_NE(past.err.find("the run lasts "), std::string::npos) << past.err;
    EXPECT_EQ(
        run("--replay career.rec --export o.cast --from " + std::to_string(length - 5)).status, 0);
    // A screen just past the last one, for either end, as the refusal counts them; the last
    // screen itself is a part.
    const Ran many = run("--replay career.rec --export o.cast --force --from '#999'");
    const std::size_t has = many.err.find("the run has ");
    ASSERT_NE(has, std::string::npos) << many.err;
    const int screens = std::atoi(many.err.c_str() + has + 12);
    ASSERT_GT(screens, 2);
    const std::string next = "'#" + std::to_string(screens + 1) + "'";
    for (const std::string& bound : {"--from " + next, "--to " + next}) {
        const Ran r = run("--replay career.rec --export o.cast --force " + bound);
        EXPECT_EQ(r.status, 2) << bound;
        EXPECT_NE(r.err.find("the run has "), std::string::npos) << bound << ": " << r.err;
    }
    EXPECT_EQ(
        run("--replay career.rec --export o.cast --force --from '#" + std::to_string(screens) + "'")
            .status,
        0);
}

// Games started together on one runs folder each keep their own run.
TEST_F(Runs, GamesStartedInOneSecondEachKeepTheirRun) {
    constexpr int kGames = 6;
    std::vector<pid_t> games;
    std::vector<int> feeds;
    for (int i = 0; i < kGames; ++i) {
        int feed = -1;
        games.push_back(start({"--plain"}, feed));
        feeds.push_back(feed);
    }
    const fs::path runs = state / "kalmaritari";
    const auto count = [&] {
        std::error_code ec;
        int n = 0;
        for (fs::directory_iterator it(runs, ec), end; !ec && it != end; it.increment(ec)) ++n;
        return n;
    };
    EXPECT_TRUE(eventually([&] { return count() == kGames; })) << count();
    for (const int feed : feeds) ::close(feed);
    for (const pid_t pid : games) EXPECT_EQ(waitFor(pid), 129);
    EXPECT_EQ(count(), kGames);
    for (fs::directory_iterator it(runs), end; it != end; ++it)
        EXPECT_NE(readFile(it->path()).find("\ne\n"), std::string::npos) << it->path();
}

// A run being played is that game's: --resume of it is refused, and the last unfinished run
// taken up by --resume alone is another one.
TEST_F(Runs, ARunBeingPlayedIsNotTakenUpByAnother) {
    fs::create_directories(state / "kalmaritari");
    ASSERT_EQ(run("--plain", "</dev/null").status, 129);  // an unfinished run, not held
    int feed = -1;
    const pid_t game = start({"--plain"}, feed);
    const auto runs = [&] {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(state / "kalmaritari"))
            found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    };
    ASSERT_TRUE(eventually([&] { return runs().size() == 2; }));
    const fs::path earlier = runs()[0], held = runs()[1];
    const std::string heldText = readFile(held);

    const Ran refused = run("--resume '" + held.string() + "' --plain");
    EXPECT_EQ(refused.status, 1);
    expectOneLine(refused, "being played by another game", "--resume FILE");
    const Ran picked = run("--resume --plain", "</dev/null");
    EXPECT_EQ(picked.status, 129) << picked.err;
    EXPECT_EQ(picked.err, "");
    EXPECT_NE(readFile(earlier).find("\ne\n"), std::string::npos);

    ::close(feed);
    EXPECT_EQ(waitFor(game), 129);
    EXPECT_TRUE(readFile(held).starts_with(heldText));
    // Let go with its game: now it can be taken up.
    EXPECT_EQ(run("--resume '" + held.string() + "' --plain", "</dev/null").status, 129);
}

// --export and --record never write through a link in their file's place, not even one to
// nothing; --force replaces the link itself.
TEST_F(Runs, LinksAreNeverWrittenThrough) {
    std::ofstream(dir / "victim.txt") << "mine";
    const struct {
        std::string args, file;
        int status;  // without --force
    } cases[] = {
        {"--replay career.rec --export", "out.cast", 1},
        {"--plain --no-save --record", "out.rec", 1},
    };
    for (const auto& c : cases) {
        for (const std::string target : {"victim.txt", "nothere.txt"}) {
            const std::string what = c.args + " -> " + target;
            fs::remove(dir / c.file);
            fs::create_symlink(target, dir / c.file);
            const Ran refused = run(c.args + " " + c.file);
            EXPECT_EQ(refused.status, c.status) << what;
            expectOneLine(refused, "is there already", what);
            EXPECT_TRUE(fs::is_symlink(dir / c.file)) << what;
            EXPECT_FALSE(fs::exists(dir / "nothere.txt")) << what;

            const Ran forced = run(c.args + " " + c.file + " --force");
            EXPECT_TRUE(forced.status == 0 || forced.status == 129) << what << forced.err;
            EXPECT_FALSE(fs::is_symlink(dir / c.file)) << what;
            EXPECT_TRUE(fs::is_regular_file(dir / c.file)) << what;
            EXPECT_GT(fs::file_size(dir / c.file), 0u) << what;
            EXPECT_EQ(readFile(dir / "victim.txt"), "mine") << what;
            EXPECT_FALSE(fs::exists(dir / "nothere.txt")) << what;
        }
    }
    // Nor is the recording itself exported over, by its own name or by another link to it.
    fs::copy_file(dir / "career.rec", dir / "career.cast", fs::copy_options::overwrite_existing);
    fs::remove(dir / "also.cast");
    fs::create_hard_link(dir / "career.cast", dir / "also.cast");
    const std::string kept = readFile(dir / "career.cast");
    for (const std::string out : {"career.cast", "also.cast"}) {
        const Ran r = run("--replay career.cast --export " + out + " --force");
        EXPECT_EQ(r.status, 1) << out;
        expectOneLine(r, "is the recording itself", out);
        EXPECT_EQ(readFile(dir / "career.cast"), kept) << out;
    }
}

}  // namespace
}  // namespace kr
