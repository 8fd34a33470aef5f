// Measures the terminal platform: bytes per frame beside a plain curses program drawing the
// same frames, CPU used while the game waits at the hub, and key-press-to-frame latency of the
// real program in a pseudo-terminal. Prints a Markdown report.
//   kr_bench <kalmaritari> <curses_ref>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "emulator.h"
#include "fd_reading.h"
#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/terminal.h"
#include "model_frames.h"
#include "screens/screens.h"
#include "word_list_folder.h"

namespace {

using namespace kr;
using Clock = std::chrono::steady_clock;
// The escape sequence that closes a synchronized-output block. ours() and exitScreen() turn
// syncOutput on for the platform, so counting this marker in the captured bytes counts the frames
// that were written out.
constexpr std::string_view kFrameEnd = "\x1b[?2026l";

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". kFrameEnd has its escape character only at the start and cannot overlap itself.
std::size_t count(std::string_view s, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// The master side of a pseudo-terminal, read all the time by a thread.
class Tap {
  public:
    // The thread starts in the constructor body, not in an initializer list: reader_ is declared
    // before stop_, mutex_ and data_, and the thread uses all three.
    Tap() {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) std::exit(1);
        reader_ = std::thread([this] {
            kr::test::readUntilStopped(master, stop_, [this](const char* data, std::size_t size) {
                std::lock_guard<std::mutex> lock(mutex_);
                data_.append(data, size);
            });
        });
    }
    // The thread has to be joined before the descriptors close, or it could go on reading a closed
    // number that something else has since been given.
    ~Tap() {
        stop_ = true;
        reader_.join();
        close(master);
        close(slave);
    }
    // What arrived since the last call, once nothing more has come for a while.
    std::string take() {
        // No real size equals this, so the first look can never count as quiet. Even with no
        // output at all, take() needs two looks, about 300 ms.
        std::size_t seen = static_cast<std::size_t>(-1);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            std::lock_guard<std::mutex> lock(mutex_);
            if (data_.size() == seen) break;
            seen = data_.size();
        }
        // The lock was let go when the loop broke, so more bytes may have come in since. Copying
        // and moving taken_ under one lock puts such bytes in this result, neither lost nor
        // counted again next time.
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out = data_.substr(taken_);
        taken_ = data_.size();
        return out;
    }
    // The slave side stays open here for the whole life of the object, so the master does not see
    // a hangup when a child that used it exits.
    int master = -1, slave = -1;

  private:
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string data_;
    // Offset in data_ up to which take() has handed bytes out; data_ itself is never shortened.
    std::size_t taken_ = 0;
};

struct PhaseResult {
    std::string name;
    std::size_t bytes = 0;
    std::size_t steps = 0;  // frames shown (ours) or fade steps that changed a colour (curses)
};

// Draws the phases that the curses program also goes through, under the same names, since main()
// joins the columns by name. COLORTERM is set or removed before the capabilities are read because
// it decides between the 24-bit and the 256-colour run.
std::vector<PhaseResult> ours(bool truecolour) {
    setenv("TERM", "xterm-256color", 1);
    if (truecolour)
        setenv("COLORTERM", "truecolor", 1);
    else
        unsetenv("COLORTERM");
    TermCaps caps;
    std::string error;
    if (!readTerminalCaps(caps, error)) std::exit(1);
    caps.syncOutput = true;  // as a terminal that says it has it
    Tap tap;
    auto platform = openTerminalPlatformOn(tap.slave, tap.slave, caps, error);
    if (!platform) std::exit(1);
    std::vector<PhaseResult> out;
    // Each record() takes what was written since the previous one, so it must directly follow the
    // drawing it measures. The first also takes whatever opening the platform wrote.
    auto record = [&](const char* name) {
        const std::string bytes = tap.take();
        out.push_back({name, bytes.size(), count(bytes, kFrameEnd)});
    };
    auto conOnHeap = std::make_unique<Console>(*platform);  // large: not on the stack
    Console& con = *conOnHeap;
    present(con);
    record("ready");
    con.grid = test::firstHub()->grid;
    present(con);
    record("hub");
    present(con);
    record("same");
    flash(con);
    record("flash-hub");
    resetDisplay(con);
    present(con);
    record("cleared");
    flash(con);
    record("flash-blank");
    // Closed after the last record(), so what the platform writes on its way out belongs to no
    // phase.
    platform.reset();
    return out;
}

