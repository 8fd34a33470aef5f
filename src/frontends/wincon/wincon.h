// The Windows console as a front end: cmd, PowerShell, Windows Terminal.
//
// Where the console takes VT sequences (Windows 10 and later, Windows Terminal) it is drawn
// as the terminal front end draws a terminal, in 24-bit colour and UTF-8; elsewhere (older
// consoles, wine) through the classic console calls, on a screen buffer of its own of 80 x 25
// with the console's 16 colours set to the game's palette. KALMARITARI_CONSOLE=classic or =vt
// chooses the way instead. Keys come from the console's key events either way, so Shift, Ctrl
// or Alt alone ends a wait for any key.
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"

namespace kr {

// Takes over the console. On failure returns nullptr with a one-line message and the exit
// status to end with (kExitUsage when there is no console to play in). The console's modes,
// code pages, colours, cursor and buffer are given back when the platform is destroyed, at
// Ctrl-C or Ctrl-Break (which end the run) and when the console window is closed.
std::unique_ptr<Platform> openWinConsolePlatform(std::string& error, int& status);

}  // namespace kr
