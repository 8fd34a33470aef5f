/*
 * Starts a virtual X server and a game as child processes and drives the game from outside,
 * through one Xlib connection that the server object opens and each game object borrows. The
 * server must therefore be checked and kept alive for as long as a game uses it. After the game
 * starts, waitForWindow has to succeed before keys, pictures or a close request mean anything,
 * since it finds the window id they use and gives that window the keyboard. The game's output goes
 * to files in a scratch directory, and its exit status is kept in one field shared by the methods
 * that wait for it.
 */
#include "xserver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace kr::test {

namespace {

using Clock = std::chrono::steady_clock;

// A window that goes away between a look and a read is no reason to end the test program.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// Takes the first executable match in PATH order. The full path is needed because execv does no
// search of its own.
bool findProgram(const char* name, std::string& path) {
    const char* env = std::getenv("PATH");
    std::stringstream dirs(env ? env : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string p = dir + "/" + name;
        if (::access(p.c_str(), X_OK) == 0) {
            path = p;
            return true;
        }
    }
    return false;
}

// The pointers lead into the strings of args, so args has to outlive the result and stay
// unchanged. execv needs the null at the end to find where the list stops.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> v;
    for (std::string& a : args) v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

// "NAME=value" sets, "NAME" alone unsets.
void applyEnv(const std::vector<std::string>& env) {
    for (const std::string& e : env) {
        // Only the first equals sign splits: "A=b=c" sets A to "b=c", and "A=" sets A to an empty
        // value instead of unsetting it.
        const auto eq = e.find('=');
        if (eq == std::string::npos)
            ::unsetenv(e.c_str());
        else
            ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

void redirect(int fd, const std::string& path, int flags) {
    const int f = ::open(path.c_str(), flags, 0600);
    // If fd was closed beforehand, open may return that very number. It is then already in place,
    // and closing it would undo the redirection.
    if (f >= 0 && f != fd) {
        ::dup2(f, fd);
        ::close(f);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A signal is reported as a shell does it: SIGKILL (9) gives 137, SIGSEGV (11) gives 139. An ended
// process thus gives zero or more, which leaves -1 in status_ free to mean "not ended yet".
int statusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

std::string scratchDir() {
    // mkdtemp replaces the six X characters in this string itself, so tmpl holds the real name
    // afterwards. Failure gives an empty string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kr_window_XXXXXX").string();
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

}  // namespace

std::map<std::string, long long> threadWakeups(pid_t pid) {
    std::map<std::string, long long> byThread;
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream stat(task.path() / "schedstat"), comm(task.path() / "comm");
        long long run = 0, wait = 0, slices = 0;
        std::string name;
        // A thread can end between the listing and these reads; it is then left out.
        if (!(stat >> run >> wait >> slices) || !std::getline(comm, name)) continue;
        // The thread id keeps threads of the same name apart: two called "worker" become "worker
        // (41)" and "worker (42)" instead of overwriting each other.
        byThread[name + " (" + task.path().filename().string() + ")"] = slices;
    }
    return byThread;
}

// Only threads alive now are counted. One that ends takes its figure with it, so the sum can fall
// between two calls.
long long wakeups(pid_t pid) {
    long long total = 0;
    for (const auto& [thread, n] : threadWakeups(pid)) total += n;
    return total;
}

// Failures throw nothing: each sets error and leaves display_ null, which is what ok() looks at. A
// server already started is still ended by the destructor.
XServer::XServer(const std::string& screen) {
    std::string xvfb;
    if (!findProgram("Xvfb", xvfb)) {
        error = "Xvfb is not installed";
        return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        error = std::strerror(errno);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server writes the display number it took on fd 3.
        ::close(fds[0]);
        // If the pipe's write end already is 3, it must stay open, or the server would have
        // nowhere to write its number.
        if (fds[1] != 3) {
            ::dup2(fds[1], 3);
            ::close(fds[1]);
        }
        redirect(1, "/dev/null", O_WRONLY);
        redirect(2, "/dev/null", O_WRONLY);
        // -displayfd lets the server pick a free display, so several can run side by side.
        // -noreset keeps it from resetting itself when its last client leaves.
        std::vector<std::string> args = {xvfb,   "-displayfd", "3",   "-screen", "0",
                                         screen, "-nolisten",  "tcp", "-noreset"};
        ::execv(xvfb.c_str(), argvOf(args).data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + 30s;
    // The number may come in pieces, such as "1" and then "2\n"; only the newline shows that it is
    // complete.
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // End of file means the child has gone without a full answer. It can be seen only because
        // the parent closed its own copy of the write end above; otherwise the loop would run to
        // the deadline.
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not start";
        return;
    }
    name_ = ":" + number.substr(0, number.find('\n'));
    // The handler holds for the whole process. Xlib's default one would print the error and exit.
    XSetErrorHandler(ignoreXErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        error = "cannot connect to Xvfb on " + name_;
        return;
    }
    int event, errorBase, major, minor;
    // press() sends its keys through XTest, so a server without it is treated as not usable.
    if (!XTestQueryExtension(display_, &event, &errorBase, &major, &minor)) {
        error = "Xvfb has no XTest";
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

XServer::~XServer() {
    // The connection is closed while the server still runs, because Xlib ends the whole program
    // when it finds a connection broken.
    if (display_) XCloseDisplay(display_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int raw;
        ::waitpid(pid_, &raw, 0);
    }
}

Game::Game(const XServer& x, std::vector<std::string> args, std::vector<std::string> env)
    : dpy_(x.display()), dir_(scratchDir()) {
    args.insert(args.begin(), KR_GAME_BINARY);
    const std::string display = x.name();
    const std::string dir = dir_;
    pid_ = ::fork();
    if (pid_ == 0) {
        // Without a scratch directory this fails too, so the trouble shows up as exit status 127.
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        redirect(0, "/dev/null", O_RDONLY);
        redirect(1, dir + "/stdout", O_WRONLY | O_CREAT | O_TRUNC);
        redirect(2, dir + "/stderr", O_WRONLY | O_CREAT | O_TRUNC);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL loads X and sound libraries at run time and unloads them at its end, leaving
        // allocations the leak checker cannot name; memory errors are still caught.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        // Applied last, so the caller's entries win over the settings above, DISPLAY included.
        applyEnv(env);
        ::execv(args[0].c_str(), argvOf(args).data());
        ::_exit(127);
    }
}

Game::~Game() {
    // Once status_ is set the child has been reaped and its id may belong to another process, so
    // no signal is sent then.
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        int raw;
        ::waitpid(pid_, &raw, 0);
    }
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

bool Game::waitForWindow(std::chrono::milliseconds timeout) {
    const Atom pidAtom = XInternAtom(dpy_, "_NET_WM_PID", False);
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        int raw;
        // A game that has ended will show no window, so waiting stops at once. waitpid reports a
        // child's end only once, hence the status is stored for waitExit() and exited().
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            status_ = statusOf(raw);
            return false;
        }
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !window_; ++i) {
                Atom type;
                int format;
                unsigned long items, after;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(dpy_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                       &format, &items, &after, &data) == Success &&
                    data && items == 1) {
                    // Xlib hands over 32-bit properties as an array of C longs, even where a long
                    // has 64 bits.
                    const auto owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
                    XWindowAttributes a;
                    // A window can exist before it is shown; it is passed over until it is
                    // viewable and looked at again in the next round.
                    if (owner == pid_ && XGetWindowAttributes(dpy_, children[i], &a) &&
                        a.map_state == IsViewable)
                        window_ = children[i];
                }
                if (data) XFree(data);
            }
            if (children) XFree(children);
        }
        if (window_) {
            // Key events go to the window with the focus. XSync returns once the server has
            // handled the request, so a key sent right afterwards arrives here.
            XSetInputFocus(dpy_, window_, RevertToPointerRoot, CurrentTime);
            XSync(dpy_, False);
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

Image Game::capture() const {
    Image img;
    XWindowAttributes a;
    if (!window_ || !XGetWindowAttributes(dpy_, window_, &a)) return img;
    XImage* x = XGetImage(dpy_, window_, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!x) return img;
    img.width = a.width;
    img.height = a.height;
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    // Pixel values through the window's colour map: right for TrueColor and DirectColor alike.
    std::map<unsigned long, std::array<std::uint8_t, 3>> colours;
    for (int y = 0; y < img.height; ++y)
        for (int px = 0; px < img.width; ++px) {
            const unsigned long v = XGetPixel(x, px, y);
            auto it = colours.find(v);
            // XQueryColor is a round trip to the server, so each distinct pixel value is asked for
            // once and then taken from the map.
            if (it == colours.end()) {
                XColor c{};
                c.pixel = v;
                XQueryColor(dpy_, a.colormap, &c);
                it = colours
                         .emplace(
                             v, std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(c.red >> 8),
                                                            static_cast<std::uint8_t>(c.green >> 8),
                                                            static_cast<std::uint8_t>(c.blue >> 8)})
                         .first;
            }
            // Rows follow each other without padding: with a width of 640, the pixel at x 5, y 2
            // starts at byte (2 * 640 + 5) * 4 = 5140.
            std::uint8_t* out = &img.rgba[(static_cast<std::size_t>(y) * img.width + px) * 4];
            out[0] = it->second[0];
            out[1] = it->second[1];
            out[2] = it->second[2];
            out[3] = 255;
        }
    XDestroyImage(x);
    return img;
}

bool Game::waitForPicture(const Image& want, Image& last, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        last = capture();
        if (differentPixels(last, want) == 0) return true;
        // The time is checked after the comparison, so even a zero timeout looks once and fills
        // last.
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

bool Game::waitForChange(const Image& from, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (differentPixels(capture(), from) != 0) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

void Game::press(const char* keysym, bool down) const {
    // The name is turned into a physical key, without its modifiers. On a usual layout "A" and "a"
    // are the same key, so a capital needs Shift_L held down with press().
    const KeyCode code = XKeysymToKeycode(dpy_, XStringToKeysym(keysym));
    XTestFakeKeyEvent(dpy_, code, down ? True : False, CurrentTime);
    XFlush(dpy_);
}

void Game::tap(const char* keysym) const {
    press(keysym, true);
    press(keysym, false);
}

void Game::type(const std::string& text) const {
    for (char c : text) {
        const char name[2] = {c, 0};
        // Letters and digits are their own keysym names, but a blank has to be spelled out.
        tap(c == ' ' ? "space" : name);
    }
}

void Game::close() const {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window_;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The game decides how to end, so waitExit() is the natural next call.
    XSendEvent(dpy_, window_, False, NoEventMask, &ev);
    XFlush(dpy_);
}

int Game::waitExit(std::chrono::milliseconds timeout) {
    if (status_ >= 0) return status_;
    const auto deadline = Clock::now() + timeout;
    int raw;
    while (Clock::now() < deadline) {
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) return status_ = statusOf(raw);
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &raw, 0);
    // This call returns -1, but the real end is kept: a later call gives 137 for the kill, and the
    // destructor has nothing left to reap.
    status_ = statusOf(raw);
    return -1;
}

std::string Game::title() const {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    // The length is counted in 32-bit units, so up to 4096 bytes are read. For a text property of
    // 8-bit items, count is the number of bytes.
    if (XGetWindowProperty(dpy_, window_, XInternAtom(dpy_, "_NET_WM_NAME", False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return title;
}

void Game::position(int& x, int& y) const {
    XWindow child;
    x = y = 0;
    XTranslateCoordinates(dpy_, window_, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
}

bool Game::exited() {
    int raw;
    if (status_ < 0 && ::waitpid(pid_, &raw, WNOHANG) == pid_) status_ = statusOf(raw);
    return status_ >= 0;
}

std::string Game::output() const {
    // The file is read anew at each call, so while the game runs this gives what it has written so
    // far.
    return readFile(dir_ + "/stdout");
}

std::string Game::errors() const {
    return readFile(dir_ + "/stderr");
}

// Values come row by row, pixel (i, j) at index j * width + i, without colour lookup. The result
// is empty when the server refuses the rectangle, for instance one reaching outside the window.
std::vector<unsigned long> Game::grabRaw(int x, int y, int width, int height) const {
    std::vector<unsigned long> v;
    XImage* img = XGetImage(dpy_, window_, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return v;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) v.push_back(XGetPixel(img, i, j));
    XDestroyImage(img);
    return v;
}

long differentPixels(const Image& a, const Image& b) {
    // At least 1 is returned so that an empty picture never equals a real one; 10x10 against 10x9
    // gives 100.
    if (a.width != b.width || a.height != b.height)
        return std::max<long>(1, static_cast<long>(a.rgba.size() / 4));
    long n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        if (std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0) ++n;
    return n;
}

// Blocks without a time limit until the program ends. args[0] must be a path, as PATH is not
// searched, and the program runs in the caller's directory. Status 127 can mean that it could not
// be started.
int runProgram(const std::vector<std::string>& argsIn, const std::vector<std::string>& env,
               std::string& out, std::string& err) {
    const std::string dir = scratchDir();
    std::vector<std::string> args = argsIn;
    const pid_t pid = ::fork();
    if (pid == 0) {
        redirect(0, "/dev/null", O_RDONLY);
        redirect(1, dir + "/stdout", O_WRONLY | O_CREAT | O_TRUNC);
        redirect(2, dir + "/stderr", O_WRONLY | O_CREAT | O_TRUNC);
        // As for the game on X: what SDL leaves behind at its end is not the game's.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        applyEnv(env);
        ::execv(args[0].c_str(), argvOf(args).data());
        ::_exit(127);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    // Files, unlike pipes, cannot fill up and stall the child, so reading may wait until it has
    // ended. It must come before the directory is removed.
    out = readFile(dir + "/stdout");
    err = readFile(dir + "/stderr");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return statusOf(raw);
}

}  // namespace kr::test
