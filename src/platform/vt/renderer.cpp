/*
 * Turns a wanted picture of character cells into the fewest terminal bytes it can find. The path
 * runs from a game frame through canvasOf, which picks colours the terminal can show, and
 * layoutView, which centres the result in the window, to renderFrame, which compares it with the
 * remembered screen. Painter does the writing: it changes that remembered TermScreen in step with
 * the bytes it emits, so the two must never part. renderFrame lets two painters work on copies,
 * one erasing first and one only patching, and keeps the shorter output with its matching state.
 * The cursor is placed last, since painting moves it.
 */
#include "platform/vt/renderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "console/cp437.h"
#include "platform/vt/graphics_cells.h"

namespace kr {

namespace {

// Where the painter takes the shorter way to the same cells (counts in cells, costs in bytes).
constexpr int kEraseToEndAfter = 3;  // a longer dirty stretch in a row's blank end: EL
constexpr int kEraseCharsCost = 8;   // blanks beyond this plus their count's digits: ECH
constexpr int kPenChangeCost = 8;    // a colour change, as reckoned when rewriting a gap
constexpr int kMaxRewriteGap = 12;   // the widest gap rewritten rather than stepped over

// The reference colours of the 16 ANSI colours, for picking the nearest one.
constexpr std::array<std::array<int, 3>, 16> kAnsiRgb = {{
    {0, 0, 0},
    {170, 0, 0},
    {0, 170, 0},
    {170, 85, 0},
    {0, 0, 170},
    {170, 0, 170},
    {0, 170, 170},
    {170, 170, 170},
    {85, 85, 85},
    {255, 85, 85},
    {85, 255, 85},
    {255, 255, 85},
    {85, 85, 255},
    {255, 85, 255},
    {85, 255, 255},
    {255, 255, 255},
}};

// Colours are matched in OKLab, where distance follows what the eye sees: by plain RGB
// distance a mid grey is nearest to brown among the 8 ANSI colours, and a flash would pass
// through yellow.
struct Lab {
    // l is the lightness; a and b span the hue plane, where the distance from 0, 0 is the chroma,
    // so a pure grey has both near 0.
    double l, a, b;
};

// Undoes the sRGB curve of an 8-bit level, because the matrices in oklab() hold only for linear
// light. Level 10 is 0.0392 and takes the straight part near black, giving about 0.003; level 11
// is 0.0431 and already takes the power curve.
double linear(int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Mixes linear light into three cone-like responses, takes their cube roots and mixes those into
// lightness and hue axes. Each of the first three rows sums to 1, so white comes out as l = 1 with
// a and b at 0.
Lab oklab(int r8, int g8, int b8) {
    const double r = linear(r8), g = linear(g8), b = linear(b8);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double chroma(const Lab& c) {
    return std::hypot(c.a, c.b);
}

// Below this chroma a colour counts as grey: it is shown by a grey, never by a hue.
constexpr double kGreyChroma = 0.025;

// How far apart two colours look; a change of hue weighs twice a change of lightness or
// chroma, so a colour keeps its hue where a nearer-looking colour of another hue exists.
double perceivedDistance(const Lab& x, const Lab& y) {
    const double dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    const double dc = chroma(x) - chroma(y);
    // What is left of the distance in the a, b plane once the chroma difference is taken out is
    // the hue difference, squared. Rounding can push it just below zero for equal hues, hence the
    // floor.
    const double dh2 = std::max(0.0, da * da + db * db - dc * dc);
    // This is a squared distance, good for comparing candidates but not a length. Two colours at
    // (0.1, 0) and (0, 0.1) with equal lightness have dc = 0 and dh2 = 0.02, so they score 0.04.
    return dl * dl + dc * dc + 2 * dh2;
}

// Two parallel lists: lab[i] is the look of the terminal colour numbered index[i]. The number is
// kept apart because the 256-colour list starts at 16, not 0.
struct Candidates {
    std::vector<int> index;
    std::vector<Lab> lab;
};

// The nearest of the candidates: greys go to the nearest grey (black and white included),
// other colours to the nearest candidate of any kind.
int nearest(const Candidates& set, int r, int g, int b) {
    const Lab want = oklab(r, g, b);
    const bool grey = chroma(want) < kGreyChroma;
    // The set must not be empty. This first entry is also the answer if a grey is wanted and no
    // candidate counts as grey.
    int best = set.index.front();
    double bestDistance = 1e9;
    for (std::size_t i = 0; i < set.index.size(); ++i) {
        if (grey && chroma(set.lab[i]) >= kGreyChroma) continue;
        const double d = perceivedDistance(want, set.lab[i]);
        if (d < bestDistance) best = set.index[i], bestDistance = d;
    }
    return best;
}

// The count may be at most 16, the size of kAnsiRgb; the colour number and the position in the
// list are the same here.
Candidates ansiCandidates(int count) {
    Candidates c;
    for (int i = 0; i < count; ++i) {
        const auto& rgb = kAnsiRgb[static_cast<std::size_t>(i)];
        c.index.push_back(i);
        c.lab.push_back(oklab(rgb[0], rgb[1], rgb[2]));
    }
    return c;
}

bool isBlank(const TermCell& c) {
    return c.ch == U' ';
}

// A blank shows only its background; anything else shows all three.
bool looksSame(const TermCell& shown, const TermCell& want) {
    // The foreground of a blank is left out of the comparison, so a cell that changes only there
    // costs no output. For any other character a difference in any field makes the cell dirty.
    if (isBlank(want)) return isBlank(shown) && shown.bg == want.bg;
    return shown == want;
}

char32_t safeGlyph(char32_t ch) {
    // C0 controls, DEL and the C1 range would be obeyed by the terminal instead of drawn, which
    // would move the cursor or start a sequence behind Painter's back.
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return U' ';
    // Surrogates and values past the end of Unicode have no valid encoding, so the replacement
    // character stands in for them.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return U'\uFFFD';
    return ch;
}

void appendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

void colourParams(std::string& out, TermColour c, ColourDepth depth, bool bg) {
    if (c == kDefaultColour) {
        // With 8 colours a bright foreground is made with bold, so going back to the default must
        // also switch bold off with 22.
        out += depth == ColourDepth::Ansi8 && !bg ? "22;39" : bg ? "49" : "39";
        return;
    }
    switch (depth) {
        case ColourDepth::None:
            return;
        case ColourDepth::Direct:
            out += bg ? "48;2;" : "38;2;";
            appendNumber(out, static_cast<int>((c >> 16) & 0xFF));
            out += ';';
            appendNumber(out, static_cast<int>((c >> 8) & 0xFF));
            out += ';';
            appendNumber(out, static_cast<int>(c & 0xFF));
            return;
        case ColourDepth::Palette256:
            out += bg ? "48;5;" : "38;5;";
            appendNumber(out, static_cast<int>(c));
            return;
        case ColourDepth::Ansi16:
            // Bright colours have their own codes: colour 12 becomes 94 as a foreground (90 + 12 -
            // 8) and 104 as a background, while colour 4 becomes 34 or 44.
            appendNumber(out, c < 8 ? (bg ? 40 : 30) + static_cast<int>(c)
                                    : (bg ? 100 : 90) + static_cast<int>(c) - 8);
            return;
        case ColourDepth::Ansi8:
            if (bg) {
                appendNumber(out, 40 + static_cast<int>(c & 7));
            } else {
                // Both branches state the bold attribute, so the result never depends on the
                // colour before: colour 4 gives "22;34" and colour 12 gives "1;34".
                out += c < 8 ? "22;3" : "1;3";
                appendNumber(out, static_cast<int>(c & 7));
            }
            return;
    }
}

// Builds the output of one frame against a copy of the screen state.
class Painter {
  public:
    // Keeps references, not copies: the screen, the view and the capabilities must outlive the
    // painter, and the screen is changed as it works.
    Painter(TermScreen& s, const TermView& want, const TermCaps& caps)
        : s_(s), want_(want), caps_(caps) {}

    // Moves the output out, so call it once, when the painting is done.
    std::string take() { return std::move(out_); }

    // Erases the whole screen: in the background `bg` where erasing paints it, otherwise in
    // the default colours.
    void clearAll(TermColour bg) {
        if (caps_.bce && caps_.depth != ColourDepth::None) {
            // The pen has to be set before the erase, which fills the screen with the current
            // background. No foreground is asked for, since blanks show none.
            pen(s_.penFg, bg, false);
        } else {
            out_ += kResetAttributes;
            s_.penKnown = true;
            // Without colours every wanted colour is 0, so the state records 0 as well; otherwise
            // each blank would seem to have the wrong background.
            s_.penFg = s_.penBg = caps_.depth == ColourDepth::None ? 0 : kDefaultColour;
            bg = s_.penBg;
        }
        out_ += "\x1b[2J";
        // The erase leaves the cursor where it was, so only the cells change in the remembered
        // state.
        std::fill(s_.cells.begin(), s_.cells.end(), TermCell{U' ', s_.penFg, bg});
    }

    void rows() {
        for (int r = 0; r < want_.rows; ++r) row(r);
    }

    // Call this after the cells are painted. A cursor to be shown is moved first and then made
    // visible, so it does not appear at its old place; one to be hidden is hidden first and then
    // parked at the focus, where a focus row below 0 means there is none.
    void cursor() {
        if (want_.cursorVisible) {
            moveTo(want_.cursorRow, want_.cursorCol);
            if (!s_.cursorShown) out_ += caps_.showCursor;
            s_.cursorShown = true;
            return;
        }
        if (s_.cursorShown) {
            out_ += caps_.hideCursor;
            s_.cursorShown = false;
        }
        if (want_.focusRow >= 0) moveTo(want_.focusRow, want_.focusCol);
    }

  private:
    TermCell& shown(int r, int c) { return s_.cells[static_cast<std::size_t>(r * s_.cols + c)]; }

    void row(int r) {
        const int cols = want_.cols;
        // Where the row's trailing run of same-coloured blanks starts.
        int tail = cols;
        // Erasing gives the wanted background only on terminals that fill with the current one.
        // Elsewhere `tail` stays at `cols`, so the erase to the end of the row is never chosen.
        if (caps_.bce) {
            const TermCell& last = want_.at(r, cols - 1);
            while (tail > 0 && isBlank(want_.at(r, tail - 1)) &&
                   want_.at(r, tail - 1).bg == last.bg)
                --tail;
        }
        // Cells after the last dirty one are already right; in an unchanged row this stays at -1
        // and the loop below does not run.
        int lastDirty = -1;
        for (int c = cols - 1; c >= 0 && lastDirty < 0; --c)
            if (!looksSame(shown(r, c), want_.at(r, c))) lastDirty = c;

        for (int c = 0; c <= lastDirty;) {
            const TermCell& w = want_.at(r, c);
            if (looksSame(shown(r, c), w)) {
                ++c;
                continue;
            }
            // On some terminals writing the last cell of the last row scrolls the whole screen. An
            // erase can fill it without writing a character, so there EL is used even for a single
            // cell.
            const bool bottomRight = r == want_.rows - 1 && c == cols - 1;
            // With the dirty stretch at columns 72 to 74, three blanks are written out; if it
            // reaches column 75 the count is 4 and the three-byte erase wins.
            if (c >= tail && (lastDirty - c + 1 > kEraseToEndAfter ||
                              (bottomRight && caps_.bottomRightScrolls))) {
                moveTo(r, c);
                pen(s_.penFg, w.bg, false);
                out_ += "\x1b[K";
                // The erase reaches the margin, so the clean cells there are recorded too. Their
                // background was the same already, and nothing is left to do in this row.
                for (int j = c; j < cols; ++j) shown(r, j) = TermCell{U' ', s_.penFg, w.bg};
                return;
            }
            if (isBlank(w) && caps_.bce && caps_.ech) {
                int end = c;  // the last dirty cell of this run of blanks
                // Clean blanks inside the run are erased along with the dirty ones, but `end`
                // stops at the last dirty cell, so a clean stretch at the end adds nothing to the
                // count.
                for (int j = c; j < cols && isBlank(want_.at(r, j)) && want_.at(r, j).bg == w.bg;
                     ++j)
                    if (!looksSame(shown(r, j), want_.at(r, j))) end = j;
                const int n = end - c + 1;
                // Ten blanks are still written out, as 10 is not more than 8 + 2; eleven are
                // erased.
                if (n > kEraseCharsCost + static_cast<int>(std::to_string(n).size())) {
                    moveTo(r, c);
                    pen(s_.penFg, w.bg, false);
                    out_ += "\x1b[";
                    appendNumber(out_, n);
                    out_ += 'X';
                    for (int j = c; j <= end; ++j) shown(r, j) = TermCell{U' ', s_.penFg, w.bg};
                    // ECH does not move the cursor, so the state still has it at the start of the
                    // run and the next moveTo() starts from there.
                    c = end + 1;
                    continue;
                }
            }
            // This comes after the erasing ways, which may still fill the cell. The cell is left
            // unwritten and `shown` keeps its old content, so it counts as dirty again in the next
            // frame.
            if (bottomRight && caps_.bottomRightScrolls) return;
            moveTo(r, c);
            put(r, c);
            ++c;
        }
    }

    // Writes the wanted cell at the cursor, which is at (r, c).
    void put(int r, int c) {
        const TermCell& w = want_.at(r, c);
        pen(w.fg, w.bg, !isBlank(w));
        caps_.glyphs.append(out_, safeGlyph(w.ch));
        // Stores the wanted character, not its substitute from safeGlyph(), or the cell would
        // differ from the view in every frame. A blank records the pen's foreground, as its own
        // was never sent.
        shown(r, c) = TermCell{w.ch, isBlank(w) ? s_.penFg : w.fg, w.bg};
        ++s_.cursorCol;
        // After the last column terminals differ on whether the cursor has wrapped, so the next
        // move must give an absolute position.
        if (s_.cursorCol >= s_.cols) s_.cursorRow = s_.cursorCol = -1;  // the margin: unknown
    }

    // Sets the colours; the foreground only when `needFg` (a blank shows no foreground).
    void pen(TermColour fg, TermColour bg, bool needFg) {
        if (caps_.depth == ColourDepth::None) return;
        const bool setFg = !s_.penKnown || (needFg && fg != s_.penFg);
        const bool setBg = !s_.penKnown || bg != s_.penBg;
        if (!setFg && !setBg) return;
        // With an unknown pen both colours must be sent, even for a blank; the default then serves
        // as a foreground nobody sees.
        if (!s_.penKnown && !needFg) fg = kDefaultColour;
        out_ += "\x1b[";
        if (setFg) colourParams(out_, fg, caps_.depth, false);
        if (setFg && setBg) out_ += ';';
        if (setBg) colourParams(out_, bg, caps_.depth, true);
        out_ += 'm';
        if (setFg) s_.penFg = fg;
        s_.penBg = bg;
        s_.penKnown = true;
    }

    // Bytes needed to rewrite the cells from the cursor up to column c of row r.
    int rewriteCost(int r, int c) const {
        // Local copies follow the pen as put() would change it, so the estimate leaves the real
        // state alone. The cursor must already be in row r.
        TermColour fg = s_.penFg, bg = s_.penBg;
        int cost = 0;
        for (int j = s_.cursorCol; j < c; ++j) {
            const TermCell& w = want_.at(r, j);
            if (!isBlank(w) && w.fg != fg) cost += kPenChangeCost, fg = w.fg;
            if (w.bg != bg) cost += kPenChangeCost, bg = w.bg;
            cost += caps_.glyphs.length(safeGlyph(w.ch));
        }
        return cost;
    }

    void moveTo(int r, int c) {
        if (s_.cursorRow == r && s_.cursorCol == c) return;
        std::string cup = "\x1b[";
        // Parameters equal to 1 at the end are left out: the top left corner is ESC [ H, row 4
        // column 0 is ESC [ 5 H, and row 4 column 9 is ESC [ 5 ; 10 H.
        if (r != 0 || c != 0) appendNumber(cup, r + 1);
        if (c != 0) {
            cup += ';';
            appendNumber(cup, c + 1);
        }
        cup += 'H';
        if (s_.cursorRow == r && s_.cursorCol >= 0 && s_.cursorCol < c) {
            const int gap = c - s_.cursorCol;
            std::string cuf = "\x1b[";
            if (gap > 1) appendNumber(cuf, gap);
            cuf += 'C';
            // Writing the cells again also moves the cursor. Four one-byte cells in the current
            // colours cost 4, the same as ESC [ 4 C, and are rewritten; one colour change at 8
            // already costs more than any step in this range. put() may set colours, so the pen
            // must be known.
            if (s_.penKnown && gap <= kMaxRewriteGap &&
                rewriteCost(r, c) <= static_cast<int>(cuf.size())) {
                while (s_.cursorCol < c) put(r, s_.cursorCol);
                return;
            }
            out_ += cuf.size() < cup.size() ? cuf : cup;
        } else if (c == 0 && s_.cursorRow == r && s_.cursorCol >= 0) {
            // The column test matters here and in the next branch: an unknown cursor has row -1,
            // which would otherwise pass for the row above row 0.
            out_ += '\r';
        } else if (c == 0 && s_.cursorRow == r - 1 && s_.cursorCol >= 0) {
            // The cursor is in the row above a row of the screen, so this line feed cannot scroll.
            out_ += "\r\n";
        } else {
            out_ += cup;
        }
        s_.cursorRow = r;
        s_.cursorCol = c;
    }

    TermScreen& s_;
    const TermView& want_;
    const TermCaps& caps_;
    std::string out_;
};

// Chooses the colour to erase with: that of the first blank cell, so blanks sharing it need no
// painting afterwards. A view without blanks gives its first cell's background, an empty one 0.
TermColour blankBackground(const TermView& want) {
    for (const TermCell& c : want.cells)
        if (isBlank(c)) return c.bg;
    return want.cells.empty() ? 0 : want.cells.front().bg;
}

}  // namespace

std::array<std::uint8_t, 3> xterm256Rgb(int index) {
    if (index >= 232) {
        // The grey ramp runs from 8 at index 232 to 238 at index 255.
        const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return {v, v, v};
    }
    static constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    // The rest is a 6 by 6 by 6 cube with blue changing fastest. Index 208 gives 192, which splits
    // into 5, 2 and 0: the colour 255, 135, 0. An index below 16 is treated as 16, black.
    const int i = std::max(index, 16) - 16;
    return {kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]};
}

// The meaning of the result depends on the depth: packed red, green and blue for Direct, a palette
// number for the others. It must go back to colourParams() with the same depth.
TermColour terminalColour(Rgb level, ColourDepth depth, bool background) {
    const int r = levelTo8Bit(level.r), g = levelTo8Bit(level.g), b = levelTo8Bit(level.b);
    switch (depth) {
        case ColourDepth::None:
            return 0;
        case ColourDepth::Direct:
            return static_cast<TermColour>((r << 16) | (g << 8) | b);
        case ColourDepth::Palette256: {
            static const Candidates k256 = [] {
                Candidates c;
                // The first 16 entries are left out because their look varies between terminals
                // and user settings; the cube and the ramp are fixed by convention.
                for (int i = 16; i < 256; ++i) {
                    const auto rgb = xterm256Rgb(i);
                    c.index.push_back(i);
                    c.lab.push_back(oklab(rgb[0], rgb[1], rgb[2]));
                }
                return c;
            }();
            return static_cast<TermColour>(nearest(k256, r, g, b));
        }
        case ColourDepth::Ansi16:
        case ColourDepth::Ansi8: {
            // 8-colour terminals brighten foregrounds through bold, so only their
            // backgrounds are held to the first 8.
            static const Candidates k16 = ansiCandidates(16), k8 = ansiCandidates(8);
            const bool eight = depth == ColourDepth::Ansi8 && background;
            return static_cast<TermColour>(nearest(eight ? k8 : k16, r, g, b));
        }
    }
    return 0;
}

void appendGlyph(std::string& out, char32_t ch, const GlyphSet& glyphs) {
    glyphs.append(out, safeGlyph(ch));
}

void appendGlyph(std::string& out, char32_t ch) {
    appendUtf8(out, safeGlyph(ch));
}

Canvas canvasOf(const Frame& frame, ColourDepth depth, bool braille) {
    Canvas canvas;
    canvas.cursorVisible = frame.cursorVisible;
    // Frame positions count from 1, and so do the canvas ones; layoutView() turns them into
    // positions from 0.
    canvas.cursorRow = std::clamp(frame.cursorRow, 1, kRows);
    canvas.cursorCol = std::clamp(frame.cursorCol, 1, kCols);
    canvas.focusRow = std::clamp(frame.focus.row, 1, kRows);
    canvas.focusCol = std::clamp(frame.focus.col, 1, kCols);
    if (frame.mode == DisplayMode::Graphics) {
        const TermColour fg = terminalColour(Rgb{63, 63, 63}, depth, false);
        canvas.background = terminalColour(Rgb{0, 0, 0}, depth, true);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) {
                const char32_t ch = graphicsCellCharacter(frame.surface, r, c);
                canvas.cells[static_cast<std::size_t>((r - 1) * kCols + (c - 1))] =
                    TermCell{safeGlyph(braille ? ch : brailleAsBlock(ch)), fg, canvas.background};
            }
        return canvas;
    }
    // The 16 text colours are worked out once per frame, since a nearest-colour search for each
    // cell would repeat the same work.
    std::array<TermColour, 16> fg{};
    for (std::size_t c = 0; c < 16; ++c)
        fg[c] = terminalColour(frame.palette[static_cast<std::size_t>(kTextColourEntry[c])], depth,
                               false);
    canvas.background = terminalColour(frame.palette[0], depth, true);
    for (std::size_t i = 0; i < canvas.cells.size(); ++i) {
        const Cell& cell = frame.grid[i];
        // Only the low four bits of the cell's colour choose the foreground; the background is
        // palette entry 0 for the whole canvas.
        canvas.cells[i] =
            TermCell{kCp437ToUnicode[cell.ch], fg[cell.colour & 15u], canvas.background};
    }
    return canvas;
}

TermView tooSmallNotice(int rows, int cols) {
    TermView v;
    // At least one cell is kept even for a size of 0, while the text still gives the size as it
    // was passed in.
    v.rows = std::max(rows, 1);
    v.cols = std::max(cols, 1);
    v.cells.assign(static_cast<std::size_t>(v.rows * v.cols), TermCell{});
    auto ascii = [](const std::string& s) { return std::u32string(s.begin(), s.end()); };
    const std::u32string now =
        ascii(std::to_string(cols)) + U"\u00D7" + ascii(std::to_string(rows));
    const std::u32string paragraphs[] = {
        U"KalmaRitari",
        U"",
        U"Ikkuna on liian pieni: nyt " + now + U", tarvitaan 80\u00D724.",
        U"Peli odottaa, kunnes ikkuna on tarpeeksi suuri; näppäimiä ei sillä välin lueta.",
        U"The window is too small: " + now + U", it needs 80\u00D724.",
        U"The game waits until it is larger; keys typed meanwhile are ignored.",
    };
    // Each paragraph wrapped at blanks to the width, every line centred.
    std::vector<std::u32string> lines;
    for (const std::u32string& p : paragraphs) {
        std::u32string line;
        std::size_t i = 0;
        // The loop body runs at least once, so an empty paragraph still yields its empty line.
        do {
            const std::size_t space = std::min(p.find(U' ', i), p.size());
            const std::u32string word = p.substr(i, space - i);
            // The 1 is the blank between the words. A word wider than the window gets a line of
            // its own and is cut when drawn.
            if (!line.empty() && line.size() + 1 + word.size() > static_cast<std::size_t>(v.cols)) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? U"" : U" ") + word;
            i = space + 1;
        } while (i < p.size());
        lines.push_back(line);
    }
    const int count = static_cast<int>(lines.size());
    // If there are more lines than rows the text starts at the top and the last lines are dropped;
    // six lines in 20 rows start at row 7.
    const int top = std::max(0, (v.rows - count) / 2);
    for (int i = 0; i < count && top + i < v.rows; ++i) {
        const std::u32string& line = lines[static_cast<std::size_t>(i)];
        const int len = std::min(static_cast<int>(line.size()), v.cols);
        const int left = (v.cols - len) / 2;
        for (int j = 0; j < len; ++j)
            v.at(top + i, left + j).ch = line[static_cast<std::size_t>(j)];
    }
    return v;
}

