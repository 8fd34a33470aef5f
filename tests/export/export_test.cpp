// A replayed career exported to each format and decoded again: the cast through a terminal
// emulator ends on the screen the terminal shows, and every frame of the GIF and the APNG is the
// rasterizer's picture of the run at that frame's time.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "apng_reader.h"
#include "console/frame_copy.h"
#include "core/word_lists.h"
#include "emulator.h"
#include "main/export_run.h"
#include "main/progress.h"
#include "platform/export/encoders.h"
#include "screens/driver.h"
#include "soak.h"

namespace kr {
namespace {

namespace fs = std::filesystem;

std::uint64_t hashOf(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

struct Shown {
    long long cs;
    std::uint64_t picture;  // the rasterizer's frame on the 720 x 400 canvas
};

// The rasterizer's pictures of a run and their times, as the export's timing gives them.
class Pictures : public FrameSink {
  public:
    std::vector<Shown> shown;
    bool graphicsSeen = false;
    FrameCopy last;
    void frame(const Frame& frame, double seconds) override {
        last.take(frame);
        rasterize(frame, font_, true, drawn_);
        canvas_.assign(std::size_t{kTextPixelWidth} * kTextPixelHeight * 4, 0);
        for (std::size_t i = 3; i < canvas_.size(); i += 4) canvas_[i] = 255;
        const int left = (kTextPixelWidth - drawn_.width) / 2;
        for (int y = 0; y < drawn_.height; ++y)
            std::memcpy(&canvas_[(std::size_t(y) * kTextPixelWidth + left) * 4],
                        &drawn_.rgba[std::size_t(y) * drawn_.width * 4],
                        std::size_t(drawn_.width) * 4);
        graphicsSeen |= frame.mode == DisplayMode::Graphics;
        shown.push_back({std::llround(seconds * 100), hashOf(canvas_.data(), canvas_.size())});
    }
    bool end(double) override { return true; }

  private:
    Font8x16 font_ = fallbackFont();
    Image drawn_;
    std::vector<std::uint8_t> canvas_;
};

// What an animation frame starting at `cs` must show: the last picture presented before the
// shortest delay had passed.
std::uint64_t expectedAt(const std::vector<Shown>& shown, long long cs) {
    std::uint64_t want = 0;
    for (const Shown& s : shown)
        if (s.cs < cs + kMinDelayCentiseconds) want = s.picture;
    return want;
}

struct Career {
    ~Career() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir, recording;
    std::unique_ptr<GameState> lists;
    Pictures pictures;
};

// One soak career on the shipped lists, through the title, the month, the shops, the typed
// lines and the effects to its farewell.
Career& career() {
    static Career store;
    static Career* c = [] {
        Career* c = &store;
        c->dir = fs::temp_directory_path() / ("kr_export_" + std::to_string(::getpid()));
        fs::create_directories(c->dir);
        c->lists = std::make_unique<GameState>();
        EXPECT_EQ(loadWordLists(*c->lists, {{fs::path(KR_SOURCE_DIR) / "data"}}), "");
        // The first career on the shipped lists that ends through the farewell.
        soak::CareerResult r;
        for (std::uint64_t seed = 1; seed < 200; ++seed) {
            if (seed % 8 == 3) continue;
            r = soak::playCareer(seed, *c->lists, {});
            if (r.ok && r.ending != "bankruptcy") break;
        }
        c->recording = c->dir / "career.rec";
        std::ofstream(c->recording) << r.recording;
        std::istringstream in(r.recording);
        RecordingReader reader(in);
        std::vector<std::pair<char, std::string>> header;
        std::string error;
        EXPECT_TRUE(reader.readHeader(header, error)) << error;
        ReplayPlatform replay(reader);
        TimedPlatform timed(replay, c->pictures, {});
        auto state = std::make_unique<GameState>(*c->lists);
        Console con(timed);
        runGame(*state, con, ScreenId::Title);
        return c;
    }();
    return *c;
}

std::string exported(const std::string& name, ExportRequest request = {}) {
    Career& c = career();
    request.out = (c.dir / name).string();
    request.force = true;
    request.font = fallbackFont();
    GameState state = *c.lists;
    std::string error, note;
    EXPECT_EQ(exportRun(c.recording.string(), request, state, error, note), 0) << error;
    std::ifstream in(request.out, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The JSON strings of a cast line, unescaped.
std::vector<std::string> jsonStrings(const std::string& line) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '"') continue;
        std::string s;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] != '\\') {
                s += line[i];
                continue;
            }
            const char e = line[++i];
            if (e == 'u') {
                s += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
                i += 4;
            } else {
                s += e;
            }
        }
        out.push_back(s);
    }
    return out;
}

