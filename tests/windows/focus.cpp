// Giving wine's window the keyboard, apart from the tests: Xlib's names (None, True, ...) would
// clash with theirs.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace kr::test {

// As xserver.h names them: XDisplay is Xlib's Display, XWindow its Window.
bool giveKeyboard(Display* dpy, unsigned long window) {
    for (int i = 0; i < 1200; ++i) {
        Window focus = 0, root = 0, parent = 0, *children = nullptr;
        int revert = 0;
        unsigned count = 0;
        XGetInputFocus(dpy, &focus, &revert);
        // The window itself or one inside it.
        for (Window w = focus; w && w != PointerRoot; w = parent) {
            if (w == window) return true;
            if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (w == root) break;
        }
        XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace kr::test
