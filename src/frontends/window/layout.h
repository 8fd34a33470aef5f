// Where the picture goes in the window: pure arithmetic, so every size can be tested.
#pragma once

namespace kr::window {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// The PC monitor's shape for --aspect: 720 x 540 holds 4:3.
inline constexpr int kAspectWidth = 720, kAspectHeight = 540;

// The window's first size in screen units, and the scale and shape it shows the picture at.
struct WindowFit {
    Rect size;
    int scale = 0;         // the --scale asked for, or what it was reduced to; 0 where none was
    bool aspect = false;   // --aspect, unless it was dropped
    bool reduced = false;  // a scale or --aspect was reduced to fit
    bool operator==(const WindowFit&) const = default;
};

// `fixedScale` times the picture when given (> 0), otherwise the largest whole multiple that
// fits comfortably in the usable display area. A scale that does not fit is reduced to the
// largest that does, and --aspect is dropped where its 4:3 shape does not fit once but the
// picture does; where not even one multiple fits, as much of the area as the shape allows.
WindowFit fitWindow(int usableWidth, int usableHeight, int fixedScale, bool aspect);

// The picture's place in an output of `outW` x `outH` pixels: the largest whole multiple of
// the picture (or of 720 x 540 with `aspect`) that fits, centred; a smaller output than one
// multiple gets the picture shrunk to fit, its shape kept.
Rect pictureRect(int outW, int outH, int picW, int picH, bool aspect);

}  // namespace kr::window
