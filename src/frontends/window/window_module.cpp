// The module's entry: everything else in it stays hidden (see CMakeLists.txt).
#include "frontends/window/window_module.h"

extern "C" __attribute__((visibility("default"))) kr::Platform* kr_open_window_platform(
    const kr::WindowOptions& options, std::string& error, std::string& warning) {
    return kr::openWindowPlatform(options, error, warning).release();
}

// The loader looks it up by this name.
static_assert(sizeof(kr::WindowModuleEntry) == sizeof(&kr_open_window_platform));
