/*
 * Keeps a character or pixel screen in a Console and moves keys from a Platform to the game.
 * Printing goes through putByte and lineEnd, which write the cell grid or the graphics surface,
 * move the cursor and set the dirty flag. Before a wait blocks, a dirty screen is packed into a
 * Frame and handed to the platform. Events come back through takeInput into a bounded key queue,
 * from which the single-key and line readers draw. Palette fades and a 24-bit random generator
 * work on the same Console.
 */
#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/surface.h"

namespace kr {

// Channel levels run from 0 to 63, and entries that no text colour maps to stay black. Colour 12
// (8 + 4), for example, gets red 42 + 21 = 63 and green and blue 21.
Palette standardPalette() {
    Palette p{};
    // The text colours' entries hold the PC's standard levels; colour 6 is brown.
    for (int c = 0; c < 16; ++c) {
        const std::uint8_t hi = c >= 8 ? 21 : 0;
        Rgb rgb{static_cast<std::uint8_t>(((c & 4) ? 42 : 0) + hi),
                static_cast<std::uint8_t>(((c & 2) ? 42 : 0) + hi),
                static_cast<std::uint8_t>(((c & 1) ? 42 : 0) + hi)};
        if (c == 6) rgb.g = 21;
        p[static_cast<std::size_t>(kTextColourEntry[static_cast<std::size_t>(c)])] = rgb;
    }
    return p;
}

// Keeps only a pointer to the platform, which must therefore outlive the Console.
Console::Console(Platform& on) : platform(&on), palette(standardPalette()) {}

// --- screen ---

namespace {

void blankGrid(Console& con) {
    for (auto& cell : con.grid) cell = Cell{' ', con.colour};
}

// The scroll count lets editLine find an echoed character again after it has moved up. The last
// text row moves up with its text, and 0 means no such row is left. In text mode the rows below
// kPrintRows stay where they are.
void scrollPrintArea(Console& con) {
    ++con.scrolls;
    if (con.lastTextRow > 0) --con.lastTextRow;
    if (con.mode == DisplayMode::Graphics) {
        scrollSurface(con.surface);
    } else {
        std::copy(con.grid.begin() + kCols, con.grid.begin() + kCols * kPrintRows,
                  con.grid.begin());
        std::fill(con.grid.begin() + kCols * (kPrintRows - 1),
                  con.grid.begin() + kCols * kPrintRows, Cell{' ', con.colour});
    }
}

void lineEnd(Console& con) {
    con.col = 1;
    if (con.row == kPrintRows)
        scrollPrintArea(con);
    else
        ++con.row;
    con.dirty = true;
}

void putByte(Console& con, std::uint8_t ch) {
    // After a byte in the last column, col rests at kCols + 1 and the wrap waits for the next
    // byte. A line of exactly kCols characters followed by a line end thus moves down one row, not
    // two.
    if (con.col > kCols) lineEnd(con);  // the delayed wrap
    if (con.mode == DisplayMode::Graphics)
        drawGlyph(con.surface, con.row, con.col, ch);
    else
        cellAt(con.grid, con.row, con.col) = Cell{ch, con.colour};
    // Tracks the leftmost non-space byte on the row last printed to, which focusOf falls back on.
    // Spaces do not count, so padding does not move it.
    if (ch != ' ') {
        if (con.row != con.lastTextRow) {
            con.lastTextRow = con.row;
            con.lastTextCol = con.col;
        } else {
            con.lastTextCol = std::min(con.lastTextCol, con.col);
        }
    }
    ++con.col;
    con.dirty = true;
}

// A new screen: nothing on it has been printed yet.
void forgetText(Console& con) {
    con.lastTextRow = con.lastTextCol = 0;
    ++con.clears;
}

}  // namespace

void clearScreen(Console& con) {
    if (con.mode == DisplayMode::Graphics)
        con.surface.pixels.fill(0);
    else
        blankGrid(con);
    con.row = 1;
    con.col = 1;
    forgetText(con);
    con.dirty = true;
}

void printText(Console& con, std::string_view bytes) {
    for (char c : bytes) putByte(con, static_cast<std::uint8_t>(c));
}

void printLine(Console& con, std::string_view bytes) {
    printText(con, bytes);
    lineEnd(con);
}

void newLine(Console& con) {
    lineEnd(con);
}

// A sign position comes first (a space unless the value is negative), then up to seven significant
// digits and a trailing space. The zero before a decimal point is dropped: 0.5 gives " .5 " and
// -0.25 gives "-.25 ", while 0 keeps its only digit.
std::string formatNumber(float value) {
    std::string out(1, value < 0 ? '-' : ' ');
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(std::fabs(value)));
    std::string digits = buf;
    if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
    out += digits;
    out += ' ';
    return out;
}

