// The plain front end: a settled screen's new text goes out when the game waits for a key;
// keys come in as lines, so that the terminal's own line editing, a screen reader's review
// of what was typed, or a script all work the same.
#include "frontends/plain/plain.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "console/catalog.h"
#include "console/cp437.h"
#include "console/frame_copy.h"
#include "console/keys.h"
#include "platform/os/os.h"
#include "platform/pacer/clock.h"
#include "platform/pacer/pacer.h"
#include "platform/reading/screen_reading.h"
#include "platform/vt/charset.h"

namespace kr {

namespace {

// The plain mode's own words, in code page 437 as the catalog has them.
constexpr std::string_view kPressAKey = "(paina Enter tai jotain näppäintä)"_cp;
constexpr std::string_view kRefused = "Ei käy."_cp;

// F1 as terminals send it (xterm, the Linux console, VT100 application keypad).
bool isF1(const std::string& line) {
    for (const char* seq : {"\x1bOP", "\x1b[11~", "\x1b[[A"})
        if (line.find(seq) != std::string::npos) return true;
    return false;
}

// The line without control characters, in code page 437: read as UTF-8, or in an 8-bit set
// through its table.
std::string typedBytes(const std::string& line, const GlyphSet& glyphs) {
    std::string visible;
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && glyphs.kind() == Charset::EightBit) {
            if (const char32_t u = glyphs.upper(b); u >= 0xA0) appendUtf8(visible, u);
        } else if (b >= 0x20 && b != 0x7F) {
            visible.push_back(c);
        } else if (c == '\t') {
            visible.push_back(' ');
        }
    }
    return utf8ToCp437(visible);
}

class PlainPlatform final : public Platform {
  public:
    PlainPlatform(int in, int out, const Catalog* catalog)
        : in_(in),
          out_(out),
          catalog_(catalog),
          glyphs_(glyphSetNamed(os::localeCodeset(), os::upperHalfOf)),
          echo_(!::isatty(in)) {
        // Ctrl-C and the other end requests end the run as the terminal's do: through the
        // game's end, which writes the recording's end line.
        watching_ = os::watchEndRequests();
    }
    ~PlainPlatform() override {
        if (watching_) os::unwatchEndRequests();
    }
    PlainPlatform(const PlainPlatform&) = delete;
    PlainPlatform& operator=(const PlainPlatform&) = delete;

    void present(const Frame& frame, Pace pace) override {
        shown_->take(frame);
        if (pace.holdSeconds <= 0) return;
        effect_ = true;
        // The effect is not shown, but it lasts as long as anywhere else.
        const Pacer::Decision d = pacer_.plan(pacerTime(Clock::now()), pace);
        if (d.show) pacer_.shown(pacerTime(Clock::now()));
        std::this_thread::sleep_until(clockTime(d.holdUntil));
    }

    InputEvent waitInput(double timeoutSeconds) override {
        if (!pending_.empty()) {
            InputEvent ev{InputKind::Key, std::move(pending_.front()), 0};
            pending_.pop_front();
            return ev;
        }
        if (const int sig = os::endRequest(); sig && closedStatus_ < 0)
            closedStatus_ = kExitSignalBase + sig;
        if (closedStatus_ >= 0) return InputEvent{InputKind::Closed, {}, closedStatus_};
        if (timeoutSeconds == 0) return {};
        if (timeoutSeconds > 0) {  // a timed wait: keys are read only when one is needed
            waitReadable(-1, timeoutSeconds);
            return waitInput(0);
        }
        settle(false);
        for (;;) {
            if (closedStatus_ >= 0) return waitInput(0);  // the output was lost
            const std::optional<std::string> line = readLine();
            if (!line) {
                if (closedStatus_ < 0 && !os::endRequest()) closedStatus_ = kExitHangUp;
                return waitInput(0);
            }
            if (take(*line)) return waitInput(-1);
        }
    }

    int clockHundredths() override { return os::localClockHundredths(); }
    // A note for the player is one of the lines, where it is read.
    void notice(const std::string& line) override { write(line + "\n"); }
    void bell() override { write("\a"); }
    void finish(const Frame& last) override {
        shown_->take(last);
        write(text_.update(shown_->frame(), false));
    }

  private:
    // Writes what the screen adds, or all of it, and what the wait asks for.
    void settle(bool whole) {
        const Frame f = shown_->frame();
        std::string out = text_.update(f, whole);
        const bool added = !out.empty() || whole;
        switch (f.focus.kind) {
            case FocusKind::Menu: {
                const std::string options = text_.options(f);
                if (!options.empty() &&
                    (added || options != lastOptions_ || lastKind_ != FocusKind::Menu))
                    out += options + "\n";
                lastOptions_ = options;
                break;
            }
            case FocusKind::Line:
                out += text_.prompt(f);
                break;
            case FocusKind::None:
            case FocusKind::Key:
                // After an effect (the farewell's melt) the same wait is a new one.
                if (added || lastKind_ != FocusKind::Key || effect_) out += say(kPressAKey) + "\n";
                break;
        }
        lastKind_ = f.focus.kind == FocusKind::None ? FocusKind::Key : f.focus.kind;
        effect_ = false;
        write(out);
    }