TEST(Export, TheCastEndsOnTheFarewellAsTheTerminalShowsIt) {
    const std::string cast = exported("run.cast");
    std::istringstream in(cast);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("{\"version\": 2, \"width\": 80, \"height\": 25, ", 0), 0u) << line;
    EXPECT_NE(
        line.find("\"palette\": \"#000000:#0000aa:#00aa00:#00aaaa:#aa0000:#aa00aa:#aa5500:"
                  "#aaaaaa:#555555:#5555ff:#55ff55:#55ffff:#ff5555:#ff55ff:#ffff55:#ffffff\""),
        std::string::npos)
        << line;
    test::Emulator emu(25, 80);
    double last = 0;
    std::size_t events = 0;
    std::string textScreen;  // the emulator's rows at the last text frame
    while (std::getline(in, line)) {
        ASSERT_EQ(line.front(), '[');
        // JSON holds no raw control byte: a player reading the cast needs them escaped.
        EXPECT_EQ(std::count_if(line.begin(), line.end(),
                                [](char c) { return std::uint8_t(c) < 0x20 || c == 0x7f; }),
                  0)
            << line;
        const double t = std::stod(line.substr(1));
        EXPECT_GE(t, last);
        last = t;
        const auto strings = jsonStrings(line);
        ASSERT_EQ(strings.size(), 2u) << line;
        EXPECT_EQ(strings[0], "o");
        emu.feed(strings[1]);
        ++events;
    }
    EXPECT_GT(events, 100u);
    // The run ends on the farewell, shown in braille as the terminal shows it.
    const Frame end = career().pictures.last.frame();
    ASSERT_EQ(end.mode, DisplayMode::Graphics);
    EXPECT_EQ(test::differences(emu, layoutView(canvasOf(end, ColourDepth::Direct), 25, 80)), "");
    // Each event at the time of a frame of the run, the idle limit applied.
    const auto& shown = career().pictures.shown;
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Shown& s) {
        return std::abs(double(s.cs) / 100 - last) < 0.006;
    })) << last;
}

// Each image's code size and LZW data, read from the file's bytes block by block.
std::vector<std::pair<int, std::string>> gifImageData(const std::string& b) {
    std::vector<std::pair<int, std::string>> images;
    auto skipBlocks = [&](std::size_t at) {
        while (at < b.size() && b[at] != 0) at += std::uint8_t(b[at]) + 1;
        return at + 1;
    };
    std::size_t at = 13;
    if (b.size() > 10 && (b[10] & 0x80)) at += std::size_t{3} << ((b[10] & 7) + 1);
    while (at < b.size() && b[at] != ';') {
        if (b[at] == '!') {
            at = skipBlocks(at + 2);
            continue;
        }
        if (b[at] != ',' || at + 11 > b.size()) break;
        const std::uint8_t packed = std::uint8_t(b[at + 9]);
        at += 10;
        if (packed & 0x80) at += std::size_t{3} << ((packed & 7) + 1);
        std::string data;
        const int codeSize = std::uint8_t(b[at++]);
        while (at < b.size() && b[at] != 0) {
            data += b.substr(at + 1, std::uint8_t(b[at]));
            at += std::uint8_t(b[at]) + 1;
        }
        images.emplace_back(codeSize, data);
        ++at;
    }
    return images;
}

// An image's LZW data decoded as a strict decoder does: every code valid, the end code right
// after the last pixel and nothing after it; the pixels, or nothing when it breaks a rule.
std::vector<std::uint8_t> strictLzw(int codeSize, const std::string& data, std::size_t pixels) {
    const int clear = 1 << codeSize, end = clear + 1;
    std::vector<int> prefix(4096, -1), suffix(4096, 0);
    std::vector<std::uint8_t> out, string;
    std::size_t bit = 0;
    auto read = [&](int width) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            if (bit / 8 >= data.size()) return -1;
            code |= ((std::uint8_t(data[bit / 8]) >> (bit % 8)) & 1) << i;
        }
        return code;
    };
    int width = codeSize + 1, next = clear + 2, previous = -1;
    for (;;) {
        const int code = read(width);
        if (code < 0) return {};  // no end code
        if (code == clear) {
            width = codeSize + 1, next = clear + 2, previous = -1;
            continue;
        }
        if (code == end) break;
        if (code > next || (previous < 0 && code >= clear)) return {};
        string.clear();  // backwards, then turned round
        for (int c = code == next ? previous : code; c >= 0; c = prefix[c])
            string.push_back(std::uint8_t(c < clear ? c : suffix[c]));
        std::reverse(string.begin(), string.end());
        if (code == next) string.push_back(string.front());
        if (previous >= 0 && next < 4096) {
            prefix[next] = previous;
            suffix[next] = string.front();
            if (++next == (1 << width) && width < 12) ++width;
        }
        out.insert(out.end(), string.begin(), string.end());
        previous = code;
    }
    if (out.size() != pixels || (bit + 7) / 8 != data.size()) return {};
    return out;
}

