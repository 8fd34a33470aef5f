// The exit picture's image bytes, read back by decoders written for the test: what a sixel
// or kitty terminal would draw must be the surface with its rows doubled.
#include "platform/vt/images/images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace kr::test {
namespace {

// What a sixel terminal draws: -1 where the image leaves the screen as it was.
struct Drawn {
    int width = 0, height = 0;
    std::vector<int> px;
    int at(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)]; }
};

Drawn decodeSixel(const std::string& s) {
    Drawn d;
    std::size_t i = s.find('q');
    EXPECT_EQ(s.substr(0, 2), "\x1bP");
    EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
    auto number = [&] {
        int n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
        return n;
    };
    ++i;
    EXPECT_EQ(s[i], '"');  // raster attributes: the size
    ++i;
    number(), ++i, number(), ++i;
    d.width = number(), ++i;
    d.height = number();
    d.px.assign(static_cast<std::size_t>(d.width * d.height), -1);
    int colour = 0, x = 0, y = 0;
    while (i < s.size() - 2) {
        const char c = s[i];
        if (c == '#') {
            ++i;
            colour = number();
            while (s[i] == ';') ++i, number();  // a colour's definition
        } else if (c == '$') {
            x = 0, ++i;
        } else if (c == '-') {
            x = 0, y += 6, ++i;
        } else if (c == '!' || (c >= '?' && c <= '~')) {
            int repeat = 1;
            if (c == '!') ++i, repeat = number();
            const int bits = s[i++] - '?';
            for (int r = 0; r < repeat; ++r, ++x)
                for (int k = 0; k < 6; ++k)
                    if ((bits >> k & 1) && x < d.width && y + k < d.height)
                        d.px[static_cast<std::size_t>((y + k) * d.width + x)] = colour;
        } else {
            ADD_FAILURE() << "unexpected byte " << int(c) << " at " << i;
            break;
        }
    }
    return d;
}

Surface randomSurface(unsigned seed) {
    Surface s;
    std::mt19937 rng(seed);
    for (auto& p : s.pixels) p = rng() % 3 == 0;
    return s;
}

