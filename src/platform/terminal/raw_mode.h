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

// Takes over the screen: the alternate screen, no cursor, no automatic wrap, plain colours.
std::string enterScreenBytes(const TermCaps& caps);
// Gives it back as it was; also what the emergency restore writes.
std::string leaveScreenBytes(const TermCaps& caps);

}  // namespace kr::term