// Plays a GIF's frames as a browser composes them, calling `seen(canvas, delay)` after each:
// a frame is drawn over the canvas but for its transparent pixels, and when its time is up its
// disposal applies: "none" and "do not dispose" leave it, "restore to background" clears its
// rectangle (to transparent: what was there is gone), "restore to previous" puts back what was
// under it. The canvas is `width` x `height`; counts the frames with transparent pixels into
// `transparentFrames` and those with a palette of their own into `localPalettes`.
void playGif(const std::string& path, int width, int height,
             const std::function<void(const std::vector<std::uint8_t>&, int)>& seen,
             int& transparentFrames, int& localPalettes) {
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    ASSERT_EQ(file->SWidth, width);
    ASSERT_EQ(file->SHeight, height);
    std::ifstream in(path, std::ios::binary);
    const auto data = gifImageData({std::istreambuf_iterator<char>(in), {}});
    ASSERT_EQ(int(data.size()), file->ImageCount);
    std::vector<std::uint8_t> canvas(std::size_t(width) * height * 4, 0), before;
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        GraphicsControlBlock gcb{};
        ASSERT_EQ(DGifSavedExtensionToGCB(file, i, &gcb), GIF_OK);
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : file->SColorMap;
        ASSERT_NE(map, nullptr);
        ASSERT_LE(d.Left + d.Width, width);
        ASSERT_LE(d.Top + d.Height, height);
        localPalettes += d.ColorMap != nullptr;
        const std::size_t pixels = std::size_t(d.Width) * d.Height;
        ASSERT_EQ(strictLzw(data[i].first, data[i].second, pixels),
                  std::vector<std::uint8_t>(image.RasterBits, image.RasterBits + pixels))
            << "image " << i << " is not what a strict decoder reads";
        before = canvas;
        bool transparent = false;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                ASSERT_LT(index, map->ColorCount);
                if (index == gcb.TransparentColor) {
                    transparent = true;
                    continue;
                }
                const GifColorType c = map->Colors[index];
                std::uint8_t* p = &canvas[(std::size_t(d.Top + y) * width + d.Left + x) * 4];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
            }
        transparentFrames += transparent;
        seen(canvas, gcb.DelayTime);
        if (gcb.DisposalMode == DISPOSE_BACKGROUND || gcb.DisposalMode == DISPOSE_PREVIOUS)
            for (int y = d.Top; y < d.Top + d.Height; ++y) {
                const std::size_t at = (std::size_t(y) * width + d.Left) * 4;
                if (gcb.DisposalMode == DISPOSE_BACKGROUND)
                    std::fill_n(&canvas[at], std::size_t(d.Width) * 4, 0);
                else
                    std::copy_n(&before[at], std::size_t(d.Width) * 4, &canvas[at]);
            }
    }
    DGifCloseFile(file, &error);
}

TEST(Export, TheGifFramesAreTheRasterizersPictures) {
    exported("run.gif");
    long long cs = 0;
    int i = 0, transparentFrames = 0, localPalettes = 0, last = 0;
    playGif(
        (career().dir / "run.gif").string(), kTextPixelWidth, kTextPixelHeight,
        [&](const std::vector<std::uint8_t>& canvas, int delay) {
            EXPECT_GE(delay, kMinDelayCentiseconds);
            ASSERT_EQ(hashOf(canvas.data(), canvas.size()), expectedAt(career().pictures.shown, cs))
                << "frame " << i << " at " << cs << " cs";
            cs += delay;
            last = delay;
            ++i;
        },
        transparentFrames, localPalettes);
    EXPECT_GT(i, 20);
    EXPECT_GE(last, 100) << "the last picture stays a second before the animation starts again";
    EXPECT_TRUE(career().pictures.graphicsSeen);
    EXPECT_GT(transparentFrames, 0) << "no frame left its unchanged pixels transparent";
}

using ApngFrame = apng::Frame;

std::vector<std::uint8_t> decodePng(const std::string& png, int width, int height) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba = apng::decodePng(png, w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    return rgba;
}

// Plays an APNG's frames on its `width` x `height` canvas, calling `seen(canvas, frame)` after
// each; false when a frame does not decode. `colourType` is the IHDR's.
bool playApng(const std::string& bytes, int width, int height, int& colourType,
              const std::function<void(const std::vector<std::uint8_t>&, const ApngFrame&)>& seen) {
    const apng::File file = apng::read(bytes);
    EXPECT_EQ(file.width(), width);
    EXPECT_EQ(file.height(), height);
    EXPECT_EQ(int(file.frames.size()), file.frameCount);
    EXPECT_TRUE(file.sequenceInOrder);
    colourType = file.colourType();
    const int failed = apng::play(file, seen);
    EXPECT_EQ(failed, -1) << "frame " << failed << " does not decode";
    return failed < 0;
}