void printNumber(Console& con, float value) {
    printText(con, formatNumber(value));
}

// A cursor already past the column goes to the next line first. Expects a column of at most kCols
// + 1, the furthest the cursor gets before it wraps.
void tabTo(Console& con, int column) {
    if (con.col > column) lineEnd(con);
    while (con.col < column) putByte(con, ' ');
}

void setColour(Console& con, int colour) {
    con.colour = static_cast<std::uint8_t>(colour & 15);
}

void resetDisplay(Console& con) {
    con.mode = DisplayMode::Text;
    con.palette = standardPalette();
    con.colour = 7;
    blankGrid(con);
    con.row = 1;
    con.col = 1;
    forgetText(con);
    con.dirty = true;
}

// A screen already in text mode keeps its contents, colour and palette.
void ensureTextMode(Console& con) {
    if (con.mode != DisplayMode::Text) resetDisplay(con);
}

void bell(Console& con) {
    con.platform->bell();
}

// --- frames ---

namespace {

// Where a reader should look on the screen as it stands, for what the game waits for.
Focus focusOf(const Console& con) {
    Focus f;
    f.kind = con.waitingFor;
    switch (f.kind) {
        case FocusKind::Line:
            f.row = con.row;
            // The delayed wrap can leave col at kCols + 1, which is not a cell.
            f.col = std::min(con.col, kCols);
            return f;
        case FocusKind::Menu:
            f.menuKeys = con.menuKeys;
            f.menuWords = con.menuWords;
            // A question's letters stand in its own line, the last printed, whatever options
            // of an earlier menu still show above it.
            if (con.mode == DisplayMode::Text && con.menuWords.empty())
                for (int r = 1; r <= kRows; ++r)
                    for (int c = 1; c + 2 <= kCols; ++c)
                        if (cellAt(con.grid, r, c).ch == '(' &&
                            cellAt(con.grid, r, c + 2).ch == ')' &&
                            con.menuKeys.find(static_cast<char>(cellAt(con.grid, r, c + 1).ch)) !=
                                std::string::npos) {
                            // The first match from the top left wins, and the focus is its opening
                            // parenthesis, not the letter.
                            f.row = r;
                            f.col = c;
                            return f;
                        }
            break;  // no option on the screen: where any key is awaited
        case FocusKind::None:
        case FocusKind::Key:
            break;
    }
    f.row = con.lastTextRow > 0 ? con.lastTextRow : 1;
    f.col = con.lastTextRow > 0 ? con.lastTextCol : 1;
    return f;
}

}  // namespace

Frame currentFrame(const Console& con) {
    return Frame{con.mode, con.grid,          con.palette,  con.surface, con.row,
                 con.col,  con.cursorVisible, focusOf(con), con.clears};
}

void present(Console& con, Pace pace) {
    const Frame frame = currentFrame(con);
    con.platform->present(frame, pace);
    // Remembered so that presentForWait can tell whether the focus has moved since this frame.
    con.shownFocus = frame.focus;
    con.dirty = false;
}

// --- keyboard ---

