// A private X server (Xvfb) for the window's tests, the game started on it, keys sent through
// XTest and the window's picture read back from the server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/raster/raster.h"

// Xlib's own types, without its headers: they define None, True and other plain names.
struct _XDisplay;

namespace kr::test {

using namespace std::chrono_literals;
using XDisplay = ::_XDisplay;
using XWindow = unsigned long;

class XServer {
  public:
    // Starts Xvfb with a screen of `screen` (width x height x depth) on a display number of
    // its own choosing; check ok() (false: no Xvfb).
    explicit XServer(const std::string& screen = "2000x1200x24");
    ~XServer();
    bool ok() const { return display_ != nullptr; }
    const std::string& name() const { return name_; }
    XDisplay* display() const { return display_; }
    std::string error;

  private:
    pid_t pid_ = -1;
    std::string name_;
    XDisplay* display_ = nullptr;
};

// How often each thread of a process (by its name and id) has been put on a CPU so far, the
// third figure of its schedstat: a thread asleep until something happens adds nothing.
std::map<std::string, long long> threadWakeups(pid_t pid);
// All of them together.
long long wakeups(pid_t pid);

// The game running on the X server, in a scratch directory of its own.
class Game {
  public:
    Game(const XServer& x, std::vector<std::string> args, std::vector<std::string> env = {});
    ~Game();

    // Waits for the game's window to be shown; false after `timeout`.
    bool waitForWindow(std::chrono::milliseconds timeout = 30s);
    // The window's picture (its whole inside) as RGBA.
    Image capture() const;
    // Waits until the window shows `want` exactly; false after `timeout`, with `last` the
    // picture seen last.
    bool waitForPicture(const Image& want, Image& last,
                        std::chrono::milliseconds timeout = 30s) const;
    // The window's title, as the window manager would show it.
    std::string title() const;
    // Where the window's inside is on the screen.
    void position(int& x, int& y) const;
    // Waits until the picture differs from `from`.
    bool waitForChange(const Image& from, std::chrono::milliseconds timeout = 30s) const;

    // Presses and releases the key of an X keysym name ("u", "Return", "Shift_L", "F12").
    void tap(const char* keysym) const;
    void press(const char* keysym, bool down) const;
    void type(const std::string& lowercase) const;
    // Asks the window to close, as a window manager does for its close button.
    void close() const;

    // Waits for the process to end; its exit status, or -1 after `timeout` (it is killed).
    int waitExit(std::chrono::milliseconds timeout = 30s);
    // Whether the process has ended, without waiting.
    bool exited();
    std::string output() const;  // what it wrote on stdout
    std::string errors() const;  // and on stderr
    const std::string& dir() const { return dir_; }
    pid_t pid() const { return pid_; }
    XWindow window() const { return window_; }
    // The raw pixel values of a rectangle of the window: cheap to poll for a change.
    std::vector<unsigned long> grabRaw(int x, int y, int width, int height) const;

  private:
    XDisplay* dpy_;
    pid_t pid_ = -1;
    std::string dir_;
    XWindow window_ = 0;
    int status_ = -1;
};

// Mismatching pixels between two pictures (all of them when the sizes differ).
long differentPixels(const Image& a, const Image& b);

// Runs a command with the given environment additions; its exit status and its output.
int runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
               std::string& out, std::string& err);

}  // namespace kr::test
