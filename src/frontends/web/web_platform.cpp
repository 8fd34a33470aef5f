#include "frontends/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "platform/pacer/clock.h"

// The page's side (page/library.js). Only the first two return to the event loop.
extern "C" {
void kr_js_wait_input(double milliseconds);  // < 0: until the page has a key or closes
void kr_js_hold(double milliseconds);
void kr_js_waiting(int unlimited);  // the program is about to block for input
// The picture is width x height; only the rectangle at (x, y) of it has changed.
void kr_js_show(const std::uint8_t* rgba, int width, int height, int x, int y, int rectWidth,
                int rectHeight);
// The settled screen for the page's reader region: what it adds, and all of it (UTF-8), and
// whether its wait takes any key (the page then says so).
void kr_js_read(const char* added, const char* whole, int anyKey);
int kr_js_clock();  // local time of day in hundredths of a second
void kr_js_bell();
}

namespace kr {

namespace {

// The page's display refreshes at most this often: steps faster than that are never seen.
constexpr Pacer::Time kDisplayInterval = std::chrono::nanoseconds(1000000000 / 60);
// A hold shorter than this is not worth a trip to the event loop, which takes longer.
constexpr double kShortestHoldMs = 1.0;

// Milliseconds from now until `t`, as the page's waits take them.
double msUntil(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - Clock::now()).count();
}

}  // namespace

bool WebInput::press(const WebKey& key) {
    switch (key.kind) {
        case WebKey::Kind::None:
            return false;
        case WebKey::Kind::Key:
            events_.push_back(InputEvent{InputKind::Key, key.key, 0});
            return true;
        case WebKey::Kind::Modifier:
            events_.push_back(InputEvent{InputKind::Modifier, {}, 0});
            return true;
    }
    return false;
}

bool WebInput::take(InputEvent& ev) {
    if (events_.empty()) return false;
    ev = std::move(events_.front());
    events_.pop_front();
    return true;
}

WebInput& webInput() {
    static WebInput input;
    return input;
}

namespace {
const WebPlatform* running = nullptr;
}  // namespace

WebPlatform::WebPlatform(const Font8x16& font) : PacedPlatform(kDisplayInterval), font_(font) {
    running = this;
}

WebPlatform::~WebPlatform() {
    if (running == this) running = nullptr;
}

const WebPlatform* WebPlatform::current() {
    return running;
}

bool WebPlatform::cursorPhase() {
    return cursorPhaseOn(clockHundredths() / 100.0);
}

bool WebPlatform::draw() {
    const bool phase = cursorPhase();
    const PixelRect r =
        rasterizeChanges(held_->frame(), drawn_->frame(), phase_, font_, phase, image_);
    *drawn_ = *held_;
    phase_ = phase;
    if (!takeChanges(r)) return false;
    kr_js_show(image_.rgba.data(), image_.width, image_.height, r.x, r.y, r.width, r.height);
    return true;
}

bool WebPlatform::takeChanges(const PixelRect& r) {
    if (image_.width != shown_.width || image_.height != shown_.height) {
        shown_ = image_;
        return true;
    }
    const std::size_t stride = static_cast<std::size_t>(image_.width) * 4;
    const std::size_t offset = static_cast<std::size_t>(r.x) * 4;
    const std::size_t bytes = static_cast<std::size_t>(r.width) * 4;
    bool changed = false;
    for (int y = r.y; y < r.y + r.height; ++y) {
        const std::uint8_t* from =
            image_.rgba.data() + static_cast<std::size_t>(y) * stride + offset;
        std::uint8_t* to = shown_.rgba.data() + static_cast<std::size_t>(y) * stride + offset;
        if (std::memcmp(from, to, bytes) == 0) continue;
        std::memcpy(to, from, bytes);
        changed = true;
    }
    return changed;
}

bool WebPlatform::drawFrame(const Frame& frame) {
    held_->take(frame);
    return draw();
}

void WebPlatform::holdUntil(Clock::time_point t) {
    const double left = msUntil(t);
    if (left >= kShortestHoldMs) kr_js_hold(left);
}

InputEvent WebPlatform::waitInput(double timeoutSeconds) {
    WebInput& input = webInput();
    bool announced = false;
    auto take = [&]() -> std::optional<InputEvent> {
        InputEvent ev;
        if (input.take(ev)) return ev;
        if (input.closed()) return InputEvent{InputKind::Closed, {}, kExitOk};
        return std::nullopt;
    };
    auto sleep = [&](const Deadline& deadline) {
        const double left = deadline.limited ? msUntil(deadline.at) : -1;
        if (deadline.limited && left <= 0) return;  // no trip to the event loop for no time
        if (!announced) {
            if (!deadline.limited) announce();
            kr_js_waiting(!deadline.limited);
            announced = true;
        }
        // While a typed line is read the cursor blinks: wake when its phase may turn.
        double slice = left;
        if (held_->cursorVisible) {
            const double blinkMs = kCursorBlinkSeconds * 1000;
            const double t = clockHundredths() * 10.0;
            const double toTurn = blinkMs - std::fmod(t, blinkMs) + 5;
            if (slice < 0 || toTurn < slice) slice = toTurn;
        }
        kr_js_wait_input(slice);
        if (held_->cursorVisible && cursorPhase() != phase_) draw();
    };
    return waitForInput(timeoutSeconds, take, sleep);
}

namespace {

// A settled screen's text with what its wait asks for: a menu's options, a typed line's prompt.
// The options are said once, in their line: the rows that are options lose them (a row that is
// nothing but options goes). The status rows' "|" is a picture's edge, not a word.
std::string readable(ScreenReading& reading, const Frame& frame, bool whole) {
    const std::string screen = reading.update(frame, whole);
    const bool menu = pageKind(frame.focus) == FocusKind::Menu;
    const std::string options = menu ? reading.options(frame) : std::string();
    const std::string& keys = frame.focus.menuKeys;
    std::string text;
    std::size_t from = 0;
    while (from < screen.size()) {
        const std::size_t end = screen.find('\n', from);
        std::string line = screen.substr(from, end - from);
        from = end + 1;
        if (!options.empty())
            for (std::size_t i = 0; i + 2 < line.size(); ++i)
                if (line[i] == '(' && line[i + 2] == ')' &&
                    keys.find(line[i + 1]) != std::string::npos) {
                    line.erase(i);
                    break;
                }
        std::erase(line, '|');
        while (!line.empty() && line.back() == ' ') line.pop_back();
        while (!line.empty() && line.front() == ' ') line.erase(0, 1);
        if (!line.empty()) text += line + "\n";
    }
    if (!options.empty()) text += options + "\n";
    if (frame.focus.kind == FocusKind::Line) text += reading.prompt(frame) + "\n";
    return text;
}

}  // namespace

void WebPlatform::announce() {
    const Frame frame = held_->frame();
    const std::string added = readable(reading_, frame, false);
    const FocusKind kind = pageKind(frame.focus);
    // Nothing new and the same kind of wait: the region keeps what it said.
    if (added.empty() && kind == readKind_) return;
    readKind_ = kind;
    ScreenReading fresh;
    kr_js_read(added.c_str(), readable(fresh, frame, true).c_str(), kind == FocusKind::Key);
}

int WebPlatform::clockHundredths() {
    return kr_js_clock();
}

void WebPlatform::bell() {
    kr_js_bell();
}

void WebPlatform::finish(const Frame& last) {
    held_->take(last);
    draw();
}

}  // namespace kr
