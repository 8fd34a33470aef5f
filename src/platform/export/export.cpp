/*
 * Gives the frames of a replayed run their times and turns them into an asciicast or an animated
 * picture. TimedPlatform passes calls on to the platform it wraps, keeps a running time and hands
 * frames to a FrameSink with that time. A PartSink can stand between the two: it holds back frames
 * outside its bounds and shifts the rest to start at 0. CastWriter writes an event as soon as a
 * frame comes, while Animation keeps a picture until its delay is known and then gives the encoder
 * only the changed rectangle. The output is complete only after end().
 */
#include "platform/export/export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "platform/export/encoders.h"
#include "platform/vt/renderer.h"

namespace kr {

namespace {
constexpr int kHundredthsPerDay = 24 * 60 * 60 * 100;
}

// Adds a recorded stretch to two counts. sinceClock_ takes it as recorded, because it is later
// compared with clock readings; now_ takes it after the speed and then the limit. At speed 2 and
// limit 2, 10 seconds add 10 to sinceClock_ and min(5, 2) = 2 to now_.
void TimedPlatform::pause(double recordedSeconds) {
    sinceClock_ += recordedSeconds;
    double s = recordedSeconds / timing_.speed;
    if (timing_.idleLimit > 0) s = std::min(s, timing_.idleLimit);
    now_ += s;
}

void TimedPlatform::present(const Frame& frame, Pace pace) {
    // The frame is stamped before its hold is added, so the hold delays the next frame and not
    // this one.
    sink_.frame(frame, now_);
    inner_.present(frame, pace);
    pause(pace.holdSeconds);
}

InputEvent TimedPlatform::waitInput(double timeoutSeconds) {
    InputEvent ev = inner_.waitInput(timeoutSeconds);
    if (ev.kind == InputKind::Timeout && timeoutSeconds > 0) pause(timeoutSeconds);
    if (ev.kind == InputKind::Key) pause(kKeySeconds);
    return ev;
}

int TimedPlatform::clockHundredths() {
    const int h = inner_.clockHundredths();
    if (lastClock_ >= 0) {
        // The time the clock saw pass that the waits and holds do not account for (past
        // midnight the reading starts again from 0).
        const double seen =
            ((h - lastClock_) % kHundredthsPerDay + kHundredthsPerDay) % kHundredthsPerDay / 100.0;
        // With readings of 8639900 and then 100, `seen` is 2.00 seconds across midnight; if the
        // waits gave 1.5 of them, 0.5 is left to add. A negative rest is dropped, so now_ does not
        // go back.
        const double rest = seen - sinceClock_;
        if (rest > 0) {
            pause(rest);
        }
    }
    lastClock_ = h;
    // Cleared after pause(rest), which adds to it as well; cleared before, the rest would be taken
    // off the next reading's time again.
    sinceClock_ = 0;
    return h;
}

void TimedPlatform::finish(const Frame& last) {
    sink_.frame(last, now_);
    inner_.finish(last);
}

// --- asciicast ---

namespace {

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not compare as negative and
        // get escaped like control characters; they pass through unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string hexColour(int textColour) {
    const Rgb c = standardPalette()[static_cast<std::size_t>(kTextColourEntry[textColour])];
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", levelTo8Bit(c.r), levelTo8Bit(c.g),
                  levelTo8Bit(c.b));
    return hex;
}

class CastWriter : public FrameSink {
  public:
    CastWriter(std::ostream& out, const std::string& title, long long timestamp) : out_(out) {
        std::string head = "{\"version\": 2, \"width\": " + std::to_string(kCols) +
                           ", \"height\": " + std::to_string(kRows);
        if (timestamp > 0) head += ", \"timestamp\": " + std::to_string(timestamp);
        head += ", \"title\": ";
        appendJsonString(head, title);
        std::string palette;
        for (int i = 0; i < 16; ++i) palette += (i ? ":" : "") + hexColour(i);
        head += ", \"theme\": {\"fg\": \"" + hexColour(7) + "\", \"bg\": \"" + hexColour(0) +
                "\", \"palette\": \"" + palette + "\"}}\n";
        out_ << head;
        caps_.depth = ColourDepth::Direct;
    }
    void frame(const Frame& frame, double seconds) override {
        const std::string bytes = renderFrame(
            screen_, layoutView(canvasOf(frame, ColourDepth::Direct), kRows, kCols), caps_);
        // screen_ is carried from frame to frame, and a frame that yields no bytes leaves no event
        // in the file.
        if (bytes.empty()) return;
        char time[32];
        std::snprintf(time, sizeof time, "[%.6f, \"o\", ", seconds);
        std::string line = time;
        appendJsonString(line, bytes);
        line += "]\n";
        out_ << line;
    }
    bool end(double) override { return static_cast<bool>(out_.flush()); }

