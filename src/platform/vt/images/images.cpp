#include "platform/vt/images/images.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace kr {

namespace {

constexpr int kCellPixels = 8;  // the surface has 8 x 8 pixels under each text cell

// DECSDM: sixel images are drawn from the screen's top-left corner and never scroll it.
constexpr std::string_view kSixelDisplayModeOn = "\x1b[?80h", kSixelDisplayModeOff = "\x1b[?80l";

// Appends `count` repeats of a sixel character, run-length encoded where that is shorter.
void appendRun(std::string& out, char ch, int count) {
    if (count >= 4) {
        out += '!';
        out += std::to_string(count);
        out += ch;
    } else {
        out.append(static_cast<std::size_t>(count), ch);
    }
}

void appendBase64(std::string& out, const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < size; i += 3) {
        const unsigned v = static_cast<unsigned>(data[i]) << 16 |
                           (i + 1 < size ? static_cast<unsigned>(data[i + 1]) << 8 : 0u) |
                           (i + 2 < size ? static_cast<unsigned>(data[i + 2]) : 0u);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < size ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < size ? kDigits[v & 63] : '=';
    }
}

}  // namespace

CellBox changedCells(const Surface& a, const Surface& b) {
    int left = kSurfaceWidth, right = -1, top = kSurfaceHeight, bottom = -1;
    for (int y = 0; y < kSurfaceHeight; ++y) {
        const std::uint8_t* pa = &a.pixels[static_cast<std::size_t>(y * kSurfaceWidth)];
        const std::uint8_t* pb = &b.pixels[static_cast<std::size_t>(y * kSurfaceWidth)];
        if (std::equal(pa, pa + kSurfaceWidth, pb)) continue;
        top = std::min(top, y);
        bottom = y;
        int x0 = 0, x1 = kSurfaceWidth - 1;
        while (pa[x0] == pb[x0]) ++x0;
        while (pa[x1] == pb[x1]) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    if (bottom < 0) return {};
    return {left / kCellPixels, top / kCellPixels, right / kCellPixels - left / kCellPixels + 1,
            bottom / kCellPixels - top / kCellPixels + 1};
}

std::vector<CellBox> changedBoxes(const Surface& a, const Surface& b) {
    // Which cells changed.
    std::array<std::array<bool, kCols>, kRows> changed{};
    for (int y = 0; y < kSurfaceHeight; ++y)
        for (int x = 0; x < kSurfaceWidth; ++x)
            if (pixelAt(a, x, y) != pixelAt(b, x, y))
                changed[static_cast<std::size_t>(y / kCellPixels)]
                       [static_cast<std::size_t>(x / kCellPixels)] = true;
    // Runs of changed cells in each row (gaps of up to two cells bridged: a run costs more to
    // start than a few cells to send), grown into boxes while the next row's run overlaps.
    constexpr int kBridge = 2;
    std::vector<CellBox> open, done;
    for (int r = 0; r < kRows; ++r) {
        std::vector<CellBox> runs;
        for (int c = 0; c < kCols; ++c) {
            if (!changed[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) continue;
            if (!runs.empty() && c - (runs.back().col + runs.back().cols) <= kBridge)
                runs.back().cols = c - runs.back().col + 1;
            else
                runs.push_back({c, r, 1, 1});
        }
        std::vector<CellBox> next;
        for (CellBox& box : open) {
            bool grown = false;
            for (auto it = runs.begin(); it != runs.end();) {
                if (it->col <= box.col + box.cols && box.col <= it->col + it->cols) {
                    const int left = std::min(box.col, it->col);
                    const int right = std::max(box.col + box.cols, it->col + it->cols);
                    box.col = left, box.cols = right - left;
                    grown = true;
                    it = runs.erase(it);
                } else {
                    ++it;
                }
            }
            if (grown) {
                box.rows = r - box.row + 1;
                next.push_back(box);
            } else {
                done.push_back(box);
            }
        }
        for (const CellBox& run : runs) next.push_back(run);
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    // Boxes that grew into each other become one.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < done.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < done.size() && !merged; ++j) {
                const CellBox &p = done[i], &q = done[j];
                if (p.col < q.col + q.cols && q.col < p.col + p.cols && p.row < q.row + q.rows &&
                    q.row < p.row + p.rows) {
                    const int left = std::min(p.col, q.col), top = std::min(p.row, q.row);
                    const CellBox u{left, top, std::max(p.col + p.cols, q.col + q.cols) - left,
                                    std::max(p.row + p.rows, q.row + q.rows) - top};
                    done[i] = u;
                    done.erase(done.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
    }
    return done;
}

std::string sixelPicture(const Surface& surface, const CellBox& box, int cellWidth, int cellHeight,
                         int padLeft, int padTop, bool padOpaque) {
    cellWidth = std::clamp(cellWidth, 1, 64);
    cellHeight = std::clamp(cellHeight, 1, 128);
    padLeft = std::clamp(padLeft, 0, 1 << 14);
    padTop = std::clamp(padTop, 0, 1 << 14);
    const int boxWidth = box.cols * cellWidth, boxHeight = box.rows * cellHeight;
    const int width = padLeft + boxWidth, height = padTop + boxHeight;
    // Which surface column and row each image column and row shows; -1 for none.
    std::vector<int> srcX(static_cast<std::size_t>(width), -1),
        srcY(static_cast<std::size_t>(height), -1);
    for (int x = 0; x < boxWidth; ++x)
        srcX[static_cast<std::size_t>(padLeft + x)] =
            (box.col * cellWidth + x) * kSurfaceWidth / (kCols * cellWidth);
    for (int y = 0; y < boxHeight; ++y)
        srcY[static_cast<std::size_t>(padTop + y)] =
            (box.row * cellHeight + y) * kSurfaceHeight / (kRows * cellHeight);

    // Square pixels; both colours drawn, and what neither draws is left as it was.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height) +
                      "#0;2;0;0;0#1;2;100;100;100";
    std::string line;
    for (int y0 = 0; y0 < height; y0 += 6) {
        if (y0 > 0) out += '-';
        if (y0 + 6 <= padTop && !padOpaque) continue;
        bool drawn = false;  // a colour of this band is out: the next starts over ('$')
        for (int colour = 0; colour < 2; ++colour) {
            line.clear();
            char run = 0;
            int count = 0;
            for (int x = 0; x < width; ++x) {
                int bits = 0;
                const int sx = srcX[static_cast<std::size_t>(x)];
                for (int k = 0; k < 6 && y0 + k < height; ++k) {
                    const int sy = srcY[static_cast<std::size_t>(y0 + k)];
                    const bool drawnHere = sx >= 0 && sy >= 0 ? pixelAt(surface, sx, sy) == colour
                                                              : padOpaque && colour == 0;
                    if (drawnHere) bits |= 1 << k;
                }
                const char ch = static_cast<char>(63 + bits);
                if (ch == run) {
                    ++count;
                } else {
                    appendRun(line, run, count);
                    run = ch, count = 1;
                }
            }
            if (run != '?') appendRun(line, run, count);  // a blank end is left out
            if (line.empty()) continue;
            if (drawn) out += '$';
            out += colour == 0 ? "#0" : "#1";
            out += line;
            drawn = true;
        }
    }
    out += "\x1b\\";
    return out;
}

namespace {

constexpr int kKittyCellWidth = 8, kKittyCellHeight = 16;  // the picture's own pixels a cell

// Sends `keys` and the cells `box` of the picture as compressed RGB, in pieces of 4096 bytes
// of base64 as the protocol asks.
std::string kittyCommand(const std::string& keys, const Surface& surface, const CellBox& box) {
    const int width = box.cols * kKittyCellWidth, height = box.rows * kKittyCellHeight;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = box.col * kCellPixels + x;
            const int sy = (box.row * kKittyCellHeight + y) / 2;  // rows doubled
            const unsigned char v = pixelAt(surface, sx, sy) ? 255 : 0;
            unsigned char* p = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
            p[0] = p[1] = p[2] = v;
        }
    uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 6) !=
        Z_OK)
        return "";
    std::string data;
    appendBase64(data, packed.data(), packedSize);
    constexpr std::size_t kPiece = 4096;
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
        const bool more = at + kPiece < data.size();
        out += "\x1b_G";
        if (at == 0)
            out += keys + ",f=24,o=z,s=" + std::to_string(width) + ",v=" + std::to_string(height) +
                   ",q=2,";
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, kPiece);
        out += "\x1b\\";
    }
    return out;
}

}  // namespace

