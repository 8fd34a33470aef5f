/*
 * Saves an RGBA picture as a PNG through libpng and builds the time-stamped file names. writePng
 * owns the file, the buffers and the libpng structs, while encode makes the calls that write. On
 * an error libpng calls onError, which stores the message in writePng's PngError and jumps back
 * into encode, so the failure returns as a plain false and writePng cleans up in one place.
 */
#include "frontends/window/screenshot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kr::window {

namespace {

struct PngError {
    std::string message;
};

// libpng requires that an error handler does not return. The message goes into a string that
// outlives the jump, so no destructor is skipped.
void onError(png_structp png, png_const_charp message) {
    static_cast<PngError*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
void onWarning(png_structp, png_const_charp) {}

// Everything libpng may jump out of, with nothing here to be unwound.
bool encode(png_structp png, png_infop info, std::FILE* f, const Image& image, png_bytepp rows) {
    // Gives 0 when first called and 1 when onError jumps here, so it must come before the writing
    // calls.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const Image& image, std::string& error) {
    // Checked before fopen, which would empty an existing file. The exact size also bounds the
    // copy below: 2 x 2 pixels need 16 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        error = "no picture to save";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Rows without alpha, made before the jump buffer is set so nothing needs freeing there.
    std::vector<png_byte> rgb(static_cast<std::size_t>(image.width) * image.height * 3);
    // Pixel 1 goes from bytes 4-6 to 3-5; its alpha, byte 7, is skipped.
    for (std::size_t i = 0, o = 0; i < image.rgba.size(); i += 4, o += 3)
        std::memcpy(&rgb[o], &image.rgba[i], 3);
    // These point into rgb, which must not be resized until encode is done.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = &rgb[y * static_cast<std::size_t>(image.width) * 3];

    PngError failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && encode(png, info, f, image, rows.data());
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        error =
            path + ": " + (failure.message.empty() ? "cannot write the picture" : failure.message);
        // A half-written picture is not left behind.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

std::string screenshotName(const std::tm& t, int n) {
    // One snprintf: g++ 12 at -O3 warns falsely about string concatenation here.
    char name[64];
    // std::tm counts years from 1900 and months from 0: 126 and 11 give 2026 and 12.
    const int year = t.tm_year + 1900, month = t.tm_mon + 1;
    if (n > 1)
        std::snprintf(name, sizeof name, "kalmaritari-%04d%02d%02d-%02d%02d%02d-%d.png", year,
                      month, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, n);
    else
        std::snprintf(name, sizeof name, "kalmaritari-%04d%02d%02d-%02d%02d%02d.png", year, month,
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

}  // namespace kr::window
