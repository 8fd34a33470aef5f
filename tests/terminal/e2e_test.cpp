// The real program in a pseudo-terminal, driven through a terminal emulator as a player would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    explicit Game(int rows = kRowsE2e, int cols = kColsE2e)
        : child(rows, cols, {KR_GAME_BINARY}, fixture.dir.string(),
                {"TERM=xterm-256color", "COLORTERM=truecolor", "LC_ALL=C.UTF-8"}) {}
};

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