TEST(Sixel, ThePictureAndAnyPartOfItAsTheSurfaceShowsThem) {
    const Surface s = randomSurface(1);
    struct Part {
        CellBox box;
        int cellWidth, cellHeight, padLeft, padTop;
    };
    const Part parts[] = {
        {kAllCells, 8, 16, 0, 0},           // pixel for pixel
        {{7, 3, 9, 8}, 8, 16, 0, 0},        // a melt step's cells
        {{0, 24, 80, 1}, 8, 16, 0, 384},    // the last row, from the screen's corner
        {{10, 24, 5, 1}, 8, 16, 120, 419},  // a corner that is not on a band of six
        {kAllCells, 10, 20, 0, 0},          // larger cells: scaled
        {{3, 4, 6, 5}, 7, 13, 0, 0},
    };
    for (const Part& p : parts) {
        const Drawn d =
            decodeSixel(sixelPicture(s, p.box, p.cellWidth, p.cellHeight, p.padLeft, p.padTop));
        ASSERT_EQ(d.width, p.padLeft + p.box.cols * p.cellWidth);
        ASSERT_EQ(d.height, p.padTop + p.box.rows * p.cellHeight);
        long wrong = 0;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                int want = -1;  // left as it was
                if (x >= p.padLeft && y >= p.padTop) {
                    const int px = (p.box.col * p.cellWidth + x - p.padLeft) * kSurfaceWidth /
                                   (kCols * p.cellWidth);
                    const int py = (p.box.row * p.cellHeight + y - p.padTop) * kSurfaceHeight /
                                   (kRows * p.cellHeight);
                    want = pixelAt(s, px, py);
                }
                wrong += d.at(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << p.box.col << "," << p.box.row << " " << p.cellWidth << "x"
                            << p.cellHeight;
    }
}

TEST(Sixel, ChangedCellsHoldEveryChangedPixel) {
    const Surface a = randomSurface(2);
    Surface b = a;
    EXPECT_TRUE(changedCells(a, b).empty());
    pixelAt(b, 8 * 7 + 3, 8 * 2) ^= 1;
    pixelAt(b, 8 * 12, 8 * 9 + 7) ^= 1;
    EXPECT_EQ(changedCells(a, b), (CellBox{7, 2, 6, 8}));
    pixelAt(b, 639, 199) ^= 1;
    EXPECT_EQ(changedCells(a, b), (CellBox{7, 2, 73, 23}));
}

TEST(Sixel, EachPatchOfChangeIsABoxOfItsOwn) {
    std::mt19937 rng(4);
    for (int trial = 0; trial < 40; ++trial) {
        const Surface a = randomSurface(static_cast<unsigned>(trial));
        Surface b = a;
        const int blocks = 1 + trial % 4;
        for (int k = 0; k < blocks; ++k) {  // melt steps: 50 x 50 blocks one pixel down
            const int x0 = static_cast<int>(rng() % 571), y0 = static_cast<int>(rng() % 150);
            for (int y = y0 + 50; y > y0; --y)
                for (int x = x0; x < x0 + 50; ++x) pixelAt(b, x, y) = pixelAt(b, x, y - 1);
        }
        const std::vector<CellBox> boxes = changedBoxes(a, b);
        const CellBox around = changedCells(a, b);
        long area = 0;
        for (const CellBox& box : boxes) area += box.cols * box.rows;
        EXPECT_LE(area, around.cols * around.rows) << trial;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const CellBox &p = boxes[i], &q = boxes[j];
                EXPECT_FALSE(p.col < q.col + q.cols && q.col < p.col + p.cols &&
                             p.row < q.row + q.rows && q.row < p.row + p.rows)
                    << trial << ": boxes overlap";
            }
        for (int y = 0; y < kSurfaceHeight; ++y)
            for (int x = 0; x < kSurfaceWidth; ++x) {
                if (pixelAt(a, x, y) == pixelAt(b, x, y)) continue;
                bool inside = false;
                for (const CellBox& box : boxes)
                    inside |= x / 8 >= box.col && x / 8 < box.col + box.cols && y / 8 >= box.row &&
                              y / 8 < box.row + box.rows;
                ASSERT_TRUE(inside) << trial << ": pixel " << x << "," << y << " left out";
            }
    }
    // Two blocks far apart: two boxes, not the box around both.
    const Surface a = randomSurface(9);
    Surface b = a;
    pixelAt(b, 10, 10) ^= 1;
    pixelAt(b, 600, 180) ^= 1;
    EXPECT_EQ(changedBoxes(a, b), (std::vector<CellBox>{{1, 1, 1, 1}, {75, 22, 1, 1}}));
}

// In a row, changed cells up to two apart share a box (a box costs more to start than a few
// cells to send); a box grows down while the next row's changes overlap it.
TEST(Sixel, ChangesCloseInARowShareABoxAndABoxGrowsDownWhileItOverlaps) {
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> cells;  // column, row
        std::vector<CellBox> boxes;
    } cases[] = {
        {"a gap of one cell", {{10, 5}, {12, 5}}, {{10, 5, 3, 1}}},
        {"a gap of two cells", {{10, 5}, {13, 5}}, {{10, 5, 4, 1}}},
        {"a gap of three cells", {{10, 5}, {14, 5}}, {{10, 5, 1, 1}, {14, 5, 1, 1}}},
        {"the next row overlapping", {{10, 5}, {11, 5}, {11, 6}, {12, 6}}, {{10, 5, 3, 2}}},
        {"a row between", {{10, 5}, {10, 7}}, {{10, 5, 1, 1}, {10, 7, 1, 1}}},
        {"the next row far aside", {{10, 5}, {30, 6}}, {{10, 5, 1, 1}, {30, 6, 1, 1}}},
    };
    const Surface a = randomSurface(5);
    for (const auto& c : cases) {
        Surface b = a;
        for (const auto& [col, row] : c.cells) pixelAt(b, col * 8 + 3, row * 8 + 4) ^= 1;
        EXPECT_EQ(changedBoxes(a, b), c.boxes) << c.what;
    }
}

// What a kitty terminal shows of the picture after the commands: the image's 640 x 400
// pixels (0 or 255), from a whole transmission and the frame edits after it.
struct KittyScreen {
    std::vector<int> px = std::vector<int>(640 * 400, -1);
    int deletes = 0;

