// The console platform: frames drawn through VT sequences or the classic console calls, keys
// from the console's key events, effect steps paced by the shared pacer. Whatever ends the
// program (its own end, Ctrl-C, Ctrl-Break, the window closed), the console is given back as
// it was found.
#include "frontends/wincon/wincon.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "frontends/wincon/cells.h"
#include "frontends/wincon/keymap.h"
#include "frontends/wincon/vt_caps.h"
#include "platform/os/os.h"
#include "platform/takeover/taken_console.h"
#include "platform/vt/farewell.h"
#include "platform/vt/renderer.h"

namespace kr {

namespace wincon {

namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
#endif
#ifndef DISABLE_NEWLINE_AUTO_RETURN
constexpr DWORD DISABLE_NEWLINE_AUTO_RETURN = 0x0008;
#endif

// The PC's cursor: an underline two scan lines of sixteen high.
constexpr DWORD kCursorSize = 13;
// How long a closing console waits for the game to give it back before the handler does, and
// then for the program to end by itself: the system ends the process after five seconds.
constexpr DWORD kCloseGraceMillis = 2500, kEndingMillis = 2000;

class ConsolePlatform;

// The control handler runs on a thread of its own: what it shares with the game.
std::mutex gLock;                    // the console's state, drawing and restoring
ConsolePlatform* gActive = nullptr;  // under gLock
std::atomic<int> gEndStatus{-1};     // an end request's exit status
HANDLE gWake = nullptr;              // set with an end request: waits wake for it
HANDLE gRestored = nullptr;          // set once the console is given back
bool gOpen = false;                  // one console platform at a time

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

bool underWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// Milliseconds to wait for `t`, rounded up so that a wait never ends just short of it.
DWORD millisUntil(Clock::time_point t) {
    const long long ns = nanosUntil(t, Clock::now());
    return static_cast<DWORD>(std::min<long long>((ns + 999'999) / 1'000'000, 0x7FFFFFFF));
}

class ConsolePlatform final : public TakenConsole {
  public:
    ConsolePlatform(HANDLE in, HANDLE out) : in_(in), out_(out) {}
    ~ConsolePlatform() override;

    bool start(std::string& error);
    void bell() override;
    void finish(const Frame& last) override;

    // Gives the console back; under gLock. Once only: drawing stops from then on.
    void restoreLocked();

  private:
    bool enterVt();
    void enterClassic();
    bool drawFrame(const Frame& frame) override;
    bool drawLocked(const Frame& frame);  // false when the console already showed it
    bool drawVt(const Frame& frame);
    bool drawClassic(const Frame& frame);
    bool showVt();
    bool writeVt(std::string_view bytes);  // false when the console is gone
    void setColours(const ColourTable& table);
    void querySize();
    bool tooSmall() const { return vt_ && (rows_ < kMinRows || cols_ < kMinCols); }
    void readEvents();
    void take(const INPUT_RECORD& record);
    void holdUntil(Clock::time_point t) override;
    int closedStatus() override { return closedStatus_ >= 0 ? closedStatus_ : gEndStatus.load(); }
    void sleepFor(const Deadline& deadline) override;

    HANDLE in_, out_;
    HANDLE buffer_ = INVALID_HANDLE_VALUE;  // the classic way's own screen buffer
    bool vt_ = false;
    bool restored_ = true;

    // What is given back.
    DWORD inMode_ = 0, outMode_ = 0;
    UINT inCodePage_ = 0, outCodePage_ = 0;
    CONSOLE_SCREEN_BUFFER_INFOEX info_{};
    bool haveInfo_ = false;
    CONSOLE_CURSOR_INFO cursor_{};

    // The VT way: as the terminal front end.
    TermCaps caps_;
    TermScreen screen_;
    Canvas canvas_{};
    bool haveCanvas_ = false;
    int rows_ = kRows, cols_ = kCols;

    // The classic way: what the buffer shows.
    ConsoleCells cells_{};
    bool cellsKnown_ = false;
    ColourTable table_{};
    bool tableKnown_ = false;
    CursorPlace cursorShown_{};
    bool cursorKnown_ = false;

    KeyReader reader_;
    int closedStatus_ = -1;
};

BOOL WINAPI onControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: {
            int none = -1;
            gEndStatus.compare_exchange_strong(none, kExitInterrupted);
            ::SetEvent(gWake);
            return TRUE;
        }
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            int none = -1;
            gEndStatus.compare_exchange_strong(none, kExitHangUp);
            ::SetEvent(gWake);
            // The process is ended once this returns: the console must be back by then, and
            // the run is given the time to end by itself (its recording's end lines), which
            // ends this thread too.
            ::WaitForSingleObject(gRestored, kCloseGraceMillis);
            {
                std::lock_guard lock(gLock);
                if (gActive) gActive->restoreLocked();
            }
            ::Sleep(kEndingMillis);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

ConsolePlatform::~ConsolePlatform() {
    {
        std::lock_guard lock(gLock);
        restoreLocked();
        gActive = nullptr;
    }
    ::SetConsoleCtrlHandler(onControl, FALSE);
    gOpen = false;
}

bool ConsolePlatform::start(std::string& error) {
    inCodePage_ = ::GetConsoleCP();
    outCodePage_ = ::GetConsoleOutputCP();
    ::GetConsoleMode(in_, &inMode_);
    ::GetConsoleMode(out_, &outMode_);
    info_.cbSize = sizeof info_;
    haveInfo_ = ::GetConsoleScreenBufferInfoEx(out_, &info_) != 0;
    ::GetConsoleCursorInfo(out_, &cursor_);

    std::lock_guard lock(gLock);
    restored_ = false;
    gActive = this;
    // Keys as key events: Ctrl-C among them (no processed input), no line editing or echo,
    // and no quick edit, whose selection would hold up every write while it lasts.
    if (!::SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS)) {
        error =
            "cannot set up the console's input (error " + std::to_string(::GetLastError()) + ")";
        restoreLocked();
        return false;
    }
    const char* way = std::getenv("KALMARITARI_CONSOLE");
    const std::string_view chosen = way ? way : "";
    // Wine's console passes VT sequences on only in part: the classic way there, unless
    // asked for.
    const bool vt = chosen == "vt" || (chosen != "classic" && !underWine());
    if (!vt || !enterVt()) {
        if (chosen == "vt") {
            error = "KALMARITARI_CONSOLE=vt, but this console takes no VT sequences";
            restoreLocked();
            return false;
        }
        enterClassic();
    }
    return true;
}

bool ConsolePlatform::enterVt() {
    const DWORD base = outMode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (!::SetConsoleMode(out_, base | DISABLE_NEWLINE_AUTO_RETURN) &&
        !::SetConsoleMode(out_, base))
        return false;
    vt_ = true;
    ::SetConsoleOutputCP(CP_UTF8);
    caps_ = vtConsoleCaps();
    querySize();
    writeVt(vtEnterBytes(caps_));
    screen_ = TermScreen{};
    return true;
}

void ConsolePlatform::enterClassic() {
    buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer_ == INVALID_HANDLE_VALUE) buffer_ = out_;  // drawn over the player's own
    // 80 x 25 as the PC's: the window first shrinks into the buffer's new size.
    CONSOLE_SCREEN_BUFFER_INFO now{};
    if (::GetConsoleScreenBufferInfo(buffer_, &now)) {
        SMALL_RECT inside{
            0, 0,
            static_cast<SHORT>(std::min<int>(now.srWindow.Right - now.srWindow.Left, kCols - 1)),
            static_cast<SHORT>(std::min<int>(now.srWindow.Bottom - now.srWindow.Top, kRows - 1))};
        ::SetConsoleWindowInfo(buffer_, TRUE, &inside);
    }
    ::SetConsoleScreenBufferSize(buffer_, COORD{kCols, kRows});
    const SMALL_RECT whole{0, 0, kCols - 1, kRows - 1};
    ::SetConsoleWindowInfo(buffer_, TRUE, &whole);
    if (buffer_ != out_) ::SetConsoleActiveScreenBuffer(buffer_);
    CONSOLE_CURSOR_INFO hidden{kCursorSize, FALSE};
    ::SetConsoleCursorInfo(buffer_, &hidden);
}

void ConsolePlatform::restoreLocked() {
    if (restored_) return;
    restored_ = true;
    if (vt_) writeVt(vtLeaveBytes(caps_));
    if (buffer_ != INVALID_HANDLE_VALUE && buffer_ != out_) {
        // Blank first: a console that repaints only what changes (wine's in a terminal)
        // would leave the game's last picture around the player's own lines.
        DWORD n = 0;
        ::FillConsoleOutputCharacterW(buffer_, L' ', kRows * kCols, COORD{0, 0}, &n);
        ::FillConsoleOutputAttribute(buffer_, 7, kRows * kCols, COORD{0, 0}, &n);
        ::SetConsoleActiveScreenBuffer(out_);
        ::CloseHandle(buffer_);
    }
    buffer_ = INVALID_HANDLE_VALUE;
    // The colour table and the window may be the console's rather than the buffer's (wine
    // fits the player's buffer to the game's window): whatever changed goes back. The VT way
    // touches neither, and a window resized meanwhile (Windows Terminal's) is the player's.
    if (haveInfo_ && !vt_) {
        CONSOLE_SCREEN_BUFFER_INFOEX now{};
        now.cbSize = sizeof now;
        if (::GetConsoleScreenBufferInfoEx(out_, &now) &&
            std::memcmp(now.ColorTable, info_.ColorTable, sizeof now.ColorTable) != 0) {
            CONSOLE_SCREEN_BUFFER_INFOEX back = now;
            std::memcpy(back.ColorTable, info_.ColorTable, sizeof back.ColorTable);
            ::SetConsoleScreenBufferInfoEx(out_, &back);
            ::SetConsoleWindowInfo(out_, TRUE, &now.srWindow);  // which that can shrink
        }
        CONSOLE_SCREEN_BUFFER_INFO size{};
        if (::GetConsoleScreenBufferInfo(out_, &size) &&
            (size.dwSize.X != info_.dwSize.X || size.dwSize.Y != info_.dwSize.Y ||
             std::memcmp(&size.srWindow, &info_.srWindow, sizeof size.srWindow) != 0)) {
            // The window within both the old size and the new while the buffer changes.
            const SMALL_RECT corner{0, 0, 0, 0};
            ::SetConsoleWindowInfo(out_, TRUE, &corner);
            ::SetConsoleScreenBufferSize(out_, info_.dwSize);
            ::SetConsoleWindowInfo(out_, TRUE, &info_.srWindow);
        }
    }
    ::SetConsoleCursorInfo(out_, &cursor_);
    // Where the player's lines go on: a console that draws in a terminal (wine) moves the
    // terminal's cursor back only when told.
    if (haveInfo_ && !vt_) ::SetConsoleCursorPosition(out_, info_.dwCursorPosition);
    ::SetConsoleMode(out_, outMode_);
    ::SetConsoleMode(in_, inMode_);
    if (outCodePage_) ::SetConsoleOutputCP(outCodePage_);
    if (inCodePage_) ::SetConsoleCP(inCodePage_);
    ::FlushConsoleInputBuffer(in_);  // type-ahead at the end is not left to the shell
    ::SetEvent(gRestored);
}

bool ConsolePlatform::drawFrame(const Frame& frame) {
    std::lock_guard lock(gLock);
    return drawLocked(frame);
}

bool ConsolePlatform::drawLocked(const Frame& frame) {
    if (restored_) return false;
    return vt_ ? drawVt(frame) : drawClassic(frame);
}

bool ConsolePlatform::drawVt(const Frame& frame) {
    canvas_ = canvasOf(frame, caps_.depth);
    haveCanvas_ = true;
    return showVt();
}

bool ConsolePlatform::showVt() {
    if (!haveCanvas_) return false;
    const TermView view =
        tooSmall() ? tooSmallNotice(rows_, cols_) : layoutView(canvas_, rows_, cols_);
    const std::string bytes = synchronized(renderFrame(screen_, view, caps_), caps_);
    if (!bytes.empty() && !writeVt(bytes) && closedStatus_ < 0) closedStatus_ = kExitHangUp;
    return !bytes.empty();
}

bool ConsolePlatform::writeVt(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD n = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 16));
        if (!::WriteFile(out_, bytes.data(), piece, &n, nullptr) || n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

bool ConsolePlatform::drawClassic(const Frame& frame) {
    bool changed = false;
    const ColourTable table = colourTable(frame);
    if (!tableKnown_ || table != table_) setColours(table), changed = true;
    const ConsoleCells cells = consoleCells(frame);
    // Only the rows that changed are written: a console redraws what it is given.
    int first = kRows, last = -1;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * kCols + c);
            if (!cellsKnown_ || cells[i] != cells_[i]) {
                first = std::min(first, r);
                last = r;
                break;
            }
        }
    }
    if (last >= 0) {
        CHAR_INFO out[kRows * kCols];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].ch);
            out[i].Attributes = cells[i].attributes;
        }
        SMALL_RECT rect{0, static_cast<SHORT>(first), kCols - 1, static_cast<SHORT>(last)};
        ::WriteConsoleOutputW(buffer_, out, COORD{kCols, kRows},
                              COORD{0, static_cast<SHORT>(first)}, &rect);
        cells_ = cells;
        cellsKnown_ = true;
        changed = true;
    }
    const CursorPlace place = cursorPlace(frame);
    if (!cursorKnown_ || !(place == cursorShown_)) {
        ::SetConsoleCursorPosition(
            buffer_, COORD{static_cast<SHORT>(place.col), static_cast<SHORT>(place.row)});
        CONSOLE_CURSOR_INFO ci{kCursorSize, place.visible ? TRUE : FALSE};
        ::SetConsoleCursorInfo(buffer_, &ci);
        cursorShown_ = place;
        cursorKnown_ = true;
    }
    return changed;
}