TermView layoutView(const Canvas& canvas, int rows, int cols) {
    if (rows < kMinRows || cols < kMinCols) return tooSmallNotice(rows, cols);
    TermView v;
    v.rows = rows;
    v.cols = cols;
    v.cells.assign(static_cast<std::size_t>(v.rows * v.cols),
                   TermCell{U' ', canvas.background, canvas.background});
    // A window lower than the canvas shows its top rows and loses the bottom ones. Columns are not
    // cut in the copy below, so kMinCols must not be less than kCols.
    const int top = rows > kRows ? (rows - kRows) / 2 : 0;
    const int left = (cols - kCols) / 2;
    const int shownRows = std::min(rows, kRows);
    for (int r = 0; r < shownRows; ++r)
        for (int c = 0; c < kCols; ++c)
            v.at(top + r, left + c) = canvas.cells[static_cast<std::size_t>(r * kCols + c)];
    // A cursor in a row that was cut off is hidden, and a focus there is not passed on.
    v.cursorVisible = canvas.cursorVisible && canvas.cursorRow <= shownRows;
    v.cursorRow = top + canvas.cursorRow - 1;
    v.cursorCol = left + std::min(canvas.cursorCol, kCols) - 1;
    if (canvas.focusRow > 0 && canvas.focusRow <= shownRows) {
        v.focusRow = top + canvas.focusRow - 1;
        v.focusCol = left + canvas.focusCol - 1;
    }
    return v;
}

