// The terminal platform: raw mode, the alternate screen, frames written as diffs, effect
// steps paced on a schedule, and keys read with a deadline. Whatever ends the program, the
// terminal is given back as it was found.
#include "platform/terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/os.h"
#include "platform/terminal/capabilities.h"
#include "platform/terminal/raw_mode.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/vt/farewell.h"

namespace kr {

namespace term {

namespace {

bool gOpen = false;  // one terminal platform at a time: the signal handlers are process-wide

// The pacer counts in plain durations, so time points are turned into time since the clock's
// epoch; present() turns holdUntil back the same way.
Pacer::Time sinceEpoch(Clock::time_point t) {
    return std::chrono::duration_cast<Pacer::Time>(t.time_since_epoch());
}

}  // namespace

// Writes may be partial: if 4 of 10 bytes go out, the loop goes on with the other 6. False means
// the descriptor failed or took nothing for a second, and part of the bytes may already be out.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // On a non-blocking descriptor, wait up to 1000 ms for room. A poll() that runs out
            // leaves errno at the write's EAGAIN, so it counts as a failure; only an interrupted
            // poll tries again.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0 && errno != EINTR) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The screen goes back before the signal handlers do, so they still stand while the terminal is
// being restored. This also runs after a failed start(), when taken_ is false and there is no
// screen to leave.
TerminalPlatform::~TerminalPlatform() {
    if (taken_) leave(true);
    uninstallSignals();
    gOpen = false;
}

bool TerminalPlatform::start(std::string& error) {
    if (::tcgetattr(in_, &saved_) != 0) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    if (!installSignals()) {
        error = std::string("cannot make the pipe that wakes the game for signals: ") +
                std::strerror(errno);
        return false;
    }
    // The saved modes and the leaving bytes are handed over before enter() changes anything, so
    // the emergency restore has its data from the first change on.
    prepareRestore(in_, out_, saved_, leaveScreenBytes(caps_));
    stopAllowed_ = stopAllowed();
    querySize();
    enter();
    return true;
}

void TerminalPlatform::present(const Frame& frame, Pace pace) {
    handleSignals();
    if (finished_ || closedStatus_ >= 0) return;  // ending: no drawing, no holding
    const Pacer::Decision d = pacer_.plan(sinceEpoch(Clock::now()), pace);
    // The clock is read again after drawing, so the pacer learns when the frame was out, not when
    // it was planned. A hold applies even when the frame was skipped or unchanged.
    if (d.show && draw(frame)) pacer_.shown(sinceEpoch(Clock::now()));  // unchanged: free
    if (pace.holdSeconds > 0)
        sleepUntil(Clock::time_point(std::chrono::duration_cast<Clock::duration>(d.holdUntil)));
}

int TerminalPlatform::clockHundredths() {
    return os::localClockHundredths();
}

void TerminalPlatform::bell() {
    if (taken_ && !outputDead_) output("\a");
}

void TerminalPlatform::finish(const Frame& last) {
    if (finished_) return;
    finished_ = true;
    // The normal screen must be back first, or the farewell text would land on the alternate
    // screen and vanish with it.
    if (taken_) leave(true);
    if (last.mode != DisplayMode::Text) return;
    // The last text screen (the bankruptcy line) stays readable after the program, in the
    // line ends that the terminal's own modes give.
    const bool crlf = (saved_.c_oflag & OPOST) && (saved_.c_oflag & ONLCR);
    writeAll(out_, farewellText(last.grid, crlf ? "\n" : "\r\n"));
}

void TerminalPlatform::enter() {
    setModes(in_, rawModes(saved_), TCSADRAIN);
    // Set before any byte is written, so that even if the output fails here, the destructor still
    // puts the modes back.
    taken_ = true;
    setTaken(true);
    output(enterScreenBytes(caps_));
    screen_ = TermScreen{};  // unknown: the next frame clears and draws everything
}

void TerminalPlatform::leave(bool final) {
    setTaken(false);
    taken_ = false;
    // This calls writeAll() rather than output(), so a failure here does not change closedStatus_.
    // The modes are restored even when the output is dead.
    if (!outputDead_) writeAll(out_, leaveScreenBytes(caps_));
    // TCSAFLUSH discards unread keys, so the shell does not get what was typed at the game; a
    // leave that is not final keeps them.
    setModes(in_, saved_, final ? TCSAFLUSH : TCSADRAIN);
}

void TerminalPlatform::output(std::string_view bytes) {
    if (outputDead_) return;
    if (!writeAll(out_, bytes)) {
        outputDead_ = true;
        // An earlier closing status is kept; a failed write supplies one only when there is none.
        if (closedStatus_ < 0) closedStatus_ = kExitHangUp;
    }
}

bool TerminalPlatform::draw(const Frame& frame) {
    // The canvas is kept even if show() cannot draw now, so show() can draw it again without the
    // frame, for example at another size.
    canvas_ = canvasOf(frame, caps_.depth);
    haveCanvas_ = true;
    return show();
}

bool TerminalPlatform::show() {
    if (!taken_ || outputDead_ || !haveCanvas_) return false;
    const std::string bytes = renderFrame(screen_, layoutView(canvas_, rows_, cols_), caps_);
    if (!bytes.empty()) output(bytes);
    return !bytes.empty();
}

void TerminalPlatform::querySize() {
    winsize ws{};
    // A terminal may report 0 rows or columns when its size was never set; the previous size then
    // stays.
    if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        cols_ = ws.ws_col;
    }
}

}  // namespace term

std::unique_ptr<Platform> openTerminalPlatformOn(int inFd, int outFd, const TermCaps& caps,
                                                 std::string& error) {
    if (term::gOpen) {
        error = "the terminal is already in use";
        return nullptr;
    }
    auto platform = std::make_unique<term::TerminalPlatform>(inFd, outFd, caps);
    if (!platform->start(error)) return nullptr;
    // Set only after start() succeeds. A failed platform's destructor clears the flag, which takes
    // nothing from another platform because an open one was refused above.
    term::gOpen = true;
    return platform;
}

std::unique_ptr<Platform> openTerminalPlatform(std::string& error, int& exitStatus) {
    // Covers the checks up to the capabilities; a failure to open changes it to kExitFailure. The
    // status means something only when the result is null.
    exitStatus = kExitUsage;
    if (!::isatty(STDIN_FILENO)) {
        error = "standard input is not a terminal; start the game in a terminal";
        return nullptr;
    }
    if (!::isatty(STDOUT_FILENO)) {
        error = "standard output is not a terminal; start the game in a terminal";
        return nullptr;
    }
    TermCaps caps;
    if (!readTerminalCaps(caps, error)) return nullptr;
    auto platform = openTerminalPlatformOn(STDIN_FILENO, STDOUT_FILENO, caps, error);
    if (!platform) exitStatus = kExitFailure;
    return platform;
}

}  // namespace kr
