// Placeholder until the terminal backend lands.
#include "platform/terminal/terminal.h"

namespace kr {

std::unique_ptr<Platform> openTerminalPlatform(std::string& error, int& exitStatus) {
    error = "kalmaritari: the terminal backend is not built yet";
    exitStatus = 2;
    return nullptr;
}

}  // namespace kr
