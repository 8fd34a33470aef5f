// What the front ends need of the operating system beyond their own device: the local time
// and date, the program's own path, reading a regular file without blocking on anything
// else, a wake-up pipe for signal handlers and a wait on descriptors. One place to change for
// another system.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace kr::os {

// Local time of day in hundredths of a second since midnight.
int localClockHundredths();
// The local date and time now.
std::tm localTimeNow();
// Seconds on a clock that only goes forward, from any start: how long work has taken.
double steadySeconds();
// Whether standard error is a terminal, where a line can be rewritten in place.
bool stderrIsTerminal();

// The running program's own file: /proc where there is one, otherwise argv[0] resolved
// against the working directory or PATH. Empty when it cannot be found.
std::filesystem::path executablePath(const char* argv0);

// The folder the game keeps the player's runs in: $XDG_STATE_HOME/kalmaritari (else
// ~/.local/state/kalmaritari), %LOCALAPPDATA%\kalmaritari on Windows. Empty when there is none.
std::filesystem::path userStateFolder();

// Reads a regular file (symlinks followed) piece by piece, handing each piece to `take` until
// it returns false or the file ends. Anything else (a FIFO, a device, a folder) is refused
// without waiting: checked before it is opened and again on the opened descriptor, which is
// opened non-blocking. Returns "" or the reason ("Not a regular file", "Is a directory", or
// the system's words for the error).
std::string readRegularFile(const std::filesystem::path& path,
                            const std::function<bool(std::string_view)>& take);

// Makes `path` as a new empty file, failing when anything is there already. Returns "" or the
// system's words for the error.
std::string createNewFile(const std::filesystem::path& path);

// A file the game writes by itself: never opened through a symbolic link in its place (not
// even a dangling one), and, where asked, held with an exclusive lock until it is closed, so
// that a second game cannot write into it too (flock; LockFileEx on Windows). Written
// through stream(), which keeps errno (on Windows an errno-like code) from a failed write.
class OutFile {
  public:
    enum class How {
        New,      // made now: fails ("File exists") when anything is there, a link too
        Replace,  // a regular file there is emptied, a link there goes (never its target), or
                  // the file is made
        Append,   // an existing regular file, written on at its end
    };
    // Null with `error` set (the system's words) when it cannot be opened; `held` says that
    // another program holds it locked (nothing was changed then).
    static std::unique_ptr<OutFile> open(const std::filesystem::path& path, How how, bool lock,
                                         bool ownerOnly, std::string& error, bool& held);
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    std::ostream& stream() { return stream_; }
    // Cuts the file to `size` bytes; "" or the system's words.
    std::string resize(long long size);
    // Writes what is buffered and closes (the lock goes with it); false when a write failed.
    bool close();

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(OutFile& file) : file_(file) { setp(bytes_, bytes_ + sizeof bytes_); }
        int overflow(int c) override;
        int sync() override;

      private:
        OutFile& file_;
        char bytes_[4096];
    };
    OutFile() : buffer_(*this), stream_(&buffer_) {}
    bool writeAll(const char* data, std::size_t size);
    std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
    Buffer buffer_;
    std::ostream stream_;
};

// Whether another program holds `path` with OutFile's lock (false when it cannot be opened).
bool isHeld(const std::filesystem::path& path);

// Whether `sig` is one whose default action ends the program but that is no fault: SIGINT,
// SIGTERM, SIGHUP, the user, timer, profiling, I/O and power signals, SIGSTKFLT and the
// real-time signals. A front end takes these as a request to end the run.
bool isEndRequestSignal(int sig);

// A pipe whose two ends are non-blocking and closed on exec; false with errno set.
bool makeWakePipe(int fds[2]);

// Waits until one of `fds` is readable (or any event of `events`), a signal arrives or
// `timeoutNanos` pass (< 0: no limit). Returns poll's result: > 0 ready, 0 timed out,
// < 0 with errno (EINTR for a signal).
struct WaitFd {
    int fd;
    short events;
    short revents;
};
int waitFds(WaitFd* fds, int count, long long timeoutNanos);

