// kalmaritari.exe under wine on a private X server: the window's pixels, keys and pictures as
// on Linux, compared with the rasterizer's picture of the same frame; and the zip, unpacked
// into a folder of its own, plays from there. Run by scripts/test.d/50-windows.sh, which names
// the cross build (KR_WINDOWS_BUILD), the zip (KR_WINDOWS_ZIP) and wine (WINE, a full path).
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/raster/font_file.h"
#include "support.h"
#include "xserver.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// `picture` in the middle of a black window of the given size.
Image centred(const Image& picture, int width, int height) {
    Image w{width, height,
            std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0)};
    const int left = (width - picture.width) / 2, top = (height - picture.height) / 2;
    for (std::size_t i = 3; i < w.rgba.size(); i += 4) w.rgba[i] = 255;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&w.rgba[(static_cast<std::size_t>(y + top) * width + left) * 4],
                    &picture.rgba[static_cast<std::size_t>(y) * picture.width * 4],
                    static_cast<std::size_t>(picture.width) * 4);
    return w;
}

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

// The font the Windows build carries beside itself is the one the Linux game finds.
const Font8x16& gameFont() {
    static const Font8x16 font = [] {
        std::string warning;
        return loadDefaultFont("", warning);
    }();
    return font;
}

Image headlessPicture(void (*script)(HeadlessPlatform&)) {
    Rig rig;
    script(rig.platform);
    runGame(rig.state, rig.con, ScreenId::Title);
    Image img;
    rasterize(currentFrame(rig.con), gameFont(), true, img);
    return img;
}

void toTitle(HeadlessPlatform&) {}
void toHub(HeadlessPlatform& p) {
    p.press("u");
    p.type("testi");
}
void toInfo(HeadlessPlatform& p) {
    p.press("i");
}

Image readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Image img;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return img;
    png.format = PNG_FORMAT_RGBA;
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    img.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr)) img = {};
    return img;
}

std::string onlyPng(const std::string& dir) {
    std::string found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") found = e.path().string();
    return found;
}

#define EXPECT_PICTURE(game, want, what)                                                      \
    do {                                                                                      \
        Image seen_;                                                                          \
        EXPECT_TRUE((game).waitForPicture((want), seen_, 90s))                                \
            << what << ": " << differentPixels(seen_, (want)) << " pixels differ; window is " \
            << seen_.width << "x" << seen_.height << "\n"                                     \
            << (game).errors();                                                               \
    } while (0)

// Wine's first start in a prefix can take a while on a loaded machine.
constexpr auto kWindowWait = 180s;

TEST_F(WineWindow, TitleAndHubAreTheRasterizersPicturesAndF12SavesTheHub) {
    Game game(*server_, {exe(), "--scale", "1"});
    ASSERT_TRUE(game.waitForWindow(kWindowWait)) << game.errors();
    EXPECT_PICTURE(game, headlessPicture(toTitle), "title");
    game.tap("u");
    game.type("testi");
    game.tap("Return");
    const Image hub = headlessPicture(toHub);
    EXPECT_PICTURE(game, hub, "hub");

    game.tap("F12");
    std::string shot;
    for (int i = 0; i < 1200 && (shot = onlyPng(game.dir())).empty(); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(shot.empty()) << game.errors();
    Image saved;
    for (int i = 0; i < 100 && (saved = readPng(shot)).rgba.empty(); ++i)
        std::this_thread::sleep_for(50ms);  // until it is written whole
    EXPECT_EQ(differentPixels(saved, hub), 0) << shot;
    EXPECT_NE(game.errors().find("picture saved as kalmaritari-"), std::string::npos)
        << game.errors();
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
    for (const char* modifier : {"Shift_L", "Control_L", "Alt_L"}) {
        game.tap("i");
        EXPECT_PICTURE(game, headlessPicture(toInfo), "info page");
        std::this_thread::sleep_for(500ms);  // the page's wait has begun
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
