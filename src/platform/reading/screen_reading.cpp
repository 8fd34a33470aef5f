/*
 * Turns each frame into the lines a reader has not had yet, by comparing its rows with written_,
 * the rows as last given out. update() comes first: it finds how far the screen scrolled, returns
 * the new rows and notes the prompt's row, which it leaves out. prompt() then gives that row and
 * records it, and typed() adds the answer to the record so that a later update() does not repeat
 * it. options() reads only the frame and changes nothing.
 */
#include "platform/reading/screen_reading.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/screen_text.h"

namespace kr {

namespace {

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\u00A0';
}
// The range takes in the block elements as well as the lines, so a row of U+2588 full blocks
// counts as a box too.
bool isBoxDrawing(char32_t c) {
    return c >= U'\u2500' && c <= U'\u259F';
}

std::u32string unicodeOf(const std::string& cp437) {
    std::u32string out;
    // The cast matters where char is signed: byte 0xC4 would otherwise index the table at -60.
    for (char b : cp437) out.push_back(kCp437ToUnicode[static_cast<std::uint8_t>(b)]);
    return out;
}

std::u32string trimmed(std::u32string s) {
    while (!s.empty() && isBlank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return s.substr(i);
}

// The screen's rows as they read: a graphics row that is not all characters (a picture, the
// melt's work) reads as nothing.
std::vector<std::string> readableRows(const Frame& frame) {
    // Blank rows are kept so that index i stays screen row i; update() indexes the result up to
    // kRows.
    std::vector<std::string> rows = screenRows(frame, BlankRows::Keep);
    if (frame.mode == DisplayMode::Graphics)
        for (std::string& r : rows)
            if (r.find('?') != std::string::npos) r.clear();
    return rows;
}

int promptIndex(const Frame& frame) {
    // Focus rows count from 1 and the vectors from 0; -1 matches no row, so comparing it with an
    // index is harmless.
    return frame.focus.kind == FocusKind::Line ? frame.focus.row - 1 : -1;
}

}  // namespace

std::string ScreenReading::line(const std::string& cp437) {
    const std::u32string text = trimmed(unicodeOf(cp437));
    if (text.empty()) return "";
    std::u32string ink;
    for (char32_t c : text)
        if (!isBlank(c)) ink.push_back(c);
    const bool box = std::all_of(ink.begin(), ink.end(), isBoxDrawing);
    // ink has at least one character here, since an empty text has returned already. Ten equal
    // dashes make a rule, while nine are kept as text.
    const bool rule = ink.size() >= 10 && ink.find_first_not_of(ink[0]) == std::u32string::npos &&
                      (ink[0] == U'-' || ink[0] == U'=' || ink[0] == U'_');
    if (box || rule) return kSeparator;
    std::string out;
    for (char32_t c : text) appendUtf8(out, c < 0x20 || c == 0x7F ? U' ' : c);
    return out;
}

std::string ScreenReading::update(const Frame& frame, bool whole) {
    const std::vector<std::string> rows = readableRows(frame);
    const int prompt = promptIndex(frame);
    // A screen cleared since: nothing of it has been read, whatever it shares with the last.
    if (frame.clears != clears_) std::fill(written_.begin(), written_.end(), std::string());
    clears_ = frame.clears;
    // The screen scrolled by `shift` rows when what was written stands that much higher.
    int shift = whole ? -1 : 0;
    // The smallest shift that fits wins. If "A", "B", "C" were written and the screen now reads
    // "B", "C", "D", shift 0 fails on the first row, and shift 1 matches B and C and finds a blank
    // where D is. A shift above 0 must meet at least one row that was not blank, or an empty
    // record would fit anywhere.
    for (; !whole && shift < kPrintRows; ++shift) {
        bool same = true, any = false;
        for (int i = 0; i + shift < kPrintRows && same; ++i) {
            const auto& was = written_[static_cast<std::size_t>(i + shift)];
            // A row blank before may hold what the screen adds.
            same = rows[static_cast<std::size_t>(i)] == was || was.empty() || i == prompt;
            any = any || !was.empty();
        }
        if (same && (any || shift == 0)) break;
    }
    if (shift >= kPrintRows) shift = -1;  // a screen of its own: row by row
    std::string out;
    for (int i = 0; i < kRows; ++i) {
        if (i == prompt) continue;
        const std::string& now = rows[static_cast<std::size_t>(i)];
        if (now.empty()) continue;
        if (!whole) {
            // Rows from kPrintRows down are compared in place, as they take no part in the scroll.
            const int from = i >= kPrintRows ? i : shift < 0 ? i : i + shift;
            if (from < kRows && written_[static_cast<std::size_t>(from)] == now) continue;
        }
        const std::string l = line(now);
        if (!l.empty()) out += l + "\n";
    }
    written_ = rows;
    promptRow_ = prompt;
    // Until prompt() replaces this mark, the row counts as occupied but unread, so an update()
    // after the focus has left it can still give its text.
    if (prompt >= 0) written_[static_cast<std::size_t>(prompt)] = "\n";  // not yet written
    return out;
}

std::string ScreenReading::prompt(const Frame& frame) {
    const int r = promptIndex(frame);
    if (r < 0) return "";
    const std::string row = rowBytes(frame, r + 1);
    written_[static_cast<std::size_t>(r)] = row;
    promptCol_ = frame.focus.col;
    std::string text = line(row);
    return text.empty() ? text : text + " ";
}

// Relies on update() for the row and on prompt() for the column; without a typed line in the last
// update() it does nothing.
void ScreenReading::typed(const std::string& cp437) {
    if (promptRow_ < 0) return;
    std::string& row = written_[static_cast<std::size_t>(promptRow_)];
    const auto at = static_cast<std::size_t>(std::max(promptCol_ - 1, 0));
    // Padding comes first so that the cut at the cursor is in range: "Name:" with the cursor in
    // column 7 becomes "Name: " and, with "Ann" typed, "Name: Ann".
    row.resize(std::max(row.size(), at), ' ');
    row = row.substr(0, at) + cp437;
    while (!row.empty() && row.back() == ' ') row.pop_back();
}

std::string ScreenReading::options(const Frame& frame) const {
    if (!frame.focus.menuWords.empty()) return line(frame.focus.menuWords);
    const std::string& keys = frame.focus.menuKeys;
    // An option is a menu key in parentheses; other bracketed letters stay part of the text around
    // them.
    auto isOption = [&](const std::string& r, std::size_t i) {
        return i + 2 < r.size() && r[i] == '(' && r[i + 2] == ')' &&
               keys.find(r[i + 1]) != std::string::npos;
    };
    std::string out, seen;
    for (int row = 1; row <= kRows; ++row) {
        const std::string r = rowBytes(frame, row);
        for (std::size_t i = 0; i < r.size(); ++i) {
            // A key shown twice is listed once, with the text of its first place.
            if (!isOption(r, i) || seen.find(r[i + 1]) != std::string::npos) continue;
            std::size_t end = i + 3;
            while (end < r.size() && !isOption(r, end)) ++end;
            seen.push_back(r[i + 1]);
            const std::string text = line(r.substr(i + 3, end - i - 3));
            out += (out.empty() ? "" : ", ") + std::string(1, r[i + 1]) +
                   (text.empty() ? "" : " " + text);
            // The loop's own step then lands on the next option. In "(U) Uusi peli (P) Poistu" the
            // first label ends at index 14, where "(P)" starts.
            i = end - 1;
        }
    }
    return out;
}

}  // namespace kr
