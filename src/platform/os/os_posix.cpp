/*
 * Turns POSIX calls into the small answers the front ends use, with ppoll, inotify and resource
 * limits on Linux and plain fallbacks elsewhere. OutFile::open() opens, checks and locks a file
 * before changing its contents; close() flushes the stream while the descriptor is still open,
 * then closes it, which drops the lock. The end request functions share one set of globals:
 * watchEndRequests() fills them and installs a handler that sets a flag and writes a wake-up byte,
 * and unwatchEndRequests() puts the old handlers back. The descriptor helpers at the end build on
 * waitFds().
 */
#include <fcntl.h>
#ifndef __EMSCRIPTEN__
#include <iconv.h>
#include <langinfo.h>
#endif
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/inotify.h>
#include <sys/resource.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/os.h"

namespace kr::os {

int localClockHundredths() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    return ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 100 +
           static_cast<int>(ts.tv_nsec / 10000000);
}

double steadySeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

std::filesystem::path userStateFolder() {
    // A relative XDG_STATE_HOME is ignored, as the XDG rules say.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::filesystem::path(state) / "kalmaritari";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::filesystem::path(home) / ".local/state/kalmaritari";
    return {};
}

std::filesystem::path executablePath(const char* argv0) {
    namespace fs = std::filesystem;
    // With an error code the filesystem calls report failure here instead of throwing, so a system
    // without /proc falls through to argv[0].
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self;
    const std::string name = argv0 ? argv0 : "";
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return fs::absolute(name, ec);
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    // An empty PATH entry means the working directory. "/bin::/usr/bin" gives "/bin" (0 to 4), "."
    // (5 to 5) and "/usr/bin" (6 to 14); start then becomes 15, past the size, and the loop ends.
    // The <= lets an empty last entry, or an empty PATH, still be tried as ".".
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path dir = end > start ? fs::path(dirs.substr(start, end - start)) : ".";
        const fs::path candidate = dir / name;
        if (::access(candidate.c_str(), X_OK) == 0) return fs::absolute(candidate, ec);
        start = end + 1;
    }
    return {};
}

namespace {

std::string whyNotRegular(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "Is a directory";
    if (!S_ISREG(st.st_mode)) return "Not a regular file";
    return "";
}

}  // namespace

std::string readRegularFile(const std::filesystem::path& path,
                            const std::function<bool(std::string_view)>& take) {
    struct stat st {};
    // Checked by name first, because merely opening some devices has effects; the fstat below
    // repeats the check on what was really opened, since the name may lead elsewhere by then.
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (std::string why = whyNotRegular(st); !why.empty()) return why;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::string failure = ::fstat(fd, &st) != 0 ? std::strerror(errno) : whyNotRegular(st);
    std::vector<char> buffer(failure.empty() ? 64 * 1024 : 0);
    // An interrupted read is tried again. At the end of the file n is 0 and `take` is not called,
    // so it never gets an empty piece; when it returns false the reading stops and the result is
    // still "", not an error.
    while (failure.empty()) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failure = std::strerror(errno);
        if (n <= 0 || !take({buffer.data(), static_cast<std::size_t>(n)})) break;
    }
    ::close(fd);
    return failure;
}

// O_EXCL makes the check and the creation one step, so two programs cannot both succeed; it also
// refuses a symbolic link, even a dangling one.
std::string createNewFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "";
}