    static int key(const std::string& keys, const std::string& name) {
        const std::size_t at = ("," + keys).find("," + name + "=");
        return at == std::string::npos ? -1 : std::atoi(keys.c_str() + at + name.size() + 1);
    }
    static std::vector<unsigned char> unpack(const std::string& base64, std::size_t size) {
        static const std::string kDigits =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<unsigned char> packed;
        unsigned v = 0;
        int bits = 0;
        for (char c : base64) {
            if (c == '=') break;
            v = v << 6 | static_cast<unsigned>(kDigits.find(c));
            bits += 6;
            if (bits >= 8) packed.push_back(static_cast<unsigned char>(v >> (bits -= 8)));
        }
        std::vector<unsigned char> rgb(size);
        uLongf got = size;
        EXPECT_EQ(uncompress(rgb.data(), &got, packed.data(), packed.size()), Z_OK);
        EXPECT_EQ(got, size);
        return rgb;
    }
    void feed(const std::string& out) {
        std::string first, data;
        for (std::size_t at = 0; at < out.size();) {
            ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0) << at;
            const std::size_t end = out.find("\x1b\\", at);
            const std::size_t semi = std::min(out.find(';', at), end);
            const std::string keys = out.substr(at + 3, semi - at - 3);
            at = end + 2;
            if (key(keys, "q") != 2 && keys.find("m=") == std::string::npos)
                ADD_FAILURE() << "a command that the terminal answers: " << keys;
            if (keys.find("a=d") != std::string::npos) {
                ++deletes;
                continue;
            }
            if (keys.find("a=a") != std::string::npos) continue;
            if (first.empty()) first = keys;
            if (semi < end) {
                EXPECT_LE(end - semi - 1, 4096u);
                data += out.substr(semi + 1, end - semi - 1);
            }
            if (key(keys, "m") == 1) continue;
            // A transmission is complete: put its pixels where it says.
            const int w = key(first, "s"), h = key(first, "v");
            const int x0 = std::max(0, key(first, "x")), y0 = std::max(0, key(first, "y"));
            EXPECT_EQ(key(first, "f"), 24);
            const auto rgb = unpack(data, static_cast<std::size_t>(w * h * 3));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    px[static_cast<std::size_t>((y0 + y) * 640 + x0 + x)] =
                        rgb[static_cast<std::size_t>((y * w + x) * 3)];
            first.clear(), data.clear();
        }
    }
    long wrong(const Surface& s) const {
        long n = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                n += px[static_cast<std::size_t>(y * 640 + x)] != (pixelAt(s, x, y / 2) ? 255 : 0);
        return n;
    }
};

TEST(Kitty, TheWholePictureAndTheChangedCellsAsTheSurfaceShowsThem) {
    Surface s = randomSurface(3);
    KittyScreen screen;
    const std::string whole = kittyPicture(s);
    EXPECT_NE(whole.find("a=T"), std::string::npos);
    EXPECT_NE(whole.find("c=80,r=25"), std::string::npos);
    screen.feed(whole);
    EXPECT_EQ(screen.deletes, 1);  // the last picture goes first
    EXPECT_EQ(screen.wrong(s), 0);
    // A melt step: a block moves; only its cells are sent.
    const Surface before = s;
    for (int y = 120; y > 40; --y)
        for (int x = 200; x < 250; ++x) pixelAt(s, x, y) = pixelAt(s, x, y - 1);
    const CellBox box = changedCells(before, s);
    const std::string part = kittyPicturePart(s, box);
    EXPECT_LT(part.size(), whole.size() / 4);
    screen.feed(part);
    EXPECT_EQ(screen.wrong(s), 0);
}