std::string renderFrame(TermScreen& screen, const TermView& want, const TermCaps& caps) {
    // A changed size counts as unknown content: the old cells no longer match the window, so only
    // the erasing way is open.
    const bool fresh = !screen.valid || screen.rows != want.rows || screen.cols != want.cols;
    if (fresh) {
        screen.rows = want.rows;
        screen.cols = want.cols;
        screen.cells.assign(want.cells.size(), TermCell{});
        screen.cursorRow = screen.cursorCol = -1;
    }
    const TermColour bg = blankBackground(want);

    // Either change the cells that differ, or erase everything and draw what is not blank:
    // whichever is shorter.
    TermScreen cleared = screen;
    Painter clearing(cleared, want, caps);
    clearing.clearAll(bg);
    clearing.rows();
    std::string best = clearing.take();
    if (!fresh) {
        TermScreen diffed = screen;
        Painter diffing(diffed, want, caps);
        diffing.rows();
        std::string body = diffing.take();
        // On a tie the patch wins, as it does not blank the whole screen first. For an unchanged
        // view it is empty and always wins.
        if (body.size() <= best.size()) {
            best = std::move(body);
            cleared = std::move(diffed);
        }
    }
    // The state kept must be the one that belongs to the chosen bytes, cursor and pen included;
    // the cursor step below continues from it.
    screen = std::move(cleared);
    screen.valid = true;
    Painter finishing(screen, want, caps);
    finishing.cursor();
    best += finishing.take();
    return best;
}

// For moving the cursor when the cells have not changed. `want` should be the view already on the
// screen, since moveTo() may write some of its cells again to cross a short gap.
std::string placeCursor(TermScreen& screen, const TermView& want, const TermCaps& caps) {
    Painter placing(screen, want, caps);
    placing.cursor();
    return placing.take();
}

std::string synchronized(std::string body, const TermCaps& caps) {
    // An empty body stays empty, so a frame without changes sends nothing at all, not even the
    // marks.
    if (body.empty() || !caps.syncOutput) return body;
    std::string out;
    out.reserve(body.size() + kSyncBegin.size() + kSyncEnd.size());
    out += kSyncBegin;
    out += body;
    out += kSyncEnd;
    return out;
}

}  // namespace kr
