// Runs a program in this console and says what the console was set to before, while and after
// it ran: its modes, code pages, colour table, buffer, window and cursor, one line each (while:
// each state the active buffer was seen in, looked at every tenth of a second, with the
// cursor's cell), and the program's exit status. Usage: console_probe OUT "COMMAND LINE".
// console_test.sh reads them.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string consoleState(bool position) {
    const HANDLE in =
        ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE out =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD inMode = 0, outMode = 0;
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    CONSOLE_CURSOR_INFO cursor{};
    const bool read = ::GetConsoleMode(in, &inMode) && ::GetConsoleMode(out, &outMode) &&
                      ::GetConsoleScreenBufferInfoEx(out, &info) &&
                      ::GetConsoleCursorInfo(out, &cursor);
    ::CloseHandle(in);
    ::CloseHandle(out);
    if (!read) return "no console";
    char line[512];
    int n = std::snprintf(line, sizeof line,
                          "input mode %lx, output mode %lx, code pages %u/%u, buffer %dx%d, "
                          "window %d,%d-%d,%d, attributes %x, cursor %lu %s, colours",
                          inMode, outMode, ::GetConsoleCP(), ::GetConsoleOutputCP(), info.dwSize.X,
                          info.dwSize.Y, info.srWindow.Left, info.srWindow.Top, info.srWindow.Right,
                          info.srWindow.Bottom, info.wAttributes, cursor.dwSize,
                          cursor.bVisible ? "shown" : "hidden");
    for (COLORREF c : info.ColorTable)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %06lx", c);
    if (position)
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ", cursor at %d,%d",
                      info.dwCursorPosition.X, info.dwCursorPosition.Y);
    return line;
}

// Ctrl-C and Ctrl-Break are the program's: the probe outlives them to look afterwards.
BOOL WINAPI keepGoing(DWORD) {
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    ::SetConsoleCtrlHandler(keepGoing, TRUE);
    // Each line goes out as it is known, so that a test can watch the game's console.
    std::FILE* f = ::_wfopen(argv[1], L"w");
    if (!f) return 1;
    std::fprintf(f, "before: %s\n", consoleState(false).c_str());
    std::fflush(f);
    std::wstring command = argv[2];
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD status = 0xFFFFFFFF;
    std::vector<std::string> during;
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                         &pi)) {
        while (::WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT) {
            const std::string now = consoleState(true);
            if (during.size() < 1000 &&
                std::find(during.begin(), during.end(), now) == during.end()) {
                during.push_back(now);
                std::fprintf(f, "during: %s\n", now.c_str());
                std::fflush(f);
            }
        }
        ::GetExitCodeProcess(pi.hProcess, &status);
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(pi.hThread);
    }
    std::fprintf(f, "status: %ld\nafter: %s\n", static_cast<long>(status),
                 consoleState(false).c_str());
    return std::fclose(f) == 0 ? 0 : 1;
}
