// The reference: the same frames drawn by a plain ncurses program, the way a curses game would
// (colour pairs from the nearest 256-colour entries, redefined for every fade step).
// Phases are announced on the descriptor in KR_BENCH_FD; a byte on stdin moves to the next.
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontends/headless/headless_platform.h"
#include "model_frames.h"
#include "platform/vt/renderer.h"

// Last: curses.h defines macros with common names.
#include <curses.h>

namespace {

int gPhaseFd = -1;

void phase(const char* name, int distinctSteps = 0) {
    refresh();
    const std::string line = std::string(name) + " " + std::to_string(distinctSteps) + "\n";
    if (write(gPhaseFd, line.data(), line.size()) < 0) std::exit(1);
    char b;
    if (read(STDIN_FILENO, &b, 1) != 1) std::exit(1);
}

short nearest(kr::Rgb level) {
    return static_cast<short>(kr::terminalColour(level, kr::ColourDepth::Palette256, false));
}

// One pair per text colour, all on the background of palette entry 0. Returns true when any
// pair changed (a step the terminal can show).
bool setPairs(const kr::Palette& p) {
    static std::vector<int> last(16, -1);
    bool changed = false;
    for (int c = 0; c < 16; ++c) {
        const short fg =
            nearest(p[static_cast<std::size_t>(kr::kTextColourEntry[static_cast<std::size_t>(c)])]);
        const short bg = nearest(p[0]);
        if (last[static_cast<std::size_t>(c)] == fg * 256 + bg) continue;
        last[static_cast<std::size_t>(c)] = fg * 256 + bg;
        init_pair(static_cast<short>(c + 1), fg, bg);
        changed = true;
    }
    return changed;
}

void draw(const kr::TextGrid& grid) {
    for (int r = 0; r < kr::kRows; ++r) {
        for (int c = 0; c < kr::kCols; ++c) {
            const kr::Cell& cell = grid[static_cast<std::size_t>(r * kr::kCols + c)];
            const wchar_t text[2] = {static_cast<wchar_t>(kr::kCp437ToUnicode[cell.ch]), 0};
            cchar_t cc;
            setcchar(&cc, text, A_NORMAL, static_cast<short>((cell.colour & 15) + 1), nullptr);
            mvadd_wch(r, c, &cc);
        }
    }
}

// What a screen looks like in 256 colours: the background, and the foregrounds of the colours
// that some visible character is drawn in.
std::vector<short> looks(const kr::TextGrid& grid, const kr::Palette& p) {
    std::vector<short> v{nearest(p[0])};
    for (int c = 0; c < 16; ++c) {
        const bool used = std::any_of(grid.begin(), grid.end(), [&](const kr::Cell& cell) {
            return cell.colour == c && cell.ch != ' ' && cell.ch != 0 && cell.ch != 255;
        });
        v.push_back(used ? nearest(p[static_cast<std::size_t>(
                               kr::kTextColourEntry[static_cast<std::size_t>(c)])])
                         : -1);
    }
    return v;
}

// The three fades of a flash, step by step, as the console model produces them. Returns how
// many steps looked different from the one before.
int flashOver(const kr::TextGrid& grid) {
    kr::HeadlessPlatform headless;
    auto conOnHeap = std::make_unique<kr::Console>(headless);  // large: not on the stack
    kr::Console& con = *conOnHeap;
    con.grid = grid;
    kr::flash(con);
    int distinct = 0;
    std::vector<short> before = looks(grid, kr::standardPalette());
    for (const kr::FrameRecord& f : headless.frames()) {
        setPairs(f.palette);
        const std::vector<short> now = looks(grid, f.palette);
        if (now != before) ++distinct;
        before = now;
        refresh();
        usleep(static_cast<useconds_t>(f.pace.holdSeconds * 1e6));
    }
    return distinct;
}

}  // namespace

int main() {
    const char* fd = std::getenv("KR_BENCH_FD");
    gPhaseFd = fd ? std::atoi(fd) : 3;
    std::setlocale(LC_ALL, "C.UTF-8");
    initscr();
    raw();
    noecho();
    curs_set(0);
    start_color();
    const kr::Palette standard = kr::standardPalette();
    setPairs(standard);
    kr::TextGrid blank{};
    blank.fill(kr::Cell{' ', 7});
    draw(blank);
    phase("ready");

    const kr::TextGrid hub = kr::test::firstHub()->grid;
    draw(hub);
    phase("hub");
    draw(hub);
    phase("same");
    const int overHub = flashOver(hub);
    phase("flash-hub", overHub);

    setPairs(standard);
    draw(blank);
    phase("cleared");
    const int overBlank = flashOver(blank);
    phase("flash-blank", overBlank);
    endwin();
    return 0;
}