// Each frame is the picture of the run at the time a viewer shows it: the delays read as
// delay_num / delay_den seconds add up to the times the run showed its pictures.
TEST(Export, TheApngFramesAreTheRasterizersPictures) {
    const std::string file = exported("run.png");
    // libpng reads it as a still picture: the first frame.
    EXPECT_FALSE(decodePng(file, kTextPixelWidth, kTextPixelHeight).empty());
    const auto& shown = career().pictures.shown;
    double seconds = 0, last = 0;
    std::size_t i = 0;
    bool over = false;
    int colourType = -1;
    playApng(file, kTextPixelWidth, kTextPixelHeight, colourType,
             [&](const std::vector<std::uint8_t>& canvas, const ApngFrame& f) {
                 EXPECT_GE(f.seconds(), kMinDelayCentiseconds / 100.0 - 1e-9);
                 over |= f.over;
                 const long long cs = std::llround(seconds * 100);
                 EXPECT_NEAR(seconds * 100, double(cs), 1e-6) << "frame " << i;
                 EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                         [&](const Shown& s) { return s.cs == cs; }))
                     << "frame " << i << " at " << cs << " cs: no picture of the run began then";
                 ASSERT_EQ(hashOf(canvas.data(), canvas.size()), expectedAt(shown, cs))
                     << "frame " << i << " at " << cs << " cs";
                 seconds += f.seconds();
                 last = f.seconds();
                 ++i;
             });
    EXPECT_GE(last, 1 - 1e-9)
        << "the last picture stays a second before the animation starts again";
    EXPECT_GE(std::llround(seconds * 100), shown.back().cs) << "it ends before the run";
    EXPECT_EQ(colourType, 3) << "a run of a few colours is a palette image";
    EXPECT_TRUE(over) << "no frame left its unchanged pixels transparent";
}

// A run of `palette` colours drawn over the first one, given to `encoder` frame by frame: the
// whole picture first, then rectangles at odd places and of odd widths (at 1, 2 or 4 bits a
// pixel their rows end inside a byte), each painted in the next colours in turn.
struct DrawnRun {
    static constexpr int kSize = 32;
    std::vector<std::vector<std::uint8_t>> pictures;  // as each frame leaves it
    std::vector<PixelRect> rects;
};

DrawnRun drawRun(PictureEncoder& encoder, int palette) {
    constexpr int kSize = DrawnRun::kSize;
    DrawnRun run;
    EXPECT_TRUE(encoder.begin(kSize, kSize));
    auto paint = [](std::uint8_t* p, int colour) {
        p[0] = std::uint8_t(colour % 256), p[1] = std::uint8_t(colour / 256), p[2] = 99;
        p[3] = 255;
    };
    Image picture{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
    for (int i = 0; i < kSize * kSize; ++i) paint(&picture.rgba[std::size_t(i) * 4], 0);
    for (int frame = 0; frame < 25; ++frame) {
        const PixelRect rect = frame == 0 ? PixelRect{0, 0, kSize, kSize}
                                          : PixelRect{1 + frame % 5 * 3, 1 + frame % 3,
                                                      1 + 2 * (frame % 7), 3 + frame % 4};
        for (int i = 0; frame > 0 && i < rect.width * rect.height; ++i)
            paint(&picture.rgba[(std::size_t(rect.y + i / rect.width) * kSize + rect.x +
                                 i % rect.width) *
                                4],
                  (frame * 37 + i) % palette);
        EXPECT_TRUE(encoder.frame(picture, rect, 10));
        run.pictures.push_back(picture.rgba);
        run.rects.push_back(rect);
    }
    EXPECT_TRUE(encoder.finish());
    return run;
}

// A run of few colours takes fewer bits a pixel, and one of more than a palette holds is written
// in full colour (the frames before the palette ran out too); each frame, in its rectangle,
// shows its picture as given.
TEST(Export, AnApngTakesTheBitsItsColoursNeed) {
    const struct {
        int palette;
        int colourType, depth;
    } cases[] = {{400, 6, 8}, {40, 3, 8}, {16, 3, 8}, {10, 3, 4},
                 {4, 3, 4},   {3, 3, 2},  {2, 3, 2},  {1, 3, 1}};  // the transparent entry too
    for (const auto& c : cases) {
        std::ostringstream out;
        const DrawnRun run = drawRun(*apngEncoder(out), c.palette);
        std::size_t i = 0;
        int colourType = -1;
        ASSERT_TRUE(playApng(out.str(), DrawnRun::kSize, DrawnRun::kSize, colourType,
                             [&](const std::vector<std::uint8_t>& canvas, const ApngFrame& f) {
                                 ASSERT_LT(i, run.pictures.size());
                                 EXPECT_EQ((PixelRect{f.x, f.y, f.width, f.height}), run.rects[i])
                                     << c.palette << ": frame " << i;
                                 EXPECT_EQ(canvas, run.pictures[i]) << c.palette << ": frame " << i;
                                 ++i;
                             }));
        EXPECT_EQ(i, run.pictures.size());
        EXPECT_EQ(colourType, c.colourType) << c.palette;
        EXPECT_EQ(int(out.str()[24]), c.depth) << c.palette;
    }
}

// A frame drawn over the one before (its unchanged pixels transparent), then colours past what a
// palette holds: written again in full colour, its unchanged pixels stay transparent.
TEST(Export, AnApngFrameDrawnOverStaysSoWhenTheColoursRunOut) {
    constexpr int kSize = 32;
    std::ostringstream out;
    const auto encoder = apngEncoder(out);
    ASSERT_TRUE(encoder->begin(kSize, kSize));
    Image picture{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4, 255)};
    auto paint = [&](int i, int colour) {
        picture.rgba[std::size_t(i) * 4] = std::uint8_t(colour % 256);
        picture.rgba[std::size_t(i) * 4 + 1] = std::uint8_t(colour / 256);
    };
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < kSize * kSize; ++i) paint(i, i * 7919 % 97);  // a texture of 97 colours
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 1) paint(5, 200);  // one pixel: the rest is better left transparent
        if (frame == 2)
            for (int i = 0; i < 300; ++i) paint(kSize * 10 + i, 300 + i);
        ASSERT_TRUE(encoder->frame(picture, PixelRect{0, 0, kSize, kSize}, 10));
        pictures.push_back(picture.rgba);
    }
    ASSERT_TRUE(encoder->finish());
    std::size_t i = 0;
    bool over = false;
    int colourType = -1;
    playApng(out.str(), kSize, kSize, colourType,
             [&](const std::vector<std::uint8_t>& canvas, const ApngFrame& f) {
                 ASSERT_LT(i, pictures.size());
                 over |= i == 1 && f.over;
                 EXPECT_EQ(canvas, pictures[i]) << "frame " << i;
                 ++i;
             });
    EXPECT_EQ(i, pictures.size());
    EXPECT_EQ(colourType, 6);
    EXPECT_TRUE(over) << "the frame of one pixel was not drawn over the one before";
}