namespace {

void enqueue(Console& con, std::string key) {
    if (con.keys.size() >= kKeyQueueLimit) {
        con.platform->bell();  // refused, as the PC's full keyboard buffer beeped
        return;
    }
    con.keys.push_back(std::move(key));
}

// Takes one event from the platform; returns its kind after queueing its key.
InputKind takeInput(Console& con, double timeout) {
    InputEvent ev = con.platform->waitInput(timeout);
    switch (ev.kind) {
        case InputKind::Key:
            // An empty key is never queued, because readKey returns an empty string to say there
            // is none.
            if (!ev.key.empty()) enqueue(con, std::move(ev.key));
            break;
        case InputKind::Closed:
            throw InputClosed{ev.exitStatus};
        case InputKind::Modifier:
        case InputKind::Timeout:
            break;
    }
    return ev.kind;
}

// Moves every key already pressed into the queue, without waiting.
void drainPending(Console& con) {
    // Only a timeout ends the loop; a modifier event does not hide keys waiting behind it.
    while (takeInput(con, 0) != InputKind::Timeout) {
    }
}

void presentIfDirty(Console& con) {
    if (con.dirty) present(con);
}

// Shows the screen for a wait of this kind: again where only its focus has moved (a front end
// that needs to know the wait's kind learns it from the wait itself).
void presentForWait(Console& con, FocusKind kind) {
    // Must be set before focusOf is called, which chooses the position by it.
    con.waitingFor = kind;
    const Focus f = focusOf(con);
    if (f.row != con.shownFocus.row || f.col != con.shownFocus.col) con.dirty = true;
    presentIfDirty(con);
}

FocusKind keyWaitKind(const Console& con) {
    return con.menuKeys.empty() ? FocusKind::Key : FocusKind::Menu;
}

void waitForPress(Console& con, double timeout) {
    drainPending(con);  // keys pressed before the wait began do not end it
    presentForWait(con, keyWaitKind(con));
    // Takes a single event, so a modifier ends the wait too. A pressed key stays in the queue for
    // readKey.
    takeInput(con, timeout);
    con.waitingFor = FocusKind::None;
}

}  // namespace

std::string readKey(Console& con) {
    drainPending(con);
    if (con.keys.empty()) return "";
    std::string k = std::move(con.keys.front());
    con.keys.pop_front();
    return k;
}

std::string upperCase(std::string_view text) {
    // Changes only the bytes a to z, whatever the locale; bytes above 127 pass through as they
    // are.
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

void waitForKey(Console& con) {
    waitForPress(con, -1);
}

void waitUpToOneSecond(Console& con) {
    waitForPress(con, 1.0);
}

// Unlike waitForPress, returns at once if a key is already queued. It may also return without one,
// after a modifier, which is why nextKey loops.
void awaitInput(Console& con) {
    drainPending(con);
    if (!con.keys.empty()) return;
    presentForWait(con, keyWaitKind(con));
    takeInput(con, -1);
    con.waitingFor = FocusKind::None;
}

std::string nextKey(Console& con) {
    for (;;) {
        std::string k = readKey(con);
        if (!k.empty()) return k;
        awaitInput(con);
    }
}

// Takes one answer from a raw line and returns false if more follows it. `"a, b"` gives a, b, but
// an unquoted `a, b` is rejected at its comma, as is `"a"x` for the text after the quote. An
// unclosed quote runs to the end of the line, and an empty line is a valid empty answer. The
// answer is written even when the result is false.
bool parseTypedAnswer(std::string_view line, std::string& answer) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == kTab)) ++i;
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) {
            answer = std::string(line.substr(i + 1));
            return true;
        }
        answer = std::string(line.substr(i + 1, close - i - 1));
        for (std::size_t j = close + 1; j < line.size(); ++j)
            if (line[j] != ' ') return false;
        return true;
    }
    const std::size_t comma = line.find(',', i);
    std::string_view rest =
        line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    answer = std::string(rest);
    return comma == std::string_view::npos;
}

