// openWindowPlatform for the program on POSIX systems: the window's module is found where the
// game is installed (<exe dir>/../lib/games/kalmaritari) or beside the program (a build tree), and
// loaded then; the module's own openWindowPlatform does the rest.
#include <system_error>

#include "frontends/window/window.h"
#include "frontends/window/window_module.h"
#include "platform/os/module.h"
#include "platform/os/os.h"

namespace kr {

std::unique_ptr<Platform> openWindowPlatform(const WindowOptions& options, std::string& error,
                                             std::string& warning) {
    const std::filesystem::path self = os::executablePath(nullptr);
    const std::filesystem::path dir =
        self.empty() ? std::filesystem::path(".") : self.parent_path();
    std::filesystem::path found;
    for (const auto& candidate :
         {dir / KR_WINDOW_MODULE_DIR / KR_WINDOW_MODULE_FILE, dir / KR_WINDOW_MODULE_FILE}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            found = candidate.lexically_normal();
            break;
        }
    }
    if (found.empty()) {
        error = std::string("the window is not installed (no ") + KR_WINDOW_MODULE_FILE + " in " +
                (dir / KR_WINDOW_MODULE_DIR).lexically_normal().string() + "): play in a terminal";
        return nullptr;
    }
    std::string why;
    const auto open =
        reinterpret_cast<WindowModuleEntry>(os::loadModuleFunction(found, kWindowModuleEntry, why));
    if (!open) {
        error = "cannot open a window: " + why;
        return nullptr;
    }
    return std::unique_ptr<Platform>(open(options, error, warning));
}

}  // namespace kr