void ConsolePlatform::setColours(const ColourTable& table) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!::GetConsoleScreenBufferInfoEx(buffer_, &info)) return;
    const SMALL_RECT window = info.srWindow;
    for (std::size_t i = 0; i < table.size(); ++i) info.ColorTable[i] = table[i];
    info.wAttributes = 7;
    ::SetConsoleScreenBufferInfoEx(buffer_, &info);
    ::SetConsoleWindowInfo(buffer_, TRUE, &window);  // which setting the table can shrink
    table_ = table;
    tableKnown_ = true;
}

void ConsolePlatform::querySize() {
    CONSOLE_SCREEN_BUFFER_INFO now{};
    if (::GetConsoleScreenBufferInfo(out_, &now)) {
        rows_ = now.srWindow.Bottom - now.srWindow.Top + 1;
        cols_ = now.srWindow.Right - now.srWindow.Left + 1;
    }
}

void ConsolePlatform::sleepFor(const Deadline& deadline) {
    HANDLE handles[2] = {in_, gWake};
    const DWORD wait = deadline.limited ? millisUntil(deadline.at) : INFINITE;
    const DWORD got = ::WaitForMultipleObjects(2, handles, FALSE, wait);
    if (got == WAIT_OBJECT_0)
        readEvents();
    else if (got == WAIT_FAILED && closedStatus_ < 0)
        closedStatus_ = kExitHangUp;  // cannot wait on the console: never spin on it
}

