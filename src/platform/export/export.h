// A replayed run as a file to show: an asciicast of the terminal's output, or an animated
// picture of the window's pixels. Pure: frames and their times in, bytes out through a stream.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "console/frame_copy.h"
#include "console/platform.h"
#include "platform/raster/raster.h"

namespace kr {

// Where the timed frames of a run go.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // `seconds` never goes down from one frame to the next.
    virtual void frame(const Frame& frame, double seconds) = 0;
    // The run is over at `seconds`; false when the output could not be written.
    virtual bool end(double seconds) = 0;
};

struct ExportTiming {
    double speed = 1;      // the run plays this many times as fast
    double idleLimit = 2;  // no pause is longer, in seconds after the speed (<= 0: no limit)
};

// Gives each frame of the run `inner` plays its time, and hands it to `sink`. A recording holds
// no time for a key, only the clock readings, the holds of the effect steps and the timed waits
// that ran out: these set the times, and a key that is not in such a wait takes kKeySeconds.
class TimedPlatform : public Platform {
  public:
    static constexpr double kKeySeconds = 0.25;
    TimedPlatform(Platform& inner, FrameSink& sink, ExportTiming timing)
        : inner_(inner), sink_(sink), timing_(timing) {}

    void present(const Frame& frame, Pace pace) override;
    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override;
    void bell() override { inner_.bell(); }
    void finish(const Frame& last) override;

    double now() const { return now_; }

  private:
    void pause(double recordedSeconds);
    Platform& inner_;
    FrameSink& sink_;
    ExportTiming timing_;
    double now_ = 0;
    int lastClock_ = -1;
    double sinceClock_ = 0;  // recorded seconds accounted for since the last clock reading
};

// Where a part of the run begins or ends: a time of the export (the speed and the idle limit
// applied), or a screen of the run, counted from 1 at its first picture: the next begins
// where the game clears the text screen after showing something and waiting for the player. The
// part begins at the start of its first screen and ends at the end of its last.
struct PartBound {
    double seconds = -1;
    int screen = 0;
    std::string text;  // as the player gave it
    bool given() const { return seconds >= 0 || screen > 0; }
};

// Only the part of the run from `from` (not given: its start) to `to` (not given: its end),
// starting at 0 on the screen shown at `from`.
class PartSink : public FrameSink {
  public:
    PartSink(std::unique_ptr<FrameSink> inner, PartBound from, PartBound to)
        : inner_(std::move(inner)), from_(std::move(from)), to_(std::move(to)) {}
    void frame(const Frame& frame, double seconds) override;
    bool end(double seconds) override;

    int screens() const { return screens_; }   // the run's so far
    double origin() const { return origin_; }  // the part's start in the run
    bool begun() const { return begun_; }
    bool endedFirst() const { return ended_ && !begun_; }  // `to` came before `from`

  private:
    void begin(double origin);
    std::unique_ptr<FrameSink> inner_;
    PartBound from_, to_;
    int screens_ = 0, clears_ = 0;
    bool textSeen_ = false, waited_ = false, begun_ = false, ended_ = false;
    double origin_ = 0, endAt_ = 0;
    FrameCopy held_;  // the frame shown before a part that begins at a time
    bool holding_ = false;
};

// asciicast v2: the 24-bit terminal renderer's bytes for each frame on an 80 x 25 terminal.
// `timestamp` is the Unix time the header gives (0 leaves it out).
std::unique_ptr<FrameSink> castWriter(std::ostream& out, const std::string& title,
                                      long long timestamp);

enum class PictureFormat { Gif, Apng };
// The window's pixels: the text screen 720 x 400, the graphics surface 640 x 400 centred on
// it, each pixel `scale` times. Only changes become frames, cropped to what changed; a frame
// shorter than kMinDelayCentiseconds gives way to the one after it. It loops.
inline constexpr int kMinDelayCentiseconds = 2;
std::unique_ptr<FrameSink> pictureWriter(std::ostream& out, PictureFormat format,
                                         const Font8x16& font, int scale);

// The picture of a frame as the animation shows it: on the text screen's size, scaled.
void exportPicture(const Frame& frame, const Font8x16& font, int scale, Image& out);

}  // namespace kr
