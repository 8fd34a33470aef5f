// Runs that can be replayed: a decorator that writes down everything a platform hands the
// game (each key with the modifier presses, each clock reading, each timed wait that ran
// out), and a platform that hands the same back. The game is deterministic given these, so a
// replay goes the same way to the same screen.
//
// The recording is text, one item a line, values in decimal, key bytes in hexadecimal:
//
//   kalmaritari recording 1    the first line, always
//   w 3f2a... (six words)      header: what else the run depends on (the word lists' digests)
//   s 12345                    header: a soak career's seed
//   k 61                       a key: its byte, or 00 and the scan code (k 00 48 is Up)
//   m                          Shift, Ctrl or Alt alone
//   p 12                       12 looks at the keyboard in a row that found nothing
//   t                          a timed wait that ran out
//   c 4512345                  a clock reading, hundredths of a second since midnight
//   x 130                      input closed; the run ends with that status
//   e                          the end: the run is over (a recording without it was cut short)
//   # ...                      a comment
//
// Header lines come before the first event. The items are in the order the game asked.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/platform.h"

namespace kr {

inline constexpr const char* kRecordingMagic = "kalmaritari recording 1";

class RecordingPlatform : public Platform {
  public:
    // Writes the first line and the header lines ("w ...", "s ...") to `out` at once.
    RecordingPlatform(Platform& inner, std::ostream& out, const std::vector<std::string>& header);
    ~RecordingPlatform() override;  // ends the recording if the run did not

    void present(const Frame& frame, Pace pace) override { inner_.present(frame, pace); }
    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override;
    void bell() override { inner_.bell(); }
    void finish(const Frame& last) override;

    // Writes the end line (once) and flushes.
    void end();

  private:
    void flushPolls();
    Platform& inner_;
    std::ostream& out_;
    long long polls_ = 0;
    bool ended_ = false;
};

struct RecordedItem {
    enum class Kind { Key, Modifier, Polls, Timeout, Clock, Closed, End };
    Kind kind;
    long long value = 0;  // Polls: how many; Clock: the reading; Closed: the status
    std::string key;
    int line = 0;
};

struct Recording {
    std::vector<std::pair<char, std::string>> header;  // tag and the rest of its line
    std::vector<RecordedItem> items;
    std::string header1(char tag) const;  // the first header line of that tag, or ""
};

// Reads a recording; false with "line N: what is wrong" (N counted from 1) when it is
// damaged, cut short or not a recording at all.
bool parseRecording(std::istream& in, Recording& recording, std::string& error);

// Hands the game what was recorded. Frames and bells go to `shown` when there is one.
// When the game asks for something other than what comes next, or asks on after the end,
// the run is closed with kExitFailure and error() says where.
class ReplayPlatform : public Platform {
  public:
    explicit ReplayPlatform(const Recording& recording, Platform* shown = nullptr);

    void present(const Frame& frame, Pace pace) override;
    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override;
    void bell() override;
    void finish(const Frame& last) override;

    const std::string& error() const { return error_; }
    bool finished() const { return finished_; }
    // True when every recorded item was handed out.
    bool atEnd() const;

  private:
    InputEvent mismatch(const char* what);
    const Recording& recording_;
    Platform* shown_;
    std::size_t next_ = 0;
    long long pollsLeft_ = -1;  // of the current "p" item; -1 before it is begun
    std::string error_;
    bool finished_ = false;
};

}  // namespace kr
