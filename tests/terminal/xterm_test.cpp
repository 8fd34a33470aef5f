// The exit picture in a real terminal that shows sixel: xterm started as a VT340, in an X
// server of its own (Xvfb), its screen read back with xwd and compared with the picture the
// window front end's rasterizer makes of the same frame. Skipped where the X tools are missing,
// unless KR_REQUIRE_XTERM is set (the test stage sets it after installing them).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "core/game_state.h"
#include "frontends/headless/headless_platform.h"
#include "platform/raster/raster.h"
#include "screens/screens.h"

extern char** environ;

namespace kr::test {
namespace {

namespace fs = std::filesystem;

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        if (::access((dirs.substr(at, end - at) + "/" + tool).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// A child process, ended (and waited for) when this goes.
struct Process {
    pid_t pid = -1;
    Process(const std::vector<std::string>& argv, const std::string& dir = "") {
        const pid_t child = fork();
        if (child == 0) {
            if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(120);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            const int null = ::open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execvp(args[0], args.data());
            _exit(121);
        }
        pid = child;
    }
    ~Process() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// Runs a command to its end; its output, or "" when it failed.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return pclose(p) == 0 ? out : "";
}

// A screenshot: whether each pixel is light.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> light;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               light[static_cast<std::size_t>(y * width + x)];
    }
};

std::uint32_t be32(const std::string& d, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8 |
           static_cast<unsigned char>(d[at + 3]);
}

// The X server's screen through xwd (a ZPixmap of 24 or 32 bits a pixel).
bool screenshot(const std::string& display, Shot& shot) {
    const std::string d = run("xwd -root -silent -display " + display);
    if (d.size() < 100) return false;
    const std::uint32_t header = be32(d, 0), width = be32(d, 16), height = be32(d, 20);
    const std::uint32_t bitsPerPixel = be32(d, 44), bytesPerLine = be32(d, 48);
    const std::uint32_t colours = be32(d, 76);
    const std::size_t pixels = header + colours * 12;
    const std::uint32_t bytes = bitsPerPixel / 8;
    if (bytes < 3 || d.size() < pixels + static_cast<std::size_t>(bytesPerLine) * height)
        return false;
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.light.assign(static_cast<std::size_t>(width * height), 0);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t o = pixels + y * bytesPerLine + x * bytes;
            const int sum = static_cast<unsigned char>(d[o]) +
                            static_cast<unsigned char>(d[o + 1]) +
                            static_cast<unsigned char>(d[o + 2]);
            shot.light[static_cast<std::size_t>(y * width + x)] = sum > 3 * 128;
        }
    return true;
}

// The exit screen's picture before the melt as the window front end shows it: the
// rasterizer's 640 x 400 two-colour picture of the game's frame (light or not per pixel).
std::vector<std::uint8_t> exitPicture() {
    auto state = std::make_unique<GameState>();
    HeadlessPlatform platform;
    auto con = std::make_unique<Console>(platform);
    try {
        screenFunction(ScreenId::ExitScreen)(*state, *con);  // waits for a key: none comes
    } catch (const InputClosed&) {
    }
    const Frame frame{con->mode, con->grid, con->palette, con->surface, con->row, con->col, false};
    EXPECT_EQ(frame.mode, DisplayMode::Graphics);
    Image image;
    rasterize(frame, fallbackFont(), false, image);
    EXPECT_EQ(image.width, kGraphicsPixelWidth);
    EXPECT_EQ(image.height, kGraphicsPixelHeight);
    std::vector<std::uint8_t> light(static_cast<std::size_t>(image.width * image.height));
    for (std::size_t i = 0; i < light.size(); ++i) {
        const std::uint8_t* p = &image.rgba[i * 4];
        light[i] = p[0] + p[1] + p[2] > 3 * 128;
    }
    return light;
}

// Where the picture lies best on the screenshot (xterm's border and padding put it a few
// pixels in), and how many of its pixels differ there.
long bestMismatch(const Shot& shot, const std::vector<std::uint8_t>& picture) {
    long best = 1L << 30;
    for (int dy = 0; dy <= 8; ++dy)
        for (int dx = 0; dx <= 8; ++dx) {
            long wrong = 0;
            for (int y = 0; y < kGraphicsPixelHeight && wrong < best; ++y)
                for (int x = 0; x < kGraphicsPixelWidth; ++x)
                    wrong += shot.at(dx + x, dy + y) !=
                             (picture[static_cast<std::size_t>(y * kGraphicsPixelWidth + x)] != 0);
            best = std::min(best, wrong);
        }
    return best;
}

// A private X server (it takes a free display itself and says which on a pipe, so a server
// someone else runs is never the one looked at) and a folder of word lists for the game.
struct XtermRig {
    std::unique_ptr<Process> xvfb;
    std::string display;
    std::string dir;