// One write may take only part of the data, so the loop moves on by what was taken until nothing
// is left. A write that takes nothing sets no errno, so EIO is put there for the caller to report.
bool OutFile::writeAll(const char* data, std::size_t size) {
    if (handle_ < 0) return false;
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(handle_), data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::unique_ptr<OutFile> OutFile::open(const std::filesystem::path& path, How how, bool lock,
                                       bool ownerOnly, std::string& error, bool& held) {
    held = false;
    const mode_t mode = ownerOnly ? 0600 : 0666;
    const int base = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    bool made = false;
    if (how == How::Replace) {
        struct stat st {};
        // ENOENT from unlink is accepted: the link has gone already, which is what was wanted.
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // The link itself goes; whatever it points at is never opened.
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                error = std::strerror(errno);
                return nullptr;
            }
        }
        // Opened without O_CREAT or O_TRUNC: an existing file keeps its contents until the lock is
        // held, and a missing one goes through the exclusive creation below, which tells `made`
        // that the file is ours. O_NONBLOCK keeps a FIFO without a reader from blocking the open.
        fd = ::open(path.c_str(), base | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) how = How::New;
    } else if (how == How::Append) {
        fd = ::open(path.c_str(), base | O_APPEND | O_NONBLOCK);
    }
    if (how == How::New) {
        fd = ::open(path.c_str(), base | O_CREAT | O_EXCL, mode);
        made = fd >= 0;
    }
    if (fd < 0) {
        // O_NOFOLLOW's answer for a link where a file was asked for.
        error = errno == ELOOP ? "Is a symbolic link" : std::strerror(errno);
        return nullptr;
    }
    // Every refusal after the open goes through here, so the descriptor is closed and a file made
    // by this call is removed, while one that was there before stays. The reason is turned into a
    // string before close and unlink can change errno.
    const auto fail = [&](std::string why) {
        ::close(fd);
        if (made) ::unlink(path.c_str());
        error = std::move(why);
        return nullptr;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("Not a regular file");
    if (lock && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK alone means that somebody else has the lock; another error, such as a file
        // system without locks, leaves `held` false.
        held = errno == EWOULDBLOCK;
        return fail(held ? "being played by another game" : std::strerror(errno));
    }
    // Only once it is ours: the lock holder's file is never emptied.
    if (!made && how == How::Replace && ::ftruncate(fd, 0) != 0) return fail(std::strerror(errno));
    // Non-blocking was only for the open; from here on writes may wait as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<OutFile> file(new OutFile());
    file->handle_ = fd;
    return file;
}

OutFile::~OutFile() {
    close();
}

std::string OutFile::resize(long long size) {
    // Buffered bytes go out first, otherwise they would be written after the cut. The cut does not
    // move the write position; a file opened with Append still goes on at its new end.
    if (stream_.flush(); !stream_) return "cannot write";
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0)
        return std::strerror(errno);
    return "";
}

// The handle is cleared only after the flush, which still has to write through it. A write that
// failed earlier leaves the stream bad, so it is reported here too. Later calls, the destructor's
// included, find -1 and return true.
bool OutFile::close() {
    if (handle_ < 0) return true;
    const bool flushed = static_cast<bool>(stream_.flush());
    const bool closed = ::close(static_cast<int>(handle_)) == 0;
    handle_ = -1;
    return flushed && closed;
}

bool isHeld(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    // A flock lock belongs to the opened file, not to the process, so an OutFile this same process
    // holds on the path counts as held too.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // and a lock taken here goes with it
    return held;
}

bool isEndRequestSignal(int sig) {
    constexpr int kEnd[] = {
        SIGINT,    SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
    };
    for (int s : kEnd)
        if (s == sig) return true;
#ifdef SIGRTMIN
    // SIGRTMIN may be a value found at run time, so the range is tested here and not put in the
    // constexpr table.
    return sig >= SIGRTMIN && sig <= SIGRTMAX;
#else
    return false;
#endif
}

bool makeWakePipe(int fds[2]) {
#if defined(__linux__)
    // pipe2 sets both flags as the pipe is made, so a child started by another thread at that
    // moment cannot inherit it.
    return ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0;
#else
    if (::pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
        ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    }
    return true;
#endif
}

namespace {

// Written by the signal handler and read by the normal code, hence volatile sig_atomic_t.
volatile sig_atomic_t gEndRequest = 0;
int gEndWake[2] = {-1, -1};  // the watch's own pipe, where the caller gave none
int gEndWakeWrite = -1;      // where a request is told
void (*gEndAgain)() = nullptr;
// gEndOld[sig] means something only while gEndWatched[sig] is true.
struct sigaction gEndOld[NSIG];
bool gEndWatched[NSIG];

// Runs in signal context, so it uses only calls allowed there: write and _exit, which skips
// destructors and atexit work. The status follows the shell's custom: SIGINT (2) ends with 130.
// The flag is set before the byte is written, so whoever the byte wakes finds the request. errno
// is put back because the interrupted code may be about to read its own.
void onEndRequest(int sig) {
    if (gEndRequest) {  // asked twice: the run is not getting there by itself
        if (gEndAgain) gEndAgain();
        ::_exit(128 + sig);
    }
    gEndRequest = sig;
    const int saved = errno;
    const char b = 0;
    [[maybe_unused]] const ssize_t n = ::write(gEndWakeWrite, &b, 1);
    errno = saved;
}

void setEndHandlers(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a blocked read, write or poll returns to look. The alternate stack, where
    // the caller set one, lets the handler run whatever the stack's state.
    sa.sa_flags = SA_ONSTACK;
    for (int sig = 1; sig < NSIG; ++sig)
        if (gEndWatched[sig]) ::sigaction(sig, &sa, nullptr);
}

}  // namespace

