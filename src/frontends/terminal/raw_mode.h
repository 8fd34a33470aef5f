// Raw mode and the alternate screen: the terminal modes the game plays in, and the bytes
// that take the screen over and give it back.
#pragma once

#include <termios.h>

#include <string>

#include "platform/vt/term_caps.h"

namespace kr::term {

// The modes of `saved` with everything turned off that would stand between a key press and
// the game, or between the game's bytes and the screen.
termios rawModes(const termios& saved);

// Sets the modes, retrying when a signal interrupts; false when the terminal refuses.
bool setModes(int fd, const termios& modes, int when);

// The kitty keyboard protocol's flags while the game runs: every key as an escape code (so
// that modifier keys alone are reported) with the text it types. Pushed on the terminal's
// stack of flags and popped on every way out.
inline constexpr const char* kPushKeyboardFlags = "\x1b[>25u";
inline constexpr const char* kPopKeyboardFlags = "\x1b[<u";

// The start-up questions that `caps` allows (DECRQM for mode 2026, the kitty keyboard flags,
// a kitty graphics query), and DA1 last: every terminal answers it, so its answer ends the
// wait.
std::string questionBytes(const TermCaps& caps);
// XTSMGRAPHICS, the sixel geometry: asked only of a terminal whose DA1 says it has sixel.
inline constexpr const char* kSixelGeometryQuestion = "\x1b[?2;1;0S";

// Takes over the screen: the alternate screen, no cursor, no automatic wrap, plain colours.
std::string enterScreenBytes(const TermCaps& caps);
// Gives it back as it was; also what the emergency restore writes (with frameOpen: it may
// come inside a frame, so synchronized output is ended too).
std::string leaveScreenBytes(const TermCaps& caps, bool frameOpen);

}  // namespace kr::term
