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

// The start-up questions, DA1 last: every terminal answers it, so its answer ends the wait.
// DECRQM for mode 2026, the kitty keyboard flags, a kitty graphics query, the sixel geometry.
inline constexpr const char* kQuestions =
    "\x1b[?2026$p\x1b[?u\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;1;0S\x1b[c";

// Takes over the screen: the alternate screen, no cursor, no automatic wrap, plain colours.
std::string enterScreenBytes(const TermCaps& caps);
// Gives it back as it was; also what the emergency restore writes.
std::string leaveScreenBytes(const TermCaps& caps);

}  // namespace kr::term
