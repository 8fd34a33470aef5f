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

// Which start-up questions the terminal is known to parse, from TERM and whether a multiplexer
// (tmux or GNU screen: TMUX or STY set) stands between the game and the terminal.
void chooseQuestions(TermCaps& caps, std::string_view term, bool multiplexer);

// The colour depth a terminal offers, from its entry's colour count and RGB flag and the
// COLORTERM variable.
ColourDepth colourDepthFor(int colours, bool rgbFlag, const char* colorterm);

}  // namespace kr
