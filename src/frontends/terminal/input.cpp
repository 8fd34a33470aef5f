// The terminal platform's keys and waits: bytes read with a deadline and decoded into keys,
// the signals looked at between reads, and Ctrl-Z's stop and resume.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "frontends/terminal/raw_mode.h"
#include "frontends/terminal/signals.h"
#include "frontends/terminal/terminal_platform.h"
#include "platform/os/os.h"

namespace kr::term {

void TerminalPlatform::sleepFor(const Deadline& deadline) {
    const auto now = Clock::now();
    if (decoder_.pending() && now >= escapeDeadline_) {
        expireEscape();
        return;
    }
    // Sleep until input, a signal, the deadline or the end of an Esc's grace time.
    bool timed = deadline.limited;
    auto until = deadline.at;
    if (decoder_.pending() && (!timed || escapeDeadline_ < until))
        until = escapeDeadline_, timed = true;
    os::WaitFd fds[2] = {{in_, POLLIN, 0}, {wakeFd(), POLLIN, 0}};
    const int n = os::waitFds(fds, 2, timed ? nanosUntil(until, now) : -1);
    if (n < 0 && errno != EINTR) {
        closedStatus_ = kExitHangUp;  // cannot wait on the terminal: never spin on it
        return;
    }
    if (n > 0 && fds[1].revents) drainWake();
    if (n > 0 && fds[0].revents) readInput(fds[0].revents);
}

void TerminalPlatform::handleSignals() {
    if (const int sig = takeEndSignal(); sig && closedStatus_ < 0)
        closedStatus_ = kExitSignalBase + sig;
    if (takeStopRequest()) stop();
    if (takeContinued() && taken_) {
        enter();  // the shell may have reset the modes while the program was stopped
        querySize();
        show();
    }
    if (takeResized()) {
        querySize();
        screen_.valid = false;
        show();
    }
}

void TerminalPlatform::stop() {
    if (!taken_ || !stopAllowed_) return;
    leave(false);
    struct sigaction dfl {};
    struct sigaction mine {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, &mine);
    endSignalsDefault(true);
    const int watcher = startStopWatcher();
    ::raise(SIGTSTP);  // stops here until SIGCONT (an orphaned process group goes on)
    endStopWatcher(watcher);
    endSignalsDefault(false);
    ::sigaction(SIGTSTP, &mine, nullptr);
    takeContinued();
    setTaken(true);
    enter();
    querySize();
    show();
    pacer_.restart();
}

void TerminalPlatform::readInput(short revents) {
    char buf[4096];
    const ssize_t n = (revents & POLLIN) ? ::read(in_, buf, sizeof buf) : 0;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {  // end of input or hang-up
        if (closedStatus_ < 0) closedStatus_ = kExitHangUp;
        return;
    }
    decoded_.clear();
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), decoded_);
    escapeDeadline_ = Clock::now() + fromSeconds(caps_.escapeSeconds);
    take(decoded_);
}

void TerminalPlatform::expireEscape() {
    decoded_.clear();
    decoder_.expire(decoded_);
    take(decoded_);
}

void TerminalPlatform::take(std::vector<DecodedInput>& inputs) {
    bool dropped = false;
    bool answered = false;  // an answer to the start-up questions: never a key
    for (DecodedInput& in : inputs) {
        switch (in.kind) {
            case DecodedInput::Kind::Interrupt:
                if (closedStatus_ < 0) closedStatus_ = kExitInterrupted;
                return;
            case DecodedInput::Kind::Suspend:
                stop();
                break;
            case DecodedInput::Kind::Modifier:
                if (!tooSmall()) keys_.pushModifier();
                break;
            case DecodedInput::Kind::SyncMode:
                if (answers_.asked) answers_.sync = in.value != 0, answered = true;
                break;
            case DecodedInput::Kind::KeyboardFlags:
                if (answers_.asked) answers_.keyboard = true, answered = true;
                break;
            case DecodedInput::Kind::GraphicsAnswer:
                if (answers_.asked) answers_.graphics = in.value != 0, answered = true;
                break;
            case DecodedInput::Kind::FontName:
                if (answers_.asked) answers_.font = std::move(in.key), answered = true;
                break;
            case DecodedInput::Kind::SixelGeometry:
                if (answers_.asked) {
                    answers_.sixelWidth = in.value, answers_.sixelHeight = in.value2;
                    answered = true;
                }
                break;
            case DecodedInput::Kind::Attributes:
                if (answers_.asked && !answers_.done) {
                    answers_.sixel = (in.value & kSixelAttribute) != 0;
                    answers_.done = answered = true;
                    // How large a sixel image may be, where the terminal has sixel: the
                    // answer is taken when it comes.
                    if (answers_.sixel && answers_.sixelWidth < 0) output(kSixelGeometryQuestion);
                }
                break;
            case DecodedInput::Kind::Key:
                if (tooSmall()) {
                    dropped = true;  // the game cannot be seen: a key typed blind is not played
                } else {
                    keys_.push(std::move(in.key));
                }
                break;
        }
    }
    if (answered && !answers_.waiting) useAnswers();
    if (dropped) bell();
}

void TerminalPlatform::holdUntil(Clock::time_point t) {
    for (;;) {
        const auto now = Clock::now();
        if (now >= t || closedStatus_ >= 0) return;
        os::WaitFd p{wakeFd(), POLLIN, 0};
        if (os::waitFds(&p, 1, nanosUntil(t, now)) > 0) {
            drainWake();
            handleSignals();
        }
    }
}

}  // namespace kr::term
