// A real terminal emulator (libvterm) to feed the platform's output into, so tests compare
// what a terminal would show rather than the bytes sent. Also a pseudo-terminal child process
// with the emulator on its master side.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "platform/vt/renderer.h"

namespace kr::test {

struct EmulatedCell {
    char32_t ch = U' ';
    TermColour fg = kDefaultColour, bg = kDefaultColour;
    bool bold = false;
};

class Emulator {
  public:
    // Without altScreen, as GNU screen with its alternate screen turned off: the modes that
    // would switch to it draw on the one screen there is.
    Emulator(int rows, int cols, bool boldIsBright = false, bool altScreen = true)
        : rows_(rows), cols_(cols) {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks cb{};
            cb.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
                auto* self = static_cast<Emulator*>(user);
                if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = val->boolean;
                if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean;
                if (prop == VTERM_PROP_MOUSE) self->mouse_ = val->number;
                return 1;
            };
            cb.bell = [](void* user) {
                ++static_cast<Emulator*>(user)->bells_;
                return 1;
            };
            return cb;
        }();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_enable_altscreen(screen_, altScreen ? 1 : 0);
        vterm_state_set_bold_highbright(vterm_obtain_state(vt_), boldIsBright ? 1 : 0);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes) {
        if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
        fed_ += bytes.size();
    }
    void resize(int rows, int cols) {
        rows_ = rows, cols_ = cols;
        vterm_set_size(vt_, rows, cols);
    }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool altScreen() const { return altScreen_; }
    bool cursorVisible() const { return cursorVisible_; }
    int bells() const { return bells_; }
    std::size_t fed() const { return fed_; }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    // The cell at (row, col), 0-based, with its colours as the renderer would name them:
    // an index for indexed colours, 0xRRGGBB for direct ones.
    EmulatedCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        EmulatedCell out;
        out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
        out.fg = colour(c.fg, true);
        out.bg = colour(c.bg, false);
        out.bold = c.attrs.bold;
        return out;
    }

    std::string rowText(int row) const {
        std::string s;
        for (int c = 0; c < cols_; ++c) appendUtf8(s, cell(row, c).ch);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::string text() const {
        std::string s;
        for (int r = 0; r < rows_; ++r) s += rowText(r) + "\n";
        return s;
    }
    bool shows(std::string_view needle) const { return text().find(needle) != std::string::npos; }

  private:
    static TermColour colour(const VTermColor& c, bool fg) {
        if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
            return kDefaultColour;
        if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
        return (TermColour{c.rgb.red} << 16) | (TermColour{c.rgb.green} << 8) | c.rgb.blue;
    }

    VTerm* vt_;
    VTermScreen* screen_;
    int rows_, cols_;
    bool altScreen_ = false;
    bool cursorVisible_ = true;
    int mouse_ = 0;
    int bells_ = 0;
    std::size_t fed_ = 0;
};

// Where the emulator differs from the view; "" when it shows exactly that. A blank shows only
// its background, so only that is compared there.
inline std::string differences(const Emulator& emu, const TermView& want, bool boldBright = false) {
    std::string out;
    int count = 0;
    for (int r = 0; r < want.rows; ++r) {
        for (int c = 0; c < want.cols; ++c) {
            const TermCell& w = want.at(r, c);
            EmulatedCell e = emu.cell(r, c);
            if (boldBright && e.bold && e.fg < 8) e.fg += 8;
            const bool same = w.ch == U' ' ? e.ch == U' ' && e.bg == w.bg
                                           : e.ch == w.ch && e.fg == w.fg && e.bg == w.bg;
            if (same) continue;
            if (++count > 8) continue;
            std::string want8, got8;
            appendUtf8(want8, w.ch);
            appendUtf8(got8, e.ch);
            out += "(" + std::to_string(r) + "," + std::to_string(c) + ") want '" + want8 + "' " +
                   std::to_string(w.fg) + "/" + std::to_string(w.bg) + " got '" + got8 + "' " +
                   std::to_string(e.fg) + "/" + std::to_string(e.bg) + "\n";
        }
    }
    if (count > 8) out += "... " + std::to_string(count) + " cells differ\n";
    return out;
}

// A program run in a pseudo-terminal, its output fed into an emulator.
class PtyChild {
  public:
    // Starts `argv` in `dir` with `env` added to this process's environment.
    PtyChild(int rows, int cols, const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& env)
        : emu(rows, cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        // The modes the terminal starts with, read before the child can change them.
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return;
        tcgetattr(master, &initial);
        pid = fork();
        if (pid == 0) {
            close(master);
            if (login_tty(slave) != 0) _exit(119);
            if (chdir(dir.c_str()) != 0) _exit(120);
            for (const std::string& e : env) putenv(strdup(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(121);
        }
        close(slave);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyChild() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }

    // Reads what the child wrote, waiting up to `seconds` for the first bytes.
    bool pump(double seconds) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
        char buf[65536];
        bool any = false;
        for (;;) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            raw.append(buf, static_cast<std::size_t>(n));
            emu.feed(std::string_view(buf, static_cast<std::size_t>(n)));
            any = true;
        }
        return any;
    }

    // Feeds output until `done` holds, for at most `seconds`.
    bool waitFor(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            const bool got = pump(0.05);
            if (!got && exited) return done();
            reap(false);
        }
    }
    bool waitForText(std::string_view text, double seconds = 20) {
        return waitFor([&] { return emu.shows(text); }, seconds);
    }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = write(master, bytes.data(), bytes.size());
            if (n <= 0) break;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ioctl(master, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the child
        emu.resize(rows, cols);
    }

    // Waits for the child to end, feeding its last output; the wait status, or -1.
    int waitExit(double seconds = 20) {
        waitFor([&] { return exited; }, seconds);
        while (pump(0.05)) {
        }
        return exited ? status : -1;
    }

    bool reap(bool block) {
        if (exited) return true;
        int st = 0;
        if (waitpid(pid, &st, block ? 0 : WNOHANG) == pid) {
            exited = true;
            status = st;
        }
        return exited;
    }

    Emulator emu;
    int master = -1;
    pid_t pid = -1;
    bool exited = false;
    int status = 0;
    termios initial{};
    std::string raw;
};

}  // namespace kr::test
