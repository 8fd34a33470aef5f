// The key flood: the real program in a pseudo-terminal, P, x and Enter typed again and again at
// the title (a player leaning on the keys), then how long the game goes on working through
// what was typed once the typing stops. Prints a Markdown report.
//   flood_bench <kalmaritari> [seconds of typing, default 25] [keys a second, default 133]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "emulator.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: flood_bench <kalmaritari> [seconds] [keys per second]\n");
        return 2;
    }
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    const double typing = argc > 2 ? std::atof(argv[2]) : 25;
    const double rate = argc > 3 ? std::atof(argv[3]) : 133;
    constexpr double kQuiet = 3.0;  // no output for this long: the game is waiting for a key

    char name[] = "/tmp/kr-flood-XXXXXX";
    const std::filesystem::path dir = mkdtemp(name);
    for (const char* f :
         {"Nimet.txt", "Nimet2.txt", "jengit.txt", "autot.txt", "Syy1.txt", "Syy2.txt"})
        std::ofstream(dir / f, std::ios::binary) << "Matti\r\nTeppo\r\n";

    kr::test::PtyChild c(25, 80, {binary}, dir.string(), {"TERM=xterm-256color", "LC_ALL=C.UTF-8"});
    if (!c.waitForText("(P) Poistu")) {
        std::fprintf(stderr, "the title did not appear\n");
        return 1;
    }
    const char keys[] = {'P', 'x', '\r'};
    std::size_t sent = 0;
    const auto start = Clock::now();
    const double gap = 1.0 / rate;
    while (since(start) < typing) {
        c.send(std::string_view(&keys[sent % 3], 1));
        ++sent;
        const auto next =
            start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(gap * static_cast<double>(sent)));
        while (Clock::now() < next)
            c.pump(std::chrono::duration<double>(next - Clock::now()).count());
    }
    const auto stopped = Clock::now();
    auto lastOutput = Clock::now();
    while (since(lastOutput) < kQuiet && since(stopped) < 600) {
        if (c.pump(0.05)) lastOutput = Clock::now();
    }
    const double lag = std::chrono::duration<double>(lastOutput - stopped).count();
    std::size_t bells = 0;
    for (char ch : c.raw) bells += ch == '\a';
    const bool atTitle = c.emu.shows("(P) Poistu");
    c.send("\x03");
    c.waitExit();
    std::filesystem::remove_all(dir);

    std::printf(
        "Key flood at the title: P, x, Enter for %.0f s at %.0f keys a second (%zu keys).\n\n",
        typing, rate, sent);
    std::printf("- busy after the typing stopped: %.2f s (the last frame; then quiet for %.0f s)\n",
                lag, kQuiet);
    std::printf("- bells for keys refused while the queue was full: %zu\n", bells);
    std::printf("- quiet at the title menu: %s\n", atTitle ? "yes" : "no");
    return 0;
}
