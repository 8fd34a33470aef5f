// What a VT-speaking terminal can do, as the renderer needs to know it. Filled by whoever
// knows the terminal (terminfo on POSIX, a fixed record elsewhere); plain data.
#pragma once

#include <string>

#include "platform/vt/charset.h"

namespace kr {

enum class ColourDepth {
    None,        // no colours at all: characters only
    Ansi8,       // 8 colours; bright foregrounds through bold
    Ansi16,      // the 16 ANSI colours
    Palette256,  // the xterm 256-colour set (only its fixed entries 16-255 are used)
    Direct,      // 24-bit colour
};

// What the renderer may use, read from the terminal's terminfo entry and COLORTERM.
struct TermCaps {
    ColourDepth depth = ColourDepth::Palette256;
    bool bce = false;  // erasing paints the current background colour
    bool ech = false;  // ECH (erase characters) is available
    // Writing the bottom-right cell would scroll the screen (auto-margins that cannot be
    // turned off and no xenl).
    bool bottomRightScrolls = false;

    // Strings for taking over and giving back the terminal (not used inside frames).
    std::string enterScreen, leaveScreen;  // smcup, rmcup; empty where there is none
    std::string hideCursor = "\x1b[?25l", showCursor = "\x1b[?25h";
    std::string wrapOff, wrapOn;  // rmam, smam
    std::string resetAttributes = "\x1b[m";

    // The character set it shows and sends (the locale's).
    GlyphSet glyphs;

    // How long an Esc waits for the rest of its sequence (see escapeTimeoutSeconds).
    double escapeSeconds = 0.045;
};

}  // namespace kr
