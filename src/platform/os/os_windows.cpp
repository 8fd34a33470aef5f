// The operating system on Windows: the same services as os_posix.cpp through the Win32 API.
// The descriptor waits and the end signals belong to the POSIX front ends, which are not built
// here.
#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/os/speech.h"

namespace kr::os {

namespace {

// The system's words for an error code, without the line end it puts after them.
std::string systemMessage(DWORD code) {
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
    // here, so it has to go back through LocalFree.
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The count n leaves out the terminating null. A failed lookup gives n = 0 and so an empty
    // string, which ends in the numeric fallback below.
    std::wstring w = n && text ? std::wstring(text, n) : L"";
    if (text) ::LocalFree(text);
    while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L'.')) w.pop_back();
    if (w.empty()) return "error " + std::to_string(code);
    return std::filesystem::path(w).string();  // UTF-8
}

// The game's own folder under one of the user's known folders, or an empty path when the system
// cannot name it. The folder is only named here, not created.
std::filesystem::path knownFolder(const KNOWNFOLDERID& id) {
    // CoTaskMemFree has to run whether or not the lookup succeeds, so there is no early return; it
    // accepts null.
    wchar_t* path = nullptr;
    std::filesystem::path folder;
    if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path && *path)
        folder = std::filesystem::path(path) / L"kalmaritari";
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace

int localClockHundredths() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    // Runs from 0 to 8639999 (23:59:59.99). 01:02:03.456 gives (62 * 60 + 3) * 100 + 45 = 372345;
    // the last millisecond digit is cut, not rounded.
    return ((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * 100 + t.wMilliseconds / 10;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_s(&local, &now);
    return local;
}

// Seconds from an arbitrary start, so only differences between two calls mean anything. Setting
// the system clock does not move it.
double steadySeconds() {
    LARGE_INTEGER now{}, frequency{};
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool stderrIsTerminal() {
    // A console, not any character device (NUL is one too).
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The system knows the path itself, so the argument is not needed. Empty when the path cannot be
// had.
std::filesystem::path executablePath(const char*) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A path that does not fit is cut and n then equals the buffer size, so only a smaller n
        // proves the path whole.
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
        // Doubling from 260 passes 16640 and reaches 33280, beyond the longest path Windows
        // allows; if even that is too small, the search ends.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// Hands the file to `take` in pieces of up to 64 KiB and returns "" or the reason it failed. Each
// view is good only during its call, as the next read overwrites the buffer. An empty file
// succeeds without `take` being called.
std::string readRegularFile(const std::filesystem::path& path,
                            const std::function<bool(std::string_view)>& take) {
    // Opened for reading only, sharing with writers: a list open in an editor is still read.
    // A folder cannot be opened this way; a device or pipe is told by its type.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return systemMessage(::GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "Is a directory";
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemMessage(::GetLastError());
    std::string failure = ::GetFileType(file) == FILE_TYPE_DISK ? "" : "Not a regular file";
    std::vector<char> buffer(failure.empty() ? 64 * 1024 : 0);
    while (failure.empty()) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
            failure = systemMessage(::GetLastError());
            break;
        }
        // Zero bytes is the end of the file. A `take` that returns false stops the reading early,
        // which is still a success.
        if (n == 0 || !take({buffer.data(), static_cast<std::size_t>(n)})) break;
    }
    ::CloseHandle(file);
    return failure;
}

// CREATE_NEW checks for the name and creates the file in one step, so an existing file is never
// touched: it gives an error instead. On success an empty file is left behind.
std::string createNewFile(const std::filesystem::path& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemMessage(::GetLastError());
    ::CloseHandle(file);
    return "";
}

// The lock is a byte far past any recording's end: LockFileEx's locks are mandatory, and one
// on the data would stop the lock holder's own writes through another handle.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

// Writes everything or returns false with errno set; after a failure part of the data may already
// be in the file.
bool OutFile::writeAll(const char* data, std::size_t size) {
    if (handle_ < 0) return false;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    while (size > 0) {
        DWORD n = 0;
        // WriteFile counts in 32 bits, so large data goes in pieces of at most 1 GiB: 2.5 GiB is
        // written as 1, 1 and 0.5.
        const DWORD chunk = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
        // A write that succeeds with no bytes counts as a failure, or the loop would never end.
        if (!::WriteFile(file, data, chunk, &n, nullptr) || n == 0) {
            errno = ::GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

std::unique_ptr<OutFile> OutFile::open(const std::filesystem::path& path, How how, bool lock, bool,
                                       std::string& error, bool& held) {
    held = false;
    // These are the attributes of the name itself, so a link whose target is gone still counts as
    // there.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool there = attributes != INVALID_FILE_ATTRIBUTES;
    const bool link = there && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    // Replacing a link removes the link and leaves its target alone; a new file then takes the
    // name.
    if (how == How::Replace && link && !::DeleteFileW(path.c_str())) {
        error = systemMessage(::GetLastError());
        return nullptr;
    }
    // With nothing left to replace, the file is made with CREATE_NEW, so one that appears under
    // the name in the meantime causes an error and is not overwritten.
    if (how == How::Replace && (link || !there)) how = How::New;
    if (how != How::New && link) {
        error = "Is a symbolic link";
        return nullptr;
    }
    // The link itself is opened, never followed: a name that is there counts as taken.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                how == How::New ? CREATE_NEW : OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = systemMessage(::GetLastError());
        return nullptr;
    }
    // Only a file this call created is deleted on failure; one that was there before stays.
    const bool made = how == How::New;
    // The reason is built as the argument, before CloseHandle can change the last error. Closing
    // also gives up any lock.
    const auto fail = [&](std::string why) {
        ::CloseHandle(file);
        if (made) ::DeleteFileW(path.c_str());
        error = std::move(why);
        return nullptr;
    };
    if (::GetFileType(file) != FILE_TYPE_DISK) return fail("Not a regular file");
    if (lock) {
        OVERLAPPED at{};
        at.OffsetHigh = kLockOffsetHigh;
        // Does not wait for the lock. `held` is set only when another handle has it, so the caller
        // can tell that from other failures.
        if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                          &at)) {
            held = ::GetLastError() == ERROR_LOCK_VIOLATION;
            return fail(held ? "being played by another game" : systemMessage(::GetLastError()));
        }
    }
    LARGE_INTEGER zero{};
    // Emptied only once the lock is held, so a file in use elsewhere keeps its contents. The
    // position is still 0 after opening, so the end is set there.
    if (how == How::Replace && !::SetEndOfFile(file)) return fail(systemMessage(::GetLastError()));
    if (how == How::Append && !::SetFilePointerEx(file, zero, nullptr, FILE_END))
        return fail(systemMessage(::GetLastError()));
    std::unique_ptr<OutFile> out(new OutFile());
    // From here the OutFile owns the handle and close() releases it.
    out->handle_ = reinterpret_cast<std::intptr_t>(file);
    return out;
}

OutFile::~OutFile() {
    close();
}

// Cuts or extends the file to `size` and carries on writing from its new end. Cutting 250 bytes to
// 100 puts the next write at offset 100.
std::string OutFile::resize(long long size) {
    // Buffered text belongs before the cut, so it must reach the file before the position moves.
    if (stream_.flush(); !stream_) return "cannot write";
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    LARGE_INTEGER at{}, zero{};
    at.QuadPart = size;
    if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file) ||
        !::SetFilePointerEx(file, zero, nullptr, FILE_END))
        return systemMessage(::GetLastError());
    return "";
}