  private:
    std::ostream& out_;
    TermCaps caps_;
    TermScreen screen_;
};

// --- pictures ---

PixelRect changedRect(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return {0, 0, a.width, a.height};
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    const auto* pa = reinterpret_cast<const std::uint32_t*>(a.rgba.data());
    const auto* pb = reinterpret_cast<const std::uint32_t*>(b.rgba.data());
    for (int y = 0; y < a.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
        if (std::equal(pa + row, pa + row + a.width, pb + row)) continue;
        y0 = std::min(y0, y);
        y1 = y;
        // The row is known to differ somewhere, so both scans stop inside it without a bounds
        // check.
        int l = 0, r = a.width - 1;
        while (pa[row + l] == pb[row + l]) ++l;
        while (pa[row + r] == pb[row + r]) --r;
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
    }
    if (y1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// A picture passes through three stages: next_ is just drawn, pending_ waits to see whether it
// lasts long enough, and shown_ with outRect_ is the accepted frame, held until its end time is
// settled.
class Animation : public FrameSink {
  public:
    Animation(std::unique_ptr<PictureEncoder> encoder, const Font8x16& font, int scale)
        : encoder_(std::move(encoder)), font_(font), scale_(scale) {}

    void frame(const Frame& frame, double seconds) override {
        exportPicture(frame, font_, scale_, next_);
        const long long cs = std::llround(seconds * 100);
        if (havePending_ && next_.rgba == pending_.rgba) return;
        // A pending picture that lasted too little is replaced while pendingStart_ stays, so the
        // newcomer takes over its start and no time is lost. With pictures at 100, 101 and 110,
        // the first gives way and the second is pushed as 100 to 110.
        if (havePending_ && cs - pendingStart_ >= kMinDelayCentiseconds) {
            push(pending_, pendingStart_, cs);
            pendingStart_ = cs;
        } else if (!havePending_) {
            pendingStart_ = cs;
        }
        // A picture shown for less than the shortest delay gives way to the next one.
        std::swap(pending_, next_);
        havePending_ = true;
    }

    bool end(double seconds) override {
        if (havePending_) {
            // The last picture stays a while before the animation starts again.
            const long long cs = std::max(std::llround(seconds * 100), pendingStart_ + 100);
            push(pending_, pendingStart_, cs);
        }
        if (haveOut_) writeOut();
        // Without frames the encoder was not begun, so it is not finished either, and the result
        // is true.
        return ok_ && (!started_ || encoder_->finish());
    }

  private:
    void push(const Image& picture, long long start, long long end) {
        const PixelRect rect = shown_.rgba.empty() ? PixelRect{0, 0, picture.width, picture.height}
                                                   : changedRect(picture, shown_);
        if (rect.empty()) {  // a flash that came and went: the one before stays longer
            outEnd_ = end;
            return;
        }
        // Must come before shown_ and outRect_ are replaced, because writeOut() hands the encoder
        // those very members.
        if (haveOut_) writeOut();
        shown_ = picture;
        outRect_ = rect;
        outStart_ = start;
        outEnd_ = end;
        haveOut_ = true;
    }
    void writeOut() {
        if (!started_) {
            started_ = true;
            ok_ = encoder_->begin(shown_.width, shown_.height);
        }
        // The upper bound is the most that GIF's 16-bit delay holds, about 655 seconds; a longer
        // stay is cut to it.
        const long long delay =
            std::clamp<long long>(outEnd_ - outStart_, kMinDelayCentiseconds, 65535);
        if (ok_) ok_ = encoder_->frame(shown_, outRect_, static_cast<int>(delay));
        haveOut_ = false;
    }

    std::unique_ptr<PictureEncoder> encoder_;
    const Font8x16& font_;
    int scale_;
    Image next_, pending_, shown_;  // shown_: the picture as the frames written so far leave it
    long long pendingStart_ = 0;
    bool havePending_ = false;
    // The frame written next, held until its delay is known: shown_'s rectangle outRect_.
    PixelRect outRect_;
    long long outStart_ = 0, outEnd_ = 0;
    bool haveOut_ = false;
    bool started_ = false, ok_ = true;
};

}  // namespace

void PartSink::begin(double origin) {
    begun_ = true;
    origin_ = origin;
}

void PartSink::frame(const Frame& frame, double seconds) {
    // A screen begins where the game clears the text screen after it has shown something and
    // waited for the player: the effects that lead to a screen (its fade-in) belong to it, those in
    // graphics (the melt) to the one they follow.
    if (screens_ == 0) screens_ = 1;
    if (frame.mode == DisplayMode::Text) {
        if (textSeen_ && frame.clears != clears_ && waited_) {
            ++screens_;
            // The new screen needs a wait of its own before another clear can end it.
            waited_ = false;
        }
        clears_ = frame.clears;
        textSeen_ = true;
    }
    // A wait on a blank screen (the moment before the title) is a screen's lead-in.
    if (!waited_ && frame.focus.kind != FocusKind::None)
        waited_ = frame.mode == DisplayMode::Graphics ||
                  std::any_of(frame.grid.begin(), frame.grid.end(), [](const Cell& c) {
                      return c.ch != ' ' && c.ch != 0 && c.ch != 255;
                  });
    // Tested only after the counting above, so screens() goes on counting past the part's end.
    if (ended_) return;
    // A part from a time begins at the first frame at or after it, on the one shown before.
    if (!begun_ && from_.screen == 0 && seconds >= from_.seconds) {
        // With a start at 10 and frames at 8 and 12, the held one is sent at 0 and the later one
        // at 2; a frame at exactly 10 makes the held one needless. A bound not given has -1
        // seconds, which makes the origin 0. This step precedes the check of to_, so a part from
        // 10 to 11 still shows the held picture.
        begin(std::max(0.0, from_.seconds));
        if (holding_ && seconds > origin_) inner_->frame(held_.frame(), 0);
        holding_ = false;
    }
    if ((to_.screen > 0 && screens_ > to_.screen) || (to_.seconds >= 0 && seconds > to_.seconds)) {
        ended_ = true;
        // A screen bound ends when the first frame of the next screen arrives; a time bound ends
        // at its own time, though the frame that reveals it comes later.
        endAt_ = to_.screen > 0 ? seconds : to_.seconds;
        return;
    }
    if (!begun_ && from_.screen > 0) {
        if (screens_ < from_.screen) return;
        begin(seconds);
    } else if (!begun_) {  // kept: the part may begin on it
        held_.take(frame);
        holding_ = true;
        return;
    }
    inner_->frame(frame, seconds - origin_);
}

bool PartSink::end(double seconds) {
    if (!begun_ && holding_ && !ended_) {  // the part begins after the run's last picture
        begin(from_.seconds);
        inner_->frame(held_.frame(), 0);
    }
    holding_ = false;
    if (to_.seconds >= 0) seconds = std::min(seconds, to_.seconds);
    if (ended_) seconds = endAt_;
    // Kept from going below 0: a run over at 9 with a part starting at 10 gives length 0, not -1.
    return inner_->end(std::max(0.0, seconds - origin_));
}

void exportPicture(const Frame& frame, const Font8x16& font, int scale, Image& out) {
    // Kept between calls so that its buffer can be used again, one for each thread.
    static thread_local Image drawn;
    rasterize(frame, font, true, drawn);  // the cursor steady: a blink would be frames only
    const int w = kTextPixelWidth * scale, h = kTextPixelHeight * scale;
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    // Counted in unscaled pixels: a surface 640 wide on 720 gives 40, which becomes 80 at scale 2.
    // `drawn` must be no wider than the text screen and have at least as many rows, since the loop
    // below reads them all.
    const int left = (kTextPixelWidth - drawn.width) / 2;
    // Sets alpha alone, so the margins that the copy below leaves untouched come out opaque black.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    const auto* src = reinterpret_cast<const std::uint32_t*>(drawn.rgba.data());
    auto* dst = reinterpret_cast<std::uint32_t*>(out.rgba.data());
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row =
            src + static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(drawn.width);
        std::uint32_t* o =
            dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + left * scale;
        for (int x = 0; x < drawn.width * scale; ++x) o[x] = row[x / scale];
    }
}

// The header goes to `out` at once, and `out` must outlive the sink, which keeps a reference to
// it.
std::unique_ptr<FrameSink> castWriter(std::ostream& out, const std::string& title,
                                      long long timestamp) {
    return std::make_unique<CastWriter>(out, title, timestamp);
}

// The sink keeps `font` by reference, so the font must outlive it.
std::unique_ptr<FrameSink> pictureWriter(std::ostream& out, PictureFormat format,
                                         const Font8x16& font, int scale) {
    return std::make_unique<Animation>(
        format == PictureFormat::Gif ? gifEncoder(out) : apngEncoder(out), font, scale);
}

}  // namespace kr