std::string kittyPicture(const Surface& surface) {
    // One picture id and one placement id for the whole run.
    return "\x1b_Ga=d,d=I,i=31,q=2\x1b\\" +
           kittyCommand("a=T,i=31,p=1,c=80,r=25,C=1", surface, kAllCells);
}

std::string kittyPicturePart(const Surface& surface, const CellBox& box) {
    const std::string keys = "a=f,r=1,i=31,X=1,x=" + std::to_string(box.col * kKittyCellWidth) +
                             ",y=" + std::to_string(box.row * kKittyCellHeight);
    return kittyCommand(keys, surface, box) + "\x1b_Ga=a,c=1,i=31,q=2\x1b\\";
}

std::string paintPicture(const Surface& surface, const Surface* shown,
                         const PictureTarget& target) {
    const bool whole = shown == nullptr;
    const std::vector<CellBox> boxes =
        whole ? std::vector<CellBox>{kAllCells} : changedBoxes(*shown, surface);
    if (boxes.empty()) return "";
    const int rows = target.rows, cols = target.cols;
    const int top = rows > kRows ? (rows - kRows) / 2 : 0, left = (cols - kCols) / 2;
    auto at = [&](int row, int col) {
        return "\x1b[" + std::to_string(top + row + 1) + ";" + std::to_string(left + col + 1) + "H";
    };
    std::string out;
    switch (target.protocol) {
        case ImageProtocol::None:
            return "";
        case ImageProtocol::Kitty:
            out = at(0, 0);
            if (whole)
                out += kittyPicture(surface);
            else
                for (const CellBox& box : boxes) out += kittyPicturePart(surface, box);
            return out;
        case ImageProtocol::Sixel:
            break;
    }
    // A sixel image that reaches the terminal's last row scrolls the screen when the cursor
    // moves below it; such an image is drawn from the screen's corner instead, in sixel display
    // mode, which never scrolls. Every image is opaque: some terminals (mlterm) replace what an
    // image covers, see-through pixels and all, so one image over another must bring along all
    // it covers. The boxes that reach the last row become one image from the corner to the
    // right edge of the right-most, with the boxes it covers.
    const int cw = target.cellWidth, ch = target.cellHeight;
    int cornerCols = 0;  // the picture's columns in the image from the corner
    for (const CellBox& box : boxes)
        if (top + box.row + box.rows >= rows) cornerCols = std::max(cornerCols, box.col + box.cols);
    for (const CellBox& box : boxes) {
        if (top + box.row + box.rows >= rows || box.col + box.cols <= cornerCols) continue;
        out += at(box.row, box.col);
        out += sixelPicture(surface, box, cw, ch);
    }
    if (cornerCols > 0) {
        out += "\x1b[H";  // mlterm cuts such an image at the right as far as the cursor is in
        out += kSixelDisplayModeOn;
        out += sixelPicture(surface, CellBox{0, 0, cornerCols, kRows}, cw, ch, left * cw, top * ch,
                            true);
        out += kSixelDisplayModeOff;
    }
    return out;
}

}  // namespace kr