    // Turns a line read into keys for the wait; false when it asked for something else.
    bool take(const std::string& line) {
        const Focus& focus = shown_->focus;
        if (isF1(line)) {
            if (echo_) write("> F1\n");
            settle(true);
            return false;
        }
        const std::string bytes = typedBytes(line, glyphs_);
        if (focus.kind == FocusKind::Line) {
            if (echo_) write(text_.line(bytes) + "\n");
            text_.typed(bytes);
            for (char c : bytes) pending_.emplace_back(1, c);
            pending_.emplace_back(1, kEnter);
            return true;
        }
        if (echo_) write("> " + text_.line(bytes) + "\n");
        const char key = bytes.empty() ? kEnter : bytes[0];
        if (focus.kind == FocusKind::Menu) {
            const char letter = keyLetter(std::string(1, key));
            if (key == '?' && focus.menuKeys.find('?') == std::string::npos) {
                settle(true);
                return false;
            }
            if (letter == 0 || focus.menuKeys.find(letter) == std::string::npos) {
                write("\a" + say(kRefused) + " " + text_.options(shown_->frame()) + "\n");
                return false;
            }
        }
        pending_.emplace_back(1, key);
        return true;
    }

    // One of the plain mode's own texts, in the game's language.
    std::string say(std::string_view cp437) const {
        return cp437ToUtf8(translate(catalog_, cp437));
    }

    // Waits until `fd` is readable (-1: none), an end request comes or `seconds` pass (< 0:
    // no limit). False when it came back for an end request.
    bool waitReadable(int fd, double seconds) {
        os::WaitFd fds[2] = {{os::endRequestFd(), POLLIN, 0}, {fd, POLLIN, 0}};
        const int count = fd >= 0 ? 2 : 1;
        const auto until = Clock::now() + fromSeconds(seconds > 0 ? seconds : 0);
        for (;;) {
            if (os::endRequest()) return false;
            const auto now = Clock::now();
            const long long nanos = seconds < 0 ? -1 : nanosUntil(until, now);
            if (seconds >= 0 && nanos <= 0) return true;
            const int n = os::waitFds(fds, count, nanos);
            if (n < 0 && errno != EINTR) return true;  // let the read say what is wrong
            if (n > 0 && fds[0].revents) os::drainEndRequestFd();
            if (n > 0 && count == 2 && fds[1].revents) return true;
        }
    }

    std::optional<std::string> readLine() {
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            if (!waitReadable(in_, -1)) return std::nullopt;
            char buf[4096];
            const ssize_t n = ::read(in_, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                if (buffer_.empty()) return std::nullopt;
                std::string line = std::move(buffer_);
                buffer_.clear();
                return line;
            }
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Writes UTF-8 in the locale's character set.
    void write(std::string_view utf8) {
        std::string out;
        for (std::size_t i = 0; i < utf8.size();) {
            const char32_t c = detail::decodeUtf8(utf8.data(), utf8.size(), i);
            if (c == U'\n' || c == U'\a')
                out.push_back(static_cast<char>(c));
            else
                glyphs_.append(out, c < 0x20 || c == 0x7F ? U' ' : c);
        }
        std::string_view bytes = out;
        while (!bytes.empty() && !outputLost_) {
            const ssize_t n = ::write(out_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Nobody reads any more: the run ends as a lost terminal's does.
                const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
                outputLost_ = true;
                if (closedStatus_ < 0) closedStatus_ = kExitHangUp;
                const std::string line =
                    "kalmaritari: cannot write to standard output (" + why + "); the run ends\n";
                [[maybe_unused]] const ssize_t e = ::write(STDERR_FILENO, line.data(), line.size());
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    int in_, out_;
    const Catalog* catalog_;
    GlyphSet glyphs_;
    ScreenReading text_;
    bool echo_;  // the input is no terminal, which would have shown it
    std::unique_ptr<FrameCopy> shown_ = std::make_unique<FrameCopy>();
    Pacer pacer_;
    std::deque<std::string> pending_;
    std::string buffer_;
    int closedStatus_ = -1;  // the exit status once the run is to end
    bool outputLost_ = false;
    bool watching_ = false;
    bool effect_ = false;  // an effect was shown since the last wait
    std::string lastOptions_;
    FocusKind lastKind_ = FocusKind::None;
};

}  // namespace

std::unique_ptr<Platform> makePlainPlatform(int in, int out, const Catalog* catalog) {
    return std::make_unique<PlainPlatform>(in, out, catalog);
}

}  // namespace kr
