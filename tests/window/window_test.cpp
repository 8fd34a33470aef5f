// The window on a real X server: keys through XTest, the picture read back from the server
// and compared pixel for pixel with the rasterizer's picture of the same frame, which the
// headless platform produces from the same keys.
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <thread>

#include "core/language.h"
#include "pictures.h"

namespace kr::test {
namespace {

class WindowOnX : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = new XServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->ok()) GTEST_SKIP() << server_->error;
    }
    static XServer* server_;
};
XServer* WindowOnX::server_ = nullptr;

// The window's inside at --scale 1: the picture centred on black.
Image inWindow(const Image& picture, int width = kTextPixelWidth, int height = kTextPixelHeight) {
    return centred(picture, width, height);
}

// Every pixel repeated `n` times across and down.
Image scaled(const Image& p, int n) {
    Image s{p.width * n, p.height * n, {}};
    s.rgba.resize(static_cast<std::size_t>(s.width) * s.height * 4);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            std::memcpy(&s.rgba[(static_cast<std::size_t>(y) * s.width + x) * 4],
                        &p.rgba[(static_cast<std::size_t>(y / n) * p.width + x / n) * 4], 4);
    return s;
}

void toFarewell(HeadlessPlatform& p) {
    toHub(p);
    p.press("p");
    p.type("k");
}

#define EXPECT_PICTURE(game, want, what) EXPECT_PICTURE_WITHIN(game, want, what, 30s)

// The window's picture once it is `width` pixels wide (a new size takes the server a moment),
// or as it is after 5 s.
Image captureOnceWide(Game& game, int width) {
    Image seen;
    for (int i = 0; i < 100 && (seen = game.capture()).width != width; ++i)
        std::this_thread::sleep_for(50ms);
    return seen;
}

// The game's window opens on the title.
void expectWindowOnTitle(Game& game) {
    ASSERT_TRUE(game.waitForWindow()) << game.errors();
    EXPECT_PICTURE(game, headlessPicture(toTitle), "title");
}

// From the title to the first hub: the title shows, then a new game for "testi" starts.
void titleToNewGame(Game& game) {
    EXPECT_PICTURE(game, headlessPicture(toTitle), "title");
    game.tap("u");
    game.type("testi");
    game.tap("Return");
}

TEST_F(WindowOnX, TitleHubAndFarewellAreTheRasterizersPicturesPixelForPixel) {
    Game game(*server_, {"--window", "--scale", "1"});
    ASSERT_TRUE(game.waitForWindow()) << game.errors();
    titleToNewGame(game);
    const Image hub = headlessPicture(toHub);
    EXPECT_PICTURE(game, hub, "hub");

    // F12 saves the picture itself, unscaled; the game goes on.
    ASSERT_NO_FATAL_FAILURE(expectF12Saves(game, hub));

    game.tap("p");
    game.tap("k");
    game.tap("Return");
    const Image farewell = headlessPicture(toFarewell);
    ASSERT_EQ(farewell.width, kGraphicsPixelWidth);
    EXPECT_PICTURE(game, inWindow(farewell), "farewell");

    // A key starts the melt, Esc ends it and the game.
    game.tap("x");
    game.tap("Escape");
    EXPECT_EQ(game.waitExit(), kExitOk) << game.errors();
}

// With --lang en the window shows the English screens, chosen by the English letters.
TEST_F(WindowOnX, InEnglishTheEnglishScreensAndLetters) {
    Catalog english;
    ASSERT_EQ(loadCatalog("en", catalogDirs(KR_GAME_BINARY), english), "");
    Game game(*server_, {"--window", "--scale", "1", "--lang", "en"});
    ASSERT_TRUE(game.waitForWindow()) << game.errors();
    EXPECT_PICTURE(game, headlessPicture(toTitle, true, &english), "English title");
    game.tap("n");
    game.type("testi");
    game.tap("Return");
    const auto toEnglishHub = [](HeadlessPlatform& p) {
        p.press("n");
        p.type("testi");
    };
    EXPECT_PICTURE(game, headlessPicture(toEnglishHub, true, &english), "English hub");
    game.tap("q");
    game.tap("y");
    game.tap("Return");
    const auto toEnglishFarewell = [&](HeadlessPlatform& p) {
        toEnglishHub(p);
        p.press("q");
        p.type("y");
    };
    EXPECT_PICTURE(game, inWindow(headlessPicture(toEnglishFarewell, true, &english)),
                   "English farewell");
    game.tap("x");
    game.tap("Escape");
    EXPECT_EQ(game.waitExit(), kExitOk) << game.errors();
}

