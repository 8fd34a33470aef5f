// The icons the build drew: the initials in the game's two colours on black, the same picture
// at every size.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | p[2] << 8 | p[3];
    }
};

bool readPng(const std::string& file, Picture& picture) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return false;
    png.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(png.width);
    picture.height = static_cast<int>(png.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

constexpr std::uint32_t kBlack = 0x000000ff;
constexpr std::uint32_t kLightGreen = 0x55ff55ff;  // the title's colour
constexpr std::uint32_t kLightRed = 0xff5555ff;    // the menu's colour

TEST(Icon, InitialsInTheGamesColoursAtEverySize) {
    if (!KR_HAVE_ICON) GTEST_SKIP() << "this build draws no icon";
    Picture small;
    ASSERT_TRUE(readPng(KR_ICON_DIR "/16/kalmaritari.png", small));
    ASSERT_EQ(small.width, 16);
    ASSERT_EQ(small.height, 16);
    // K on the left half, R on the right, black around them; a blank row above and below.
    int green = 0, red = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint32_t p = small.at(x, y);
            const bool edge = y == 0 || y == 15;
            if (p == kLightGreen && x < 8 && !edge)
                ++green;
            else if (p == kLightRed && x >= 8 && !edge)
                ++red;
            else
                EXPECT_EQ(p, kBlack) << "at " << x << "," << y;
        }
    EXPECT_GT(green, 10);
    EXPECT_GT(red, 10);

    for (int size : {32, 48, 64, 128, 256}) {
        Picture big;
        ASSERT_TRUE(readPng(KR_ICON_DIR "/" + std::to_string(size) + "/kalmaritari.png", big));
        ASSERT_EQ(big.width, size);
        ASSERT_EQ(big.height, size);
        const int f = size / 16;
        int wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) wrong += big.at(x, y) != small.at(x / f, y / f);
        EXPECT_EQ(wrong, 0) << size;
    }
}

}  // namespace