// Runs the curses program in lockstep: it draws, names the phase on the pipe and blocks on its
// input; the parent collects the bytes and sends one byte to let it go on. If the program cannot
// be started, the pipe just ends and the result is empty.
std::vector<PhaseResult> curses(const std::string& program) {
    Tap tap;
    int phases[2];
    if (pipe(phases) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        // A process can take a controlling terminal only as the leader of a session that has none,
        // so setsid() comes before TIOCSCTTY.
        setsid();
        ioctl(tap.slave, TIOCSCTTY, 0);
        dup2(tap.slave, 0);
        dup2(tap.slave, 1);
        dup2(phases[1], 3);
        setenv("TERM", "xterm-256color", 1);
        setenv("KR_BENCH_FD", "3", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // _exit() and not exit(): the child holds a copy of the parent's stdio buffers, which must
        // not be flushed a second time.
        _exit(121);
    }
    // With the parent's copy of the write end closed, fgets() gets end of file once the child is
    // gone; otherwise the loop would wait for ever.
    close(phases[1]);
    std::vector<PhaseResult> out;
    FILE* in = fdopen(phases[0], "r");
    char line[256];
    while (fgets(line, sizeof line, in)) {
        char name[64];
        std::size_t steps = 0;
        // A line looks like "flash-hub 12". The width of 63 leaves room for the terminating null
        // in name.
        if (std::sscanf(line, "%63s %zu", name, &steps) != 2) break;
        // The bytes are taken before the reply is sent: the child is blocked until then, so
        // nothing of the next phase can slip in. It runs in raw mode without echo, so the reply
        // needs no Enter and adds no output of its own.
        const std::string bytes = tap.take();
        out.push_back({name, bytes.size(), steps});
        if (write(tap.master, "n", 1) != 1) break;
    }
    fclose(in);
    waitpid(pid, nullptr, 0);
    return out;
}

struct Fixture {
    std::filesystem::path dir;
    Fixture() { dir = kr::test::wordListFolder("kr-bench", "Matti\r\nTeppo\r\n"); }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

// CPU time of a process so far, in seconds.
double cpuSeconds(pid_t pid) {
    // The first field is time spent on a CPU in nanoseconds, much finer than the clock ticks of
    // the fallback below. If neither file can be read the result is 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (in >> ns) return static_cast<double>(ns) / 1e9;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    unsigned long long ticks = 0;
    // Fields 14 and 15 of stat are user and system time in clock ticks; at 100 ticks a second, 250
    // ticks give 2.5 s.
    for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i >= 14) ticks += std::stoull(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct GameResult {
    // The figures of -1 mean "not measured": game() returns them unchanged when the hub does not
    // appear, and main() prints them as they are.
    double idlePercent = -1;
    double idleSeconds = 10;
    double median = -1, p99 = -1, worst = -1;
    std::size_t samples = 0;
};

GameResult game(const std::string& binary) {
    GameResult r;
    // Declared before the child, so it is destroyed after it, on the early return too: the folder
    // outlives the program that uses it.
    Fixture fixture;
    test::PtyChild c(25, 80, {binary}, fixture.dir.string(),
                     {"TERM=xterm-256color", "LC_ALL=C.UTF-8"});
    // Either text ends the wait. The new-game steps are taken only if the menu is what came up.
    c.waitFor([&] { return c.emu.shows("(U) Uusi peli") || c.emu.shows("|raha:"); });
    if (c.emu.shows("(U) Uusi peli")) {
        c.send("u");
        c.waitForText("Anna nimi:");
        c.send("Bench\r");
    }
    if (!c.waitForText("(S) Seuraava Kuukausi")) {
        std::fprintf(stderr, "the hub did not appear:\n%s", c.emu.text().c_str());
        return r;
    }
    // Lets the rest of the hub's output arrive, so that drawing it is not charged to the idle
    // time.
    c.pump(0.5);
    const double before = cpuSeconds(c.pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(r.idleSeconds));
    const double after = cpuSeconds(c.pid);
    // Divides by the time that really passed, as a sleep may overrun: 0.02 s of CPU over 10 s is
    // 0.2%.
    r.idlePercent =
        100.0 * (after - before) / std::chrono::duration<double>(Clock::now() - start).count();

    // The quit question's typed line: each key is echoed in a frame of its own.
    c.send("p");
    c.waitFor([&] { return c.emu.cursorVisible(); });
    // Drains what is left of the question's frame; late bytes of it would otherwise pass for the
    // answer to the first key.
    c.pump(0.3);
    std::vector<double> ms;
    for (int i = 0; i < 400; ++i) {
        const std::size_t from = c.raw.size();
        const auto t0 = Clock::now();
        // Even rounds type a letter and odd rounds delete it, so the line never grows beyond one
        // character and every press changes the screen.
        c.send(i % 2 ? "\x7f" : "a");
        // The frame is written at once; the game in a pseudo-terminal that answers no
        // questions sends no synchronized-output markers, so its first bytes mark it.
        while (c.raw.size() == from)
            if (!c.pump(2.0)) break;
        // A press that gets no answer is kept as a sample of about 2000 ms, so there are always
        // 400 samples and the sort below never has an empty list.
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a fast typist
    }
    std::sort(ms.begin(), ms.end());
    r.samples = ms.size();
    r.median = ms[ms.size() / 2];
    // With 400 samples this is index 396, the fourth largest; the median is index 200, the upper
    // of the two middle ones.
    r.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    r.worst = ms.back();
    c.send("\x03");
    c.waitExit();
    return r;
}

// The exit screen on the terminal platform, the picture shown each way: the bytes of the
// picture before the melt and of the whole melt, split where the screen waits for a key.
class ExitPhases final : public Platform {
  public:
    ExitPhases(Platform& inner, Tap& tap) : inner_(inner), tap_(tap) {}
    void present(const Frame& f, Pace p) override {
        // The first graphics frame starts the picture. Older output is dropped before the frame is
        // passed on, so the frame's own bytes count as picture.
        if (f.mode == DisplayMode::Graphics && phase_ == 0) {
            tap_.take();  // the flash before it
            phase_ = 1;
        }
        if (phase_ == 2) ++steps;
        inner_.present(f, p);
    }
    InputEvent waitInput(double timeout) override {
        // A timeout of 0 is only a poll and leaves the phase alone. The first real wait in phase 1
        // closes the picture and then goes on to the inner platform, where a typed key ends it.
        if (timeout != 0 && phase_ == 1) {
            picture = tap_.take().size();
            phase_ = 2;
        } else if (timeout != 0 && phase_ == 2) {
            const std::string bytes = tap_.take();
            melt = bytes.size();
            shown = count(bytes, kFrameEnd);
            // The second real wait means the melt is over. Reporting closed input instead of
            // waiting makes the screen function leave by InputClosed, which exitScreen() catches.
            return InputEvent{InputKind::Closed, {}, 0};
        }
        return inner_.waitInput(timeout);
    }
    int clockHundredths() override { return inner_.clockHundredths(); }
    void bell() override { inner_.bell(); }
    void finish(const Frame& f) override { inner_.finish(f); }
    // steps counts the frames asked for during the melt, shown those whose end marker came out;
    // the platform may show fewer than it is given.
    std::size_t picture = 0, melt = 0, steps = 0, shown = 0;

  private:
    Platform& inner_;
    Tap& tap_;
    int phase_ = 0;
};

struct MeltResult {
    std::size_t picture = 0, melt = 0, steps = 0, shown = 0;
    double seconds = 0;
};

MeltResult exitScreen(ImageProtocol images) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    TermCaps caps;
    std::string error;
    if (!readTerminalCaps(caps, error)) std::exit(1);
    caps.syncOutput = true;
    // Overrides what was found for this terminal, so that the same exit screen can be measured
    // with each way of showing images.
    caps.images = images;
    Tap tap;
    auto platform = openTerminalPlatformOn(tap.slave, tap.slave, caps, error);
    if (!platform) std::exit(1);
    // Stands between the console and the real platform, so every frame and every wait of the
    // screen passes through it.
    ExitPhases phases(*platform, tap);
    auto con = std::make_unique<Console>(phases);
    auto state = std::make_unique<GameState>();
    // A key now and then: the one that starts the melt (the others are dropped by it).
    std::atomic<bool> done{false};
    std::thread typist([&] {
        while (!done) {
            [[maybe_unused]] const ssize_t n = write(tap.master, " ", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const auto start = Clock::now();
    try {
        screenFunction(ScreenId::ExitScreen)(*state, *con);
    } catch (const InputClosed&) {
    }
    // The typist writes to tap.master and must have ended before tap is destroyed; a thread still
    // joinable at its destructor would also end the program.
    done = true;
    typist.join();
    // The time covers the whole exit screen, including the quiet spells take() waits for and up to
    // 300 ms for the typist to stop, not the melt alone.
    MeltResult r{phases.picture, phases.melt, phases.steps, phases.shown,
                 std::chrono::duration<double>(Clock::now() - start).count()};
    platform.reset();
    return r;
}

// A phase that was never recorded gives an empty result, so its table cell reads 0 B. The result
// is static because a reference to it is returned.
const PhaseResult& phase(const std::vector<PhaseResult>& v, const std::string& name) {
    static const PhaseResult none{};
    for (const PhaseResult& p : v)
        if (p.name == name) return p;
    return none;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kr_bench <kalmaritari> <curses_ref>\n");
        return 2;
    }
    // Both program paths are made absolute, so they still hold for a child that is started in
    // another folder.
    const auto ours256 = ours(false);
    const auto oursDirect = ours(true);
    const auto ref = curses(std::filesystem::absolute(argv[2]).string());
    const GameResult g = game(std::filesystem::absolute(argv[1]).string());
    const MeltResult meltGlyphs = exitScreen(ImageProtocol::None);
    const MeltResult meltSixel = exitScreen(ImageProtocol::Sixel);
    const MeltResult meltKitty = exitScreen(ImageProtocol::Kitty);

    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
    std::printf("## %s\n\n", date);
    std::printf("Terminal: a pseudo-terminal, TERM=xterm-256color (bce), 80x25.\n\n");
    std::printf("| frame | ours, 256 colours | ours, 24-bit | curses, 256 colours |\n");
    std::printf("|---|---|---|---|\n");
    const std::pair<const char*, const char*> rows[] = {
        {"ready", "blank screen at start"},
        {"hub", "first hub"},
        {"same", "redraw that changes nothing"},
        {"flash-hub", "one flash over the hub"},
        {"cleared", "screen cleared"},
        {"flash-blank", "one flash over the cleared screen"},
    };
    for (const auto& [key, label] : rows) {
        const PhaseResult &a = phase(ours256, key), &b = phase(oursDirect, key),
                          &c = phase(ref, key);
        // True when the key begins with "flash". Only those rows show steps, which are frames
        // shown in our columns but visible colour changes in the curses one.
        const bool flash = std::string(key).rfind("flash", 0) == 0;
        if (flash)
            std::printf(
                "| %s | %zu B, %zu steps shown | %zu B, %zu steps shown | %zu B, %zu distinct "
                "steps |\n",
                label, a.bytes, a.steps, b.bytes, b.steps, c.bytes, c.steps);
        else
            std::printf("| %s | %zu B | %zu B | %zu B |\n", label, a.bytes, b.bytes, c.bytes);
    }
    std::printf("\nThe game itself (kalmaritari in a pseudo-terminal, 256 colours):\n\n");
    std::printf("- CPU while waiting at the hub: %.3f%% of a core over %.0f s\n", g.idlePercent,
                g.idleSeconds);
    std::printf(
        "- key press to frame (typed line echo), %zu presses: median %.2f ms, 99th percentile %.2f "
        "ms, worst %.2f ms\n",
        g.samples, g.median, g.p99, g.worst);
    std::printf(
        "\nThe exit screen (the picture before the melt, then the whole melt of 3000 "
        "passes):\n\n");
    std::printf(
        "| shown as | picture | whole melt | steps shown | per step shown | time |\n"
        "|---|---|---|---|---|---|\n");
    const std::pair<const char*, const MeltResult*> melts[] = {
        {"glyphs and braille", &meltGlyphs},
        {"sixel (8 x 16 cells)", &meltSixel},
        {"kitty graphics", &meltKitty},
    };
    // Bytes per step are divided by the steps shown, not those asked for: 600000 B over 1500 shown
    // is 400 B. With none shown the column is 0 rather than a division by zero.
    for (const auto& [label, m] : melts)
        std::printf("| %s | %zu B | %zu B | %zu of %zu | %zu B | %.1f s |\n", label, m->picture,
                    m->melt, m->shown, m->steps, m->shown ? m->melt / m->shown : 0, m->seconds);
    return 0;
}