// Closes once; later calls return true. The flush needs the open handle, so it comes first, and
// the handle is released even if the flush fails. The destructor drops this result, so a caller
// who needs it must call close() itself.
bool OutFile::close() {
    if (handle_ < 0) return true;
    const bool flushed = static_cast<bool>(stream_.flush());
    const bool closed = ::CloseHandle(reinterpret_cast<HANDLE>(handle_)) != 0;
    handle_ = -1;
    return flushed && closed;
}

// Tests the lock by trying to take it at the same offset as OutFile::open; the two must stay
// equal. A file that cannot be opened counts as not held.
bool isHeld(const std::filesystem::path& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    const bool held =
        !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) &&
        ::GetLastError() == ERROR_LOCK_VIOLATION;
    ::CloseHandle(file);  // and a lock taken here goes with it
    return held;
}

void withStderrQuiet(const std::function<void()>& work) {
    // Text written before the switch still goes to the real stderr; the flush after `work` sends
    // its leftovers to NUL before the descriptor is put back.
    std::fflush(stderr);
    const int saved = ::_dup(2);
    std::FILE* null = nullptr;
    // If stderr cannot be saved or redirected, `work` still runs, only not silenced.
    const bool quiet = saved >= 0 && ::freopen_s(&null, "NUL", "w", stderr) == 0;
    work();
    if (quiet) {
        std::fflush(stderr);
        ::_dup2(saved, 2);
    }
    if (saved >= 0) ::_close(saved);
}

std::filesystem::path userStateFolder() {
    return knownFolder(FOLDERID_LocalAppData);
}

std::filesystem::path appDataFolder() {
    return knownFolder(FOLDERID_RoamingAppData);
}

namespace {
// The code page to put back at exit, 0 for none. It is global because an atexit handler takes no
// arguments.
UINT gConsoleCodePage = 0;
void restoreConsoleCodePage() {
    if (gConsoleCodePage) ::SetConsoleOutputCP(gConsoleCodePage);
}
}  // namespace

// The code page belongs to the console and outlasts the program, so the old one is restored at
// exit. Nothing is registered without a console, or when UTF-8 is already set.
void useUtf8Console() {
    const UINT old = ::GetConsoleOutputCP();
    if (old == 0 || old == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
    gConsoleCodePage = old;
    std::atexit(restoreConsoleCodePage);
}

std::string displayLanguage() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (!::LCIDToLocaleName(MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                            LOCALE_NAME_MAX_LENGTH, 0))
        return "";
    // "en-US" is "en".
    std::string lang;
    // Takes the letters before the first hyphen: "fi-FI" gives "fi", "sr-Latn-RS" gives "sr".
    // Anything but a to z among them gives "", the same answer as a failed lookup.
    for (const wchar_t* c = name; *c && *c != L'-'; ++c) {
        if (*c < L'a' || *c > L'z') return "";
        lang += static_cast<char>(*c);
    }
    return lang;
}

bool hasStandardOutput() {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // The handle is null when the program was started without one, and a handle that is no longer
    // valid has an unknown type.
    return out && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN;
}

namespace {

void messageBox(const std::string& utf8, UINT icon) {
    if (const char* quiet = std::getenv("KALMARITARI_NO_MESSAGE_BOX"); quiet && *quiet) return;
    // The first call only measures. The length is passed explicitly, so n counts no terminator;
    // the wstring adds its own.
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    ::MessageBoxW(nullptr, text.c_str(), L"KalmaRitari", MB_OK | icon);
}

}  // namespace

void showStartError(const std::string& utf8) {
    messageBox(utf8, MB_ICONERROR);
}

void showMessage(const std::string& utf8) {
    messageBox(utf8, MB_ICONINFORMATION);
}

// No speech server to talk to on Windows (yet): --speak says so and the game plays on.
std::unique_ptr<Speech> openSpeechDispatcher(const std::string&, SpeechTrouble& why) {
    why = SpeechTrouble::NotBuilt;
    return nullptr;
}

}  // namespace kr::os
