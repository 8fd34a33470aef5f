/*
 * Asks the X server whether a window manager is there by looking for the owner of one selection,
 * and answers yes wherever that question cannot be put to X.
 */
#include "frontends/window/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef KR_WINDOW_X11
#include <X11/Xlib.h>
#endif

namespace kr::window {

bool windowManagerRuns(SDL_Window* window) {
#ifdef KR_WINDOW_X11
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of info, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // Every window manager owns the selection WM_S<screen> while it runs.
    Display* display = info.info.x11.display;
    char name[32];
    SDL_snprintf(name, sizeof name, "WM_S%d", DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name, False)) != 0;
#else
    (void)window;
    return true;
#endif
}

}  // namespace kr::window
