#include "frontends/window/layout.h"

#include <algorithm>

#include "platform/raster/raster.h"

namespace kr::window {

namespace {

// Leaves room for the desktop's panels and the window's own frame.
constexpr double kComfortable = 0.9;

}  // namespace

Rect initialWindowSize(int usableWidth, int usableHeight, int fixedScale, bool aspect) {
    const int w = aspect ? kAspectWidth : kTextPixelWidth;
    const int h = aspect ? kAspectHeight : kTextPixelHeight;
    int scale = fixedScale;
    if (scale <= 0) {
        scale = std::min(static_cast<int>(usableWidth * kComfortable) / w,
                         static_cast<int>(usableHeight * kComfortable) / h);
        scale = std::max(scale, 1);
    }
    return {0, 0, w * scale, h * scale};
}

Rect pictureRect(int outW, int outH, int picW, int picH, bool aspect) {
    if (outW <= 0 || outH <= 0 || picW <= 0 || picH <= 0) return {};
    // With --aspect both modes fill the same 4:3 screen, as on the PC's monitor.
    const int w = aspect ? kAspectWidth : picW;
    const int h = aspect ? kAspectHeight : picH;
    const int scale = std::min(outW / w, outH / h);
    int rw, rh;
    if (scale >= 1) {
        rw = w * scale;
        rh = h * scale;
    } else if (static_cast<long long>(outW) * h <= static_cast<long long>(outH) * w) {
        rw = outW;
        rh = std::max(1, static_cast<int>(static_cast<long long>(outW) * h / w));
    } else {
        rh = outH;
        rw = std::max(1, static_cast<int>(static_cast<long long>(outH) * w / h));
    }
    return {(outW - rw) / 2, (outH - rh) / 2, rw, rh};
}

}  // namespace kr::window
