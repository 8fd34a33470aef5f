// The terminal platform: raw mode, the alternate screen, frames written as diffs, effect
// steps paced on a schedule, and keys read with a deadline. Whatever ends the program, the
// terminal is given back as it was found.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "platform/terminal/key_decoder.h"

namespace kr {

namespace {

using Clock = std::chrono::steady_clock;

bool gOpen = false;  // one terminal platform at a time: the signal handlers are process-wide

// Keys read from the terminal and not yet taken: the console keeps its own queue of 256, so
// this only bounds what a flood of input can cost.
constexpr std::size_t kMaxPendingKeys = 1024;
// No display refreshes faster than this (240 Hz): an effect step that would follow the last
// frame sooner is dropped, which bounds the bytes of a flash (its last step is always shown).
constexpr auto kMinFrameInterval = std::chrono::microseconds(1000000 / 240);
// A run of effect steps that starts this long after the previous one ended is a new run.
constexpr auto kScheduleSlack = std::chrono::milliseconds(250);

// --- what the signal handlers may touch ---

volatile sig_atomic_t gEndSignal = 0;  // SIGINT, SIGTERM or SIGHUP received
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gStopRequested = 0;
int gWakeRead = -1, gWakeWrite = -1;

// The emergency restore: prepared when the terminal is taken over, used by signal handlers
// and at exit. Only async-signal-safe calls.
volatile sig_atomic_t gTaken = 0;
int gInFd = -1, gOutFd = -1;
termios gSavedTermios{};
char gRestoreBytes[512];
std::size_t gRestoreLength = 0;

void emergencyRestore() {
    if (!gTaken) return;
    gTaken = 0;
    std::size_t done = 0;
    while (done < gRestoreLength) {
        const ssize_t n = ::write(gOutFd, gRestoreBytes + done, gRestoreLength - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    ::tcsetattr(gInFd, TCSANOW, &gSavedTermios);
}

void wake() {
    if (gWakeWrite >= 0) {
        const int saved = errno;
        const char b = 0;
        [[maybe_unused]] const ssize_t n = ::write(gWakeWrite, &b, 1);
        errno = saved;
    }
}

void onEndRequest(int sig) {
    if (gEndSignal) {  // asked twice: the program is not getting there by itself
        emergencyRestore();
        ::_exit(128 + sig);
    }
    gEndSignal = sig;
    wake();
}

void onResize(int) {
    gResized = 1;
    wake();
}
void onContinue(int) {
    gContinued = 1;
    wake();
}
void onStop(int) {
    gStopRequested = 1;
    wake();
}

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGQUIT, SIGILL,  SIGABRT, SIGBUS,  SIGFPE,  SIGSEGV,  SIGSYS,
                                 SIGXCPU, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM};
struct sigaction gOldActions[NSIG];
bool gInstalled[NSIG];

void onFatal(int sig) {
    emergencyRestore();
    // Let the handler that was there before (the default, or a sanitizer's) have it.
    ::sigaction(sig, &gOldActions[sig], nullptr);
    ::raise(sig);
}

void install(int sig, void (*handler)(int), bool respectIgnored) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (respectIgnored && old.sa_handler == SIG_IGN) return;  // nohup and the like
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked write or poll returns to look at the flags
    ::sigaction(sig, &sa, &gOldActions[sig]);
    gInstalled[sig] = true;
}

void uninstallAll() {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!gInstalled[sig]) continue;
        ::sigaction(sig, &gOldActions[sig], nullptr);
        gInstalled[sig] = false;
    }
}

void atExitRestore() {
    emergencyRestore();
}

// Writes all of `bytes`; false when the terminal is gone.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0 && errno != EINTR) return false;
        } else {
            return false;
        }
    }
    return true;
}

