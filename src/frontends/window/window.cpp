// The window platform: frames drawn through the rasterizer and scaled by whole multiples,
// effect steps paced at the display's refresh, keys from SDL's key presses and typed text,
// and waits that sleep in SDL until an event, a deadline or the cursor's next blink.
#include "frontends/window/window.h"

#include <SDL.h>
#ifndef _WIN32
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/catalog.h"
#include "console/cp437.h"
#include "console/frame_copy.h"
#include "console/screen_text.h"
#include "frontends/window/beep.h"
#include "frontends/window/keymap.h"
#include "frontends/window/layout.h"
#include "frontends/window/screenshot.h"
#include "frontends/window/window_manager.h"
#include "platform/os/os.h"
#include "platform/pacer/clock.h"
#include "platform/pacer/paced_platform.h"
#include "platform/raster/font_file.h"
#include "platform/raster/raster.h"

namespace kr {

namespace {

// Keys pressed and not yet taken. The console refuses keys beyond its own small queue while
// the game is busy; this only bounds what a flood can cost before it looks.
constexpr std::size_t kMaxPendingInputs = 1024;

constexpr const char* kTitle = "KalmaRitari";
// How long a note stays in the title bar.
constexpr double kNoteSeconds = 3;

constexpr const char* kNoDisplay =
    "no display to open a window on: play in a terminal (./scripts/play, or kalmaritari "
    "--terminal), or set DISPLAY or WAYLAND_DISPLAY to a running display";

// A display the player can see, or a one-line reason why there is none. Left to itself SDL
// falls back to an offscreen driver, and the game would wait for keys nobody can press; so
// only the drivers that show a window are tried, each only where its display is named (the
// Wayland driver complains about the runtime folder otherwise). SDL_VIDEODRIVER still picks
// any driver, for tests and for the curious.
bool startVideo(std::string& error) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
#ifdef _WIN32
    // Windows has the one display, always there.
    asked = "windows";
#endif
    if (asked && *asked) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    struct Driver {
        const char* name;
        const char* display;  // the variable that names its display
    };
    constexpr Driver kShown[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
    for (const Driver& d : kShown) {
        const char* display = std::getenv(d.display);
        if (!display || !*display) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, d.name);
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    }
    error = kNoDisplay;
    return false;
}

#ifdef _WIN32
// Windows sends a program without a console no signals; it closes its window.
volatile int gEndSignal = 0;
void handleEndSignals() {}
void restoreEndSignals() {}
void catchDisplayLoss(const std::function<void()>&) {}
#else
// The end signals, as the terminal takes them: the run ends through its usual path (the
// recording's end written) with 128 + N. A second one ends the program at once. The faults keep
// their default action: there is no terminal to give back.
volatile sig_atomic_t gEndSignal = 0;
// SDL's wait ends for no signal, and looking for one now and then would wake the program while
// the player does nothing: the handler writes to a pipe, and a thread asleep on it sends SDL an
// event that ends the wait.
int gWakeFds[2] = {-1, -1};
std::thread gWaker;

void onEndSignal(int sig) {
    if (gEndSignal) ::_exit(kExitSignalBase + sig);
    gEndSignal = sig;
    const char byte = 1;
    if (gWakeFds[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(gWakeFds[1], &byte, 1);
    }
}

void wakeOnSignals(int fd) {
    for (;;) {
        os::WaitFd w{fd, POLLIN, 0};
        if (os::waitFds(&w, 1, -1) < 0 && errno != EINTR) return;
        char bytes[16];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;  // closed: the end
        if (n > 0) {
            SDL_Event ev{};
            ev.type = SDL_USEREVENT;
            SDL_PushEvent(&ev);
        }
    }
}

struct sigaction gOldActions[NSIG];
bool gHandled[NSIG];

void handleEndSignals() {
    gEndSignal = 0;
    if (os::makeWakePipe(gWakeFds))
        gWaker = std::thread(wakeOnSignals, gWakeFds[0]);
    else
        gWakeFds[0] = gWakeFds[1] = -1;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!os::isEndRequestSignal(sig)) continue;
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = onEndSignal;
        sigemptyset(&sa.sa_mask);
        gHandled[sig] = ::sigaction(sig, &sa, &gOldActions[sig]) == 0;
    }
}

