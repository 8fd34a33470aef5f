// The plain front end: a settled screen's new text goes out when the game waits for a key;
// keys come in as lines, so that the terminal's own line editing, a screen reader's review
// of what was typed, or a script all work the same.
#include "frontends/plain/plain.h"

#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>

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

constexpr std::string_view kPressAKey = "(paina Enter tai jotain näppäintä)";
constexpr std::string_view kRefused = "Ei käy.";

// The output's character set from the locale: UTF-8 where it says so, else plain ASCII.
GlyphSet localeGlyphs() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        std::string name;
        for (const char* c = ::nl_langinfo(CODESET); *c; ++c)
            if (*c != '-' && *c != '_')
                name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*c))));
        utf8 = name == "UTF8";
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8 ? GlyphSet{} : GlyphSet::ascii();
}

// F1 as terminals send it (xterm, the Linux console, VT100 application keypad).
bool isF1(const std::string& line) {
    for (const char* seq : {"\x1bOP", "\x1b[11~", "\x1b[[A"})
        if (line.find(seq) != std::string::npos) return true;
    return false;
}

// The line without control characters, in code page 437.
std::string typedBytes(const std::string& line) {
    std::string visible;
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            visible.push_back(c);
        else if (c == '\t')
            visible.push_back(' ');
    return utf8ToCp437(visible);
}

class PlainPlatform final : public Platform {
  public:
    PlainPlatform(int in, int out)
        : in_(in), out_(out), glyphs_(localeGlyphs()), echo_(!::isatty(in)) {}

    void present(const Frame& frame, Pace pace) override {
        shown_->take(frame);
        if (pace.holdSeconds <= 0) return;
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
        if (closed_) return InputEvent{InputKind::Closed, {}, kExitHangUp};
        if (timeoutSeconds == 0) return {};
        if (timeoutSeconds > 0) {  // a timed wait: keys are read only when one is needed
            std::this_thread::sleep_for(fromSeconds(timeoutSeconds));
            return {};
        }
        settle(false);
        for (;;) {
            const std::optional<std::string> line = readLine();
            if (!line) {
                closed_ = true;
                return InputEvent{InputKind::Closed, {}, kExitHangUp};
            }
            if (take(*line)) return waitInput(-1);
        }
    }

    int clockHundredths() override { return os::localClockHundredths(); }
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
                if (added || lastKind_ != FocusKind::Key) out += say(kPressAKey) + "\n";
                break;
        }
        lastKind_ = f.focus.kind == FocusKind::None ? FocusKind::Key : f.focus.kind;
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
        const std::string bytes = typedBytes(line);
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

    static std::string say(std::string_view utf8) { return std::string(utf8); }

    std::optional<std::string> readLine() {
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            char buf[4096];
            const ssize_t n = ::read(in_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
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
        while (!bytes.empty()) {
            const ssize_t n = ::write(out_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // nobody reads: play on
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    int in_, out_;
    GlyphSet glyphs_;
    ScreenReading text_;
    bool echo_;  // the input is no terminal, which would have shown it
    std::unique_ptr<FrameCopy> shown_ = std::make_unique<FrameCopy>();
    Pacer pacer_;
    std::deque<std::string> pending_;
    std::string buffer_;
    bool closed_ = false;
    std::string lastOptions_;
    FocusKind lastKind_ = FocusKind::None;
};

}  // namespace

std::unique_ptr<Platform> makePlainPlatform(int in, int out) {
    return std::make_unique<PlainPlatform>(in, out);
}

}  // namespace kr
