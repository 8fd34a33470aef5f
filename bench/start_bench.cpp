// What starting the game in a terminal costs beside dialog (a plain curses program): the time
// from exec to the first byte on the terminal, and the memory resident at the hub (dialog: at
// its menu), with whether the window's libraries were loaded. Prints a Markdown report.
//   start_bench <kalmaritari> [<another build of it>...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator.h"
#include "word_list_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStarts = 200;

struct Starts {
    double median = -1, p99 = -1;
};

// Each start in a fresh pseudo-terminal, timed from before the fork to the first byte read.
Starts firstByte(const std::vector<std::string>& argv, const std::string& dir) {
    std::vector<double> ms;
    for (int i = 0; i < kStarts; ++i) {
        const auto t0 = Clock::now();
        kr::test::PtyChild c(25, 80, argv, dir, {"TERM=xterm-256color", "LC_ALL=C.UTF-8"});
        if (!c.pump(5.0)) continue;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// VmRSS in MB, from /proc.
double residentMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

bool maps(pid_t pid, const std::string& what) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(in, line))
        if (line.find(what) != std::string::npos) return true;
    return false;
}

struct Memory {
    double mb = -1;
    bool sdl = false;
};

// The game played to the hub; `dialog`'s menu.
Memory atHub(const std::string& binary, const std::string& dir) {
    kr::test::PtyChild c(25, 80, {binary}, dir, {"TERM=xterm-256color", "LC_ALL=C.UTF-8"});
    c.waitFor([&] { return c.emu.shows("(U) Uusi peli") || c.emu.shows("|raha:"); });
    if (c.emu.shows("(U) Uusi peli")) {
        c.send("u");
        c.waitForText("Anna nimi:");
        c.send("Bench\r");
    }
    if (!c.waitForText("(S) Seuraava Kuukausi")) return {};
    c.pump(0.5);
    return {residentMb(c.pid), maps(c.pid, "libSDL2")};
}

Memory atMenu(const std::string& dialog, const std::string& dir) {
    kr::test::PtyChild c(
        25, 80, {dialog, "--menu", "KalmaRitari", "12", "40", "4", "S", "Seuraava", "P", "Lopeta"},
        dir, {"TERM=xterm-256color", "LC_ALL=C.UTF-8"});
    if (!c.waitForText("Seuraava")) return {};
    c.pump(0.5);
    return {residentMb(c.pid), maps(c.pid, "libSDL2")};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: start_bench <kalmaritari> [<another build of it>...]\n");
        return 2;
    }
    const std::filesystem::path dir =
        kr::test::wordListFolder("kr-start-bench", "Matti\r\nTeppo\r\n");
    std::printf(
        "| program | exec to first byte, median | 99th percentile | resident at the hub "
        "| SDL loaded |\n|---|---|---|---|---|\n");
    auto row = [](const std::string& name, const Starts& s, const Memory& m) {
        std::printf("| %s | %.2f ms | %.2f ms | %.1f MB | %s |\n", name.c_str(), s.median, s.p99,
                    m.mb, m.sdl ? "yes" : "no");
    };
    for (int i = 1; i < argc; ++i) {
        const std::string game = std::filesystem::absolute(argv[i]).string();
        row(argv[i], firstByte({game}, dir.string()), atHub(game, dir.string()));
    }
    const std::string dialog = "/usr/bin/dialog";
    if (std::filesystem::exists(dialog))
        row("dialog --menu (at its menu)",
            firstByte({dialog, "--menu", "x", "12", "40", "4", "S", "Seuraava"}, dir.string()),
            atMenu(dialog, dir.string()));
    else
        std::printf("| dialog | not installed (apt-get install dialog) | | | |\n");
    std::printf("\n%d starts each, in a pseudo-terminal, TERM=xterm-256color.\n", kStarts);
    std::filesystem::remove_all(dir);
    return 0;
}
