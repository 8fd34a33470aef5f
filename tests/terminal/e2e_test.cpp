// The real program in a pseudo-terminal, driven through a terminal emulator as a player would.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "emulator.h"
#include "fd_reading.h"
#include "model_frames.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRowsE2e = 30, kColsE2e = 100;

// A folder with six small word lists, removed afterwards.
struct Fixture {
    fs::path dir;
    Fixture() {
        char name[] = "/tmp/kr-e2e-XXXXXX";
        dir = mkdtemp(name);
        const char* files[] = {"Nimet.txt", "Nimet2.txt", "jengit.txt",
                               "autot.txt", "Syy1.txt",   "Syy2.txt"};
        for (const char* f : files) {
            std::ofstream out(dir / f, std::ios::binary);
            out << "Matti\r\nTeppo\r\n\x8e\x86ij\x84\r\n";  // the last is "Äåijä" in code page 437
        }
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

struct Game {
    Fixture fixture;
    PtyChild child;
    explicit Game(int rows = kRowsE2e, int cols = kColsE2e,
                  const std::vector<std::string>& argv = {KR_GAME_BINARY})
        : child(rows, cols, argv, fixture.dir.string(),
                {"TERM=xterm-256color", "COLORTERM=truecolor", "LC_ALL=C.UTF-8"}) {}
};

// `--replay FILE` in `dir`: its exit status, and what it said on stderr.
int replayStatus(const fs::path& dir, const std::string& file, std::string& said) {
    const fs::path err = dir / "replay.err";
    const int st = std::system(("cd " + dir.string() + " && " KR_GAME_BINARY " --replay " + file +
                                " >/dev/null 2>" + err.string())
                                   .c_str());
    std::ifstream in(err);
    said.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TermView expectedHub(int rows, int cols) {
    return layoutView(canvasOf(firstHub()->frame(), ColourDepth::Direct), rows, cols);
}

// From whatever start screen there is to the first hub, drawn in full.
void playToHub(PtyChild& c) {
    ASSERT_TRUE(c.waitFor([&] {
        return c.emu.shows("(U) Uusi peli") || c.emu.shows("Anna nimi:") || c.emu.shows("|raha:");
    })) << c.emu.text();
    if (c.emu.shows("(U) Uusi peli")) c.send("u");
    if (!c.emu.shows("|raha:")) {
        ASSERT_TRUE(c.waitForText("Anna nimi:")) << c.emu.text();
        c.send("Testi\r");
    }
    const TermView hub = expectedHub(c.emu.rows(), c.emu.cols());
    ASSERT_TRUE(c.waitFor([&] { return differences(c.emu, hub).empty(); }))
        << differences(c.emu, hub) << c.emu.text();
}

// The terminal as it was before the game: primary screen, cursor shown, line wrap on, and
// the modes the pseudo-terminal started with.
void expectRestored(PtyChild& c) {
    EXPECT_FALSE(c.emu.altScreen());
    EXPECT_TRUE(c.emu.cursorVisible());
    termios now{};
    tcgetattr(c.master, &now);
    EXPECT_EQ(now.c_lflag, c.initial.c_lflag);
    EXPECT_EQ(now.c_iflag, c.initial.c_iflag);
    EXPECT_EQ(now.c_oflag, c.initial.c_oflag);
    EXPECT_FALSE(c.emu.shows("Moraali"));  // the game's screen went with the alternate screen
    const int row = c.emu.cursor().row;
    c.emu.feed("\r" + std::string(static_cast<std::size_t>(c.emu.cols()) + 3, 'w'));
    EXPECT_EQ(c.emu.rowText(row + 1 < c.emu.rows() ? row + 1 : row), "www") << "no line wrap";
}

TEST(EndToEnd, APlayerStartsAGameUsesKeysAndQuits) {
    Game g;
    PtyChild& c = g.child;
    playToHub(c);
    if (HasFatalFailure()) return;

    // Keys that are no choice do nothing; an arrow's bytes never act as the letters in them
    // ("\x1b[D" would otherwise be D, the dealers).
    c.send("x\x1b[A\x1b[D\x1bOD\x1b[24~\x1b[<0;5;5M");
    c.send("p");
    ASSERT_TRUE(c.waitForText("Oletko varma?")) << c.emu.text();
    ASSERT_TRUE(c.waitFor([&] { return c.emu.cursorVisible(); })) << c.emu.text();
    c.send("ä");
    ASSERT_TRUE(c.waitForText("? ä")) << c.emu.text();
    EXPECT_TRUE(c.emu.cursorVisible());
    c.send("\x7f");
    ASSERT_TRUE(c.waitFor([&] { return !c.emu.shows("? ä"); }));
    c.send("n\r");
    const TermView hub = expectedHub(kRowsE2e, kColsE2e);
    ASSERT_TRUE(c.waitFor([&] { return differences(c.emu, hub).empty(); })) << c.emu.text();
    EXPECT_FALSE(c.emu.cursorVisible());

    c.send("P");
    ASSERT_TRUE(c.waitFor([&] { return c.emu.cursorVisible(); })) << c.emu.text();
    c.send("k\r");
    ASSERT_TRUE(c.waitForText("Press a key")) << c.emu.text();
    c.send(" ");
    c.send("\x1b");  // Esc ends the melt
    const int status = c.waitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectRestored(c);
}

// A short career to bankruptcy in the terminal enters the hall of fame, as the terminal's.
TEST(EndToEnd, ABankruptcyEntersTheHallOfFame) {
    Fixture fixture;
    const std::string state = "XDG_STATE_HOME=" + (fixture.dir / "state").string();
    PtyChild c(kRowsE2e, kColsE2e, {KR_GAME_BINARY}, fixture.dir.string(),
               {"TERM=xterm-256color", "COLORTERM=truecolor", "LC_ALL=C.UTF-8", state});
    playToHub(c);
    if (HasFatalFailure()) return;
    // The drug den charges up to 1800 a visit: thirty visits spend the 11000 it takes.
    for (int visit = 0; visit < 30; ++visit) {
        c.send("h");
        ASSERT_TRUE(c.waitFor([&] { return !c.emu.shows("(D) Diilerit"); })) << c.emu.text();
        c.send(" ");
        ASSERT_TRUE(c.waitForText("(D) Diilerit")) << c.emu.text();
    }
    c.send("s");
    const int status = c.waitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const fs::path out = fixture.dir / "hall.tsv";
    ASSERT_EQ(std::system((state + " " KR_GAME_BINARY " --hall --tsv >" + out.string()).c_str()),
              0);
    std::ifstream in(out);
    const std::string tsv(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(tsv.find("\n1\tTesti\tbankrupt\t15\t-"), std::string::npos) << tsv;
    EXPECT_NE(tsv.find("\tfi\tterminal\t"), std::string::npos) << tsv;
}

// The locale's language as gettext reads it picks English; its menus' letters play.
TEST(EndToEnd, InAnEnglishLocaleTheEnglishLettersPlay) {
    Fixture fixture;
    PtyChild c(kRowsE2e, kColsE2e, {KR_GAME_BINARY}, fixture.dir.string(),
               {"TERM=xterm-256color", "COLORTERM=truecolor", "LC_ALL=en_GB.UTF-8"});
    // What shows, then what the player types there.
    const std::pair<const char*, const char*> steps[] = {
        {"(N) New game", "n"},    {"Your name:", "Tester\r"},
        {"(W) Weapon shop", "w"}, {"Welcome to the biggest gun shop in the land!", "q"},
        {"|money:", "q"},         {"Are you sure?", "y\r"},
    };
    for (const auto& [shown, typed] : steps) {
        ASSERT_TRUE(c.waitForText(shown)) << c.emu.text();
        c.send(typed);
    }
    ASSERT_TRUE(c.waitForText("Thank you for playing")) << c.emu.text();
    EXPECT_FALSE(c.emu.shows("Kiitos"));
    c.send(" ");
    c.send("\x1b");
    const int status = c.waitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A speech server that never answers holds the game for a moment only; that it plays on
// without speech is said before the full screen and again after it, where both stay.
TEST(EndToEnd, SpeechThatIsNotThereIsSaidBeforeAndAfterTheFullScreen) {
    Fixture fixture;
    PtyChild c(kRowsE2e, kColsE2e, {KR_GAME_BINARY, "--speak", "--no-save"}, fixture.dir.string(),
               {"TERM=xterm-256color", "COLORTERM=truecolor", "LC_ALL=C.UTF-8",
                "LD_LIBRARY_PATH=" KR_SPEECHD_DIR, "KR_SPEECHD_STANDIN=hang-open"});
    ASSERT_TRUE(c.waitForText("(U) Uusi peli")) << c.emu.text();
    c.send("p");
    ASSERT_TRUE(c.waitForText("Oletko Varma?")) << c.emu.text();
    c.send("k\r");
    ASSERT_TRUE(c.waitForText("Press a key")) << c.emu.text();
    c.send(" ");
    c.send("\x1b");
    const int status = c.waitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string said =
        "puhetta ei ole saatavilla (speech-dispatcher ei vastaa); peli jatkuu ilman sitä";
    const std::string text = c.emu.text();
    std::size_t times = 0;
    for (auto at = text.find(said); at != std::string::npos; at = text.find(said, at + 1)) ++times;
    EXPECT_EQ(times, 2u) << text;
}

TEST(EndToEnd, CtrlCHangUpAndTerminationRestoreTheTerminal) {
    struct Case {
        const char* what;
        std::function<void(PtyChild&)> end;
        int status;
    };
    const Case cases[] = {
        {"Ctrl-C", [](PtyChild& c) { c.send("\x03"); }, 130},
        {"SIGHUP", [](PtyChild& c) { kill(c.pid, SIGHUP); }, 129},
        {"SIGTERM", [](PtyChild& c) { kill(c.pid, SIGTERM); }, 143},
    };
    for (const Case& k : cases) {
        Game g;
        playToHub(g.child);
        if (HasFatalFailure()) return;
        k.end(g.child);
        const int status = g.child.waitExit();
        ASSERT_TRUE(WIFEXITED(status)) << k.what << " " << status;
        EXPECT_EQ(WEXITSTATUS(status), k.status) << k.what;
        expectRestored(g.child);
    }
}

// Every signal whose default action ends the program, sent at the hub and again in the middle of
// a flash: an end request ends the
// run as Ctrl-C does, with 128 + N and a whole recording; a fault gives the terminal back and
// takes its default action, leaving a recording that replays up to its last line; SIGPIPE and
// SIGXFSZ are ignored (a write fails instead) and the game plays on.
TEST(EndToEnd, EverySignalThatWouldEndTheProgramRestoresTheTerminalAndKeepsTheRecording) {
    enum What { End, Fault, Ignored };
    const struct {
        int sig;
        What what;
    } cases[] = {
        {SIGHUP, End},       {SIGINT, End},    {SIGTERM, End},   {SIGUSR1, End},
        {SIGUSR2, End},      {SIGALRM, End},   {SIGVTALRM, End}, {SIGPROF, End},
        {SIGIO, End},        {SIGPWR, End},    {SIGSTKFLT, End}, {SIGRTMIN, End},
        {SIGRTMIN + 5, End}, {SIGRTMAX, End},  {SIGQUIT, Fault}, {SIGILL, Fault},
        {SIGTRAP, Fault},    {SIGABRT, Fault}, {SIGBUS, Fault},  {SIGFPE, Fault},
        {SIGSEGV, Fault},    {SIGSYS, Fault},  {SIGXCPU, Fault}, {SIGPIPE, Ignored},
        {SIGXFSZ, Ignored},
    };
    // Each case takes a game to its hub: they run side by side, a few at a time.
    auto check = [](int sig, What what, bool midFlash) {
        const std::string name = std::string(strsignal(sig)) + (midFlash ? " mid-flash" : "");
        Game g(kRowsE2e, kColsE2e, {KR_GAME_BINARY, "--record", "run.rec"});
        PtyChild& c = g.child;
        playToHub(c);
        if (HasFatalFailure()) return;
        if (midFlash) {
            c.send("p");  // the quit question's flash comes first
            c.pump(0.05);
        }
        kill(c.pid, sig);
        if (what == Ignored) {
            c.pump(0.3);
            EXPECT_FALSE(c.exited) << name;
            if (!midFlash) c.send("p");  // still playing
            EXPECT_TRUE(c.waitForText("Oletko varma?")) << name << "\n" << c.emu.text();
            kill(c.pid, SIGTERM);
        }
        const int status = c.waitExit();
        const int expected = what == Ignored ? 128 + SIGTERM : 128 + sig;
        if (what == Fault) {
            // The default action, or a sanitizer's report and its exit status.
            EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
                << name << " " << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << name << " " << status;
            EXPECT_EQ(WEXITSTATUS(status), expected) << name;
        }
        expectRestored(c);
        std::string said;
        const int replayed = replayStatus(g.fixture.dir, "run.rec", said);
        if (what == Fault) {
            EXPECT_EQ(replayed, 1) << name << ": " << said;
            EXPECT_NE(said.find("without its end line"), std::string::npos) << name << ": " << said;
        } else {
            EXPECT_EQ(replayed, expected) << name << ": " << said;
            EXPECT_EQ(said, "") << name;
        }
    };
    constexpr std::size_t kAtOnce = 10;
    const std::size_t runs = 2 * std::size(cases);
    for (std::size_t first = 0; first < runs; first += kAtOnce) {
        std::vector<std::thread> running;
        for (std::size_t i = first; i < std::min(first + kAtOnce, runs); ++i) {
            const auto& k = cases[i / 2];
            running.emplace_back(check, k.sig, k.what, i % 2 == 1);
        }
        for (std::thread& t : running) t.join();
    }
}

// A recording that cannot be written (a file size limit of 1 kB, a full disk: a 4 kB tmpfs
// where the test may mount one) is said at once: the run ends with status 1, the terminal is
// given back, and the file replays up to where it stops.
TEST(EndToEnd, ARecordingThatCannotBeWrittenEndsTheRunAndStaysReplayable) {
    const bool mayMount =
        std::system("unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs /mnt' 2>/dev/null") == 0;
    const struct {
        const char* what;
        std::string script;  // run in the fixture's folder; leaves the recording as run.rec
        std::string said;
    } cases[] = {
        {"a file size limit", "ulimit -f 1 && exec " KR_GAME_BINARY " --record run.rec",
         "run.rec: cannot write the recording: File too large"},
        {"a full disk",
         "mkdir full && exec unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs full "
         "&& " KR_GAME_BINARY " --record full/run.rec; s=$?; cp full/run.rec run.rec; exit $s'",
         "full/run.rec: cannot write the recording: No space left on device"},
    };
    for (const auto& k : cases) {
        if (k.script.find("tmpfs") != std::string::npos && !mayMount) continue;
        Game g(kRowsE2e, kColsE2e, {"/bin/sh", "-c", k.script});
        PtyChild& c = g.child;
        playToHub(c);
        if (HasFatalFailure()) return;
        for (int i = 0; i < 400 && !c.exited && c.emu.altScreen(); ++i) {
            c.send("xxxxxxxxxx");  // no choice at the hub: each is one more line recorded
            c.pump(0.01);
        }
        const int status = c.waitExit();
        ASSERT_TRUE(WIFEXITED(status)) << k.what << " " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1) << k.what;
        expectRestored(c);
        EXPECT_TRUE(c.emu.shows(k.said)) << k.what << "\n" << c.emu.text();
        EXPECT_GT(fs::file_size(g.fixture.dir / "run.rec"), 0u) << k.what;
        std::string said;
        EXPECT_EQ(replayStatus(g.fixture.dir, "run.rec", said), 1) << k.what;
        EXPECT_NE(said.find("without its end line"), std::string::npos) << k.what << ": " << said;
    }
}

// --replay plays a recording as it reads it: a long one (here four million keys at the hub,
// 20 MB) costs no more memory than a short one.
TEST(EndToEnd, AReplayTakesTheMemoryOfALineNotOfTheRecording) {
    Game g(kRowsE2e, kColsE2e, {KR_GAME_BINARY, "--record", "run.rec"});
    playToHub(g.child);
    if (HasFatalFailure()) return;
    kill(g.child.pid, SIGTERM);
    const int recorded = g.child.waitExit();
    ASSERT_TRUE(WIFEXITED(recorded) && WEXITSTATUS(recorded) == 143) << recorded;
    const fs::path rec = g.fixture.dir / "run.rec";
    std::string text;
    {
        std::ifstream in(rec);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t end = text.rfind("x 143\n");
    ASSERT_NE(end, std::string::npos) << text;
    {
        std::ofstream out(rec, std::ios::binary);
        out << text.substr(0, end);
        const std::string keys = [] {
            std::string k;
            for (int i = 0; i < 100000; ++i) k += "k 78\n";  // x: no choice at the hub
            return k;
        }();
        for (int i = 0; i < 40; ++i) out << keys;
        out << text.substr(end);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(g.fixture.dir.c_str()) != 0) _exit(120);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        // Under AddressSanitizer freed memory waits in its quarantine (256 MB): that is not the
        // replay's to count.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":quarantine_size_mb=1").c_str(),
                 1);
        execl(KR_GAME_BINARY, KR_GAME_BINARY, "--replay", "run.rec", static_cast<char*>(nullptr));
        _exit(121);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 143);  // played to the recorded end
    EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "kB at most";
}

TEST(EndToEnd, TheTerminalGoingAwayEndsTheProgram) {
    Game g;
    playToHub(g.child);
    if (HasFatalFailure()) return;
    close(g.child.master);
    g.child.master = -1;
    for (int i = 0; i < 400 && !g.child.reap(false); ++i) usleep(50000);
    EXPECT_TRUE(g.child.exited) << "still running after its terminal went away";
}

TEST(EndToEnd, ASmallWindowAsksForRoomAndPlaysNoKeyTypedBlind) {
    Game g(20, 60);
    PtyChild& c = g.child;
    ASSERT_TRUE(c.waitForText("80×24")) << c.emu.text();
    c.send("uTesti\r");  // a new game and a name, typed where nothing can be seen
    ASSERT_TRUE(c.waitFor([&] { return c.emu.bells() > 0; })) << "no bell for a dropped key";
    c.resize(25, 80);
    ASSERT_TRUE(c.waitForText("(U) Uusi peli")) << c.emu.text();
    EXPECT_FALSE(c.emu.shows("80×24"));
    c.pump(0.5);
    EXPECT_FALSE(c.emu.shows("Anna nimi:")) << c.emu.text();
    EXPECT_FALSE(c.emu.shows("|raha:"));
}

TEST(EndToEnd, AnASCIILocaleGetsStandInsAndItsTypedLettersAreRead) {
    Fixture fixture;
    PtyChild c(25, 80, {KR_GAME_BINARY}, fixture.dir.string(),
               {"TERM=xterm-256color", "COLORTERM=truecolor", "LC_ALL=C"});
    ASSERT_TRUE(c.waitForText("(U) Uusi peli")) << c.emu.text();
    c.send("i");
    ASSERT_TRUE(c.waitForText("kaynyt agentti")) << c.emu.text();
    for (int r = 0; r < 25; ++r) {  // the 80-column row stays on its row
        if (c.emu.rowText(r).find("kaynyt") != std::string::npos) {
            EXPECT_NE(c.emu.rowText(r).find("saanut potkut."), std::string::npos) << c.emu.text();
        }
    }
    c.send("u");
    ASSERT_TRUE(c.waitForText("Anna nimi:")) << c.emu.text();
    c.send("M\xE4tti\r");  // as a terminal in a non-UTF-8 locale types ä
    ASSERT_TRUE(c.waitForText("Matti")) << c.emu.text();
    for (unsigned char b : c.raw) ASSERT_LT(b, 0x80) << "8-bit output to an ASCII terminal";
}

// tmux takes an APC string it does not know for the pane's title, which its status line shows.
TEST(EndToEnd, InTmuxTheStartUpQuestionsLeaveThePaneTitleAlone) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    Fixture fixture;
    const std::string tmux = "tmux -L kr-e2e-" + std::to_string(getpid()) + " ";
    auto output = [](const std::string& command) {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return out;
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
        return out;
    };
    ASSERT_EQ(
        std::system((tmux + "-f /dev/null new-session -d -x 80 -y 25 'cd " + fixture.dir.string() +
                     " && LC_ALL=C.UTF-8 " KR_GAME_BINARY "' >/dev/null 2>&1")
                        .c_str()),
        0);
    std::string screen;
    for (int i = 0; i < 200 && screen.find("(U) Uusi peli") == std::string::npos; ++i) {
        usleep(50000);
        screen = output(tmux + "capture-pane -p 2>/dev/null");
    }
    const std::string title = output(tmux + "display -p '#{pane_title}' 2>/dev/null");
    std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
    ASSERT_NE(screen.find("(U) Uusi peli"), std::string::npos) << screen;
    EXPECT_EQ(title.find("Gi="), std::string::npos) << title;
}

TEST(EndToEnd, MissingWordListsNameEveryPlaceTried) {
    // A copy of the program in a folder of its own, started from another without lists: no
    // folder it looks in has them.
    Fixture empty, home;
    for (const auto& f : fs::directory_iterator(empty.dir)) fs::remove(f.path());
    for (const auto& f : fs::directory_iterator(home.dir)) fs::remove(f.path());
    const fs::path program = home.dir / "kalmaritari";
    fs::copy_file(KR_GAME_BINARY, program);
    PtyChild c(25, 200, {program.string()}, empty.dir.string(), {"TERM=xterm-256color"});
    const int status = c.waitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string said = c.emu.text();
    EXPECT_NE(said.find("Nimet.txt"), std::string::npos) << said;
    EXPECT_NE(said.find(home.dir.filename().string()), std::string::npos) << said;
    EXPECT_NE(said.find("share/kalmaritari"), std::string::npos) << said;
    EXPECT_NE(said.find("(looked in ."), std::string::npos) << said;
}

TEST(EndToEnd, WithoutATerminalItSaysSoAndEndsWithStatus2) {
    Fixture fixture;
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(fixture.dir.c_str()) != 0) _exit(120);
        // With a display the game would open its window instead: this is the bare case.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        execl(KR_GAME_BINARY, KR_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(121);
    }
    close(err[1]);
    const std::string message = readToEndAndClose(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(message.find("not a terminal"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

}  // namespace
}  // namespace kr::test
