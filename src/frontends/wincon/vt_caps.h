// What the VT way of the console front end sends: the capabilities it counts on and the bytes
// that take the console over and give it back. Plain data, no windows.h.
#pragma once

#include <string>

#include "platform/vt/term_caps.h"

namespace kr::wincon {

// What every VT console on Windows has: the console host and Windows Terminal.
inline TermCaps vtConsoleCaps() {
    return modernVtCaps();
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