timespec toTimespec(Clock::duration d) {
    if (d < Clock::duration::zero()) d = Clock::duration::zero();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

class TerminalPlatform final : public Platform {
  public:
    TerminalPlatform(int in, int out, const TermCaps& caps) : in_(in), out_(out), caps_(caps) {}

    ~TerminalPlatform() override {
        if (taken_) leave(true);
        uninstallAll();
        if (gWakeRead >= 0) ::close(gWakeRead), ::close(gWakeWrite);
        gWakeRead = gWakeWrite = -1;
        gInFd = gOutFd = -1;
        gOpen = false;
    }

    bool start(std::string& error) {
        if (::tcgetattr(in_, &saved_) != 0) {
            error = std::string("kalmaritari: cannot set up the terminal: ") + std::strerror(errno);
            return false;
        }
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            error = std::string("kalmaritari: ") + std::strerror(errno);
            return false;
        }
        gWakeRead = fds[0], gWakeWrite = fds[1];
        gEndSignal = 0;
        gResized = 0;
        gContinued = 0;
        gStopRequested = 0;
        gInFd = in_, gOutFd = out_;
        gSavedTermios = saved_;
        const std::string restore = leaveBytes();
        gRestoreLength = std::min(restore.size(), sizeof gRestoreBytes);
        std::memcpy(gRestoreBytes, restore.data(), gRestoreLength);
        static bool atExitSet = false;
        if (!atExitSet) std::atexit(atExitRestore), atExitSet = true;

        for (int sig : kEndSignals) install(sig, onEndRequest, true);
        install(SIGWINCH, onResize, false);
        install(SIGCONT, onContinue, false);
        install(SIGTSTP, onStop, true);
        stopAllowed_ = gInstalled[SIGTSTP];
        for (int sig : kFatalSignals) install(sig, onFatal, true);

        querySize();
        enter();
        return true;
    }

    void present(const Frame& frame, Pace pace) override {
        handleSignals();
        if (finished_ || closedStatus_ >= 0) return;  // ending: no drawing, no holding
        const auto now = Clock::now();
        if (pace.holdSeconds <= 0) {
            inEffect_ = false;
            if (draw(frame)) lastShown_ = Clock::now();
            return;
        }
        if (!inEffect_ || now - slotEnd_ > kScheduleSlack) slotEnd_ = now;
        slotEnd_ += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(pace.holdSeconds));
        inEffect_ = true;
        const bool behind = now > slotEnd_;
        const bool tooSoon = now - lastShown_ < kMinFrameInterval;
        if (!pace.droppable || (!behind && !tooSoon)) {
            if (draw(frame)) lastShown_ = Clock::now();  // a step that changes nothing is free
        }
        sleepUntil(slotEnd_);
    }

    InputEvent waitInput(double timeoutSeconds) override {
        const bool limited = timeoutSeconds >= 0;
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(limited ? timeoutSeconds : 0));
        for (;;) {
            handleSignals();
            if (closedStatus_ >= 0) return InputEvent{InputKind::Closed, {}, closedStatus_};
            if (!keys_.empty() && !tooSmall()) {
                InputEvent ev{InputKind::Key, std::move(keys_.front()), 0};
                keys_.pop_front();
                return ev;
            }
            const auto now = Clock::now();
            if (decoder_.pending() && now >= escapeDeadline_) {
                expireEscape();
                continue;
            }
            // Sleep until input, a signal, the deadline or the end of an Esc's grace time.
            bool timed = limited;
            auto until = deadline;
            if (decoder_.pending() && (!timed || escapeDeadline_ < until))
                until = escapeDeadline_, timed = true;
            const timespec ts = toTimespec(until - now);
            pollfd fds[2] = {{in_, POLLIN, 0}, {gWakeRead, POLLIN, 0}};
            const int n = ::ppoll(fds, 2, timed ? &ts : nullptr, nullptr);
            if (n < 0 && errno != EINTR) {
                closedStatus_ = 129;  // cannot wait on the terminal: never spin on it
                continue;
            }
            if (n > 0 && fds[1].revents) drainWake();
            if (n > 0 && fds[0].revents) readInput(fds[0].revents);
            // Past the deadline the terminal is read once more, without waiting.
            if (limited && Clock::now() >= deadline) {
                handleSignals();
                if (closedStatus_ >= 0) return InputEvent{InputKind::Closed, {}, closedStatus_};
                if (keys_.empty() || tooSmall()) return InputEvent{InputKind::Timeout, {}, 0};
            }
        }
    }

    int clockHundredths() override {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        std::tm tm{};
        ::localtime_r(&ts.tv_sec, &tm);
        return ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 100 +
               static_cast<int>(ts.tv_nsec / 10000000);
    }

    void bell() override {
        if (taken_ && !outputDead_) output("\a");
    }

    void finish(const Frame& last) override {
        if (finished_) return;
        finished_ = true;
        if (taken_) leave(true);
        if (last.mode != DisplayMode::Text) return;
        // The last text screen (the bankruptcy line) stays readable after the program.
        std::vector<std::string> rows;
        for (int r = 1; r <= kRows; ++r) {
            std::string line;
            int end = kCols;
            while (end > 0 &&
                   (cellAt(last.grid, r, end).ch == ' ' || cellAt(last.grid, r, end).ch == 0))
                --end;
            for (int c = 1; c <= end; ++c)
                appendGlyph(line, kCp437ToUnicode[cellAt(last.grid, r, c).ch]);
            rows.push_back(std::move(line));
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        std::size_t first = 0;
        while (first < rows.size() && rows[first].empty()) ++first;
        const bool crlf = (saved_.c_oflag & OPOST) && (saved_.c_oflag & ONLCR);
        std::string text;
        for (std::size_t i = first; i < rows.size(); ++i) text += rows[i] + (crlf ? "\n" : "\r\n");
        writeAll(out_, text);
    }

  private:
    bool tooSmall() const { return rows_ < kMinRows || cols_ < kMinCols; }

    std::string leaveBytes() const {
        std::string s = "\x1b[?2026l";
        s += caps_.resetAttributes;
        if (caps_.enterScreen.empty()) s += "\x1b[H\x1b[2J";  // no alternate screen: clean up
        s += caps_.wrapOn;
        s += caps_.showCursor;
        s += caps_.leaveScreen;
        return s;
    }

    void enter() {
        termios raw = saved_;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        while (::tcsetattr(in_, TCSADRAIN, &raw) != 0 && errno == EINTR) {
        }
        taken_ = true;
        gTaken = 1;
        std::string s = caps_.enterScreen;
        s += caps_.hideCursor;
        s += caps_.wrapOff;
        s += "\x1b[m";
        output(s);
        screen_ = TermScreen{};  // unknown: the next frame clears and draws everything
    }

    void leave(bool final) {
        gTaken = 0;
        taken_ = false;
        if (!outputDead_) writeAll(out_, leaveBytes());
        while (::tcsetattr(in_, final ? TCSAFLUSH : TCSADRAIN, &saved_) != 0 && errno == EINTR) {
        }
    }

    void output(std::string_view bytes) {
        if (outputDead_) return;
        if (!writeAll(out_, bytes)) {
            outputDead_ = true;
            if (closedStatus_ < 0) closedStatus_ = 129;
        }
    }

    // Shows the frame; false when the terminal already showed it.
    bool draw(const Frame& frame) {
        canvas_ = canvasOf(frame, caps_.depth);
        haveCanvas_ = true;
        return show();
    }

    bool show() {
        if (!taken_ || outputDead_ || !haveCanvas_) return false;
        const std::string bytes = renderFrame(screen_, layoutView(canvas_, rows_, cols_), caps_);
        if (!bytes.empty()) output(bytes);
        return !bytes.empty();
    }

    void querySize() {
        winsize ws{};
        if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows_ = ws.ws_row;
            cols_ = ws.ws_col;
        }
    }

    void handleSignals() {
        if (gEndSignal && closedStatus_ < 0) closedStatus_ = 128 + gEndSignal;
        if (gStopRequested) {
            gStopRequested = 0;
            stop();
        }
        if (gContinued) {
            gContinued = 0;
            if (taken_) {
                enter();  // the shell may have reset the modes while the program was stopped
                querySize();
                show();
            }
        }
        if (gResized) {
            gResized = 0;
            querySize();
            screen_.valid = false;
            show();
        }
    }

    // Ctrl-Z: give the terminal back, stop as job control expects, take it again on resume.
    void stop() {
        if (!taken_ || !stopAllowed_) return;
        leave(false);
        struct sigaction dfl {};
        struct sigaction mine {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(SIGTSTP, &dfl, &mine);
        ::raise(SIGTSTP);  // stops here until SIGCONT (an orphaned process group goes on)
        ::sigaction(SIGTSTP, &mine, nullptr);
        gContinued = 0;
        gTaken = 1;
        enter();
        querySize();
        show();
        inEffect_ = false;
    }

    void drainWake() {
        char buf[64];
        while (::read(gWakeRead, buf, sizeof buf) > 0) {
        }
    }

    void readInput(short revents) {
        char buf[4096];
        const ssize_t n = (revents & POLLIN) ? ::read(in_, buf, sizeof buf) : 0;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {  // end of input or hang-up
            if (closedStatus_ < 0) closedStatus_ = 129;
            return;
        }
        decoded_.clear();
        decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), decoded_);
        escapeDeadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(kEscapeTimeoutSeconds));
        take(decoded_);
    }

    void expireEscape() {
        decoded_.clear();
        decoder_.expire(decoded_);
        take(decoded_);
    }

    void take(std::vector<DecodedInput>& inputs) {
        for (DecodedInput& in : inputs) {
            switch (in.kind) {
                case DecodedInput::Kind::Interrupt:
                    if (closedStatus_ < 0) closedStatus_ = 130;
                    return;
                case DecodedInput::Kind::Suspend:
                    stop();
                    break;
                case DecodedInput::Kind::Key:
                    if (keys_.size() < kMaxPendingKeys) keys_.push_back(std::move(in.key));
                    break;
            }
        }
    }

    void sleepUntil(Clock::time_point t) {
        for (;;) {
            const auto now = Clock::now();
            if (now >= t || closedStatus_ >= 0) return;
            const timespec ts = toTimespec(t - now);
            pollfd p{gWakeRead, POLLIN, 0};
            if (::ppoll(&p, 1, &ts, nullptr) > 0) {
                drainWake();
                handleSignals();
            }
        }
    }

    int in_, out_;
    TermCaps caps_;
    termios saved_{};
    bool taken_ = false;
    bool finished_ = false;
    bool outputDead_ = false;
    bool stopAllowed_ = false;
    int closedStatus_ = -1;  // the exit status once input has ended
    int rows_ = kRows, cols_ = kCols;

    Canvas canvas_{};
    bool haveCanvas_ = false;
    TermScreen screen_;

    KeyDecoder decoder_;
    std::vector<DecodedInput> decoded_;
    std::deque<std::string> keys_;
    Clock::time_point escapeDeadline_{};

    bool inEffect_ = false;
    Clock::time_point slotEnd_{};
    Clock::time_point lastShown_{};
};

}  // namespace

std::unique_ptr<Platform> openTerminalPlatformOn(int inFd, int outFd, const TermCaps& caps,
                                                 std::string& error) {
    if (gOpen) {
        error = "kalmaritari: the terminal is already in use";
        return nullptr;
    }
    auto platform = std::make_unique<TerminalPlatform>(inFd, outFd, caps);
    if (!platform->start(error)) return nullptr;
    gOpen = true;
    return platform;
}

std::unique_ptr<Platform> openTerminalPlatform(std::string& error, int& exitStatus) {
    exitStatus = 2;
    if (!::isatty(STDIN_FILENO)) {
        error = "kalmaritari: standard input is not a terminal; start the game in a terminal";
        return nullptr;
    }
    if (!::isatty(STDOUT_FILENO)) {
        error = "kalmaritari: standard output is not a terminal; start the game in a terminal";
        return nullptr;
    }
    TermCaps caps;
    if (!readTerminalCaps(caps, error)) return nullptr;
    auto platform = openTerminalPlatformOn(STDIN_FILENO, STDOUT_FILENO, caps, error);
    if (!platform) exitStatus = 1;
    return platform;
}

}  // namespace kr
