// The window front end: the PC's screen pixel for pixel in a window of its own (SDL2).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/catalog.h"
#include "console/platform.h"

namespace kr {

struct WindowOptions {
    int scale = 0;        // whole multiple of the picture; 0 picks the largest that fits
    bool aspect = false;  // stretch to the 4:3 shape of the PC's monitor
    std::string font;     // a PSF font file; empty tries the system's console fonts
    // The run's language, for what the window says by itself; null: the game's Finnish.
    const Catalog* catalog = nullptr;
    // Called when the display goes away under the window (the X server ended), just before
    // the program ends with kExitWindowClosed: what must not be lost is written here.
    std::function<void()> displayLost;
};

// Closing the window ends the run at once with this status, as a hang-up ends the terminal's.
inline constexpr int kExitWindowClosed = kExitHangUp;

// Opens the window. Null with a one-line `error` when no window can be opened; `warning`
// is set (one line) when the --font file cannot be used or the game's own 8x8 characters
// stand in for a missing font.
std::unique_ptr<Platform> openWindowPlatform(const WindowOptions& options, std::string& error,
                                             std::string& warning);

}  // namespace kr
