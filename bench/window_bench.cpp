// Measures the pixel front end: the rasterizer's microseconds per frame beside the terminal
// renderer's for the same frames, and the real game in its window on a private X server (CPU
// and wakeups while it waits at the hub, key press to changed pixel). Prints a Markdown report.
//   kr_window_bench [--idle]   (--idle: only the game waiting at the hub)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/raster/font_file.h"
#include "platform/raster/raster.h"
#include "platform/vt/renderer.h"
#include "window/xserver.h"

namespace {

using namespace kr;
using Clock = std::chrono::steady_clock;

// Carries no unit: timeEach() fills it with microseconds, the key latency with milliseconds.
struct Stats {
    double median, p99, worst;
};

// Takes a copy because it sorts. The list must not be empty: size() - 1 would wrap round and
// back() would have nothing to return.
Stats statsOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        // The index is rounded down and kept inside the list: for 3000 runs the median is element
        // 1500 and the 99th percentile element 2970.
        return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
    };
    return {at(0.5), at(0.99), v.back()};
}

// Calls f with the run number, so that a caller can alternate between two frames. Room is reserved
// beforehand and results are stored after the clock is read, which keeps the bookkeeping out of
// the measured time.
template <typename F>
Stats timeEach(int n, F&& f) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        f(i);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return statsOf(std::move(us));
}

// A screen with something in every cell, in every colour: the most a frame can ask.
struct FullScreen {
    TextGrid grid{};
    Palette palette{};
    Surface surface{};
    FullScreen() {
        // Characters run from 33 to 232, which leaves out the blanks 0, 32 and 255; colours run
        // from 1 to 15, never 0. Neighbouring cells differ in both.
        for (int i = 0; i < kRows * kCols; ++i)
            grid[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(33 + i % 200),
                                                 static_cast<std::uint8_t>(1 + i % 15)};
        // Levels stay within 0 to 63, and no two entries are the same colour.
        for (int e = 0; e < 64; ++e)
            palette[static_cast<std::size_t>(e)] = {static_cast<std::uint8_t>(e),
                                                    static_cast<std::uint8_t>(63 - e), 21};
    }
    Frame frame() const { return {DisplayMode::Text, grid, palette, surface, 12, 40, true}; }
};

void rasterFigures() {
    std::string warning;
    const Font8x16 font = loadDefaultFont("", warning);
    FullScreen a, b;
    Image img;
    constexpr int kRuns = 3000;
    const Stats full = timeEach(kRuns, [&](int i) { rasterize(a.frame(), font, i % 2, img); });
    // One cell changes back and forth, the picture kept.
    rasterize(a.frame(), font, true, img);
    // Cell 1000 is row 12, column 40. In the pattern it holds 33 + 1000 % 200 = 33, an exclamation
    // mark, so this is a real change and the only difference between a and b.
    b.grid[1000].ch = '#';
    const Stats one = timeEach(kRuns, [&](int i) {
        // img must hold the "before" frame at each call. It starts with a, so run 0 goes from a to
        // b, run 1 back to a, and so on; a different order would measure changes against a picture
        // that is not there.
        const FullScreen& now = i % 2 ? a : b;
        const FullScreen& before = i % 2 ? b : a;
        rasterizeChanges(now.frame(), before.frame(), true, font, true, img);
    });
    Surface surface{};
    // Sets 5 pixels in every 13, scattered: of the first nine, numbers 0, 2, 4, 6 and 8 are on.
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) surface.pixels[i] = (i * 7 % 13) < 5;
    const Stats graphics = timeEach(kRuns, [&](int) {
        rasterize({DisplayMode::Graphics, a.grid, a.palette, surface, 1, 1, false}, font, false,
                  img);
    });

    // The terminal renderer on the same frames: from an unknown screen, and one cell.
    TermCaps caps;
    caps.depth = ColourDepth::Direct;
    caps.bce = true;
    // The views are laid out once, outside the timing, so the terminal figures cover renderFrame()
    // alone.
    const TermView viewA = layoutView(canvasOf(a.frame(), caps.depth), 25, 80);
    const TermView viewB = layoutView(canvasOf(b.frame(), caps.depth), 25, 80);
    // Adding up the sizes makes use of every rendered string, so the work cannot be optimized
    // away; a sum of 0 is reported at the end.
    std::size_t bytes = 0;
    const Stats termFull = timeEach(kRuns, [&](int) {
        // A new screen for each run knows nothing of what is shown, so the whole frame has to be
        // written.
        TermScreen screen;
        bytes += renderFrame(screen, viewA, caps).size();
    });
    TermScreen screen;
    // Not timed: it brings the screen to view A, so that run 0, which draws view B, already has
    // just one cell to change.
    renderFrame(screen, viewA, caps);
    const Stats termOne = timeEach(
        kRuns, [&](int i) { bytes += renderFrame(screen, i % 2 ? viewA : viewB, caps).size(); });

    std::printf("Rasterizer (font: %s), %d runs each, microseconds:\n\n",
                warning.empty() ? "the console font" : "fallback", kRuns);
    std::printf("| frame | median | 99th percentile | worst |\n|---|---|---|---|\n");
    const auto row = [](const char* what, const Stats& s) {
        std::printf("| %s | %.1f | %.1f | %.1f |\n", what, s.median, s.p99, s.worst);
    };
    row("rasterizer: full 720x400 text frame, every cell drawn", full);
    row("rasterizer: one cell changed", one);
    row("rasterizer: full 640x400 graphics frame", graphics);
    row("terminal renderer, 24-bit: same full frame", termFull);
    row("terminal renderer, 24-bit: one cell changed", termOne);
    std::printf("\n");
    if (bytes == 0) std::printf("(no bytes?)\n");
}