// The GIF of such a run: one palette for a run of a few colours; past the 255 it holds, the
// frames that draw others bring their own. Composed as a browser does, each frame is its picture.
TEST(Export, AGifShowsEachPictureHoweverManyColoursTheRunHas) {
    for (const int palette : {400, 40, 3, 1}) {
        std::ostringstream out;
        const DrawnRun run = drawRun(*gifEncoder(out), palette);
        const fs::path path =
            fs::temp_directory_path() / ("kr_export_drawn_" + std::to_string(::getpid()) + ".gif");
        std::ofstream(path, std::ios::binary) << out.str();
        std::size_t i = 0;
        int transparentFrames = 0, localPalettes = 0;
        playGif(
            path.string(), DrawnRun::kSize, DrawnRun::kSize,
            [&](const std::vector<std::uint8_t>& canvas, int delay) {
                ASSERT_LT(i, run.pictures.size());
                EXPECT_EQ(delay, 10);
                EXPECT_EQ(canvas, run.pictures[i]) << palette << ": frame " << i;
                ++i;
            },
            transparentFrames, localPalettes);
        fs::remove(path);
        EXPECT_EQ(i, run.pictures.size()) << palette;
        if (palette > 255) {
            EXPECT_GT(localPalettes, 0) << palette;
        }
    }
}

