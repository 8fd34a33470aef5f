// The window as a module of its own (kalmaritari-window.so), loaded only when a window is
// opened: a game in a terminal never loads SDL and the many libraries it brings.
#pragma once

#include <string>

#include "console/platform.h"
#include "frontends/window/window.h"

namespace kr {

// The module's one entry: openWindowPlatform itself, as a plain pointer across the boundary.
inline constexpr const char* kWindowModuleEntry = "kr_open_window_platform";
using WindowModuleEntry = Platform* (*)(const WindowOptions& options, std::string& error,
                                        std::string& warning);

}  // namespace kr