namespace {

// A typed line's read: the queued keys first, then each key as the platform delivers it, so
// that a line pasted in one go is not cut at the queue's limit.
std::string typedKey(Console& con) {
    for (;;) {
        if (!con.keys.empty()) {
            std::string k = std::move(con.keys.front());
            con.keys.pop_front();
            return k;
        }
        // Polls first and draws only when nothing is pending, so pasted text is not redrawn for
        // each key.
        if (takeInput(con, 0) == InputKind::Timeout) {
            presentIfDirty(con);
            takeInput(con, -1);
        }
    }
}

// Reads keys until Enter, echoing them; returns the raw line.
std::string editLine(Console& con) {
    std::string line;
    struct Echo {
        int row, col, scrolls;  // where a typed character was shown, and the scroll count then
    };
    // Holds one entry for each byte of line, so back() is valid whenever line is not empty.
    std::vector<Echo> echoed;
    con.cursorVisible = true;
    con.waitingFor = FocusKind::Line;
    con.dirty = true;
    for (;;) {
        const std::string k = typedKey(con);
        if (k.size() != 1) continue;  // extended keys do nothing here
        const auto c = static_cast<std::uint8_t>(k[0]);
        if (c == kEnter) break;
        if (c == kBackspace) {
            if (line.empty()) continue;
            line.pop_back();
            const Echo e = echoed.back();
            echoed.pop_back();
            // Corrects for scrolling since the echo: shown on row 10 at count 3, with the count
            // now 5, the character is on row 8. Below 1 it has left the screen, so it is removed
            // from the line but nothing is erased.
            const int row = e.row - (con.scrolls - e.scrolls);
            if (row >= 1) {
                if (con.mode == DisplayMode::Graphics)
                    drawGlyph(con.surface, row, e.col, ' ');
                else
                    cellAt(con.grid, row, e.col) = Cell{' ', con.colour};
                con.row = row;
                con.col = e.col;
            }
            con.dirty = true;
            continue;
        }
        // At the limit further characters are ignored, while Backspace and Enter, handled above,
        // still work.
        if ((c < 32 && c != kTab) || line.size() >= kTypedLineLimit) continue;
        // Wraps before the position is recorded; otherwise putByte would wrap afterwards and
        // Backspace would erase the wrong place.
        if (con.col > kCols) lineEnd(con);
        echoed.push_back({con.row, con.col, con.scrolls});
        // A tab is echoed as one space but kept as a tab in the line, so one Backspace undoes
        // either.
        putByte(con, c == kTab ? ' ' : c);
        line.push_back(static_cast<char>(c));
    }
    con.cursorVisible = false;
    con.waitingFor = FocusKind::None;
    lineEnd(con);
    return line;
}

}  // namespace

std::string readTypedLine(Console& con) {
    for (;;) {
        printText(con, "? ");
        const std::string line = editLine(con);
        std::string answer;
        if (parseTypedAnswer(line, answer)) return answer;
        printLine(con, "Redo from start");
    }
}

// --- effects ---

void fadePalette(Console& con, std::int32_t red, std::int32_t green, std::int32_t blue) {
    std::int32_t r[256], g[256], b[256];
    for (std::size_t e = 0; e < 256; ++e) {
        r[e] = con.palette[e].r;
        g[e] = con.palette[e].g;
        b[e] = con.palette[e].b;
    }
    auto toward = [](std::int32_t& level, std::int32_t target) {
        if (level > target)
            --level;
        else if (level < target)
            ++level;
    };
    // A whole flash of three fades takes about half a second on a platform that paces it.
    constexpr double kStepHold = 0.5 / (3 * 64);
    // One level a step, so 64 steps cover any distance between 0 and 63. Levels that arrive early
    // hold, which keeps every fade the same length.
    for (int step = 0; step < 64; ++step) {
        for (std::size_t e = 0; e < 256; ++e) {
            toward(r[e], red);
            toward(g[e], green);
            toward(b[e], blue);
            con.palette[e] = Rgb{static_cast<std::uint8_t>(r[e]), static_cast<std::uint8_t>(g[e]),
                                 static_cast<std::uint8_t>(b[e])};
        }
        present(con, Pace{kStepHold, step != 63});
    }
}

// Leaves all palette entries black; the text stays in place but unseen until the palette is set
// again.
void flash(Console& con) {
    fadePalette(con, 63, 63, 63);
    fadePalette(con, 32, 32, 32);
    fadePalette(con, 0, 0, 0);
}

// --- random numbers ---

float rnd(Console& con) {
    // Unsigned wrap-around in the product is harmless, since only the low 24 bits are kept. A
    // state of 0 becomes 12820163, returned as about 0.764. A float holds 24 bits exactly, so the
    // result stays below 1.
    con.rndState = (con.rndState * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(con.rndState) / 16777216.0f;
}

float clockSeconds(Console& con) {
    const int h = con.platform->clockHundredths();
    return static_cast<float>(h / 100) + static_cast<float>(h % 100) / 100.0f;
}

std::uint32_t reseededState(std::uint32_t state, float clock) {
    const double wide = clock;
    std::uint64_t bits;
    std::memcpy(&bits, &wide, sizeof bits);
    // Folds the top 32 bits of the clock's double into 16 and puts them above the state's old low
    // byte, so the result depends on the earlier state too. Clock 1.0 has the top bits 0x3FF00000,
    // giving 0x3FF0; state 0x123456 then becomes 0x3FF056.
    const auto w = static_cast<std::uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFFu);
    return (state & 0xFFu) | (w << 8);
}

void reseed(Console& con) {
    con.rndState = reseededState(con.rndState, clockSeconds(con));
}

}  // namespace kr
