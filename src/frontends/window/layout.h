// Where the picture goes in the window: pure arithmetic, so every size can be tested.
#pragma once

namespace kr::window {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// The PC monitor's shape for --aspect: 720 x 540 holds 4:3.
inline constexpr int kAspectWidth = 720, kAspectHeight = 540;

// The window's first size in screen units: `fixedScale` times the picture when given (> 0),
// otherwise the largest whole multiple that fits comfortably in the usable display area, or
// where not even one does, as much of that area as the picture's shape allows.
Rect initialWindowSize(int usableWidth, int usableHeight, int fixedScale, bool aspect);

// The picture's place in an output of `outW` x `outH` pixels: the largest whole multiple of
// the picture (or of 720 x 540 with `aspect`) that fits, centred; a smaller output than one
// multiple gets the picture shrunk to fit, its shape kept.
Rect pictureRect(int outW, int outH, int picW, int picH, bool aspect);

}  // namespace kr::window