// Frames that change two corners of a rectangle and leave the rest of it: the rest shows what was
// there. It is left transparent where its colours are ones the frame's codes cannot carry (one
// colour drawn once, high in the run's palette, beside the one every frame draws), or where
// they are more than a palette of the frame's own holds, which it needs when what it draws is
// not in the run's palette (a run of more than 255 colours). The colour every frame draws comes
// first in the run's palette.
TEST(Export, AGifFrameLeavesWhatItDoesNotChange) {
    constexpr int kSize = 32;
    const struct {
        const char* what;
        int firstColours;  // in the first picture, one a pixel and the last for the rest (its
                           // palette then holds them all, and no colour drawn after)
        bool newColours;   // each frame draws a colour of its own, else the same one
    } cases[] = {
        {"a colour drawn once beside the one every frame draws", 12, false},
        {"more colours than the run's palette holds", 255, true},
    };
    auto paint = [](std::vector<std::uint8_t>& rgba, int x, int y, int colour) {
        std::uint8_t* p = &rgba[(std::size_t(y) * kSize + x) * 4];
        p[0] = std::uint8_t(colour), p[1] = std::uint8_t(colour >> 8), p[2] = 7, p[3] = 255;
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        auto encoder = gifEncoder(out);
        ASSERT_TRUE(encoder->begin(kSize, kSize));
        Image picture{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
        for (int i = 0; i < kSize * kSize; ++i)
            paint(picture.rgba, i % kSize, i / kSize, std::min(i, c.firstColours - 1));
        ASSERT_TRUE(encoder->frame(picture, {0, 0, kSize, kSize}, 10));
        std::vector<std::vector<std::uint8_t>> pictures{picture.rgba};
        for (int frame = 1; frame <= 8; ++frame) {
            const PixelRect rect{1 + frame % 3 * 2, frame, 17, 17};
            const int colour = c.newColours ? 2000 + frame : 1500;
            paint(picture.rgba, rect.x, rect.y, colour);
            paint(picture.rgba, rect.x + rect.width - 1, rect.y + rect.height - 1, colour);
            ASSERT_TRUE(encoder->frame(picture, rect, 10));
            pictures.push_back(picture.rgba);
        }
        ASSERT_TRUE(encoder->finish());
        const fs::path path = fs::temp_directory_path() /
                              ("kr_export_corners_" + std::to_string(::getpid()) + ".gif");
        std::ofstream(path, std::ios::binary) << out.str();
        std::size_t i = 0;
        int transparentFrames = 0, localPalettes = 0;
        playGif(
            path.string(), kSize, kSize,
            [&](const std::vector<std::uint8_t>& canvas, int) {
                ASSERT_LT(i, pictures.size());
                EXPECT_EQ(canvas, pictures[i]) << c.what << ": frame " << i;
                ++i;
            },
            transparentFrames, localPalettes);
        fs::remove(path);
        EXPECT_EQ(i, pictures.size()) << c.what;
        EXPECT_EQ(transparentFrames, 8) << c.what;
        EXPECT_EQ(localPalettes, c.newColours ? 8 : 0) << c.what;
        // What they draw is one colour at the palette's start: their codes start at 3 bits.
        const auto images = gifImageData(out.str());
        ASSERT_EQ(images.size(), pictures.size());
        for (std::size_t k = 1; k < images.size(); ++k)
            EXPECT_EQ(images[k].first, 2) << c.what << ": frame " << k;
    }
}

}  // namespace
}  // namespace kr

