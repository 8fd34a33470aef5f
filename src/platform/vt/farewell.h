// The text a terminal keeps after the game: the last text screen (the bankruptcy line) as
// plain lines, so the player can read how the game ended. Pure.
#pragma once

#include <string>

#include "console/frame.h"
#include "platform/vt/charset.h"

namespace kr {

// The rows of `frame` from the first to the last that holds anything, each without its
// trailing blanks, in the terminal's character set, each ended by `lineEnd`.
std::string farewellText(const Frame& frame, const char* lineEnd, const GlyphSet& glyphs = {});

}  // namespace kr