void restoreEndSignals() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (gHandled[sig]) ::sigaction(sig, &gOldActions[sig], nullptr), gHandled[sig] = false;
    if (gWakeFds[1] < 0) return;
    ::close(gWakeFds[1]);
    gWakeFds[1] = -1;
    if (gWaker.joinable()) gWaker.join();
    ::close(gWakeFds[0]);
    gWakeFds[0] = -1;
}

// Xlib ends the program with its own message and status 1 when the X server goes away. Its
// handler is replaced (looked up in the Xlib that SDL brought, so the window links no Xlib of
// its own), and the program ends as when the window is closed, after the caller's last words.
std::function<void()> gDisplayLost;

int onDisplayLost(void*) {
    if (gDisplayLost) gDisplayLost();
    std::fflush(stdout);
    ::_exit(kExitWindowClosed);
}

void catchDisplayLoss(const std::function<void()>& lost) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11") return;
    using Handler = int (*)(void*);
    using Setter = Handler (*)(Handler);
    auto set = reinterpret_cast<Setter>(::dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
    if (!set) return;
    gDisplayLost = lost;
    set(onDisplayLost);
}
#endif

// Whether the renderer draws through a GL that runs on the CPU (Mesa's llvmpipe and its
// kin): there it costs a hundred megabytes and a thread per core to do what SDL's own
// software renderer does in a few.
bool onSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strncmp(info.name, "opengl", 6) != 0)  // opengl, opengles2
        return false;
    constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return false;
    const std::string gl(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"})
        if (gl.find(soft) != std::string::npos) return true;
    return false;
}

// Whether the system has a device a GL could draw on: Mesa's drivers open /dev/dri, the
// proprietary ones their own devices. Without one, any GL is a software one, and loading it
// only to find that out would keep its threads and memory for the whole run.
bool graphicsDevicePresent() {
#ifdef _WIN32
    return true;  // its display drivers are always there
#else
    std::error_code ec;
    for (const char* device : {"/dev/dri", "/dev/nvidia0", "/dev/dxg"})
        if (std::filesystem::exists(device, ec)) return true;
    return false;
#endif
}

// The accelerated renderer, or SDL's software one where that cannot be made or where the
// only GL is a software one. SDL_RENDER_DRIVER still picks any renderer.
SDL_Renderer* makeRenderer(SDL_Window* window) {
    const char* asked = std::getenv("SDL_RENDER_DRIVER");
    const bool choose = !(asked && *asked);
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (choose && (!graphicsDevicePresent() || (forced && *forced && *forced != '0')))
        return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer && choose && onSoftwareGl(renderer)) {
        SDL_DestroyRenderer(renderer);
        if (SDL_Renderer* software = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE))
            return software;
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (renderer) return renderer;
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// What a window too large for the screen was reduced to, as the options that would ask for it.
std::string reducedNote(const Catalog* catalog, const window::WindowFit& fit, bool aspectAsked) {
    std::string note = cp437ToUtf8(translate(catalog, "ikkuna ei mahdu näytölle, pienennetty:"_cp));
    if (fit.scale > 0) note += " --scale " + std::to_string(fit.scale);
    if (aspectAsked && !fit.aspect) {
        if (fit.scale > 0) note += ",";
        note += " " + cp437ToUtf8(translate(catalog, "ilman --aspect"_cp));
    }
    return note;
}

class WindowPlatform final : public PacedPlatform {
  public:
    explicit WindowPlatform(const WindowOptions& options) : options_(options) {}
    ~WindowPlatform() override;

    bool open(std::string& error, std::string& warning);

    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override;
    void bell() override;
    void finish(const Frame& last) override;
    void notice(const std::string& line) override;

  private:
    // Handles every event already waiting, without blocking.
    void pump();
    // Waits for one event until `until` (or without limit) and handles it.
    void waitEvent(const Clock::time_point* until);
    bool ending() override;
    void keep(const Frame& frame) override;
    bool drawFrame(const Frame& frame) override;
    void holdUntil(Clock::time_point t) override;
    void handle(const SDL_Event& ev);
    void push(InputEvent ev);
    void render();
    void renderIfNeeded();
    bool cursorOn() const;
    void toggleFullscreen();
    void screenshot();
    // Says `note` in the title bar for a moment, outside the game's own cells.
    void showNote(const std::string& note);
    bool closed() const { return closedStatus_ >= 0; }
    void endNoteIfDue();

