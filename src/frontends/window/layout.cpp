#include "frontends/window/layout.h"

#include <algorithm>

#include "platform/raster/raster.h"

namespace kr::window {

namespace {

// Leaves room for the desktop's panels and the window's own frame.
constexpr double kComfortable = 0.9;

// The largest w x h shape that fits in outW x outH.
Rect shrunk(int outW, int outH, int w, int h) {
    if (static_cast<long long>(outW) * h <= static_cast<long long>(outH) * w)
        return {0, 0, outW, std::max(1, static_cast<int>(static_cast<long long>(outW) * h / w))};
    return {0, 0, std::max(1, static_cast<int>(static_cast<long long>(outH) * w / h)), outH};
}

}  // namespace

Rect initialWindowSize(int usableWidth, int usableHeight, int fixedScale, bool aspect) {
    const int w = aspect ? kAspectWidth : kTextPixelWidth;
    const int h = aspect ? kAspectHeight : kTextPixelHeight;
    if (fixedScale > 0) return {0, 0, w * fixedScale, h * fixedScale};
    const int scale = std::min(static_cast<int>(usableWidth * kComfortable) / w,
                               static_cast<int>(usableHeight * kComfortable) / h);
    if (scale >= 1) return {0, 0, w * scale, h * scale};
    // A screen smaller than one multiple: the whole usable area, the shape kept.
    if (usableWidth >= w && usableHeight >= h) return {0, 0, w, h};
    return shrunk(std::max(usableWidth, 1), std::max(usableHeight, 1), w, h);
}

Rect pictureRect(int outW, int outH, int picW, int picH, bool aspect) {
    if (outW <= 0 || outH <= 0 || picW <= 0 || picH <= 0) return {};
    // With --aspect both modes fill the same 4:3 screen, as on the PC's monitor.
    const int w = aspect ? kAspectWidth : picW;
    const int h = aspect ? kAspectHeight : picH;
    const int scale = std::min(outW / w, outH / h);
    const Rect size = scale >= 1 ? Rect{0, 0, w * scale, h * scale} : shrunk(outW, outH, w, h);
    return {(outW - size.w) / 2, (outH - size.h) / 2, size.w, size.h};
}

}  // namespace kr::window