bool watchEndRequests(int wakeWrite, void (*again)()) {
    // The pipe is made once and kept over repeated calls until unwatchEndRequests().
    if (wakeWrite < 0 && gEndWake[0] < 0 && !makeWakePipe(gEndWake)) return false;
    gEndWakeWrite = wakeWrite >= 0 ? wakeWrite : gEndWake[1];
    gEndAgain = again;
    gEndRequest = 0;
    for (int sig = 1; sig < NSIG; ++sig) {
        // A signal already watched is skipped, or a second call would save our own handler as the
        // old one and it could never be put back.
        if (!isEndRequestSignal(sig) || gEndWatched[sig]) continue;
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // nohup and the like
        gEndOld[sig] = old;
        gEndWatched[sig] = true;
    }
    setEndHandlers(onEndRequest);
    return true;
}

// The old handlers come back before the pipe closes, so no handler of ours can write to a closed
// or reused descriptor. gEndRequest is left as it is: endRequest() still tells the signal
// afterwards, until the next watchEndRequests().
void unwatchEndRequests() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (gEndWatched[sig]) ::sigaction(sig, &gEndOld[sig], nullptr), gEndWatched[sig] = false;
    if (gEndWake[0] >= 0) ::close(gEndWake[0]), ::close(gEndWake[1]);
    gEndWake[0] = gEndWake[1] = -1;
    gEndWakeWrite = -1;
    gEndAgain = nullptr;
}

void endRequestsDefault(bool on) {
    // Only watched signals change, and the saved old handlers stay untouched, so this can be
    // switched back and forth between watch and unwatch.
    setEndHandlers(on ? SIG_DFL : onEndRequest);
}

bool endRequestWatched(int sig) {
    return sig > 0 && sig < NSIG && gEndWatched[sig];
}

int endRequest() {
    return gEndRequest;
}

int endRequestFd() {
    return gEndWake[0];  // -1 where the caller's own pipe is told
}

// The pipe's non-blocking end is what stops the loop: an empty pipe makes read return -1 instead
// of waiting.
void drainEndRequestFd() {
    char buf[64];
    while (gEndWake[0] >= 0 && ::read(gEndWake[0], buf, sizeof buf) > 0) {
    }
}

#ifndef __EMSCRIPTEN__
std::string localeCodeset() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because the next setlocale call may overwrite the string it returned.
    const std::string saved = current ? current : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        codeset = ::nl_langinfo(CODESET);
    } else {
        // The first variable that is set and not empty decides, as in the C library, even if it
        // names no set; the result is then empty. "fi_FI.ISO-8859-15@euro" gives "ISO-8859-15".
        for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* v = std::getenv(var);
            if (v == nullptr || *v == '\0') continue;
            const char* dot = std::strchr(v, '.');
            if (dot) codeset.assign(dot + 1, std::strcspn(dot + 1, "@"));
            break;
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset;
}

bool upperHalfOf(const std::string& codeset, std::array<char32_t, 128>& upper) {
    // Naming the byte order keeps iconv from putting a byte order mark before the character, which
    // would spoil the test for exactly four bytes.
    const iconv_t cd = ::iconv_open("UTF-32LE", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    upper.fill(0);
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        unsigned char outBytes[8] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(outBytes);
        // There is room for two characters, so a byte that turns into more than one gives a length
        // other than 4 and stays 0. The call with null pointers below clears any state the
        // previous byte left.
        std::size_t inLeft = 1, outLeft = sizeof outBytes;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A byte that is only part of a character (a multibyte set) shows nothing alone.
        if (::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            sizeof outBytes - outLeft != 4)
            continue;
        // In ISO-8859-1 the byte 0xE4 comes out as E4 00 00 00, so upper[0x64] becomes 0xE4. The
        // top byte is made unsigned before its shift, as a shift by 24 could overflow an int.
        upper[static_cast<std::size_t>(b - 0x80)] =
            static_cast<char32_t>(outBytes[0] | outBytes[1] << 8 | outBytes[2] << 16 |
                                  static_cast<std::uint32_t>(outBytes[3]) << 24);
    }
    ::iconv_close(cd);
    return true;
}
#endif

