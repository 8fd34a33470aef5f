// Start-up: load the word lists, take over the terminal and run the screens.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/word_lists.h"
#include "main/driver.h"
#include "platform/terminal/terminal.h"

int main(int, char** argv) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = argv[0] ? argv[0] : "";

    static kr::GameState state;  // large (six lists of 1000 texts): not on the stack
    const std::string failure = kr::loadWordLists(state, kr::defaultWordListSource(self));
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }

    std::string error;
    int status = 0;
    std::unique_ptr<kr::Platform> platform = kr::openTerminalPlatform(error, status);
    if (!platform) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return status;
    }
    kr::Console con;
    kr::initConsole(con, *platform);
    return kr::runGame(state, con, kr::ScreenId::Title);
}