// Reads the first field of schedstat, the time spent on a CPU in nanoseconds. It gives 0 if the
// file cannot be read, so only the difference of two readings is of use.
long long cpuNanos(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long run = 0;
    in >> run;
    return run;
}

// Wakeups a second over `seconds` of doing nothing, in all and by the threads that woke.
void idleWakeups(pid_t pid, double seconds, const char* where) {
    const auto before = test::threadWakeups(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto after = test::threadWakeups(pid);
    const double span = std::chrono::duration<double>(Clock::now() - t0).count();
    long long total = 0;
    std::string who;
    for (const auto& [thread, n] : after) {
        const auto was = before.find(thread);
        const long long woke = n - (was == before.end() ? 0 : was->second);
        if (woke <= 0) continue;
        total += woke;
        char part[128];
        std::snprintf(part, sizeof part, "%s%s %.1f/s", who.empty() ? "" : ", ", thread.c_str(),
                      woke / span);
        who += part;
    }
    std::printf("- wakeups while waiting at %s: %.1f a second over %.0f s, %zu threads%s%s\n",
                where, total / span, seconds, after.size(), who.empty() ? "" : ": ", who.c_str());
}

// Resident memory in MB and the number of threads of a process.
void memoryOf(pid_t pid, double& megabytes, int& threads) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    megabytes = 0;
    threads = 0;
    for (std::string line; std::getline(in, line);) {
        // The kernel gives this in kB: 51200 becomes 50.0 MB. The offsets 6 and 8 step over the
        // labels, and atof and atoi skip the blanks that follow.
        if (line.rfind("VmRSS:", 0) == 0) megabytes = std::atof(line.c_str() + 6) / 1024;
        if (line.rfind("Threads:", 0) == 0) threads = std::atoi(line.c_str() + 8);
    }
}

