// The default way to play: the game in the terminal it was started from.
//
// At start-up it asks the terminal what it can do (synchronized output, the kitty keyboard
// protocol, pictures in kitty graphics or sixel) and uses only what the terminal says it has.
// Modifier keys pressed alone (Shift, Ctrl, Alt) are reported (InputKind::Modifier) only
// where the kitty keyboard protocol is there; elsewhere they send nothing, and a wait that any
// key should end is ended only by a key that sends something.
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"
#include "platform/vt/term_caps.h"

namespace kr {

// Takes over the terminal (raw mode, alternate screen). On failure returns nullptr with a
// one-line message and the exit status to end with (2 when stdin or stdout is no terminal).
// The terminal is restored when the platform is destroyed, or at any end of the process.
std::unique_ptr<Platform> openTerminalPlatform(std::string& error, int& exitStatus);

// The same on the given descriptors with the given capabilities: how tests and benchmarks
// drive a pseudo-terminal. Only one terminal platform may be open at a time.
std::unique_ptr<Platform> openTerminalPlatformOn(int inFd, int outFd, const TermCaps& caps,
                                                 std::string& error);

// The character set of the terminal the locale names, for text the program prints outside a
// run (the hall of fame): code page 437's glyphs are written in it.
GlyphSet terminalGlyphs();

}  // namespace kr
