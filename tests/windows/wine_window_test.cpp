// kalmaritari.exe under wine on a private X server: the window's pixels, keys and pictures as
// on Linux, compared with the rasterizer's picture of the same frame; and the zip, unpacked
// into a folder of its own, plays from there. Run by scripts/test.d/50-windows.sh, which names
// the cross build (KR_WINDOWS_BUILD), the zip (KR_WINDOWS_ZIP) and wine (WINE, a full path).
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pictures.h"

namespace kr::test {

bool giveKeyboard(XDisplay* display, XWindow window);  // focus.cpp

namespace {

namespace fs = std::filesystem;

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

class WineWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ =
            new XServer(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!env("WINE") || !env("KR_WINDOWS_BUILD"))
            GTEST_SKIP() << "WINE and KR_WINDOWS_BUILD name wine and the Windows build";
        if (!server_->ok()) GTEST_SKIP() << server_->error;
    }
    static std::string exe() { return std::string(env("KR_WINDOWS_BUILD")) + "/kalmaritari.exe"; }
    static XServer* server_;
};
XServer* WineWindow::server_ = nullptr;

// Wine gives its window the keyboard a while after showing it, and XTest's keys go where the
// keyboard is: the window is given it, and the keys wait until it has it.
bool focused(const XServer& x, const Game& game) {
    return giveKeyboard(x.display(), game.window());
}

// The first key of a run, pressed again should the window not have been taking keys yet (as
// happens on a loaded machine, wine's window shown before it is active): until the picture
// leaves `from`, waited for long enough that a key taken slowly is not pressed twice.
bool firstKey(const XServer& x, const Game& game, const char* key, const Image& from) {
    for (int i = 0; i < 5; ++i) {
        if (!focused(x, game)) return false;
        game.tap(key);
        if (game.waitForChange(from, 20s)) return true;
    }
    return false;
}

#define EXPECT_PICTURE(game, want, what) EXPECT_PICTURE_WITHIN(game, want, what, 90s)

// Wine's first start in a prefix can take a while on a loaded machine.
constexpr auto kWindowWait = 180s;

TEST_F(WineWindow, TitleAndHubAreTheRasterizersPicturesAndF12SavesTheHub) {
    Game game(*server_, {exe(), "--scale", "1"});
    ASSERT_TRUE(game.waitForWindow(kWindowWait)) << game.errors();
    const Image title = headlessPicture(toTitle);
    EXPECT_PICTURE(game, title, "title");
    ASSERT_TRUE(firstKey(*server_, game, "u", title)) << game.errors();
    game.type("testi");
    game.tap("Return");
    const Image hub = headlessPicture(toHub);
    EXPECT_PICTURE(game, hub, "hub");

    ASSERT_NO_FATAL_FAILURE(expectF12Saves(game, hub));
    game.close();
    EXPECT_EQ(game.waitExit(60s), kExitHangUp) << game.errors();
}

// Shift, Ctrl or Alt alone ends the info page's wait (Alt alone opens no window menu), and
// F11 gives the picture the whole screen, centred on black, and back.
TEST_F(WineWindow, ModifiersAloneEndAWaitAndF11GoesFullScreen) {
    Game game(*server_, {exe(), "--scale", "1"});
    ASSERT_TRUE(game.waitForWindow(kWindowWait)) << game.errors();
    const Image title = headlessPicture(toTitle);
    EXPECT_PICTURE(game, title, "title");
    ASSERT_TRUE(firstKey(*server_, game, "i", title)) << game.errors();
    for (const char* modifier : {"Shift_L", "Control_L", "Alt_L"}) {
        if (std::strcmp(modifier, "Shift_L") != 0) game.tap("i");
        EXPECT_PICTURE(game, headlessPicture(toInfo), "info page");
        std::this_thread::sleep_for(1s);  // the page's wait has begun
        game.tap(modifier);
        EXPECT_PICTURE(game, title, std::string("title after ") + modifier);
    }
    game.tap("F11");
    EXPECT_PICTURE(game, centred(title, kScreenWidth, kScreenHeight), "full screen");
    game.tap("F11");
    EXPECT_PICTURE(game, title, "windowed again");
    game.close();
    EXPECT_EQ(game.waitExit(60s), kExitHangUp) << game.errors();
}

// A career played to bankruptcy in the window enters the hall of fame in %LOCALAPPDATA%, as
// the window's; the console's program lists it. The prefix is kept from run to run: the name
// is this run's own.
TEST_F(WineWindow, ABankruptcyEntersTheHallOfFame) {
    std::string name = "ikkuna";
    for (int n = ::getpid(); n > 0; n /= 26) name += static_cast<char>('a' + n % 26);
    {
        Game game(*server_, {exe(), "--scale", "1"});
        ASSERT_TRUE(game.waitForWindow(kWindowWait)) << game.errors();
        EXPECT_PICTURE(game, headlessPicture(toTitle), "title");
        ASSERT_TRUE(focused(*server_, game));
        ASSERT_TRUE(playToBankruptcy(game, name, 60s)) << game.errors();
        EXPECT_EQ(game.waitExit(120s), 0) << game.errors();
    }
    std::string out, err;
    const std::string console = std::string(env("KR_WINDOWS_BUILD")) + "/kalmaritari-console.exe";
    EXPECT_EQ(runProgram({env("WINE"), console, "--hall", "--tsv"}, {}, out, err), 0) << err;
    const std::size_t at = out.find("\t" + name + "\tbankrupt\t15\t-");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find("\tfi\twindow\t", at), std::string::npos) << out;
}

// Unpacked anywhere, the zip's program finds its lists beside itself, whatever the current
// folder holds; without them it says which is missing (on stderr: the message box is kept
// off the screen for the test) and ends with 1.
TEST_F(WineWindow, TheZipPlaysFromItsOwnFolder) {
    const char* zip = env("KR_WINDOWS_ZIP");
    if (!zip) GTEST_SKIP() << "KR_WINDOWS_ZIP names the zip";
    const fs::path dir = fs::temp_directory_path() / ("kr-zip-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(std::system(("cd " + dir.string() + " && cmake -E tar xf " + zip).c_str()), 0);
    fs::path folder;
    for (const auto& e : fs::directory_iterator(dir)) folder = e.path();
    ASSERT_TRUE(fs::exists(folder / "kalmaritari.exe")) << folder;
    {
        Game game(*server_, {(folder / "kalmaritari.exe").string(), "--scale", "1"});
        ASSERT_TRUE(game.waitForWindow(kWindowWait)) << game.errors();
        EXPECT_PICTURE(game, headlessPicture(toTitle), "title");
        game.close();
        game.waitExit(60s);
    }
    fs::remove(folder / "Syy2.txt");
    std::string out, err;
    const int status = runProgram({env("WINE"), (folder / "kalmaritari.exe").string()},
                                  {"KALMARITARI_NO_MESSAGE_BOX=1"}, out, err);
    EXPECT_EQ(status, kExitFailure) << err;
    EXPECT_NE(err.find("Syy2.txt"), std::string::npos) << err;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kr::test
