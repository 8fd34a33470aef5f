/*
 * Turns a frame into RGBA pixels, either whole or by redrawing just the cells that differ from an
 * earlier frame. Text goes through a painter that looks up the palette's colours once and then
 * writes cells straight into the image's buffer, so the image must have its final size before the
 * painter is made. Graphics frames ignore the font and palette and become black and white rows,
 * each written twice. The partial path falls back to the full one whenever the old picture cannot
 * be built upon.
 */
#include "platform/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/surface.h"

namespace kr {

namespace {

using Pixel = std::uint32_t;  // one RGBA pixel as it lies in memory

// The bytes are copied in R, G, B, A order instead of being shifted together, so they lie the same
// way in memory on machines of either byte order. Alpha is fixed at 255, fully opaque.
Pixel pixelOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t bytes[4] = {r, g, b, 255};
    Pixel p;
    std::memcpy(&p, bytes, sizeof p);
    return p;
}

Pixel pixelOfEntry(const Palette& palette, int entry) {
    const Rgb& c = palette[static_cast<std::size_t>(entry)];
    return pixelOf(levelTo8Bit(c.r), levelTo8Bit(c.g), levelTo8Bit(c.b));
}

// Old pixels may survive in the buffer, so whoever calls this has to paint the whole picture
// afterwards.
void resize(Image& out, int width, int height) {
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
}

// Line-drawing characters carry their eighth column into the ninth, so lines join.
constexpr bool repeatsEighthColumn(std::uint8_t ch) {
    return ch >= 0xC0 && ch <= 0xDF;
}

// Draws text cells into a 720 x 400 picture in one palette's colours.
class TextPainter {
  public:
    // Keeps references to the frame and font and a raw pointer into `out`. All three must outlive
    // the painter, and `out.rgba` must not be resized meanwhile.
    TextPainter(const Frame& frame, const Font8x16& font, Image& out)
        : frame_(frame), font_(font), base_(reinterpret_cast<unsigned char*>(out.rgba.data())) {
        for (std::size_t i = 0; i < ink_.size(); ++i)
            ink_[i] = pixelOfEntry(frame.palette, kTextColourEntry[i]);
        paper_ = pixelOfEntry(frame.palette, 0);
    }

    void cell(int row, int col) {
        const Cell& cell = frame_.grid[static_cast<std::size_t>(row * kCols + col)];
        const Pixel fg = ink_[cell.colour & 15];
        const auto& glyph = font_.rows[cell.ch];
        const bool join = repeatsEighthColumn(cell.ch);
        unsigned char* dst = at(row, col, 0);
        Pixel line[kCellPixelWidth];
        for (int y = 0; y < kCellPixelHeight; ++y, dst += kStride) {
            const unsigned bits = glyph[static_cast<std::size_t>(y)];
            // Column 0 tests bit 7 and column 7 tests bit 0, so a row of 0x81 lights the two outer
            // columns. For characters 0xC0 to 0xDF, bit 0 lights the ninth column as well.
            for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80u >> x)) ? fg : paper_;
            line[8] = join && (bits & 1u) ? fg : paper_;
            std::memcpy(dst, line, sizeof line);
        }
    }

    // The cursor's cell, 0-based; a pending wrap (column 81) shows in the last column.
    static int cursorIndex(const Frame& f) {
        // Clamping keeps the index inside the grid whatever the frame says: row 25, column 81
        // gives 24 * 80 + 80 - 1 = 1999, the last cell.
        return (std::clamp(f.cursorRow, 1, kRows) - 1) * kCols + std::clamp(f.cursorCol, 1, kCols) -
               1;
    }

    void cursor() {
        const int i = cursorIndex(frame_);
        // The underline takes the ink of the character it stands under, so it changes colour with
        // the cell.
        const Pixel fg = ink_[frame_.grid[static_cast<std::size_t>(i)].colour & 15];
        Pixel line[kCellPixelWidth];
        std::fill(std::begin(line), std::end(line), fg);
        for (int y = kCursorFirstRow; y <= kCursorLastRow; ++y)
            std::memcpy(at(i / kCols, i % kCols, y), line, sizeof line);
    }

  private:
    static constexpr std::size_t kStride = static_cast<std::size_t>(kTextPixelWidth) * 4;
    unsigned char* at(int row, int col, int y) const {
        // Row 1, column 2, pixel row 0 lies at 16 * 2880 + 18 * 4 = 46152 bytes from the start.
        return base_ + static_cast<std::size_t>(row * kCellPixelHeight + y) * kStride +
               static_cast<std::size_t>(col * kCellPixelWidth) * 4;
    }

    const Frame& frame_;
    const Font8x16& font_;
    unsigned char* base_;
    std::array<Pixel, 16> ink_{};
    Pixel paper_{};
};