void ConsolePlatform::readEvents() {
    DWORD count = 0;
    if (!::GetNumberOfConsoleInputEvents(in_, &count)) {
        if (closedStatus_ < 0) closedStatus_ = kExitHangUp;
        return;
    }
    while (count > 0) {
        INPUT_RECORD records[64];
        DWORD n = 0;
        if (!::ReadConsoleInputW(in_, records, std::min<DWORD>(count, 64), &n) || n == 0) {
            if (closedStatus_ < 0) closedStatus_ = kExitHangUp;
            return;
        }
        for (DWORD i = 0; i < n; ++i) take(records[i]);
        count -= std::min(count, n);
    }
}

void ConsolePlatform::take(const INPUT_RECORD& record) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        if (!vt_) return;
        std::lock_guard lock(gLock);
        if (restored_) return;
        querySize();
        screen_.valid = false;
        showVt();
        return;
    }
    if (record.EventType != KEY_EVENT) return;
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    KeyPress press{k.bKeyDown != 0, k.wVirtualKeyCode, k.wVirtualScanCode,
                   static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
    const KeyResult r = reader_.read(press);
    // A held key comes once per repeat.
    const int times = r.action == KeyAction::Key ? std::max<int>(k.wRepeatCount, 1) : 1;
    switch (r.action) {
        case KeyAction::None:
            return;
        case KeyAction::Interrupt:
            if (closedStatus_ < 0) closedStatus_ = kExitInterrupted;
            return;
        case KeyAction::Modifier:
            if (!tooSmall()) keys_.pushModifier();
            return;
        case KeyAction::Key:
            if (tooSmall()) {
                bell();  // the game cannot be seen: a key typed blind is not played
                return;
            }
            for (int i = 0; i < times && !keys_.full(); ++i) keys_.push(r.key);
            return;
    }
}

