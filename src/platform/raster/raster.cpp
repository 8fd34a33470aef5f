#include "platform/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/surface.h"

namespace kr {

namespace {

using Pixel = std::uint32_t;  // one RGBA pixel as it lies in memory

Pixel pixelOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t bytes[4] = {r, g, b, 255};
    Pixel p;
    std::memcpy(&p, bytes, sizeof p);
    return p;
}

Pixel pixelOfEntry(const Palette& palette, int entry) {
    const Rgb& c = palette[static_cast<std::size_t>(entry)];
    return pixelOf(levelTo8Bit(c.r & 63), levelTo8Bit(c.g & 63), levelTo8Bit(c.b & 63));
}

void resize(Image& out, int width, int height) {
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
}

// Line-drawing characters carry their eighth column into the ninth, so lines join.
constexpr bool repeatsEighthColumn(std::uint8_t ch) {
    return ch >= 0xC0 && ch <= 0xDF;
}

void rasterizeText(const Frame& frame, const Font8x16& font, bool cursorOn, Image& out) {
    resize(out, kTextPixelWidth, kTextPixelHeight);
    std::array<Pixel, 16> ink{};
    for (std::size_t i = 0; i < ink.size(); ++i)
        ink[i] = pixelOfEntry(frame.palette, kTextColourEntry[i]);
    const Pixel paper = pixelOfEntry(frame.palette, 0);

    auto* base = reinterpret_cast<unsigned char*>(out.rgba.data());
    const std::size_t stride = static_cast<std::size_t>(kTextPixelWidth) * 4;
    Pixel line[kCellPixelWidth];
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            const Cell& cell = frame.grid[static_cast<std::size_t>(row * kCols + col)];
            const Pixel fg = ink[cell.colour & 15];
            const auto& glyph = font.rows[cell.ch];
            const bool join = repeatsEighthColumn(cell.ch);
            unsigned char* dst = base + static_cast<std::size_t>(row * kCellPixelHeight) * stride +
                                 static_cast<std::size_t>(col * kCellPixelWidth) * 4;
            for (int y = 0; y < kCellPixelHeight; ++y, dst += stride) {
                const unsigned bits = glyph[static_cast<std::size_t>(y)];
                for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80u >> x)) ? fg : paper;
                line[8] = join && (bits & 1u) ? fg : paper;
                std::memcpy(dst, line, sizeof line);
            }
        }
    }

    if (!frame.cursorVisible || !cursorOn) return;
    const int row = std::clamp(frame.cursorRow, 1, kRows) - 1;
    const int col = std::clamp(frame.cursorCol, 1, kCols) - 1;
    const Pixel fg = ink[frame.grid[static_cast<std::size_t>(row * kCols + col)].colour & 15];
    std::fill(std::begin(line), std::end(line), fg);
    for (int y = kCursorFirstRow; y <= kCursorLastRow; ++y)
        std::memcpy(base + static_cast<std::size_t>(row * kCellPixelHeight + y) * stride +
                        static_cast<std::size_t>(col * kCellPixelWidth) * 4,
                    line, sizeof line);
}

void rasterizeGraphics(const Frame& frame, Image& out) {
    resize(out, kGraphicsPixelWidth, kGraphicsPixelHeight);
    const Pixel black = pixelOf(0, 0, 0), white = pixelOf(255, 255, 255);
    auto* base = reinterpret_cast<unsigned char*>(out.rgba.data());
    const std::size_t stride = static_cast<std::size_t>(kGraphicsPixelWidth) * 4;
    std::array<Pixel, kSurfaceWidth> line{};
    for (int y = 0; y < kSurfaceHeight; ++y) {
        const std::uint8_t* src =
            &frame.surface.pixels[static_cast<std::size_t>(y) * kSurfaceWidth];
        for (int x = 0; x < kSurfaceWidth; ++x)
            line[static_cast<std::size_t>(x)] = src[x] ? white : black;
        // The PC's 200-line mode is double-scanned: every row shows twice.
        std::memcpy(base + static_cast<std::size_t>(2 * y) * stride, line.data(), stride);
        std::memcpy(base + static_cast<std::size_t>(2 * y + 1) * stride, line.data(), stride);
    }
}

}  // namespace

Font8x16 fallbackFont() {
    Font8x16 font;
    for (int ch = 0; ch < 256; ++ch) {
        const auto& g = glyph8x8(static_cast<std::uint8_t>(ch));
        auto& rows = font.rows[static_cast<std::size_t>(ch)];
        for (std::size_t y = 0; y < 8; ++y) rows[2 * y] = rows[2 * y + 1] = g[y];
    }
    return font;
}

void rasterize(const Frame& frame, const Font8x16& font, bool cursorOn, Image& out) {
    if (frame.mode == DisplayMode::Graphics)
        rasterizeGraphics(frame, out);
    else
        rasterizeText(frame, font, cursorOn, out);
}

bool cursorPhaseOn(double seconds) {
    if (!(seconds >= 0)) return true;
    return std::fmod(seconds, 2 * kCursorBlinkSeconds) < kCursorBlinkSeconds;
}

}  // namespace kr
