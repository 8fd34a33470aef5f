/*
 * Converts each kept screen row from CP437 through Unicode into the terminal's glyph set.
 */
#include "platform/vt/farewell.h"

#include "console/cp437.h"
#include "console/screen_text.h"
#include "platform/vt/renderer.h"

namespace kr {

std::string farewellText(const Frame& frame, const char* lineEnd, const GlyphSet& glyphs) {
    std::string text;
    for (const std::string& row : screenRows(frame, BlankRows::DropAround)) {
        // Without the cast, bytes from 0x80 up could index negatively.
        for (char b : row) appendGlyph(text, kCp437ToUnicode[static_cast<std::uint8_t>(b)], glyphs);
        text += lineEnd;
    }
    return text;
}

}  // namespace kr
