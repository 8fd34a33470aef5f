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

WindowFit fitWindow(int usableWidth, int usableHeight, int fixedScale, bool aspect) {
    WindowFit fit{{}, fixedScale, aspect, false};
    const bool plainFits = usableWidth >= kTextPixelWidth && usableHeight >= kTextPixelHeight;
    if (aspect && plainFits && (usableWidth < kAspectWidth || usableHeight < kAspectHeight))
        fit.aspect = false, fit.reduced = true;
    const int w = fit.aspect ? kAspectWidth : kTextPixelWidth;
    const int h = fit.aspect ? kAspectHeight : kTextPixelHeight;
    const int fits = std::min(usableWidth / w, usableHeight / h);
    if (fixedScale > fits && fixedScale > 1) fit.scale = std::max(fits, 1), fit.reduced = true;
    const int scale = fixedScale > 0 ? fit.scale
                                     : std::min(static_cast<int>(usableWidth * kComfortable) / w,
                                                static_cast<int>(usableHeight * kComfortable) / h);
    if (scale >= 1 && scale <= fits) {
        fit.size = {0, 0, w * scale, h * scale};
    } else if (fits >= 1) {
        fit.size = {0, 0, w, h};  // one multiple fits, if not comfortably
    } else {
        // A screen smaller than one multiple: the whole usable area, the shape kept.
        fit.size = shrunk(std::max(usableWidth, 1), std::max(usableHeight, 1), w, h);
    }
    return fit;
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
