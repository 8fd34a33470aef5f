// What a VT-speaking terminal can do, as the renderer needs to know it. Filled by whoever
// knows the terminal (terminfo on POSIX, a fixed record elsewhere); plain data.
#pragma once

#include <string>
#include <string_view>

#include "platform/vt/charset.h"

namespace kr {

// Sequences sent as they are, whatever the terminfo entry says.
inline constexpr std::string_view kSyncBegin = "\x1b[?2026h";   // DEC mode 2026: hold the screen...
inline constexpr std::string_view kSyncEnd = "\x1b[?2026l";     // ...and show what came since
inline constexpr std::string_view kResetAttributes = "\x1b[m";  // SGR 0: default colours

// How the terminal can show a picture in pixels, if at all.
enum class ImageProtocol {
    None,   // the surface as glyphs and braille
    Kitty,  // the kitty graphics protocol
    Sixel,  // DEC sixel
};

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
    std::string resetAttributes{kResetAttributes};

    // The character set it shows and sends (the locale's).
    GlyphSet glyphs;

    // What the terminal says it can do, when asked at start-up (see `ask`).
    bool ask = false;         // ask at all: a terminal that does not answer gets the plain ways
    double askSeconds = 0.1;  // how long to wait before the first frame; later answers still count
    // Which questions it is known to parse: st reports unknown CSI sequences on its stderr, and
    // tmux and GNU screen show an APC string they do not know as a title.
    bool askModes = true;        // DECRQM for mode 2026 and the kitty keyboard flags
    bool askGraphics = true;     // the kitty graphics query (an APC string)
    bool syncOutput = false;     // DEC mode 2026: each frame shown whole
    bool kittyKeyboard = false;  // the kitty keyboard protocol: modifier keys alone are seen
    ImageProtocol images = ImageProtocol::None;
    // xterm's font query (OSC 50), which only xterm answers and only where its allowFontOps
    // is on: a core X font (a bitmap font such as 9x15) has no braille to draw the melt with.
    bool askFont = false;
    bool braille = true;  // the font shows the braille block (U+2800-U+28FF)

    // How long an Esc waits for the rest of its sequence (see escapeTimeoutSeconds).
    double escapeSeconds = 0.045;
};

// What any VT of today does, whatever a terminfo entry would say: 24-bit colour, erasing in the
// background colour, the alternate screen, wrapping turned off and on, synchronized output (a
// terminal without the mode passes it by). For where there is no entry to read.
inline TermCaps modernVtCaps() {
    TermCaps caps;
    caps.depth = ColourDepth::Direct;
    caps.bce = true;
    caps.ech = true;
    caps.enterScreen = "\x1b[?1049h";
    caps.leaveScreen = "\x1b[?1049l";
    caps.wrapOff = "\x1b[?7l";
    caps.wrapOn = "\x1b[?7h";
    caps.syncOutput = true;
    return caps;
}

}  // namespace kr
