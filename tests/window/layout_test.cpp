#include "frontends/window/layout.h"

#include <gtest/gtest.h>

namespace kr::window {
namespace {

TEST(WindowLayout, FirstSizeIsTheLargestMultipleThatFitsComfortably) {
    const struct {
        int usableW, usableH, scale;
        bool aspect;
        Rect want;
    } cases[] = {
        {1920, 1050, 0, false, {0, 0, 1440, 800}},  // 3x would be 1200 high
        {2560, 1400, 0, false, {0, 0, 2160, 1200}},
        {3840, 2100, 0, false, {0, 0, 2880, 1600}},
        {1024, 700, 0, false, {0, 0, 720, 400}},
        {780, 440, 0, false, {0, 0, 720, 400}},  // one multiple fits, if not comfortably
        {640, 480, 0, false, {0, 0, 640, 355}},  // smaller than one multiple: fits, shape kept
        {640, 480, 0, true, {0, 0, 640, 480}},
        {800, 300, 0, false, {0, 0, 540, 300}},
        {1920, 1050, 1, false, {0, 0, 720, 400}},
        {1920, 1050, 0, true, {0, 0, 720, 540}},  // 2x would be 1080 high
        {1920, 1200, 0, true, {0, 0, 1440, 1080}},
        {1920, 1050, 1, true, {0, 0, 720, 540}},
        {2880, 1600, 4, false, {0, 0, 2880, 1600}},  // a fixed multiple that fits is kept
        {1440, 1080, 2, true, {0, 0, 1440, 1080}},   // to the pixel
    };
    for (const auto& c : cases) {
        const WindowFit fit = fitWindow(c.usableW, c.usableH, c.scale, c.aspect);
        EXPECT_EQ(fit, (WindowFit{c.want, c.scale, c.aspect, false}))
            << c.usableW << "x" << c.usableH << " scale " << c.scale << (c.aspect ? " aspect" : "");
    }
}

// A scale or --aspect that cannot fit the usable area is reduced to the largest that fits,
// and the fit says so; the window then lies wholly on the screen.
TEST(WindowLayout, TooLargeAScaleOrAspectIsReducedToFit) {
    const struct {
        int usableW, usableH, scale;
        bool aspect;
        WindowFit want;
    } cases[] = {
        {1280, 1024, 2, true, {{0, 0, 720, 540}, 1, true, true}},  // 1440 x 1080 would not fit
        {1600, 1024, 3, false, {{0, 0, 1440, 800}, 2, false, true}},
        {1439, 1079, 2, true, {{0, 0, 720, 540}, 1, true, true}},  // a pixel short
        {800, 600, 4, false, {{0, 0, 720, 400}, 1, false, true}},
        {3000, 2000, 16, false, {{0, 0, 2880, 1600}, 4, false, true}},
        // 4:3 does not fit once where the plain picture does: --aspect goes, the scale stays.
        {800, 500, 0, true, {{0, 0, 720, 400}, 0, false, true}},
        {800, 500, 2, true, {{0, 0, 720, 400}, 1, false, true}},
        {1600, 539, 1, true, {{0, 0, 720, 400}, 1, false, true}},
        // Not even one multiple fits: the scale goes down to 1, and the picture is shrunk.
        {640, 480, 2, false, {{0, 0, 640, 355}, 1, false, true}},
        {640, 480, 3, true, {{0, 0, 640, 480}, 1, true, true}},
        // A scale of 1 cannot go lower: only the picture is shrunk.
        {640, 480, 1, false, {{0, 0, 640, 355}, 1, false, false}},
    };
    for (const auto& c : cases) {
        const WindowFit fit = fitWindow(c.usableW, c.usableH, c.scale, c.aspect);
        EXPECT_EQ(fit, c.want) << c.usableW << "x" << c.usableH << " scale " << c.scale
                               << (c.aspect ? " aspect" : "") << ": " << fit.size.w << "x"
                               << fit.size.h << " scale " << fit.scale
                               << (fit.aspect ? " aspect" : "") << (fit.reduced ? " reduced" : "");
        EXPECT_LE(fit.size.w, c.usableW);
        EXPECT_LE(fit.size.h, c.usableH);
    }
}

TEST(WindowLayout, PictureIsCentredAtWholeMultiplesOnBlack) {
    const struct {
        int outW, outH, picW, picH;
        bool aspect;
        Rect want;
    } cases[] = {
        {720, 400, 720, 400, false, {0, 0, 720, 400}},
        {720, 400, 640, 400, false, {40, 0, 640, 400}},     // graphics inside the text-sized window
        {1440, 800, 720, 400, false, {0, 0, 1440, 800}},    // high-DPI: the drawable's pixels count
        {1500, 900, 720, 400, false, {30, 50, 1440, 800}},  // odd size: centred, still 2x
        {1439, 800, 720, 400, false, {359, 200, 720, 400}},
        {360, 400, 720, 400, false, {0, 100, 360, 200}},  // smaller than 1x: shrunk, shape kept
        {720, 540, 720, 400, true, {0, 0, 720, 540}},
        {720, 540, 640, 400, true, {0, 0, 720, 540}},  // both modes fill the same 4:3 screen
        {1920, 1080, 720, 400, true, {240, 0, 1440, 1080}},
        {0, 0, 720, 400, false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureRect(c.outW, c.outH, c.picW, c.picH, c.aspect), c.want)
            << c.outW << "x" << c.outH << " picture " << c.picW << "x" << c.picH
            << (c.aspect ? " aspect" : "");
}

}  // namespace
}  // namespace kr::window