    // False (and the test skipped or failed) where a tool is missing.
    bool start() {
        const bool required = std::getenv("KR_REQUIRE_XTERM") != nullptr;
        for (const char* tool : {"Xvfb", "xterm", "xwd", "xdotool", "xdpyinfo"}) {
            if (onPath(tool)) continue;
            if (required) ADD_FAILURE() << tool << " is missing";
            return false;
        }
        int numberPipe[2];
        if (pipe(numberPipe) != 0) return false;
        xvfb = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen",
                                     "0", "800x600x24", "-nolisten", "tcp"});
        close(numberPipe[1]);
        std::string number;
        for (char c; number.find('\n') == std::string::npos && read(numberPipe[0], &c, 1) == 1;)
            number += c;
        close(numberPipe[0]);
        if (number.find('\n') == std::string::npos) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        display = ":" + number.substr(0, number.find('\n'));
        char name[] = "/tmp/kr-xterm-XXXXXX";
        if (!mkdtemp(name)) return false;
        dir = name;
        for (const char* f :
             {"Nimet.txt", "Nimet2.txt", "jengit.txt", "autot.txt", "Syy1.txt", "Syy2.txt"}) {
            std::ofstream out(dir + "/" + f, std::ios::binary);
            out << "Matti\r\nTeppo\r\n";
        }
        setenv("DISPLAY", display.c_str(), 1);
        return true;
    }
    ~XtermRig() {
        unsetenv("DISPLAY");
        if (!dir.empty()) fs::remove_all(dir);
    }

    // xterm with `options`, playing the game, and its window's id ("" when none came).
    std::string xterm(std::unique_ptr<Process>& xterm, const std::vector<std::string>& options) {
        std::vector<std::string> argv = {"xterm"};
        argv.insert(argv.end(), options.begin(), options.end());
        for (const char* a : {"-bg", "black", "-fg", "white", "-geometry", "80x25+0+0", "-e", "env",
                              "TERM=xterm", "LC_ALL=C.UTF-8", KR_GAME_BINARY})
            argv.push_back(a);
        xterm = std::make_unique<Process>(argv, dir);
        std::string window;
        // Generous: a loaded machine may take a while to start xterm and map its window.
        for (int i = 0; i < 600 && window.empty(); ++i) {
            // This xterm's window, on this server.
            window = run("xdotool search --all --pid " + std::to_string(xterm->pid) +
                         " --class xterm 2>/dev/null | head -n 1");
            if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_FALSE(window.empty())
            << "no xterm window; xterm " << (::kill(xterm->pid, 0) == 0 ? "runs" : "has ended")
            << ", windows of class xterm on " << display << ": "
            << run("xdotool search --all --class xterm 2>&1 | tr '\\n' ' '");
        while (!window.empty() && window.back() == '\n') window.pop_back();
        return window;
    }
};

// From the title to the exit picture: its quit question, P, then K and Enter.
void toExitPicture(const std::string& window) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    run("xdotool windowfocus --sync " + window);
    run("xdotool type p");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    run("xdotool type k && xdotool key Return");
}

TEST(XtermSixel, TheExitPictureIsTheSurfaceWithItsRowsDoubled) {
    XtermRig rig;
    if (!rig.start()) GTEST_SKIP() << "the X tools are missing";
    const std::string& display = rig.display;
    // 8 x 16 cells: the picture pixel for pixel.
    const auto picture = exitPicture();
    {
        std::unique_ptr<Process> xterm;
        const std::string window =
            rig.xterm(xterm, {"-ti", "vt340", "-fn", "8x16", "-xrm", "XTerm*decTerminalID: vt340",
                              "-xrm", "XTerm*numColorRegisters: 256"});
        ASSERT_FALSE(window.empty());
        toExitPicture(window);
        long mismatch = -1;
        for (int i = 0; i < 60; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Shot shot;
            if (!screenshot(display, shot)) continue;
            ASSERT_TRUE(shot.width == 800 && shot.height == 600)
                << "the screen of a server other than ours: " << shot.width << "x" << shot.height;
            mismatch = bestMismatch(shot, picture);
            if (mismatch < 64) break;  // a few pixels of the cursor or the border at most
        }
        EXPECT_GE(mismatch, 0) << "no screenshot";
        EXPECT_LT(mismatch, 64) << "pixels that differ from the game's picture";
    }
}

// The melt's shifted cells in xterm without sixel: braille, but block shades where xterm says
// (its font query, answered where allowFontOps is on) that its font is a core X font, which has
// no braille (with -fn 9x15 every dot would be an empty box). What xterm was sent is read from
// its log (-l).
TEST(XtermFont, TheMeltInShadesWhereTheFontHasNoBraille) {
    XtermRig rig;
    if (!rig.start()) GTEST_SKIP() << "the X tools are missing";
    const struct {
        const char* what;
        std::vector<std::string> options;
        bool shades;
    } cases[] = {
        {"9x15, asked", {"-fn", "9x15", "-xrm", "XTerm*allowFontOps: true"}, true},
        {"a FreeType font, asked",
         {"-fa", "DejaVu Sans Mono", "-fs", "10", "-xrm", "XTerm*allowFontOps: true"},
         false},
        {"9x15, not answering (xterm's default)", {"-fn", "9x15"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = rig.dir + "/xterm.log";
        fs::remove(log);
        std::vector<std::string> options = {"-l", "-lf", log};
        options.insert(options.end(), c.options.begin(), c.options.end());
        std::unique_ptr<Process> xterm;
        const std::string window = rig.xterm(xterm, options);
        ASSERT_FALSE(window.empty());
        toExitPicture(window);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // Only what the melt sends: the screens before may have blocks of their own.
        const auto before = fs::exists(log) ? fs::file_size(log) : 0;
        run("xdotool key space");
        bool braille = false, shade = false;
        for (int i = 0; i < 60 && !braille && !shade; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            std::ifstream in(log, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(before));
            const std::string sent((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            // U+2800-U+28FF: E2 A0-A3 xx; U+2580-U+259F: E2 96 80-9F.
            for (std::size_t at = sent.find('\xE2');
                 at != std::string::npos && at + 2 < sent.size(); at = sent.find('\xE2', at + 1)) {
                const auto b1 = static_cast<unsigned char>(sent[at + 1]);
                const auto b2 = static_cast<unsigned char>(sent[at + 2]);
                braille |= b1 >= 0xA0 && b1 <= 0xA3;
                shade |= b1 == 0x96 && b2 >= 0x80 && b2 <= 0x9F;
            }
        }
        EXPECT_EQ(shade, c.shades);
        EXPECT_EQ(braille, !c.shades);
    }
}

}  // namespace
}  // namespace kr::test
