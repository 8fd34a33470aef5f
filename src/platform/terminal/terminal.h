// The default way to play: the game in the terminal it was started from.
//
// Modifier keys pressed alone (Shift, Ctrl, Alt) send nothing in almost every terminal, so
// this platform never reports InputKind::Modifier: a wait that any key should end is ended
// only by a key that sends something.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/renderer.h"

namespace kr {

// Takes over the terminal (raw mode, alternate screen). On failure returns nullptr with a
// one-line message and the exit status to end with (2 when stdin or stdout is no terminal).
// The terminal is restored when the platform is destroyed, or at any end of the process.
std::unique_ptr<Platform> openTerminalPlatform(std::string& error, int& exitStatus);

// The same on the given descriptors with the given capabilities: how tests and benchmarks
// drive a pseudo-terminal. Only one terminal platform may be open at a time.
std::unique_ptr<Platform> openTerminalPlatformOn(int inFd, int outFd, const TermCaps& caps,
                                                 std::string& error);

// Reads the capabilities of the terminal named by TERM (and COLORTERM). False, with a
// message, for a terminal the game cannot be played on.
bool readTerminalCaps(TermCaps& caps, std::string& error);

// The colour depth a terminal offers, from its entry's colour count and RGB flag and the
// COLORTERM variable.
ColourDepth colourDepthFor(int colours, bool rgbFlag, const char* colorterm);

}  // namespace kr
