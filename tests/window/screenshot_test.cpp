/*
 * Checks the names given to screenshots and the PNG files written for them. A generated picture is
 * written to a temporary file, read back through libpng and compared byte for byte, then two
 * writes that must fail are tried.
 */
#include "frontends/window/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>

namespace kr::window {
namespace {

TEST(Screenshot, NamedByLocalDateAndTime) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 11 comes out as 12.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 3;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(screenshotName(t, 1), "kalmaritari-20261203-090507.png");
    EXPECT_EQ(screenshotName(t, 2), "kalmaritari-20261203-090507-2.png");
}

TEST(Screenshot, PngHoldsThePictureExactlyOrTheErrorSaysWhy) {
    Image img{640, 400, std::vector<std::uint8_t>(640 * 400 * 4)};
    // Every fourth byte is an opaque alpha: the file stores none, and libpng fills in 255 when
    // reading as RGBA, so the buffers can match.
    for (std::size_t i = 0; i < img.rgba.size(); ++i)
        img.rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 7);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kr_shot_" + std::to_string(::getpid()) + ".png"))
                                 .string();
    std::string error;
    ASSERT_TRUE(writePng(path, img, error)) << error;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
    EXPECT_EQ(png.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "no alpha in the file";
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, back.data(), 0, nullptr));
    // Removed before the last check, which expects a failed write of an empty image to leave no
    // file here.
    std::filesystem::remove(path);
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 400u);
    EXPECT_TRUE(back == img.rgba);

    EXPECT_FALSE(writePng("/nonexistent-dir/x.png", img, error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
    EXPECT_FALSE(writePng(path, Image{}, error));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace kr::window