// With each renderer: the memory at the title, and the farewell's melt from the key that
// starts it to the end of the run (keys tapped every 50 ms: the first after the melt ends it).
void rendererFigures(const test::XServer& x) {
    std::printf("| renderer | memory at the title | threads | the farewell's melt |\n");
    std::printf("|---|---|---|---|\n");
    for (const char* renderer : {"", "opengl"}) {
        // For the empty entry only the bare variable name is passed, with no equals sign and no
        // value.
        test::Game game(x, {"--window", "--scale", "1"},
                        {*renderer ? std::string("SDL_RENDER_DRIVER=") + renderer
                                   : std::string("SDL_RENDER_DRIVER")});
        if (!game.waitForWindow()) return;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        double mb;
        int threads;
        // Has to come before any key is sent, as the figure is for the title screen.
        memoryOf(game.pid(), mb, threads);
        game.tap("u");
        game.type("testi");
        game.tap("Return");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        game.tap("p");
        game.tap("k");
        game.tap("Return");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const auto start = Clock::now();
        game.tap("x");
        // Gives up after 60 s, so a game that never ends cannot hold up the report. The end is
        // noticed only between taps, so the time is good to about 50 ms.
        while (!game.exited() && Clock::now() - start < std::chrono::seconds(60)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            game.tap("space");
        }
        const double melt = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("| %s | %.1f MB | %d | %.2f s |\n",
                    *renderer ? "opengl (SDL_RENDER_DRIVER=opengl)" : "the game's choice", mb,
                    threads, melt);
        game.waitExit();
    }
    std::printf("\n");
}

// The game waiting at the hub: its CPU and its wakeups.
void hubFigures(const test::XServer& x) {
    // The sound as a player's system has it, not the tests' dummy driver.
    test::Game game(x, {"--window", "--scale", "1"}, {"SDL_AUDIODRIVER"});
    if (!game.waitForWindow()) return;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    game.tap("u");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    game.type("testi");
    game.tap("Return");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long long before = cpuNanos(game.pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double cpu = (cpuNanos(game.pid()) - before) /
                       std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    std::printf("- CPU while waiting at the hub: %.3f%% of a core over 10 s\n", cpu * 100);
    idleWakeups(game.pid(), 10, "the hub");
    game.close();
    game.waitExit();
}

void windowFigures() {
    test::XServer x;
    if (!x.ok()) {
        std::printf("Window figures not measured: %s\n", x.error.c_str());
        return;
    }
    std::printf("The game in its window (Xvfb 2000x1200x24, no GPU, --scale 1):\n\n");
    rendererFigures(x);
    hubFigures(x);
    {
        // The name prompt's typed line: a letter appears, Backspace takes it away.
        test::Game game(x, {"--window", "--scale", "1"});
        if (!game.waitForWindow()) return;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        game.tap("u");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Find the cell the letter goes to: the glyph rows above the cursor's underline.
        const Image blank = game.capture();
        game.tap("w");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const Image typed = game.capture();
        int cellX = -1, cellY = -1;
        for (int y = 0; y < typed.height && cellX < 0; ++y)
            for (int px = 0; px < typed.width && cellX < 0; ++px)
                if (y % 16 < kCursorFirstRow &&
                    std::memcmp(&typed.rgba[(static_cast<std::size_t>(y) * typed.width + px) * 4],
                                &blank.rgba[(static_cast<std::size_t>(y) * blank.width + px) * 4],
                                3) != 0)
                    cellX = px / 9 * 9, cellY = y / 16 * 16;
        game.tap("BackSpace");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (cellX < 0) {
            std::printf("- latency not measured: the typed letter was not seen\n");
            return;
        }
        std::vector<double> ms;
        for (int i = 0; i < 400; ++i) {
            const auto base = game.grabRaw(cellX, cellY, 9, kCursorFirstRow);
            const auto t0 = Clock::now();
            game.tap(i % 2 ? "BackSpace" : "w");
            bool seen = false;
            while (Clock::now() - t0 < std::chrono::seconds(2))
                if (game.grabRaw(cellX, cellY, 9, kCursorFirstRow) != base) {
                    seen = true;
                    break;
                }
            if (seen)
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        if (ms.size() < 2) {
            std::printf("- latency not measured: the window did not answer\n");
            return;
        }
        const Stats s = statsOf(ms);
        std::printf(
            "- key press (XTest) to changed pixel (typed line echo), %zu presses: median %.2f ms, "
            "99th percentile %.2f ms, worst %.2f ms\n",
            ms.size(), s.median, s.p99, s.worst);
        game.close();
        game.waitExit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // --idle: only the game waiting at the hub.
    if (argc > 1 && std::strcmp(argv[1], "--idle") == 0) {
        test::XServer x;
        if (!x.ok()) return 1;
        hubFigures(x);
        return 0;
    }
    rasterFigures();
    windowFigures();
    return 0;
}
