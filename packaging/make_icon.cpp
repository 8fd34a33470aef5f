// Writes the game's icon at build time (kr::gameIcon(), drawn by its own rasterizer), scaled
// by whole pixels to each size asked for.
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

#include "platform/raster/raster.h"

namespace {

constexpr int kIconPixels = kr::kIconPixels;

// Enlarges by repeating pixels, so edges stay hard and no new colours appear: a target pixel takes
// the source pixel its coordinates divide down to. With factor 3, target (7, 4) copies source (2,
// 1). The factor must be at least 1, which main's size check ensures.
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
    // libpng's simplified interface needs the structure zeroed, its opaque pointer null above all,
    // and the version set before the call.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means rows packed without padding, which is how scaled lays them out.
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
    const kr::Image initials = kr::gameIcon();
    for (int i = 2; i < argc; ++i) {
        // Text that does not begin with a number becomes 0 here and is refused by the minimum
        // below.
        const int size = std::atoi(argv[i]);
        if (size < kIconPixels || size % kIconPixels != 0) {
            std::fprintf(stderr, "kr_make_icon: %s is not a multiple of %d\n", argv[i],
                         kIconPixels);
            return 2;
        }
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / argv[i];
        // A directory that already exists is no error, so a second run writes over the icons of
        // the first.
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
