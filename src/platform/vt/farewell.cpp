#include "platform/vt/farewell.h"

#include <vector>

#include "console/cp437.h"
#include "platform/vt/renderer.h"

namespace kr {

std::string farewellText(const TextGrid& grid, const char* lineEnd, const GlyphSet& glyphs) {
    std::vector<std::string> rows;
    for (int r = 1; r <= kRows; ++r) {
        std::string line;
        int end = kCols;
        while (end > 0 && (cellAt(grid, r, end).ch == ' ' || cellAt(grid, r, end).ch == 0)) --end;
        for (int c = 1; c <= end; ++c)
            appendGlyph(line, kCp437ToUnicode[cellAt(grid, r, c).ch], glyphs);
        rows.push_back(std::move(line));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::size_t first = 0;
    while (first < rows.size() && rows[first].empty()) ++first;
    std::string text;
    for (std::size_t i = first; i < rows.size(); ++i) text += rows[i] + lineEnd;
    return text;
}

}  // namespace kr
