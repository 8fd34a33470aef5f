// What the window's display does for it: on X a full screen needs a window manager.
#pragma once

struct SDL_Window;

namespace kr::window {

// False on an X display that no window manager runs on, where asking for a full screen
// changes nothing on the screen but SDL's idea of the window's size. True elsewhere.
bool windowManagerRuns(SDL_Window* window);

}  // namespace kr::window