void ConsolePlatform::holdUntil(Clock::time_point t) {
    // Keys pressed meanwhile are read, so that Ctrl-C ends even a long effect.
    for (;;) {
        if (Clock::now() >= t || closedStatus() >= 0) return;
        HANDLE handles[2] = {in_, gWake};
        const DWORD got = ::WaitForMultipleObjects(2, handles, FALSE, millisUntil(t));
        if (got == WAIT_OBJECT_0)
            readEvents();
        else if (got == WAIT_FAILED)
            return;
    }
}

void ConsolePlatform::bell() {
    std::lock_guard lock(gLock);
    if (restored_) return;
    if (vt_)
        writeVt("\a");
    else
        ::MessageBeep(MB_OK);  // Beep() would hold the game for the sound's length
}

void ConsolePlatform::finish(const Frame& last) {
    if (finished_) return;
    finished_ = true;
    {
        std::lock_guard lock(gLock);
        restoreLocked();
    }
    if (last.mode != DisplayMode::Text) return;
    // The last text screen (the bankruptcy line) stays readable in the console after the
    // program, in the console's own buffer and colours.
    const std::wstring text = widen(farewellText(last, "\r\n"));
    DWORD n = 0;
    if (!text.empty())
        ::WriteConsoleW(out_, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

}  // namespace

}  // namespace wincon