#ifndef _WIN32
// A front end's end requests: while watched, every end request signal (above) that was not
// ignored sets endRequest() and writes a byte to `wakeWrite` (by default a pipe of the
// watch's own, whose reading end is endRequestFd()), so that a wait ends and the run goes out
// through its usual end (the recording's end line, the exit status). A second request ends
// the program at once, after `again` (the terminal gives itself back there): the run is not
// getting to its end by itself. False with errno set.
bool watchEndRequests(int wakeWrite = -1, void (*again)() = nullptr);
void unwatchEndRequests();
// While the program is stopped (Ctrl-Z) an end request takes the default action instead.
void endRequestsDefault(bool on);
bool endRequestWatched(int sig);
int endRequest();  // the first end request's signal, or 0
int endRequestFd();
void drainEndRequestFd();

// The character set the locale (LC_ALL, LC_CTYPE, LANG) names, as nl_langinfo(CODESET) gives
// it; a locale named but not installed still says which set it wants.
std::string localeCodeset();
// What bytes 0x80-0xFF of an 8-bit character set stand for (0: no character alone), read
// through iconv; false for a set iconv does not know.
bool upperHalfOf(const std::string& codeset, std::array<char32_t, 128>& upper);
#endif

// A descriptor that becomes readable when the file at `path` is written to (inotify), to wait
// on with waitFds(); -1 where the system has none (the caller then looks now and then).
// drainFileWrites() takes what it gathered; close it with closeFd().
int watchFileWrites(const std::filesystem::path& path);
void drainFileWrites(int fd);
// Waits up to `seconds` for watchFileWrites()'s descriptor: true when the file was written to.
bool waitFileWrites(int fd, double seconds);
// Whether `fd` has something to read now.
bool readable(int fd);
void closeFd(int fd);

// For a host's sessions (--host): this process's id; whether process `pid` is still there;
// SIGALRM in `seconds` (0: none); the bounds of what one session may hold.
long long processId();
bool processRunning(long long pid);
void alarmIn(unsigned seconds);
struct SessionBounds {
    unsigned long long addressSpace = 0;  // bytes; 0: left as it is
    unsigned long long fileSize = 0;      // the largest file it may write, bytes
    unsigned long long openFiles = 0;
};
void boundSession(const SessionBounds& bounds);

// Runs `work` with stderr sent to /dev/null, for libraries that report on stderr what is no
// error to the game (no sound device). Only while no other thread may write there.
void withStderrQuiet(const std::function<void()>& work);

// The folder the game keeps the player's runs in: $XDG_STATE_HOME/kalmaritari (else
// ~/.local/state/kalmaritari), %LOCALAPPDATA%\kalmaritari on Windows. Empty when there is none.
std::filesystem::path userStateFolder();

#ifdef _WIN32
// The player's own word lists on Windows: %APPDATA%\kalmaritari. Empty when there is none.
std::filesystem::path appDataFolder();

// The language of the player's Windows display language (GetUserDefaultUILanguage), as
// "en" or "fi"; empty when it cannot be told.
std::string displayLanguage();

// Whether standard output goes somewhere (a console, a file, a pipe): a program without a
// console started from Explorer has none.
bool hasStandardOutput();

// A text for the player where a program without a console shows it: a message box, unless
// KALMARITARI_NO_MESSAGE_BOX is set (tests).
void showMessage(const std::string& utf8);

// Makes the console the program was started from take its UTF-8 text (replays, --help) as
// UTF-8 until the program ends, when its own code page comes back.
void useUtf8Console();

// A fatal start-up message where a program without a console shows it: a message box,
// unless KALMARITARI_NO_MESSAGE_BOX is set (tests).
void showStartError(const std::string& utf8);
#endif

}  // namespace kr::os
