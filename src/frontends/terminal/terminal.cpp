// The terminal platform: raw mode, the alternate screen, frames written as diffs, effect
// steps paced on a schedule, and keys read with a deadline. Whatever ends the program, the
// terminal is given back as it was found.
#include "frontends/terminal/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/raw_mode.h"
#include "frontends/terminal/signals.h"
#include "frontends/terminal/terminal_platform.h"
#include "platform/os/os.h"
#include "platform/vt/farewell.h"
#include "platform/vt/images/images.h"

namespace kr {

namespace term {

namespace {

bool gOpen = false;  // one terminal platform at a time: the signal handlers are process-wide

// How long the process that hands the terminal back waits for it to read again.
constexpr long long kHandOverNanos = 3600LL * 1'000'000'000;

// The terminal is not reading, and the game ends now: a process of its own (not the game's
// child, so nothing waits for it) writes `bytes` once the terminal reads again. Where no
// such process can be made, stderr says what is left to do.
void handOver(int fd, const std::string& bytes) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The game may have threads: only async-signal-safe calls from here on.
        if (::fork() != 0) ::_exit(0);
        ::setsid();  // out of the job: the shell's keys and signals are not for it
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
        for (int other = 0; other < 1024; ++other)
            if (other != fd) ::close(other);  // holds nothing open but the terminal
        std::size_t done = 0;
        long long waited = 0;
        while (done < bytes.size() && waited < kHandOverNanos) {
            constexpr long long kLook = 1'000'000'000;
            os::WaitFd p{fd, POLLOUT, 0};
            const int ready = os::waitFds(&p, 1, kLook);
            waited += kLook;
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) continue;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;
        }
        ::_exit(0);
    }
    if (child > 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return;
    }
    const std::string message =
        "kalmaritari: the terminal was not reading when the game ended; if it shows no prompt "
        "once it reads again, type reset\n";
    writeOut(STDERR_FILENO, message, false, kEndingWriteSeconds);
}

}  // namespace

Written writeOut(int fd, std::string_view bytes, bool stopOnEnd, double giveUpSeconds) {
    // The terminal's descriptor is shared with the shell, so it stays blocking; writing only
    // after it can take bytes, a piece at a time, means a write that does block is cut short
    // by the next signal, and the request is seen between the pieces.
    constexpr std::size_t kPiece = 4096;
    constexpr long long kLookNanos = 250'000'000;  // a look at the signals at least this often
    const Deadline giveUp(giveUpSeconds);
    while (!bytes.empty()) {
        if (stopOnEnd && takeEndSignal()) return Written::Ended;
        long long wait = kLookNanos;
        if (giveUp.limited) {
            const auto now = Clock::now();
            if (giveUp.passed(now)) return Written::Stuck;
            wait = std::min(wait, nanosUntil(giveUp.at, now));
        }
        os::WaitFd fds[2] = {{fd, POLLOUT, 0}, {wakeFd(), POLLIN, 0}};
        const int ready = os::waitFds(fds, wakeFd() >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno != EINTR) return Written::Dead;
        if (ready <= 0) continue;
        if (fds[1].revents) drainWake();  // the flags stay set for the next look
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return Written::Dead;
        if (!(fds[0].revents & POLLOUT)) continue;
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kPiece));
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return Written::Dead;
        }
    }
    return Written::Done;
}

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
    prepareRestore(in_, out_, saved_, leaveScreenBytes(caps_, true));
    decoder_.setGlyphs(caps_.glyphs);
    stopAllowed_ = stopAllowed();
    querySize();
    enter();
    if (caps_.ask) askTerminal();
    return true;
}

void TerminalPlatform::askTerminal() {
    answers_ = Answers{};
    answers_.asked = answers_.waiting = true;
    output(questionBytes(caps_));
    const auto deadline = Clock::now() + fromSeconds(caps_.askSeconds);
    while (!answers_.done && closedStatus_ < 0 && !outputDead_) {
        const auto now = Clock::now();
        if (now >= deadline) break;
        os::WaitFd fds[2] = {{in_, POLLIN, 0}, {wakeFd(), POLLIN, 0}};
        const int n = os::waitFds(fds, 2, nanosUntil(deadline, now));
        if (n < 0 && errno != EINTR) break;
        if (n > 0 && fds[1].revents) drainWake();
        if (n > 0 && fds[0].revents) readInput(fds[0].revents);
        handleSignals();
    }
    answers_.waiting = false;
    useAnswers();
}

void TerminalPlatform::useAnswers() {
    // Only what the terminal said it has.
    const bool sixelFits = answers_.sixelWidth < 0 || (answers_.sixelWidth >= kSurfaceWidth &&
                                                       answers_.sixelHeight >= 2 * kSurfaceHeight);
    const ImageProtocol images = answers_.graphics             ? ImageProtocol::Kitty
                                 : answers_.sixel && sixelFits ? ImageProtocol::Sixel
                                                               : ImageProtocol::None;
    const bool push = answers_.keyboard && !caps_.kittyKeyboard;
    const bool redraw = images != caps_.images;
    caps_.syncOutput = answers_.sync;
    caps_.kittyKeyboard = answers_.keyboard;
    // A terminal that did not say shows braille, as most fonts of today have it (README).
    caps_.braille = !isCoreXFont(answers_.font);
    caps_.images = images;
    prepareRestore(in_, out_, saved_, leaveScreenBytes(caps_, true));
    if (push && taken_) output(kPushKeyboardFlags);
    if (redraw && haveCanvas_) {
        picture_ = graphics_ && images != ImageProtocol::None;
        pictureShown_ = false;
        screen_.valid = false;  // whatever showed the picture before goes
        show();
    }
}