    // One of the window's own texts, in the run's language, as UTF-8.
    std::string say(std::string_view cp437) const {
        return cp437ToUtf8(translate(options_.catalog, cp437));
    }

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* textTexture_ = nullptr;
    SDL_Texture* graphicsTexture_ = nullptr;
    Beep beep_;
    bool sdlStarted_ = false;

    Font8x16 font_;
    Image image_;
    FrameCopy shown_;             // what the console last handed over
    FrameCopy drawn_;             // what image_ shows, but for the surface
    bool stale_ = true;           // shown_ has not been drawn yet
    bool drawnCursorOn_ = false;  // the blink phase of the picture on screen
    bool fullscreen_ = false;
    bool coverScreen_ = false;  // full screen by the window's own size, for want of a manager
    window::Rect windowed_;     // the window's place before that
    bool saidShrunk_ = false;
    std::optional<Clock::time_point> noteUntil_;  // the title bar's note goes then
    Clock::time_point blinkEpoch_ = Clock::now();

    std::deque<InputEvent> inputs_;
    int closedStatus_ = -1;
    bool finishing_ = false;
    bool finishPressed_ = false;
    bool pressHeldCtrlOrAlt_ = false;  // the last key press, whose text comes after it
};

WindowPlatform::~WindowPlatform() {
    restoreEndSignals();
    beep_.close();
    if (textTexture_) SDL_DestroyTexture(textTexture_);
    if (graphicsTexture_) SDL_DestroyTexture(graphicsTexture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

bool WindowPlatform::open(std::string& error, std::string& warning) {
    // SDL would turn SIGINT and SIGTERM into a close of the window; the window takes the end
    // signals itself (handleEndSignals), each with its own status.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The software renderer draws in the window's own pixels, not in a texture of yet another
    // renderer (SDL's default on X).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdlStarted_ = true;  // SDL_Quit is harmless after a failed start, and ends its threads
    if (!startVideo(error)) return false;
    catchDisplayLoss(options_.displayLost);
    handleEndSignals();

    // The installed game's copy of the font: <exe dir>/../share/kalmaritari, or beside the
    // program in a build tree.
    std::vector<std::string> carried;
    if (const std::filesystem::path self = os::executablePath(nullptr); !self.empty())
        for (const auto& dir : {self.parent_path() / "../share/kalmaritari", self.parent_path()})
            carried.push_back((dir / kCarriedFontName).string());
    font_ = loadDefaultFont(options_.font, warning, carried);

    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const window::WindowFit fit =
        window::fitWindow(usable.w, usable.h, options_.scale, options_.aspect);
    const window::Rect size = fit.size;
    const std::string reduced =
        fit.reduced ? reducedNote(options_.catalog, fit, options_.aspect) : "";
    options_.scale = fit.scale;
    options_.aspect = fit.aspect;
    window_ =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kTextPixelWidth / 4, kTextPixelHeight / 4);
    renderer_ = makeRenderer(window_);
    if (!renderer_) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    textTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     kTextPixelWidth, kTextPixelHeight);
    graphicsTexture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                          kGraphicsPixelWidth, kGraphicsPixelHeight);
    if (!textTexture_ || !graphicsTexture_) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetTextureScaleMode(textTexture_, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(graphicsTexture_, SDL_ScaleModeNearest);

    // Effect steps closer together than one refresh could never be seen.
    SDL_DisplayMode mode{};
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 &&
        mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    pacer_ = Pacer(std::chrono::nanoseconds(1000000000LL / hz));

    // The sound device is opened by the first bell.
    SDL_StartTextInput();
    // Shown only now: making the renderer may put a new window in the first one's place.
    SDL_ShowWindow(window_);
    shown_.palette = Palette{};
    if (!reduced.empty()) {
        std::fprintf(stderr, "kalmaritari: %s\n", reduced.c_str());
        showNote(reduced);
    }
    render();  // black until the first frame
    return true;
}

bool WindowPlatform::ending() {
    pump();
    return closed() || finishing_;
}

void WindowPlatform::keep(const Frame& frame) {
    if (shown_.take(frame)) stale_ = true;
}

bool WindowPlatform::drawFrame(const Frame&) {
    if (!stale_) return false;  // unchanged: free
    render();
    return true;
}

