// Reading what the terminal can do from its terminfo entry and the environment.
#pragma once

#include <string>
#include <string_view>

#include "platform/vt/term_caps.h"

namespace kr {

// Reads the capabilities of the terminal named by TERM (and COLORTERM). False, with a
// message, for a terminal the game cannot be played on.
bool readTerminalCaps(TermCaps& caps, std::string& error);

// The character set of the locale (LC_ALL, LC_CTYPE, LANG) that the terminal is taken to
// speak.
GlyphSet localeGlyphSet();
// The glyph set of a character set by its name (as nl_langinfo(CODESET) gives it): UTF-8,
// ASCII, or an 8-bit set read through iconv; ASCII for a set that iconv does not know.
GlyphSet glyphSetOf(const std::string& codeset);

// Which start-up questions the terminal is known to parse, from TERM, whether a multiplexer
// (tmux or GNU screen: TMUX or STY set) stands between the game and the terminal, and whether
// the terminal is xterm (which sets XTERM_VERSION), asked for its font.
void chooseQuestions(TermCaps& caps, std::string_view term, bool multiplexer, bool xterm = false);

// Whether a font a terminal names (xterm's or rxvt's answer to OSC 50) is a core X font: a full
// X name ("-misc-fixed-medium-r-...") or an alias of the misc-fixed fonts ("fixed", "9x15",
// "6x13bold"). Those are bitmap fonts that the terminal draws with nothing to fall back on, and
// lack the braille block; a FreeType font (xterm's -fa, rxvt's "xft:") finds it in another.
bool isCoreXFont(std::string_view name);

// The colour depth a terminal offers, from its entry's colour count and RGB flag and the
// COLORTERM variable.
ColourDepth colourDepthFor(int colours, bool rgbFlag, const char* colorterm);

}  // namespace kr
