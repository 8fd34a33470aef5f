#include "frontends/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/platform.h"
#include "platform/os/os.h"

namespace kr::term {

namespace {

// What the handlers may touch (an end request's are kr_os's, shared with the plain mode).
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gStopRequested = 0;
int gWakeRead = -1, gWakeWrite = -1;

volatile sig_atomic_t gTaken = 0;
int gInFd = -1, gOutFd = -1;
termios gSavedTermios{};
char gRestoreBytes[512];
std::size_t gRestoreLength = 0;

// Whether a handler set the flag since the last look; clears it.
bool takeFlag(volatile sig_atomic_t& flag) {
    const bool set = flag;
    flag = 0;
    return set;
}

void wake() {
    if (gWakeWrite >= 0) {
        const int saved = errno;
        const char b = 0;
        [[maybe_unused]] const ssize_t n = ::write(gWakeWrite, &b, 1);
        errno = saved;
    }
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

// Every signal whose default would end the program is either an end request (the run ends
// through its usual path: the terminal given back, the recording's end written) or, for the
// faults, an emergency restore before the default action. SIGPIPE is the program's: ignored,
// so that a write fails instead.
constexpr int kFatalSignals[] = {SIGQUIT, SIGILL, SIGABRT, SIGBUS,  SIGFPE,
                                 SIGSEGV, SIGSYS, SIGXCPU, SIGXFSZ, SIGTRAP};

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
    // No SA_RESTART: a blocked write or poll returns to look at the flags. The alternate
    // stack lets the handlers run when the fault is that the stack ran out.
    sa.sa_flags = SA_ONSTACK;
    ::sigaction(sig, &sa, &gOldActions[sig]);
    gInstalled[sig] = true;
}

void atExitRestore() {
    emergencyRestore();
}

// A stack for the handlers of their own, unless one is set already (a sanitizer's).
void setAlternateStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    static std::vector<char> stack(std::max<std::size_t>(64 * 1024, SIGSTKSZ));
    stack_t mine{};
    mine.ss_sp = stack.data();
    mine.ss_size = stack.size();
    ::sigaltstack(&mine, nullptr);
}

}  // namespace

bool installSignals() {
    int fds[2];
    if (!os::makeWakePipe(fds)) return false;
    gWakeRead = fds[0], gWakeWrite = fds[1];
    gResized = 0;
    gContinued = 0;
    gStopRequested = 0;
    static bool atExitSet = false;
    if (!atExitSet) std::atexit(atExitRestore), atExitSet = true;

    setAlternateStack();
    // Asked twice, the program is not getting to its end by itself: the terminal is given
    // back before it ends at once.
    if (!os::watchEndRequests(gWakeWrite, emergencyRestore)) return false;
    install(SIGWINCH, onResize, false);
    install(SIGCONT, onContinue, false);
    install(SIGTSTP, onStop, true);
    for (int sig : kFatalSignals) install(sig, onFatal, true);
    return true;
}

void uninstallSignals() {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!gInstalled[sig]) continue;
        ::sigaction(sig, &gOldActions[sig], nullptr);
        gInstalled[sig] = false;
    }
    os::unwatchEndRequests();
    if (gWakeRead >= 0) ::close(gWakeRead), ::close(gWakeWrite);
    gWakeRead = gWakeWrite = -1;
    gInFd = gOutFd = -1;
}

void endSignalsDefault(bool on) {
    os::endRequestsDefault(on);
}

namespace {

volatile sig_atomic_t gWatched = 0;

void onWatchedEnd(int sig) {
    ::kill(static_cast<pid_t>(gWatched), sig);
    ::kill(static_cast<pid_t>(gWatched), SIGCONT);
    ::_exit(0);
}

}  // namespace

int startStopWatcher() {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid < 0 ? -1 : pid;
        // The watcher: only async-signal-safe calls from here on.
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (::getppid() != parent) ::_exit(0);
    gWatched = parent;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (gInstalled[sig] || os::endRequestWatched(sig)) ::sigaction(sig, &sa, nullptr);
    sa.sa_handler = onWatchedEnd;
    for (int sig = 1; sig < NSIG; ++sig)
        if (os::endRequestWatched(sig)) ::sigaction(sig, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (;;) ::pause();
}

void endStopWatcher(int pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool stopAllowed() {
    return gInstalled[SIGTSTP];
}

int takeEndSignal() {
    return os::endRequest();
}

bool takeResized() {
    return takeFlag(gResized);
}

bool takeContinued() {
    return takeFlag(gContinued);
}

bool takeStopRequest() {
    return takeFlag(gStopRequested);
}

int wakeFd() {
    return gWakeRead;
}

void drainWake() {
    char buf[64];
    while (::read(gWakeRead, buf, sizeof buf) > 0) {
    }
}

void prepareRestore(int inFd, int outFd, const termios& saved, std::string_view bytes) {
    gInFd = inFd, gOutFd = outFd;
    gSavedTermios = saved;
    gRestoreBytes[0] = '\x18';  // CAN: ends a sequence that a frame cut short left open
    gRestoreLength = 1 + std::min(bytes.size(), sizeof gRestoreBytes - 1);
    std::memcpy(gRestoreBytes + 1, bytes.data(), gRestoreLength - 1);
}

void setTaken(bool taken) {
    gTaken = taken ? 1 : 0;
}

void emergencyRestore() {
    if (!gTaken) return;
    gTaken = 0;
    const int savedErrno = errno;
    // Best effort that never blocks: a terminal that is not reading gets what fits now. The
    // descriptor is shared with the shell, so its flags are put back as they were.
    const int flags = ::fcntl(gOutFd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(gOutFd, F_SETFL, flags | O_NONBLOCK);
    std::size_t done = 0;
    for (int tries = 0; tries < 16 && done < gRestoreLength; ++tries) {
        const ssize_t n = ::write(gOutFd, gRestoreBytes + done, gRestoreLength - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(gOutFd, F_SETFL, flags);
    ::tcsetattr(gInFd, TCSANOW, &gSavedTermios);
    ::tcflush(gInFd, TCIFLUSH);
    errno = savedErrno;
}

}  // namespace kr::term
