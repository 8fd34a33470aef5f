// Start-up: read the command line, load the word lists, open a front end and run the screens.
#include <cstdio>
#include <memory>
#include <string>

#include "console/platform.h"
#include "core/word_lists.h"
#include "main/driver.h"
#include "main/options.h"
#include "platform/os/os.h"
#include "platform/terminal/terminal.h"

namespace {

// Every message the program reports before or after a run goes out through here.
void report(const std::string& message) {
    std::fprintf(stderr, "kalmaritari: %s\n", message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    kr::Options options;
    std::string error;
    if (!kr::parseOptions(argc, argv, options, error)) {
        report(error);
        return kr::kExitUsage;
    }
    if (options.help) {
        std::fputs(kr::helpText().c_str(), stdout);
        return kr::kExitOk;
    }
    if (options.version) {
        std::fputs(kr::versionText().c_str(), stdout);
        return kr::kExitOk;
    }

    // Six lists of 1000 texts: too large for the stack.
    auto state = std::make_unique<kr::GameState>();
    const std::string failure = kr::loadWordLists(
        *state, kr::defaultWordListSource(kr::os::executablePath(argc > 0 ? argv[0] : nullptr)));
    if (!failure.empty()) {
        report(failure);
        return kr::kExitFailure;
    }

    int status = kr::kExitOk;
    std::unique_ptr<kr::Platform> platform = kr::openTerminalPlatform(error, status);
    if (!platform) {
        report(error);
        return status;
    }
    auto con = std::make_unique<kr::Console>(*platform);
    return kr::runGame(*state, *con, kr::ScreenId::Title);
}