void WindowPlatform::holdUntil(Clock::time_point until) {
    while (!closed() && Clock::now() < until) waitEvent(&until);
}

InputEvent WindowPlatform::waitInput(double timeoutSeconds) {
    auto take = [&]() -> std::optional<InputEvent> {
        pump();
        if (closed()) return InputEvent{InputKind::Closed, {}, closedStatus_};
        if (!inputs_.empty()) {
            InputEvent ev = std::move(inputs_.front());
            inputs_.pop_front();
            return ev;
        }
        return std::nullopt;
    };
    auto sleep = [&](const Deadline& deadline) {
        // Drawn only before a real wait: a look for keys between an effect's steps must not
        // show the steps the pacer dropped, each present waiting for the vertical sync.
        if (!deadline.passed()) renderIfNeeded();
        // Wake for the cursor's next change of phase while it blinks.
        Clock::time_point until = deadline.at;
        bool timed = deadline.limited;
        if (shown_.blinking()) {
            const auto now = Clock::now();
            const auto period = fromSeconds(kCursorBlinkSeconds);
            const auto next = blinkEpoch_ + ((now - blinkEpoch_) / period + 1) * period;
            if (!timed || next < until) until = next, timed = true;
        }
        waitEvent(timed ? &until : nullptr);
    };
    return waitForInput(timeoutSeconds, take, sleep);
}

int WindowPlatform::clockHundredths() {
    return os::localClockHundredths();
}

void WindowPlatform::bell() {
    beep_.ring();
}

void WindowPlatform::finish(const Frame& last) {
    if (finishing_ || closed()) return;
    if (last.mode != DisplayMode::Text) return;
    // The last text screen (the bankruptcy line) stays until the player has read it.
    const std::string text = screenText(last, BlankRows::DropAround);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (shown_.take(last)) stale_ = true;
    renderIfNeeded();
    finishing_ = true;
    inputs_.clear();
    while (!closed() && !finishPressed_) waitEvent(nullptr);
}

void WindowPlatform::pump() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
    if (gEndSignal && closedStatus_ < 0) closedStatus_ = kExitSignalBase + gEndSignal;
    endNoteIfDue();
    beep_.closeIfDue();
}

void WindowPlatform::waitEvent(const Clock::time_point* until) {
    // Woken as well when the title bar's note is to go and when the beep's device is to close;
    // otherwise only by an event (an end signal sends one): no wakeups while nothing happens.
    endNoteIfDue();
    beep_.closeIfDue();
    Clock::time_point woken;
    for (const std::optional<Clock::time_point>& due : {noteUntil_, beep_.closeDue()})
        if (due && (!until || *due < *until)) woken = *due, until = &woken;
    SDL_Event ev;
    int ms = -1;
    if (until) {
        const auto left = *until - Clock::now();
        if (left <= Clock::duration::zero()) return;
        // Rounded up, so a wait never ends just short of its time and spins.
        ms = static_cast<int>(std::min<long long>(
            std::chrono::ceil<std::chrono::milliseconds>(left).count(), INT_MAX));
    }
    if (SDL_WaitEventTimeout(&ev, ms)) handle(ev);
    pump();
}

void WindowPlatform::push(InputEvent ev) {
    if (finishing_) {
        finishPressed_ = true;
        return;
    }
    if (inputs_.size() < kMaxPendingInputs) inputs_.push_back(std::move(ev));
}

void WindowPlatform::handle(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT:
            if (closedStatus_ < 0) closedStatus_ = kExitWindowClosed;
            break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (closedStatus_ < 0) closedStatus_ = kExitWindowClosed;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                    stale_ = true;
                    if (!closed()) render();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN: {
            pressHeldCtrlOrAlt_ = (ev.key.keysym.mod & (KMOD_CTRL | KMOD_LALT)) != 0;
            const window::KeyResult k = window::keyDown(ev.key.keysym, ev.key.repeat != 0);
            switch (k.action) {
                case window::KeyAction::None:
                    break;
                case window::KeyAction::Key:
                    push({InputKind::Key, k.key, 0});
                    break;
                case window::KeyAction::Modifier:
                    push({InputKind::Modifier, {}, 0});
                    break;
                case window::KeyAction::Interrupt:
                    if (finishing_)
                        finishPressed_ = true;
                    else if (closedStatus_ < 0)
                        closedStatus_ = kExitInterrupted;
                    break;
                case window::KeyAction::Fullscreen:
                    toggleFullscreen();
                    break;
                case window::KeyAction::Screenshot:
                    screenshot();
                    break;
            }
            break;
        }
        case SDL_TEXTINPUT:
            // With Ctrl or the left Alt held the key press has said it all. Held at the press,
            // not now: events read in one go carry the modifier's release too.
            if (pressHeldCtrlOrAlt_) break;
            for (std::string& key : window::typedKeys(ev.text.text))
                push({InputKind::Key, std::move(key), 0});
            break;
        default:
            break;
    }
}

