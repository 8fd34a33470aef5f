// Writes the game's icon at build time (kr::gameIcon(), drawn by its own rasterizer), scaled
// by whole pixels to each size asked for.
//
// Usage: kr_make_icon OUTDIR SIZE...      writes OUTDIR/SIZE/kalmaritari.png for each SIZE, a
//                                         multiple of 16
//        kr_make_icon --ico FILE SIZE...  writes one Windows icon file of all the SIZEs, for
//                                         the programs' resources
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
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

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image of an icon file: a 256-pixel one as PNG (Windows reads those since Vista, and it
// would be 256 KB as a bitmap), a smaller one as the bitmap every Windows reads: a header of
// twice the height, the BGRA rows bottom up, then the mask of transparent pixels.
bool iconImage(const kr::Image& image, std::string& out) {
    if (image.width >= 256) {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = static_cast<png_uint_32>(image.width);
        png.height = static_cast<png_uint_32>(image.height);
        png.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr))
            return false;
        out.resize(size);
        return png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0,
                                         nullptr) != 0;
    }
    const int w = image.width, h = image.height;
    const int maskRow = (w + 31) / 32 * 4;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(w));
    put32(out, static_cast<std::uint32_t>(2 * h));
    put16(out, 1);   // planes
    put16(out, 32);  // bits a pixel
    put32(out, 0);   // no compression
    put32(out, static_cast<std::uint32_t>(w * h * 4 + maskRow * h));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            for (int c : {2, 1, 0, 3}) out += static_cast<char>(p[c]);
        }
    for (int y = h - 1; y >= 0; --y) {
        std::string row(static_cast<std::size_t>(maskRow), '\0');
        for (int x = 0; x < w; ++x)
            if (image.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        out += row;
    }
    return true;
}

// An icon file: its directory of images, then the images in the same order.
bool writeIco(const std::filesystem::path& file, const std::vector<kr::Image>& images) {
    std::vector<std::string> data(images.size());
    for (std::size_t i = 0; i < images.size(); ++i)
        if (!iconImage(images[i], data[i])) {
            std::fprintf(stderr, "kr_make_icon: cannot encode the %d-pixel image\n",
                         images[i].width);
            return false;
        }
    std::string out;
    put16(out, 0);
    put16(out, 1);  // an icon, not a cursor
    put16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = images[i].width;
        out += static_cast<char>(size >= 256 ? 0 : size);  // 0 is 256
        out += static_cast<char>(size >= 256 ? 0 : size);
        out += '\0';  // no palette
        out += '\0';
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(data[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    for (const std::string& d : data) out += d;
    std::ofstream f(file, std::ios::binary);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    f.close();
    if (!f) {
        std::fprintf(stderr, "kr_make_icon: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool ico = argc > 1 && std::string_view(argv[1]) == "--ico";
    const int first = ico ? 3 : 2;
    if (argc <= first) {
        std::fprintf(stderr,
                     "usage: kr_make_icon OUTDIR SIZE...\n"
                     "       kr_make_icon --ico FILE SIZE...\n");
        return 2;
    }
    const kr::Image initials = kr::gameIcon();
    std::vector<kr::Image> images;
    for (int i = first; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < kIconPixels || size % kIconPixels != 0 || (ico && size > 256)) {
            std::fprintf(stderr, "kr_make_icon: %s is not a multiple of %d%s\n", argv[i],
                         kIconPixels, ico ? " up to 256" : "");
            return 2;
        }
        if (ico) {
            images.push_back(scaled(initials, size / kIconPixels));
            continue;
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
    return ico && !writeIco(argv[2], images) ? 1 : 0;
}