// The window's rows of the table of careers: a run played in English (by --lang, or by the
// environment) is replayed and resumed in English with no --lang; a replay cut off ends on a
// key with status 0, its title bar saying that the recording has ended.
TEST_F(WindowOnX, ACareersLanguageGoesWithItsRecording) {
    Catalog english;
    ASSERT_EQ(loadCatalog("en", catalogDirs(KR_GAME_BINARY), english), "");
    const auto toEnglishHub = [](HeadlessPlatform& p) {
        p.press("n");
        p.type("testi");
    };
    const struct {
        const char* what;
        std::vector<std::string> lang, env;
        bool resume;  // else replayed
    } rows[] = {
        {"English by --lang, replayed", {"--lang", "en"}, {"LC_ALL=C.UTF-8"}, false},
        {"English by LANG, resumed after a kill", {}, {"LC_ALL=", "LANG=en_GB.UTF-8"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args{"--window", "--scale", "1", "--record", "run.rec"};
        args.insert(args.end(), row.lang.begin(), row.lang.end());
        Game live(*server_, args, row.env);
        ASSERT_TRUE(live.waitForWindow()) << live.errors();
        live.tap("n");
        live.type("testi");
        live.tap("Return");
        EXPECT_PICTURE(live, headlessPicture(toEnglishHub, true, &english), "English hub");
        if (row.resume) {
            ::kill(live.pid(), SIGKILL);
        } else {
            live.close();
        }
        live.waitExit();
        const std::string rec = live.dir() + "/run.rec";
        if (!row.resume) {
            // Shown to its end in its own time; the note stays until a key.
            Game replay(*server_, {"--replay", rec, "--window", "--scale", "1", "--speed", "4"},
                        {"LC_ALL=C.UTF-8"});
            ASSERT_TRUE(replay.waitForWindow()) << replay.errors();
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (replay.title().find("The recording has ended") == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(50ms);
            EXPECT_NE(replay.title().find("The recording has ended"), std::string::npos)
                << replay.title();
            replay.tap("x");
            EXPECT_EQ(replay.waitExit(), kExitOk) << replay.errors();
            continue;
        }
        Game resumed(*server_, {"--resume", rec, "--window", "--scale", "1"}, row.env);
        ASSERT_TRUE(resumed.waitForWindow()) << resumed.errors();
        EXPECT_PICTURE(resumed, headlessPicture(toEnglishHub, true, &english), "resumed hub");
        resumed.tap("q");
        resumed.tap("y");
        resumed.tap("Return");
        const auto toEnglishFarewell = [&](HeadlessPlatform& p) {
            toEnglishHub(p);
            p.press("q");
            p.type("y");
        };
        EXPECT_PICTURE(resumed, inWindow(headlessPicture(toEnglishFarewell, true, &english)),
                       "English farewell");
        resumed.tap("x");
        resumed.tap("Escape");
        EXPECT_EQ(resumed.waitExit(), kExitOk) << resumed.errors();
    }
}

// The melt lasts its own time (3000 passes held 1.5 ms each) whatever the display's refresh:
// the passes the pacer drops are not drawn by the reads of keys between them. With the GL
// renderer, whose every present waits for the vertical sync, it used to take 30 s.
TEST_F(WindowOnX, MeltTakesItsOwnTimeWithEveryRenderer) {
    const Image farewell = inWindow(headlessPicture(toFarewell));
    for (const char* renderer : {"", "opengl"}) {
        SCOPED_TRACE(renderer);
        Game game(*server_, {"--window", "--scale", "1"},
                  {*renderer ? std::string("SDL_RENDER_DRIVER=") + renderer : "SDL_RENDER_DRIVER"});
        ASSERT_TRUE(game.waitForWindow()) << game.errors();
        titleToNewGame(game);
        EXPECT_PICTURE(game, headlessPicture(toHub), "hub");
        game.tap("p");
        game.tap("k");
        game.tap("Return");
        EXPECT_PICTURE(game, farewell, "farewell");
        // Keys during the melt are read and ignored; the first after it ends the game.
        const auto start = std::chrono::steady_clock::now();
        game.tap("x");
        while (!game.exited() && std::chrono::steady_clock::now() - start < 60s) {
            std::this_thread::sleep_for(50ms);
            game.tap("space");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Not a measure of speed (the window's benchmark times it): the passes are held for
        // their time, and no present waits for the display's refresh (30 s at 60 Hz), with
        // room for a loaded machine and the sanitizers.
        EXPECT_GT(seconds, 4.0);
        EXPECT_LT(seconds, 20.0) << game.errors();
        EXPECT_EQ(game.waitExit(), kExitOk) << game.errors();
    }
}

// Xvfb's only GL is Mesa's llvmpipe, a thread per core and a hundred megabytes: where the GL
// could only be a software one the window draws with SDL's software renderer, and the
// picture is the same.
TEST_F(WindowOnX, NoSoftwareGlWhereThereIsNoGraphicsDevice) {
    std::error_code ec;
    if (std::filesystem::exists("/dev/dri", ec)) GTEST_SKIP() << "a graphics device is here";
    Game game(*server_, {"--window", "--scale", "1"}, {"SDL_RENDER_DRIVER"});
    expectWindowOnTitle(game);
    std::vector<std::string> threads;
    for (const auto& t :
         std::filesystem::directory_iterator("/proc/" + std::to_string(game.pid()) + "/task")) {
        std::ifstream comm(t.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.find("llvmpipe") != std::string::npos) threads.push_back(name);
    }
    EXPECT_TRUE(threads.empty()) << threads.size() << " threads, the first "
                                 << (threads.empty() ? "" : threads[0]);
    game.close();
    EXPECT_EQ(game.waitExit(), kExitHangUp) << game.errors();
}

// A career played to bankruptcy in the window enters the hall of fame, as the window's.
TEST_F(WindowOnX, ABankruptcyEntersTheHallOfFame) {
    std::string name = (std::filesystem::temp_directory_path() / "kr-window-hall-XXXXXX").string();
    const std::filesystem::path state = ::mkdtemp(name.data());
    const std::string env = "XDG_STATE_HOME=" + state.string();
    {
        Game game(*server_, {"--window", "--scale", "1"}, {env});
        expectWindowOnTitle(game);
        ASSERT_TRUE(playToBankruptcy(game, "ikkuna")) << game.errors();
        EXPECT_EQ(game.waitExit(60s), 0) << game.errors();
        EXPECT_EQ(game.errors(), "");
    }
    std::string out, err;
    EXPECT_EQ(runProgram({KR_GAME_BINARY, "--hall", "--tsv"}, {env}, out, err), 0) << err;
    EXPECT_NE(out.find("\n1\tikkuna\tbankrupt\t15\t-"), std::string::npos) << out;
    EXPECT_NE(out.find("\tfi\twindow\t"), std::string::npos) << out;
    std::error_code ec;
    std::filesystem::remove_all(state, ec);
}

TEST_F(WindowOnX, ShiftAloneEndsTheInfoPagesWait) {
    Game game(*server_, {"--window", "--scale", "1"});
    ASSERT_TRUE(game.waitForWindow()) << game.errors();
    const Image title = headlessPicture(toTitle);
    EXPECT_PICTURE(game, title, "title");
    game.tap("i");
    EXPECT_PICTURE(game, headlessPicture(toInfo), "info page");
    // A key pressed before the page's wait began would not end it.
    std::this_thread::sleep_for(300ms);
    game.tap("Shift_L");
    EXPECT_PICTURE(game, title, "title after Shift");
    game.close();
    game.waitExit();
}

// The game ends on its own with the bankruptcy line: it stays in the window until a key or
// the close, and goes to stdout as well. The drug den charges without a test and at random
// (the clock seeds it), so the run visits it until the money is surely gone.
TEST_F(WindowOnX, BankruptcyLineStaysUntilAKeyOrTheClose) {
    for (bool byKey : {true, false}) {
        Game game(*server_, {"--window", "--scale", "1"});
        ASSERT_TRUE(game.waitForWindow()) << game.errors();
        titleToNewGame(game);
        EXPECT_PICTURE(game, headlessPicture(toHub), "hub");
        // Each visit costs 0-1800 of the 11000 that bankruptcy takes. One key at a time, each
        // once its screen shows (and so waits): a key pressed before would not end the wait.
        // Space ends a visit, and the hub, reading it as its choice, drops it.
        const Image hub = headlessPicture(toHub);
        const auto atHub = [&](bool want) {
            for (int i = 0; i < 400; ++i) {
                const Image now = game.capture();
                if (now.width == hub.width && now.height == hub.height) {
                    // The menu's rows: the same at every hub, blank in the drug den.
                    const std::size_t from = 160 * 720 * 4, to = 304 * 720 * 4;
                    const bool same = std::equal(now.rgba.begin() + from, now.rgba.begin() + to,
                                                 hub.rgba.begin() + from);
                    if (same == want) return true;
                }
                std::this_thread::sleep_for(25ms);
            }
            return false;
        };
        for (int visit = 1; visit <= 30; ++visit) {
            ASSERT_TRUE(atHub(true)) << "visit " << visit << ": no hub";
            game.tap("h");
            ASSERT_TRUE(atHub(false)) << "visit " << visit << ": no drug den";
            game.tap("space");
        }
        ASSERT_TRUE(atHub(true)) << "no hub after the visits";
        game.tap("s");
        const std::string line = "Fyrkka loppu. Harmi! THE END.";
        for (int i = 0; i < 600 && game.output().find(line) == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_NE(game.output().find(line), std::string::npos) << game.output() << game.errors();
        // The window keeps the line: the same picture a while later, the same as F12 saves.
        std::this_thread::sleep_for(300ms);
        const Image end = game.capture();
        std::this_thread::sleep_for(700ms);
        EXPECT_EQ(differentPixels(game.capture(), end), 0) << "the line went away by itself";
        game.tap("F12");
        std::string shot;
        EXPECT_EQ(differentPixels(savedPicture(game.dir(), shot), end), 0) << shot;
        if (byKey)
            game.tap("space");
        else
            game.close();
        EXPECT_EQ(game.waitExit(), kExitOk) << game.errors();
    }
}

// The bell the console rings when its key queue overflows, through SDL's disk sound driver:
// a square wave of about 900 Hz for about 0.3 s.
TEST_F(WindowOnX, BellIsASquareWave) {
    Game game(*server_, {"--window", "--scale", "1"},
              {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=bell.raw"});
    expectWindowOnTitle(game);
    for (int i = 0; i < 40; ++i) game.tap("x");  // the title ignores x: the queue overflows
    // The sound device opens with the first bell; the beep is written as it plays. Waited for
    // (a loaded machine may take a while over the keys), then for the beep to be whole.
    const auto read = [&] {
        std::ifstream in(game.dir() + "/bell.raw", std::ios::binary);
        std::vector<std::int16_t> samples;
        for (std::int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
        return samples;
    };
    const auto sounded = [](const std::vector<std::int16_t>& s) {
        return std::any_of(s.begin(), s.end(), [](std::int16_t v) { return v != 0; });
    };
    for (int i = 0; i < 200 && !sounded(read()); ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(1000ms);
    game.close();
    EXPECT_EQ(game.waitExit(), 129) << game.errors();

    const std::vector<std::int16_t> samples = read();
    std::size_t first = samples.size(), last = 0, sounding = 0, flips = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0) continue;
        EXPECT_EQ(std::abs(samples[i]), 6000) << "sample " << i << ": not a square wave";
        first = std::min(first, i);
        last = i;
        ++sounding;
        if (i > 0 && samples[i - 1] != 0 && samples[i - 1] != samples[i]) ++flips;
    }
    ASSERT_GT(sounding, 0u) << "no bell in " << samples.size() << " samples";
    const double seconds = static_cast<double>(last - first + 1) / 44100;
    EXPECT_EQ(sounding, last - first + 1) << "the beep has gaps";
    EXPECT_GE(seconds, 0.29);
    EXPECT_LE(seconds, 3.0) << "one beep per overflowing key, each starting the beep again";
    EXPECT_NEAR(flips / 2.0 / seconds, 900, 30);
}

// Waiting for the player wakes nothing: no thread of the game is put on a CPU while nobody
// touches it, neither before a bell nor once the bell's sound device has been closed again.
TEST_F(WindowOnX, WaitingWakesNothingBeforeOrAfterABell) {
    Game game(*server_, {"--window", "--scale", "1"});
    expectWindowOnTitle(game);
    const auto quiet = [&](const char* when) {
        std::this_thread::sleep_for(500ms);
        const long long before = wakeups(game.pid());
        std::this_thread::sleep_for(2s);
        const auto threads = threadWakeups(game.pid());
        long long after = 0;
        std::string who;
        for (const auto& [thread, n] : threads) after += n, who += " " + thread;
        EXPECT_EQ(after - before, 0) << when << ": threads" << who;
    };
    quiet("at the title");
    const std::size_t threads = threadWakeups(game.pid()).size();
    for (int i = 0; i < 40; ++i) game.tap("x");  // the title ignores x: the queue overflows
    // The beep, and the second the device stays open for: its thread comes and goes.
    std::this_thread::sleep_for(1500ms);
    for (int i = 0; i < 100 && threadWakeups(game.pid()).size() > threads; ++i)
        std::this_thread::sleep_for(100ms);
    quiet("after the bell");
    game.close();
    EXPECT_EQ(game.waitExit(), 129) << game.errors();
}

// A key held down repeats: the name prompt fills with the letter, however fast the desktop
// repeats it.
TEST_F(WindowOnX, HeldKeyRepeats) {
    Game game(*server_, {"--window", "--scale", "1"});
    expectWindowOnTitle(game);
    game.tap("u");
    const auto typed = [](int n) {
        return [n](HeadlessPlatform& p) {
            p.press("u");
            for (int i = 0; i < n; ++i) p.press("w");
        };
    };
    EXPECT_PICTURE(game, headlessPicture(typed(0)), "name prompt");
    game.press("w", true);
    std::this_thread::sleep_for(1500ms);
    game.press("w", false);
    std::this_thread::sleep_for(300ms);
    const Image seen = game.capture();
    int letters = -1;
    for (int n = 1; n <= 60 && letters < 0; ++n)
        for (bool on : {true, false})
            if (differentPixels(seen, headlessPicture(typed(n), on)) == 0) letters = n;
    EXPECT_GE(letters, 2) << "held for 1.5 s, the key typed " << letters << " letters";
    game.close();
    game.waitExit();
}

// A prompt's cursor blinks by itself. SDL sends a key's text even while Ctrl or Alt is held;
// at a prompt a key held with Ctrl or the left Alt has said all it means by its press and
// types nothing. The right Alt is AltGr, and what it types is typed. Each modifier is held a
// while, as a hand holds it, and then for no time at all: the game may read the press, its
// text and the release in one go.
TEST_F(WindowOnX, APromptsCursorBlinksAndKeysHeldWithCtrlOrTheLeftAltTypeNothing) {
    Game game(*server_, {"--window", "--scale", "1"});
    expectWindowOnTitle(game);
    game.tap("u");
    const auto typed = [](const std::string& letters) {
        return [letters](HeadlessPlatform& p) {
            p.press("u");
            for (char c : letters) p.press(std::string(1, c));
        };
    };
    EXPECT_PICTURE(game, headlessPicture(typed("")), "name prompt");
    // With no key the cursor blinks: its other phase shows by itself.
    EXPECT_PICTURE(game, headlessPicture(typed(""), false), "name prompt, cursor hidden");
    const struct {
        const char *modifier, *key;
    } held[] = {{"Alt_L", "x"}, {"Control_L", "1"}, {"Alt_R", "w"}};
    for (const auto hold : {100ms, 0ms}) {
        for (const auto& h : held) {
            game.press(h.modifier, true);
            std::this_thread::sleep_for(hold);
            game.tap(h.key);
            std::this_thread::sleep_for(hold);
            game.press(h.modifier, false);
            std::this_thread::sleep_for(100ms);
        }
        game.tap("v");
    }
    EXPECT_PICTURE(game, headlessPicture(typed("wvwv")),
                   "after Alt+x, Ctrl+1, AltGr+w and v, held long and short");
    game.close();
    game.waitExit();
}

// However the window was opened and whatever the sound, closing it or Ctrl-C ends the run
// at once with the status --help names.
TEST_F(WindowOnX, ClosingOrCtrlCEndsTheRunAtOnce) {
    const struct {
        const char* what;
        std::vector<std::string> args, env;
        int scale;  // of the first picture, which shows the game is running
        bool ctrlC;
        int status;
    } cases[] = {
        {"close", {"--window", "--scale", "1"}, {}, 1, false, 129},
        {"close, no sound device", {"--window"}, {"SDL_AUDIODRIVER=no-such-driver"}, 2, false, 129},
        {"close, started from a desktop", {}, {}, 2, false, 129},
        {"Ctrl-C", {"--window", "--scale", "1"}, {}, 1, true, 130},
    };
    const Image title = headlessPicture(toTitle);
    for (const auto& c : cases) {
        Game game(*server_, c.args, c.env);
        ASSERT_TRUE(game.waitForWindow()) << c.what << "\n" << game.errors();
        EXPECT_PICTURE(game, scaled(title, c.scale), c.what);
        if (c.ctrlC) {
            game.press("Control_L", true);
            game.tap("c");
            game.press("Control_L", false);
        } else {
            game.close();
        }
        EXPECT_EQ(game.waitExit(), c.status) << c.what << "\n" << game.errors();
    }
}

// The end signals end the window's run as they end the terminal's: 128 + N, and the
// recording's end written.
TEST_F(WindowOnX, EndSignalsEndTheRunAndTheRecording) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGRTMIN}) {
        Game game(*server_, {"--window", "--record", "w.rec"});
        ASSERT_TRUE(game.waitForWindow()) << sig << "\n" << game.errors();
        ::kill(game.pid(), sig);
        EXPECT_EQ(game.waitExit(), 128 + sig) << sig << "\n" << game.errors();
        std::ifstream in(game.dir() + "/w.rec");
        const std::string recording(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(recording.ends_with("\nx " + std::to_string(128 + sig) + "\ne\n"))
            << sig << "\n"
            << recording;
    }
}

// A signal ends even a wait with no time limit (the title's, nothing blinking), at once: the
// wait is not a look now and then but a sleep that the signal itself ends.
TEST_F(WindowOnX, AnEndSignalEndsAWaitWithNoTimeLimit) {
    Game game(*server_, {"--window", "--scale", "1"});
    expectWindowOnTitle(game);
    std::this_thread::sleep_for(500ms);
    ::kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.waitExit(5s), 128 + SIGTERM) << game.errors();
}

// The X server going away under the window ends the run as a close does (129) with one line of
// its own, not Xlib's, and the recording's end written.
TEST(WindowDisplay, LosingTheXServerEndsTheRunAsAClose) {
    if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "Xvfb is not installed";
    const std::string script = std::string("cd \"$(mktemp -d)\" || exit 90\n") +
                               "Xvfb -displayfd 3 -screen 0 800x600x24 3>d.txt 2>/dev/null & x=$!\n"
                               "i=0; while [ ! -s d.txt ] && [ $i -lt 300 ]; do sleep 0.1; "
                               "i=$((i+1)); done\n"
                               "DISPLAY=:$(cat d.txt) " KR_GAME_BINARY
                               " --window --record w.rec 2>err.txt & g=$!\n"
                               // The recording starts once the window is open.
                               "i=0; while [ ! -s w.rec ] && [ $i -lt 300 ]; do sleep 0.1; "
                               "i=$((i+1)); done\n"
                               "sleep 0.5; kill $x; wait $g; s=$?\n"
                               "cat err.txt; tail -n 2 w.rec; exit $s\n";
    std::string out, err;
    const int status = runProgram({"/bin/sh", "-c", script}, {}, out, err);
    EXPECT_EQ(status, 129) << out << err;
    EXPECT_EQ(out, "kalmaritari: the display went away\nx 129\ne\n") << err;
}

TEST_F(WindowOnX, PictureIsScaledByWholeMultiples) {
    const Image title = headlessPicture(toTitle);
    const struct {
        std::vector<std::string> args;
        int width, height;
        bool checkPixels;
    } cases[] = {
        {{"--window", "--scale", "2"}, 1440, 800, true},
        {{"--window", "--scale", "1", "--aspect"}, 720, 540, false},
        {{"--window"}, 720 * 2, 400 * 2, true},  // the largest multiple in 90% of 2000x1200
    };
    for (const auto& c : cases) {
        Game game(*server_, c.args);
        ASSERT_TRUE(game.waitForWindow()) << game.errors();
        Image seen = captureOnceWide(game, c.width);
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.height, c.height);
        if (c.checkPixels)
            EXPECT_PICTURE(game, scaled(title, c.width / kTextPixelWidth), "scaled title");
        game.close();
        game.waitExit();
    }
}

// F11 on a display without a window manager: the window covers the screen with the picture
// centred on it, and a second F11 gives back the window and its picture as they were.
TEST_F(WindowOnX, FullScreenAndBackWithoutAWindowManager) {
    const Image title = headlessPicture(toTitle);
    Game game(*server_, {"--window", "--scale", "1"});
    ASSERT_TRUE(game.waitForWindow()) << game.errors();
    EXPECT_PICTURE(game, title, "title");
    game.tap("F11");
    EXPECT_PICTURE(game, inWindow(scaled(title, 2), 2000, 1200), "full screen");
    game.tap("F11");
    EXPECT_PICTURE(game, title, "title again");
    game.close();
    game.waitExit();
}

// F12 says in the title bar, for a moment, which file the picture went to, in the run's
// language, and on stderr.
TEST_F(WindowOnX, ScreenshotIsNotedInTheTitleBar) {
    struct Case {
        std::vector<std::string> args;
        std::string note;
    };
    const Case cases[] = {
        {{"--window", "--scale", "1"}, "kuva tallennettu nimellä "},
        {{"--window", "--scale", "1", "--lang", "en"}, "picture saved as "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Game game(*server_, c.args);
        if (c.args.size() == 3) {
            expectWindowOnTitle(game);
        } else {  // the English title is no picture of the headless run's: a moment for it
            ASSERT_TRUE(game.waitForWindow()) << game.errors();
            std::this_thread::sleep_for(1s);
        }
        EXPECT_EQ(game.title(), "KalmaRitari");
        game.tap("F12");
        std::string shot;
        for (int i = 0; i < 100 && (shot = onlyPng(game.dir())).empty(); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_FALSE(shot.empty()) << game.errors();
        const std::string name = std::filesystem::path(shot).filename().string();
        std::string title;
        for (int i = 0; i < 40 && (title = game.title()).find(name) == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_NE(title.find(c.note + name), std::string::npos) << title;
        EXPECT_NE(game.errors().find("picture saved as " + name), std::string::npos)
            << game.errors();
        for (int i = 0; i < 100 && (title = game.title()) != "KalmaRitari"; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(title, "KalmaRitari");
        game.close();
        game.waitExit();
    }
}

// A --scale and --aspect too large for the screen (1440 x 1080 on 1280 x 1024) are reduced to
// the largest that fits, which lies wholly on the screen; the player is told in one line on
// stderr and in the title bar, in the run's language.
TEST(SmallScreen, TooLargeAScaleIsReducedToFitAndSaidSo) {
    XServer x("1280x1024x24");
    if (!x.ok()) GTEST_SKIP() << x.error;
    const struct {
        std::vector<std::string> args;
        int width, height;
        std::string note;
    } cases[] = {
        {{"--window", "--scale", "2", "--aspect"},
         720,
         540,
         "ikkuna ei mahdu näytölle, pienennetty: --scale 1"},
        {{"--window", "--scale", "3", "--lang", "en"},
         720,
         400,
         "the window does not fit the screen, reduced to: --scale 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        Game game(x, c.args);
        ASSERT_TRUE(game.waitForWindow()) << game.errors();
        Image seen = captureOnceWide(game, c.width);
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.height, c.height);
        int left, top;
        game.position(left, top);
        EXPECT_GE(left, 0);
        EXPECT_GE(top, 0);
        EXPECT_LE(left + seen.width, 1280);
        EXPECT_LE(top + seen.height, 1024);
        EXPECT_EQ(game.title(), "KalmaRitari - " + c.note);
        game.close();
        game.waitExit();
        EXPECT_EQ(game.errors(), "kalmaritari: " + c.note + "\n");
    }
}

// On a screen smaller than one multiple the window fits the screen, and the picture is
// shrunk sharply: every pixel one of the picture's own colours, nothing blended. The player
// is told once.
TEST(SmallScreen, WindowFitsAndThePictureIsShrunkWithoutBlending) {
    XServer x("640x480x24");
    if (!x.ok()) GTEST_SKIP() << x.error;
    const Image title = headlessPicture(toTitle);
    const auto key = [](const std::uint8_t* p) { return p[0] << 16 | p[1] << 8 | p[2]; };
    std::set<int> colours;
    for (std::size_t i = 0; i < title.rgba.size(); i += 4) colours.insert(key(&title.rgba[i]));

    for (const char* renderer : {"SDL_RENDER_DRIVER", "SDL_RENDER_DRIVER=opengl"}) {
        SCOPED_TRACE(renderer);
        Game game(x, {"--window"}, {renderer});
        ASSERT_TRUE(game.waitForWindow()) << game.errors();
        Image seen = captureOnceWide(game, 640);
        EXPECT_EQ(seen.width, 640);
        EXPECT_EQ(seen.height, 355);
        int left, top;
        game.position(left, top);
        EXPECT_GE(left, 0);
        EXPECT_GE(top, 0);
        // The title's colours come in a moment; then none other.
        long foreign = 0;
        for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(50ms)) {
            seen = game.capture();
            std::set<int> shown;
            foreign = 0;
            for (std::size_t p = 0; p < seen.rgba.size(); p += 4) {
                shown.insert(key(&seen.rgba[p]));
                foreign += !colours.count(key(&seen.rgba[p]));
            }
            if (shown.size() > 2) break;
        }
        EXPECT_EQ(foreign, 0);
        game.close();
        game.waitExit();
        const std::string err = game.errors();
        EXPECT_NE(err.find("shown shrunk to 6"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// Not a window test as such: without a terminal and without a display, the error says
// where the game can be played. A variable set empty names no display; either one that
// names a display has the game try its window.
TEST(WindowChoice, NoTerminalAndNoDisplayIsAClearError) {
    const struct {
        std::vector<std::string> env;
        int status;
        const char* says;
    } cases[] = {
        {{"DISPLAY", "WAYLAND_DISPLAY"}, kExitUsage, "--window"},
        {{"DISPLAY=", "WAYLAND_DISPLAY"}, kExitUsage, "--window"},
        {{"DISPLAY", "WAYLAND_DISPLAY="}, kExitUsage, "--window"},
        {{"DISPLAY=", "WAYLAND_DISPLAY="}, kExitUsage, "--window"},
        {{"DISPLAY=", "WAYLAND_DISPLAY=kr-no-such-display", "SDL_VIDEODRIVER",
          "XDG_RUNTIME_DIR=/tmp"},
         kExitFailure,
         "no display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env[0] + " " + c.env[1]);
        std::string out, err;
        const int status = runProgram({KR_GAME_BINARY}, c.env, out, err);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// Asked for the window where no display can be reached, the game ends at once with status 1
// and one line that says how to play instead, and not a word from SDL or the sound libraries
// (no runtime folder, no sound device here). It used to run on unseen, waiting for keys.
TEST(WindowChoice, WindowWithNoDisplayEndsAtOnceWithOneLine) {
    const std::vector<std::vector<std::string>> environments = {
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"},
        {"DISPLAY=:4093", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"},
    };
    for (const auto& env : environments) {
        SCOPED_TRACE(env[0]);
        std::string out, err;
        // A game that waits on unseen meets the test's time limit.
        const int status = runProgram({KR_GAME_BINARY, "--window"}, env, out, err);
        EXPECT_EQ(status, kExitFailure);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("no display"), std::string::npos) << err;
        EXPECT_NE(err.find("./scripts/play"), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
}

}  // namespace
}  // namespace kr::test