bool WindowPlatform::cursorOn() const {
    return cursorPhaseOn(std::chrono::duration<double>(Clock::now() - blinkEpoch_).count());
}

void WindowPlatform::renderIfNeeded() {
    if (stale_ || (shown_.blinking() && cursorOn() != drawnCursorOn_)) render();
}

void WindowPlatform::render() {
    // Text screens are drawn again only where they changed since the picture was made.
    const bool on = cursorOn();
    rasterizeChanges(shown_.frame(), drawn_.frame(), drawnCursorOn_, font_, on, image_);
    drawn_.takeAllButSurface(shown_);
    drawnCursorOn_ = on;
    SDL_Texture* texture = shown_.mode == DisplayMode::Text ? textTexture_ : graphicsTexture_;
    SDL_UpdateTexture(texture, nullptr, image_.rgba.data(), image_.width * 4);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const window::Rect r =
        window::pictureRect(outW, outH, image_.width, image_.height, options_.aspect);
    if (r.w < (options_.aspect ? window::kAspectWidth : image_.width) && !saidShrunk_) {
        std::fprintf(stderr,
                     "kalmaritari: the window is smaller than the picture: shown shrunk to %d x "
                     "%d, some rows and columns of pixels left out\n",
                     r.w, r.h);
        saidShrunk_ = true;
    }
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    SDL_RenderPresent(renderer_);
    stale_ = false;
}

void WindowPlatform::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    if (fullscreen_) coverScreen_ = !window::windowManagerRuns(window_);
    if (!coverScreen_) {
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    } else if (fullscreen_) {
        // Nobody would give the window the screen: it takes the screen's place and size itself.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect screen{0, 0, windowed_.w, windowed_.h};
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
    } else {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    stale_ = true;
}

void WindowPlatform::screenshot() {
    const std::tm local = os::localTimeNow();
    std::string name;
    for (int n = 1; n < 100; ++n) {
        name = window::screenshotName(local, n);
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) break;
    }
    // The picture as it is, unscaled, with the cursor in its present phase.
    Image picture;
    rasterize(shown_.frame(), font_, cursorOn(), picture);
    std::string error;
    std::string note;
    if (window::writePng(name, picture, error)) {
        std::fprintf(stderr, "kalmaritari: picture saved as %s\n", name.c_str());
        note = say("kuva tallennettu nimellä %s"_cp);
        if (const auto at = note.find("%s"); at != std::string::npos) note.replace(at, 2, name);
    } else {
        std::fprintf(stderr, "kalmaritari: cannot save the picture: %s\n", error.c_str());
        note = say("kuvaa ei voitu tallentaa"_cp);
    }
    showNote(note);
}

void WindowPlatform::showNote(const std::string& note) {
    SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + note).c_str());
    noteUntil_ = Clock::now() + fromSeconds(kNoteSeconds);
}

void WindowPlatform::notice(const std::string& line) {
    // In the title bar until the end: the run goes on without what the note says.
    if (!window_) return;
    SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + line).c_str());
    noteUntil_.reset();
}

void WindowPlatform::endNoteIfDue() {
    if (!noteUntil_ || Clock::now() < *noteUntil_) return;
    SDL_SetWindowTitle(window_, kTitle);
    noteUntil_.reset();
}

}  // namespace

std::unique_ptr<Platform> openWindowPlatform(const WindowOptions& options, std::string& error,
                                             std::string& warning) {
    auto platform = std::make_unique<WindowPlatform>(options);
    if (!platform->open(error, warning)) return nullptr;
    return platform;
}

}  // namespace kr
