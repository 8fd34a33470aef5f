/*
 * Reads a frame back as text. Everything rests on rowBytes, which takes a row's bytes from the
 * grid in text mode and recognises them from pixels in graphics mode. The whole-screen functions
 * gather its rows, drop blank ones as asked, and convert to UTF-8 last.
 */
#include "console/screen_text.h"

#include "console/cp437.h"
#include "console/surface.h"

namespace kr {

std::string rowBytes(const Frame& frame, int row) {
    std::string bytes;
    for (int col = 1; col <= kCols; ++col) {
        if (frame.mode == DisplayMode::Text) {
            bytes.push_back(static_cast<char>(cellAt(frame.grid, row, col).ch));
            continue;
        }
        const std::uint64_t pixels = cellPixels(frame.surface, row, col);
        const int c = characterOfPixels(pixels);
        // Blank is tested first because characterOfPixels gives -1 for it too, which would turn
        // every empty cell into '?'.
        bytes.push_back(pixels == 0 ? ' ' : c >= 0 ? static_cast<char>(c) : '?');
    }
    // Byte 0 shows as a blank too.
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
    return bytes;
}

std::string rowText(const Frame& frame, int row) {
    return cp437ToUtf8(rowBytes(frame, row));
}

std::vector<std::string> screenRows(const Frame& frame, BlankRows blank) {
    std::vector<std::string> rows;
    for (int r = 1; r <= kRows; ++r) rows.push_back(rowBytes(frame, r));
    if (blank == BlankRows::Keep) return rows;
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    if (blank == BlankRows::DropAround) {
        // With text on rows 3 and 5 only, five rows are left here and two go, so blank row 4
        // stays. On an empty screen nothing is left and the erase does nothing.
        std::size_t first = 0;
        while (first < rows.size() && rows[first].empty()) ++first;
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(first));
    }
    return rows;
}

std::string screenText(const Frame& frame, BlankRows blank) {
    std::string text;
    for (const std::string& row : screenRows(frame, blank)) text += cp437ToUtf8(row) + '\n';
    return text;
}

}  // namespace kr
