// Reading what the terminal can do from its terminfo entry and the environment.
#pragma once

#include <string>

#include "platform/vt/term_caps.h"

namespace kr {

// Reads the capabilities of the terminal named by TERM (and COLORTERM). False, with a
// message, for a terminal the game cannot be played on.
bool readTerminalCaps(TermCaps& caps, std::string& error);

// The colour depth a terminal offers, from its entry's colour count and RGB flag and the
// COLORTERM variable.
ColourDepth colourDepthFor(int colours, bool rgbFlag, const char* colorterm);

}  // namespace kr