// The painter's bytes for a small picture and one melt step, as the terminal sent them: the
// whole picture and the changed cells, in each protocol, on a terminal of the game's size (the
// last row drawn in sixel display mode) and on a larger one with larger cells.
TEST(PaintPicture, BytesAsTheTerminalSendsThem) {
    Surface before;
    for (int x = 0; x < kSurfaceWidth; x += 3) pixelAt(before, x, 50) = 1;
    for (int y = 150; y < kSurfaceHeight; ++y) pixelAt(before, 20 + y, y) = 1;
    Surface after = before;
    for (int y = 120; y > 40; --y)
        for (int x = 200; x < 250; ++x) pixelAt(after, x, y) = pixelAt(after, x, y - 1);
    pixelAt(after, 600, 199) = 1;  // a change in the last row
    const PictureTarget game{25, 80, 8, 16, ImageProtocol::None};
    const PictureTarget large{30, 100, 10, 20, ImageProtocol::None};
    const struct {
        const char* what;
        PictureTarget target;
        ImageProtocol protocol;
        bool whole;
        std::size_t size;
        uLong crc;
    } cases[] = {
        {"sixel, whole", game, ImageProtocol::Sixel, true, 2221, 0x632737efu},
        {"sixel, step", game, ImageProtocol::Sixel, false, 2155, 0x649d2f1cu},
        {"sixel, whole, large", large, ImageProtocol::Sixel, true, 4253, 0x336d05a0u},
        {"sixel, step, large", large, ImageProtocol::Sixel, false, 323, 0x5d88bb01u},
        {"kitty, whole", game, ImageProtocol::Kitty, true, 1460, 0x78cf3a49u},
        {"kitty, step", game, ImageProtocol::Kitty, false, 256, 0x1186f95au},
        {"kitty, whole, large", large, ImageProtocol::Kitty, true, 1461, 0x5e2c1aa2u},
        {"kitty, step, large", large, ImageProtocol::Kitty, false, 257, 0x5a89f5f0u},
    };
    for (const auto& c : cases) {
        PictureTarget target = c.target;
        target.protocol = c.protocol;
        const std::string out = paintPicture(after, c.whole ? nullptr : &before, target);
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
        EXPECT_EQ(out.size(), c.size) << c.what;
        EXPECT_EQ(crc, c.crc) << c.what;
        // Only a picture that reaches the terminal's last row is drawn in sixel display mode.
        EXPECT_EQ(out.find("\x1b[?80h") != std::string::npos,
                  c.protocol == ImageProtocol::Sixel && target.rows == kRows)
            << c.what;
    }
    // Nothing changed, or no way to show pixels: nothing to send.
    EXPECT_EQ(paintPicture(after, &after, PictureTarget{25, 80, 8, 16, ImageProtocol::Sixel}), "");
    EXPECT_EQ(paintPicture(after, &after, PictureTarget{25, 80, 8, 16, ImageProtocol::Kitty}), "");
    EXPECT_EQ(paintPicture(after, nullptr, PictureTarget{25, 80, 8, 16, ImageProtocol::None}), "");
}

// Every sixel image is opaque (mlterm replaces what an image covers, see-through pixels too),
// and the whole picture is one image: on the game's terminal from the screen's corner, where
// it must not scroll; after a melt step that touches the last row, the image from the corner
// still shows all it covers as the surface has it.
TEST(PaintPicture, EverySixelImageIsOpaqueAndShowsAllItCovers) {
    const Surface before = randomSurface(7);
    Surface after = before;
    for (int x = 300; x < 340; ++x) pixelAt(after, x, 199) ^= 1;  // the last row
    for (int x = 500; x < 540; ++x) pixelAt(after, x, 60) ^= 1;   // further right, higher up
    for (const bool whole : {true, false}) {
        const std::string out = paintPicture(after, whole ? nullptr : &before,
                                             PictureTarget{25, 80, 8, 16, ImageProtocol::Sixel});
        std::vector<std::string> images;
        for (std::size_t at = out.find("\x1bP"); at != std::string::npos;
             at = out.find("\x1bP", at + 1))
            images.push_back(out.substr(at, out.find("\x1b\\", at) + 2 - at));
        if (whole) {
            ASSERT_EQ(images.size(), 1u);
        } else {
            ASSERT_EQ(images.size(), 2u);  // the corner's image to column 43, and the right box
        }
        const std::size_t corner = out.find("\x1b[?80h");
        ASSERT_NE(corner, std::string::npos) << whole;
        const std::size_t end = out.find("\x1b\\", corner);
        const Drawn d = decodeSixel(out.substr(corner + 6, end + 2 - (corner + 6)));
        EXPECT_EQ(d.height, 400) << whole;
        EXPECT_EQ(d.width, whole ? 640 : 43 * 8) << whole;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                ASSERT_EQ(d.at(x, y), pixelAt(after, x, y / 2)) << whole << " " << x << "," << y;
        for (const std::string& image : images) {
            const Drawn each = decodeSixel(image);
            for (int p : each.px) ASSERT_NE(p, -1) << whole << ": a see-through pixel";
        }
    }
}

}  // namespace
}  // namespace kr::test
