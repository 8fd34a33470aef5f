// What the tests of a game's window on X share, on Linux and under wine: the picture the
// window should show, made by the rasterizer from the headless platform's frame, and the
// pictures the game saves.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/raster/font_file.h"
#include "support.h"
#include "xserver.h"

namespace kr::test {

// The font the game finds, so the pictures agree whichever is installed (the Windows build
// carries the same one beside itself).
inline const Font8x16& gameFont() {
    static const Font8x16 font = [] {
        std::string warning;
        return loadDefaultFont("", warning);
    }();
    return font;
}

// The picture of the screen the game waits on after `script` on the headless platform.
inline Image headlessPicture(const std::function<void(HeadlessPlatform&)>& script,
                             bool cursorOn = true, const Catalog* catalog = nullptr) {
    Rig rig;
    rig.con.catalog = catalog;
    script(rig.platform);
    runGame(rig.state, rig.con, ScreenId::Title);
    Image img;
    rasterize(currentFrame(rig.con), gameFont(), cursorOn, img);
    return img;
}

// `picture` in the middle of a black window of the given size.
inline Image centred(const Image& picture, int width, int height) {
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

// The PNG at `path` as RGBA; empty where it cannot be read (yet).
inline Image readPng(const std::string& path) {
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

// A PNG in `dir` (the game saves one at a time there), or "".
inline std::string onlyPng(const std::string& dir) {
    std::string found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".png") found = e.path().string();
    return found;
}

// The picture the game saves in `dir` (F12), waited for until it is there and written whole;
// `path` is where, or "" with an empty picture when none came within a minute.
inline Image savedPicture(const std::string& dir, std::string& path) {
    for (int i = 0; i < 1200 && (path = onlyPng(dir)).empty(); ++i)
        std::this_thread::sleep_for(50ms);
    Image img;
    if (path.empty()) return img;
    for (int i = 0; i < 100 && (img = readPng(path)).rgba.empty(); ++i)
        std::this_thread::sleep_for(50ms);
    return img;
}

// F12 saves the window's picture, `want`, in the game's folder, and the game says so.
inline void expectF12Saves(Game& game, const Image& want) {
    game.tap("F12");
    std::string shot;
    const Image saved = savedPicture(game.dir(), shot);
    ASSERT_FALSE(shot.empty()) << game.errors();
    EXPECT_EQ(differentPixels(saved, want), 0) << shot;
    EXPECT_NE(game.errors().find("picture saved as kalmaritari-"), std::string::npos)
        << game.errors();
}

// Scripts for headlessPicture: the keys to a screen.
inline void toTitle(HeadlessPlatform&) {}
inline void toHub(HeadlessPlatform& p) {
    p.press("u");
    p.type("testi");
}
inline void toInfo(HeadlessPlatform& p) {
    p.press("i");
}

// A career to bankruptcy through the window's keys: a new game for `name` (lower case), the
// drug den thirty times (up to 1800 a visit: they spend the 11000 it takes), the month's end
// and a key for its last line. Each key waits for the picture of the one before to change, and for
// it to settle.
inline bool playToBankruptcy(Game& game, const std::string& name,
                             std::chrono::milliseconds wait = std::chrono::seconds(20)) {
    auto key = [&](const char* keysym) {
        const Image before = game.capture();
        game.tap(keysym);
        const bool changed = game.waitForChange(before, wait);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return changed;
    };
    if (!key("u")) return false;
    game.type(name);
    if (!key("Return")) return false;
    for (int visit = 0; visit < 30; ++visit)
        if (!key("h") || !key("space")) return false;
    // The window keeps the bankruptcy's line until a key.
    if (!key("s")) return false;
    game.tap("space");
    return true;
}

// The window shows `want` within `wait`; else how far from it, and what the game said.
#define EXPECT_PICTURE_WITHIN(game, want, what, wait)                                         \
    do {                                                                                      \
        Image seen_;                                                                          \
        EXPECT_TRUE((game).waitForPicture((want), seen_, (wait)))                             \
            << what << ": " << differentPixels(seen_, (want)) << " pixels differ; window is " \
            << seen_.width << "x" << seen_.height << "\n"                                     \
            << (game).errors();                                                               \
    } while (0)

}  // namespace kr::test