std::unique_ptr<Platform> openWinConsolePlatform(std::string& error, int& status) {
    using namespace wincon;
    status = kExitUsage;
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (in == INVALID_HANDLE_VALUE || !in || !::GetConsoleMode(in, &mode)) {
        error =
            "standard input is not a console; start the game in a console (cmd, PowerShell, "
            "Windows Terminal)";
        return nullptr;
    }
    if (out == INVALID_HANDLE_VALUE || !out || !::GetConsoleMode(out, &mode)) {
        error =
            "standard output is not a console; start the game in a console (cmd, "
            "PowerShell, Windows Terminal)";
        return nullptr;
    }
    status = kExitFailure;
    if (gOpen) {
        error = "the console is already in use";
        return nullptr;
    }
    if (!gWake) gWake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!gRestored) gRestored = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!gWake || !gRestored) {
        error = "cannot make the events the console's handler wakes the game with";
        return nullptr;
    }
    ::ResetEvent(gRestored);
    auto platform = std::make_unique<ConsolePlatform>(in, out);
    // Before the console changes: from then on, whatever ends the program gives it back.
    ::SetConsoleCtrlHandler(onControl, TRUE);
    gOpen = true;
    if (!platform->start(error)) return nullptr;
    return platform;
}

}  // namespace kr
