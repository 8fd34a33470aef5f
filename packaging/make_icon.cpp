// Draws the game's icon at build time through its own rasterizer: the initials "KR" in the
// game's own character set, K in the title's light green and R in the menu's light red, on
// black. The two cells give a 16 x 16 picture, scaled by whole pixels to each size asked for.
//
// Usage: kr_make_icon OUTDIR SIZE...   writes OUTDIR/SIZE/kalmaritari.png for each SIZE, a
// multiple of 16.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "platform/raster/raster.h"

namespace {

constexpr int kIconPixels = 16;  // two cells of 8 x 16: the ninth column of a letter is blank

// The 16 x 16 picture as the game would show "KR" at the top left of its screen.
kr::Image drawInitials() {
    kr::TextGrid grid{};
    kr::cellAt(grid, 1, 1) = {'K', 10};
    kr::cellAt(grid, 1, 2) = {'R', 12};
    const kr::Palette palette = kr::standardPalette();
    const kr::Surface surface{};
    const kr::Frame frame{kr::DisplayMode::Text, grid, palette, surface, 1, 1, false};
    kr::Image screen;
    kr::rasterize(frame, kr::fallbackFont(), false, screen);

    kr::Image icon{kIconPixels, kIconPixels,
                   std::vector<std::uint8_t>(kIconPixels * kIconPixels * 4)};
    // The set's letters fill the cells' top 14 rows: turned one row down (the blank bottom row
    // on top), they sit in the middle.
    for (int y = 0; y < kIconPixels; ++y)
        for (int x = 0; x < kIconPixels; ++x) {
            const int sx = (x / 8) * kr::kCellPixelWidth + x % 8;
            const int sy = (y + kIconPixels - 1) % kIconPixels;
            for (int c = 0; c < 4; ++c)
                icon.rgba[(y * kIconPixels + x) * 4 + c] =
                    screen.rgba[(sy * screen.width + sx) * 4 + c];
        }
    return icon;
}

kr::Image scaled(const kr::Image& from, int factor) {
    kr::Image to{from.width * factor, from.height * factor, {}};
    to.rgba.resize(static_cast<std::size_t>(to.width) * to.height * 4);
    for (int y = 0; y < to.height; ++y)
        for (int x = 0; x < to.width; ++x)
            for (int c = 0; c < 4; ++c)
                to.rgba[(y * to.width + x) * 4 + c] =
                    from.rgba[((y / factor) * from.width + x / factor) * 4 + c];
    return to;
}

bool writePng(const std::filesystem::path& file, const kr::Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, file.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "kr_make_icon: %s: %s\n", file.c_str(), png.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kr_make_icon OUTDIR SIZE...\n");
        return 2;
    }
    const kr::Image initials = drawInitials();
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < kIconPixels || size % kIconPixels != 0) {
            std::fprintf(stderr, "kr_make_icon: %s is not a multiple of %d\n", argv[i],
                         kIconPixels);
            return 2;
        }
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / argv[i];
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "kr_make_icon: %s: %s\n", dir.c_str(), ec.message().c_str());
            return 1;
        }
        if (!writePng(dir / "kalmaritari.png", scaled(initials, size / kIconPixels))) return 1;
    }
    return 0;
}
