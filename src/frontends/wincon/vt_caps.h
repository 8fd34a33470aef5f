// What the VT way of the console front end sends: the capabilities it counts on and the bytes
// that take the console over and give it back. Plain data, no windows.h.
#pragma once

#include <string>

#include "platform/vt/term_caps.h"

namespace kr::wincon {

// What every VT console on Windows has: the console host and Windows Terminal. Synchronized
// output is sent to all: a console without it passes the mode by.
inline TermCaps vtConsoleCaps() {
    TermCaps caps;
    caps.depth = ColourDepth::Direct;
    caps.bce = true;
    caps.ech = true;
    caps.enterScreen = "\x1b[?1049h";
    caps.leaveScreen = "\x1b[?1049l";
    caps.wrapOff = "\x1b[?7l";
    caps.wrapOn = "\x1b[?7h";
    caps.syncOutput = true;
    return caps;
}

// Taking the console over: its alternate screen, lines that never wrap, the cursor hidden.
inline std::string vtEnterBytes(const TermCaps& caps) {
    return caps.enterScreen + caps.wrapOff + caps.hideCursor;
}

// Giving it back as it was: a frame cut short is shown rather than held, the colours and the
// wrapping are the defaults again, the cursor shows, and the player's screen is back.
inline std::string vtLeaveBytes(const TermCaps& caps) {
    return std::string(kSyncEnd) + caps.resetAttributes + caps.wrapOn + caps.showCursor +
           caps.leaveScreen;
}

}  // namespace kr::wincon