// Works on a pollfd copy, so that os.h needs no poll.h, and copies revents back. An entry with a
// negative fd is ignored by poll and comes back with revents 0.
int waitFds(WaitFd* fds, int count, long long timeoutNanos) {
    std::vector<pollfd> p(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) p[static_cast<std::size_t>(i)] = {fds[i].fd, fds[i].events, 0};
#if defined(__linux__)
    timespec ts{};
    // 1500000000 ns becomes 1 s and 500000000 ns; a negative limit passes a null pointer, which
    // waits for ever.
    if (timeoutNanos >= 0)
        ts = timespec{static_cast<time_t>(timeoutNanos / 1000000000),
                      static_cast<long>(timeoutNanos % 1000000000)};
    const int n =
        ::ppoll(p.data(), static_cast<nfds_t>(count), timeoutNanos >= 0 ? &ts : nullptr, nullptr);
#else
    // Round up so a short wait does not turn into a busy loop.
    const int ms = timeoutNanos < 0 ? -1 : static_cast<int>((timeoutNanos + 999999) / 1000000);
    const int n = ::poll(p.data(), static_cast<nfds_t>(count), ms);
#endif
    for (int i = 0; i < count; ++i) fds[i].revents = p[static_cast<std::size_t>(i)].revents;
    return n;
}

int watchFileWrites(const std::filesystem::path& path) {
#if defined(__linux__)
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return -1;
    // A deletion wakes the waiter as well. The watch is on the file itself and not its name, so a
    // new file put in its place is not followed.
    if (::inotify_add_watch(fd, path.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    (void)path;
    return -1;
#endif
}

// The events are thrown away unread, since one file is watched and their arrival says enough. This
// needs the non-blocking descriptor watchFileWrites() gives; on a blocking one the loop would wait
// for more.
void drainFileWrites(int fd) {
    char events[4096];
    while (fd >= 0 && ::read(fd, events, sizeof events) > 0) {
    }
}

// 0.25 s becomes 250000000 ns. A signal ends the wait early with false. The events stay queued, so
// without drainFileWrites() the next wait returns at once.
bool waitFileWrites(int fd, double seconds) {
    WaitFd wait{fd, POLLIN, 0};
    return fd >= 0 && waitFds(&wait, 1, static_cast<long long>(seconds * 1e9)) > 0;
}

bool readable(int fd) {
    WaitFd wait{fd, POLLIN, 0};
    // An end of input or an error on the descriptor counts too, since a read would then not wait
    // either.
    return fd >= 0 && waitFds(&wait, 1, 0) > 0;
}

void closeFd(int fd) {
    if (fd >= 0) ::close(fd);
}

long long processId() {
    return static_cast<long long>(::getpid());
}

bool processRunning(long long pid) {
    // Signal 0 only asks and sends nothing. Any error but ESRCH, such as EPERM for another user's
    // process, means it exists. Zero and negative ids are refused first, as kill takes them for
    // process groups.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// A host runs on Linux; the browser's build has no processes to bound.
#if defined(__linux__)
void alarmIn(unsigned seconds) {
    ::alarm(seconds);
}

void boundSession(const SessionBounds& bounds) {
    auto limit = [](int what, unsigned long long n) {
        rlimit r{};
        if (n == 0 || ::getrlimit(what, &r) != 0) return;
        // Only the soft limit is set, and never above the hard one: asking for 1024 files under a
        // hard limit of 512 gives 512. Without the cap setrlimit would refuse and leave the old
        // limit.
        if (r.rlim_max != RLIM_INFINITY && r.rlim_max < n) n = r.rlim_max;
        r.rlim_cur = static_cast<rlim_t>(n);
        ::setrlimit(what, &r);
    };
    limit(RLIMIT_AS, bounds.addressSpace);
    limit(RLIMIT_FSIZE, bounds.fileSize);
    limit(RLIMIT_NOFILE, bounds.openFiles);
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);  // a session leaves no core file behind
}
#else
void alarmIn(unsigned) {}
void boundSession(const SessionBounds&) {}
#endif

void withStderrQuiet(const std::function<void()>& work) {
    // Flushed before and after, so that text buffered earlier still reaches the real stderr and
    // what `work` buffered goes to /dev/null.
    std::fflush(stderr);
    // The copy gets a number of at least 3, so it cannot land on a standard descriptor that
    // happens to be closed. If any step fails, `work` still runs, with stderr as it was.
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool quiet = saved >= 0 && null >= 0 && ::dup2(null, STDERR_FILENO) >= 0;
    if (null >= 0) ::close(null);
    work();
    if (quiet) {
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
    }
    if (saved >= 0) ::close(saved);
}

}  // namespace kr::os
