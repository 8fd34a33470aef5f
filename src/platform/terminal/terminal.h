// The default way to play: the game in the terminal it was started from.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace kr {

// Takes over the terminal (raw mode, alternate screen). On failure returns nullptr with a
// one-line message and the exit status to end with (2 when stdin or stdout is no terminal).
// The terminal is restored when the platform is destroyed, or at any end of the process.
std::unique_ptr<Platform> openTerminalPlatform(std::string& error, int& exitStatus);

}  // namespace kr