void rasterizeText(const Frame& frame, const Font8x16& font, bool cursorOn, Image& out) {
    resize(out, kTextPixelWidth, kTextPixelHeight);
    TextPainter paint(frame, font, out);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) paint.cell(row, col);
    // Drawn last, since painting the cell afterwards would wipe the underline out.
    if (frame.cursorVisible && cursorOn) paint.cursor();
}

void rasterizeGraphics(const Frame& frame, Image& out) {
    resize(out, kGraphicsPixelWidth, kGraphicsPixelHeight);
    const Pixel black = pixelOf(0, 0, 0), white = pixelOf(255, 255, 255);
    auto* base = reinterpret_cast<unsigned char*>(out.rgba.data());
    const std::size_t stride = static_cast<std::size_t>(kGraphicsPixelWidth) * 4;
    // `stride` bytes are copied from this buffer, so the surface must be exactly as wide as the
    // picture, and half as high for the doubled rows to fill it.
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
        // Row 0 of the small glyph fills rows 0 and 1, and row 7 fills rows 14 and 15.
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

PixelRect rasterizeChanges(const Frame& frame, const Frame& before, bool beforeCursorOn,
                           const Font8x16& font, bool cursorOn, Image& out) {
    // A new palette recolours even cells that compare equal, and an image of another size holds no
    // picture to update. Either one, or a graphics frame on either side, forces a full redraw.
    if (frame.mode != DisplayMode::Text || before.mode != DisplayMode::Text ||
        frame.palette != before.palette || out.width != kTextPixelWidth ||
        out.height != kTextPixelHeight ||
        out.rgba.size() != static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight * 4) {
        rasterize(frame, font, cursorOn, out);
        return PixelRect{0, 0, out.width, out.height};
    }
    TextPainter paint(frame, font, out);
    // The bounds start inside out, so the first cell drawn sets all four, and `bottom` still at -1
    // means that nothing was drawn.
    int top = kRows, left = kCols, bottom = -1, right = -1;  // the cells drawn, inclusive
    auto cell = [&](int i) {
        const int row = i / kCols, col = i % kCols;
        paint.cell(row, col);
        top = std::min(top, row), bottom = std::max(bottom, row);
        left = std::min(left, col), right = std::max(right, col);
    };
    for (int i = 0; i < kRows * kCols; ++i)
        if (frame.grid[static_cast<std::size_t>(i)] != before.grid[static_cast<std::size_t>(i)])
            cell(i);
    // The old underline goes with its cell; the new one is drawn over its cell.
    if (before.cursorVisible && beforeCursorOn) cell(TextPainter::cursorIndex(before));
    // This must follow the erasing of the old underline: when both cursors share a cell, the other
    // order would remove the new one. The cell is repainted first so that it also counts in the
    // rectangle.
    if (frame.cursorVisible && cursorOn) {
        cell(TextPainter::cursorIndex(frame));
        paint.cursor();
    }
    if (bottom < 0) return {};
    // If cells (2, 5) and (3, 7) were drawn, counted from 0 as row and column, the result is x 45,
    // y 32, width 27, height 32.
    return PixelRect{left * kCellPixelWidth, top * kCellPixelHeight,
                     (right - left + 1) * kCellPixelWidth, (bottom - top + 1) * kCellPixelHeight};
}

bool cursorPhaseOn(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, shows the cursor just as a
    // negative time does.
    if (!(seconds >= 0)) return true;
    // The period is 0.25 s: 0.3 leaves 0.05 and is on, while 0.2 is past 0.125 and is off.
    return std::fmod(seconds, 2 * kCursorBlinkSeconds) < kCursorBlinkSeconds;
}

}  // namespace kr