int TerminalPlatform::closedStatus() {
    handleSignals();
    return closedStatus_;
}

void TerminalPlatform::bell() {
    if (taken_ && !outputDead_) output("\a");
}

void TerminalPlatform::finish(const Frame& last) {
    if (finished_) return;
    finished_ = true;
    if (taken_) leave(true);
    if (last.mode != DisplayMode::Text) return;
    // The last text screen (the bankruptcy line) stays readable after the program, in the
    // line ends that the terminal's own modes give.
    const bool crlf = (saved_.c_oflag & OPOST) && (saved_.c_oflag & ONLCR);
    if (!outputDead_)
        writeOut(out_, farewellText(last, crlf ? "\n" : "\r\n", caps_.glyphs), false,
                 kEndingWriteSeconds);
}

void TerminalPlatform::enter() {
    setModes(in_, rawModes(saved_), TCSANOW);
    taken_ = true;
    setTaken(true);
    output(enterScreenBytes(caps_));
    screen_ = TermScreen{};  // unknown: the next frame clears and draws everything
}

void TerminalPlatform::leave(bool final) {
    // The emergency restore stays armed until the modes are back: a second end signal during
    // the goodbye below must still find something to restore.
    taken_ = false;
    if (!outputDead_) {
        // A frame cut short may have stopped inside a sequence: CAN ends it.
        std::string bytes = cutShort_ ? "\x18" : "";
        bytes += leaveScreenBytes(caps_, cutShort_);
        const Written w = writeOut(out_, bytes, false, kEndingWriteSeconds);
        // Bytes that could not wait go out later, after whatever the terminal has yet to
        // read: CAN ends a sequence that was cut short there.
        if (w == Written::Stuck && final) handOver(out_, "\x18" + leaveScreenBytes(caps_, true));
        if (w != Written::Done) outputDead_ = true;
        cutShort_ = false;
    }
    // The modes go back at once, never waiting for the terminal to read what was sent (it
    // may not be reading at all); type-ahead at the end is dropped, not left to the shell.
    setModes(in_, saved_, TCSANOW);
    setTaken(false);
    if (final) ::tcflush(in_, TCIFLUSH);
}

void TerminalPlatform::output(std::string_view bytes) {
    if (outputDead_ || closedStatus_ >= 0) return;
    switch (writeOut(out_, bytes, true, -1)) {
        case Written::Done:
            return;
        case Written::Ended:  // asked to end while the terminal was not reading
            cutShort_ = true;
            handleSignals();
            return;
        case Written::Stuck:
        case Written::Dead:
            outputDead_ = true;
            if (closedStatus_ < 0) closedStatus_ = kExitHangUp;
            return;
    }
}

bool TerminalPlatform::drawFrame(const Frame& frame) {
    canvas_ = canvasOf(frame, caps_.depth, caps_.braille);
    haveCanvas_ = true;
    graphics_ = frame.mode == DisplayMode::Graphics;
    picture_ = graphics_ && caps_.images != ImageProtocol::None;
    if (graphics_) {
        if (!surface_)
            surface_ = std::make_unique<Surface>(), shownSurface_ = std::make_unique<Surface>();
        *surface_ = frame.surface;
    }
    return show();
}

bool TerminalPlatform::show() {
    if (!taken_ || outputDead_ || !haveCanvas_) return false;
    const bool image = picture_ && pictureFits();
    Canvas canvas = canvas_;
    if (image)  // the cells under the picture stay blank
        for (TermCell& c : canvas.cells) c = TermCell{U' ', canvas.background, canvas.background};
    const TermView view = layoutView(canvas, rows_, cols_);
    std::string bytes = renderFrame(screen_, view, caps_);
    if (image) {
        // Whatever changed the cells under the picture changed the picture: it goes out whole.
        const bool whole = !bytes.empty() || !pictureShown_;
        const std::string picture =
            paintPicture(*surface_, whole ? nullptr : shownSurface_.get(),
                         PictureTarget{rows_, cols_, cellWidth_, cellHeight_, caps_.images});
        if (!picture.empty()) {
            *shownSurface_ = *surface_;
            pictureShown_ = true;
            screen_.cursorRow = screen_.cursorCol =
                -1;  // where an image leaves it is not agreed on
        }
        bytes += picture;  // one frame, cells and picture together
        // The cursor back where a screen reader looks, so that it is known again.
        if (!picture.empty()) bytes += placeCursor(screen_, view, caps_);
    } else {
        pictureShown_ = false;
    }
    bytes = synchronized(std::move(bytes), caps_);
    if (!bytes.empty()) output(bytes);
    return !bytes.empty();
}

void TerminalPlatform::querySize() {
    winsize ws{};
    if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        cols_ = ws.ws_col;
        // The size of a cell in pixels, where the terminal tells it (xterm does); a sixel
        // picture is scaled to it.
        if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row) {
            cellWidth_ = ws.ws_xpixel / ws.ws_col;
            cellHeight_ = ws.ws_ypixel / ws.ws_row;
        }
    }
    pictureShown_ = false;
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
    term::gOpen = true;
    return platform;
}

std::unique_ptr<Platform> openTerminalPlatform(std::string& error, int& exitStatus) {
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
    caps.ask = true;
    auto platform = openTerminalPlatformOn(STDIN_FILENO, STDOUT_FILENO, caps, error);
    if (!platform) exitStatus = kExitFailure;
    return platform;
}

}  // namespace kr