namespace kr {
namespace {

// Hands out the events and clock readings given, in turn.
struct Scripted : Platform {
    std::vector<InputEvent> events;
    std::vector<int> clocks;
    std::size_t nextEvent = 0, nextClock = 0;
    void present(const Frame&, Pace) override {}
    InputEvent waitInput(double) override { return events.at(nextEvent++); }
    int clockHundredths() override { return clocks.at(nextClock++); }
    void bell() override {}
    void finish(const Frame&) override {}
};

struct Times : FrameSink {
    std::vector<double> at;
    double ended = -1;
    void frame(const Frame&, double seconds) override { at.push_back(seconds); }
    bool end(double seconds) override {
        ended = seconds;
        return true;
    }
};

// The time of each frame: holds, timed waits and keys add up, a clock reading adds what they
// did not account for (across midnight too), and every pause is capped after the speed.
TEST(Export, FramesAreTimedByTheRecordedWaitsAndClock) {
    const struct {
        ExportTiming timing;
        std::vector<double> want;
    } cases[] = {
        {{1, 0}, {0, 0.5, 1.5, 1.75, 101, 101}},
        {{1, 2}, {0, 0.5, 1.5, 1.75, 3.75, 3.75}},
        {{2, 2}, {0, 0.25, 0.75, 0.875, 2.875, 2.875}},
    };
    for (const auto& c : cases) {
        Scripted inner;
        inner.events = {{InputKind::Timeout, {}, 0}, {InputKind::Key, "a", 0}};
        inner.clocks = {8639900, 10000, 10000};  // 1 s before midnight, then 101 s on
        Times times;
        TimedPlatform timed(inner, times, c.timing);
        Console con(timed);
        const Frame f = currentFrame(con);
        timed.clockHundredths();
        timed.present(f, {0.5, false});  // an effect step held half a second
        timed.present(f, {});
        timed.waitInput(1.0);  // a wait of a second that ran out
        timed.present(f, {});
        timed.waitInput(-1);  // a key
        timed.present(f, {});
        timed.clockHundredths();
        timed.present(f, {});
        timed.clockHundredths();  // no time passed
        timed.present(f, {});
        ASSERT_EQ(times.at.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_NEAR(times.at[i], c.want[i], 1e-9) << "frame " << i;
    }
}

// A part of the run begins on the screen shown at its start, at 0, and ends at its time or
// where the screen after its last begins; a screen begins at a clear after a wait on
// something shown.
TEST(Export, APartBeginsOnTheScreenThenShown) {
    const PartBound none;
    const auto at = [](double s) { return PartBound{s, 0, ""}; };
    const auto screen = [](int n) { return PartBound{-1, n, ""}; };
    const struct {
        PartBound from, to;
        std::vector<double> want;
        double ended;
        bool begun = true;
    } cases[] = {
        {at(1), at(2), {0, 0.5, 0.75}, 1},
        {at(1),
         at(3.2),
         {0, 0.5, 0.75, 2},
         2.2},  // its end after the last picture, before the run's
        {at(1.5), none, {0, 0.25, 1.5}, 2},
        {at(0), at(1.5), {0, 0.5, 1.5}, 1.5},
        {at(5), none, {0}, 0},  // after the last picture: that picture
        {screen(2), none, {0, 0.25, 1.5}, 2},
        {screen(1), screen(2), {0, 0.5, 1.5, 1.75}, 3},
        {screen(3), screen(3), {0}, 0.5},
        {at(0.6), screen(2), {0, 0.9, 1.15}, 2.4},
        {screen(2), at(1.6), {0}, 0.1},
        {screen(4), none, {}, 3.5, false},  // not in the run
        {screen(3), at(1), {}, 1, false},   // its end before its beginning
    };
    for (const auto& c : cases) {
        auto times = std::make_unique<Times>();
        Times* seen = times.get();
        PartSink part(std::move(times), c.from, c.to);
        Scripted inner;
        Console con(inner);
        const Frame f = currentFrame(con);
        const double t[] = {0.0, 0.5, 1.5, 1.75, 3.0};
        // Screens 1, 1, 2, 2, 3: a wait on a blank screen (no screen of its own), the title
        // waiting for a key, cleared, an effect in graphics (which begins none), cleared.
        TextGrid text = f.grid;
        text[0].ch = 'K';
        const int clears[] = {3, 4, 5, 9, 8};
        const FocusKind waits[] = {FocusKind::Key, FocusKind::Menu, FocusKind::None, FocusKind::Key,
                                   FocusKind::None};
        for (int i = 0; i < 5; ++i) {
            const Frame g{i == 3 ? DisplayMode::Graphics : DisplayMode::Text,
                          i == 0 ? f.grid : text,
                          f.palette,
                          f.surface,
                          1,
                          1,
                          false,
                          {waits[i], 1, 1, "", ""},
                          clears[i]};
            part.frame(g, t[i]);
        }
        part.end(3.5);
        const std::string name = std::to_string(c.from.seconds) + " #" +
                                 std::to_string(c.from.screen) + " to " +
                                 std::to_string(c.to.seconds) + " #" + std::to_string(c.to.screen);
        EXPECT_EQ(seen->at, c.want) << name;
        EXPECT_NEAR(seen->ended, c.ended, 1e-9) << name;
        EXPECT_EQ(part.begun(), c.begun) << name;
        EXPECT_EQ(part.screens(), 3) << name;
    }
}

// The progress line: nothing in the first second; on a terminal one line rewritten in place,
// ended by a line end or, when the export failed, taken away; in a log plain lines now and then
// and the last one.
TEST(Export, TheProgressLineIsRewrittenOnATerminalAndPlainInALog) {
    const struct {
        bool terminal, ok;
        std::vector<double> at;  // when it is told; 2 s of the export written each second
        double end, total;
        std::string want;
    } cases[] = {
        {true, true, {0.2, 0.9}, 0.95, 100, ""},
        {false, true, {0.2, 0.9}, 0.95, 100, ""},
        {true,
         true,
         {0.5, 1.0, 1.05, 1.5},
         1.6,
         100,
         "\rX: 2 % (0:02 of 1:40)\rX: 3 % (0:03 of 1:40)\rX: 3 % (0:03 of 1:40)\n"},
        {true,
         false,
         {1.0, 2.0},
         2.5,
         100,
         "\rX: 2 % (0:02 of 1:40)\rX: 4 % (0:04 of 1:40)\r" + std::string(21, ' ') + "\r"},
        {true, true, {1.0, 40}, 50, -1, "\rX: 0:02\rX: 1:20\rX: 1:40\n"},
        {true, true, {30, 31}, 31.5, -1, "\rX: 1:00\rX: 1:02\rX: 1:03\n"},
        {true,
         true,
         {1, 700},
         701,
         4000,
         "\rX: 0 % (0:02 of 1:06:40)\rX: 35 % (23:20 of 1:06:40)\rX: 35 % (23:22 of 1:06:40)\n"},
        {false,
         true,
         {0.5, 5, 10, 15, 20.5},
         25,
         100,
         "X: 20 % (0:20 of 1:40)\nX: 41 % (0:41 of 1:40)\nX: 50 % (0:50 of 1:40)\n"},
        {false, false, {5, 12}, 13, 100, "X: 24 % (0:24 of 1:40)\n"},
        {false, true, {}, 3, 100, "X: 6 % (0:06 of 1:40)\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        ProgressLine line("X", c.terminal, [&](std::string_view text) { out += text; });
        for (double t : c.at) line.update(t, 2 * t, c.total);
        line.finish(c.end, c.ok, 2 * c.end, c.total);
        EXPECT_EQ(out, c.want) << c.terminal << " " << c.ok << " " << c.end;
    }
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the program in `dir` with `args` (stdin from `feed` through a pipe when given): its exit
// status, -1 when it did not exit by itself; `err` what it said on stderr.
int runProgram(const fs::path& dir, const std::string& args, const std::string& feed,
               std::string& err) {
    const std::string command = "cd " + dir.string() + " && " +
                                (feed.empty() ? "" : "cat " + feed + " | ") + KR_BINARY " " + args +
                                " 2>err.txt";
    const int status = std::system(command.c_str());
    err = fileText(dir / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program's answers: what it refuses, and that a failed export leaves no file behind.
TEST(Export, RefusalsAndFailuresLeaveNoFile) {
    const fs::path dir = career().dir;
    std::ofstream(dir / "garbage.rec") << "kalmaritari recording 1\nc 100\nk zz\ne\n";
    std::ofstream(dir / "taken.gif") << "someone's";
    const struct {
        std::string args, output;
        bool left;  // OUT is there afterwards
    } cases[] = {
        {"--replay garbage.rec --export out.gif", "out.gif", false},
        {"--replay /dev/null --export out.cast", "out.cast", false},
        {"--replay career.rec --export taken.gif", "taken.gif", true},
        {"--replay career.rec --export out.txt", "out.txt", false},
        {"--replay career.rec --export out.gif --speed 0", "out.gif", false},
        {"--export out.gif", "out.gif", false},
        {"--replay career.rec --export out.gif --from 1:75", "out.gif", false},
        {"--replay career.rec --export out.gif --from '#3' --to '#2'", "out.gif", false},
        {"--replay career.rec --export out.gif --from '#100000'", "out.gif", false},
        {"--replay career.rec --export out.gif --from 59:00 --to '#2'", "out.gif", false},
    };
    for (const auto& c : cases) {
        std::string err;
        const int status = runProgram(dir, c.args, "", err);
        EXPECT_TRUE(status == 1 || status == 2) << c.args << ": " << status;
        EXPECT_EQ(err.rfind("kalmaritari: ", 0), 0u) << c.args << ": " << err;
        EXPECT_EQ(fs::exists(dir / c.output), c.left) << c.args;
    }
    EXPECT_EQ(fileText(dir / "taken.gif"), "someone's");
}

// Damaged recordings, from a file and through a pipe (read once, as it comes: the export has
// begun when the damage is found): a clear message that names the file, no control bytes on
// the terminal, no crash, and no half an export left behind.
TEST(Export, HostileRecordingsEndCleanly) {
    const fs::path dir = career().dir;
    const std::string good = fileText(career().recording);
    const std::size_t middle = good.find('\n', good.size() / 2) + 1;
    const struct {
        std::string name, text;
    } recordings[] = {
        {"not-a-recording", "GIF89a\x01\x02\x1b[2J\x07 and more\n"},
        {"wrong-version", "kalmaritari recording 7" + good.substr(good.find('\n'))},
        {"garbage-in-the-middle",
         good.substr(0, middle) + "\x1b]0;owned\x07\x1b[2J\xff\xfe\n" + good.substr(middle)},
        {"gigantic-line", good.substr(0, middle) + std::string(5 << 20, 'k') + "\n"},
        {"gigantic-number", good.substr(0, middle) + "c 99999999999999999999999999\n"},
        {"cut-in-half", good.substr(0, good.size() / 2)},  // exported up to its last whole line
    };
    for (const auto& r : recordings) {
        std::ofstream(dir / r.name, std::ios::binary) << r.text;
        for (const bool piped : {false, true}) {
            const std::string what = r.name + (piped ? " through a pipe" : "");
            fs::remove(dir / "out.cast");
            std::string err;
            const int status = runProgram(
                dir,
                "--replay " + (piped ? std::string("/dev/stdin") : r.name) + " --export out.cast",
                piped ? r.name : "", err);
            const bool cut = r.name == "cut-in-half";
            EXPECT_EQ(status, cut ? 0 : 1) << what << ": " << err;
            EXPECT_EQ(fs::exists(dir / "out.cast"), cut) << what;
            EXPECT_NE(err.find(piped ? "/dev/stdin: " : r.name + ": "), std::string::npos)
                << what << ": " << err;
            EXPECT_TRUE(
                std::none_of(err.begin(), err.end(),
                             [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; }))
                << what << ": " << err;
        }
    }
    // A bit flipped here and there: a run that still plays is exported, one that does not is
    // refused; the program never falls over.
    for (std::size_t at = 97; at < good.size(); at += good.size() / 7) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 7)));
        std::ofstream(dir / "flipped.rec", std::ios::binary) << flipped;
        fs::remove(dir / "out.cast");
        std::string err;
        const int status = runProgram(dir, "--replay flipped.rec --export out.cast", "", err);
        EXPECT_TRUE(status == 0 || status == 1) << "flip at " << at << ": " << err;
        EXPECT_EQ(fs::exists(dir / "out.cast"), status == 0) << "flip at " << at;
    }
}

}  // namespace
}  // namespace kr
