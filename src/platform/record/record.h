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
//   u 1798000000               header: when the run began, seconds since 1970 (UTC)
//   f terminal                 header: the front end it was played on
//   l en                       header: the run's language, where it is not the native one
//   k 61                       a key: its byte, or 00 and the scan code (k 00 48 is Up)
//   m                          Shift, Ctrl or Alt alone
//   p 12                       12 looks at the keyboard in a row that found nothing
//   t                          a timed wait that ran out
//   c 4512345                  a clock reading, hundredths of a second since midnight
//   x 130                      input closed; the run ends with that status
//   e                          the end: the run is over (a recording without it was cut short)
//   # ...                      a comment
//
// Header lines come before the first event. The items are in the order the game asked. Lines
// may end in CR LF. A run that was killed leaves a recording without its end line, and
// perhaps a last line without its line end: it can still be played up to its last whole line.
// Such a run, or one whose input closed ("x" then "e"), can be taken up again where it stopped:
// the file is cut back to its last item of the play and goes on from there.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/platform.h"

namespace kr {

inline constexpr const char* kRecordingMagic = "kalmaritari recording 1";

// What a run does when its recording cannot be written (a full disk, a file size limit).
enum class OnWriteError {
    Stop,      // the run ends with kExitFailure at the next look at the keyboard
    Continue,  // the run plays on, no longer recorded
};

class RecordingPlatform : public Platform {
  public:
    // Writes the first line and the header lines ("w ...", "s ...") to `out` at once.
    RecordingPlatform(Platform& inner, std::ostream& out, const std::vector<std::string>& header,
                      OnWriteError onError = OnWriteError::Stop);
    // Goes on with a recording that `out` holds up to its last item already: no header.
    RecordingPlatform(Platform& inner, std::ostream& out, OnWriteError onError);
    ~RecordingPlatform() override;  // ends the recording if the run did not

    // What led to the frame is on disk before the frame is shown: a run killed then loses no
    // key whose effect the player saw.
    void present(const Frame& frame, Pace pace) override;
    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override;
    void bell() override { inner_.bell(); }
    void finish(const Frame& last) override;
    void notice(const std::string& line) override { inner_.notice(line); }

    // Writes the end line (once) and flushes.
    void end();
    // Ends the recording as a run whose input closed with `status`, unless it has ended.
    void endClosed(int status);
    // "" while every write went through, else what went wrong ("cannot write the recording:
    // No space left on device"). Nothing is written after a failure.
    const std::string& writeError() const { return writeError_; }

  private:
    void flushPolls();
    bool flushed();  // flushes; false once a write failed
    bool written();  // false once a write failed, noting why
    Platform& inner_;
    std::ostream& out_;
    OnWriteError onError_;
    long long polls_ = 0;
    bool ended_ = false;
    std::string writeError_;
    bool noticed_ = false;  // the front end was told of the write error
};

// The header line of a run played in `lang` ("l en"), or "" for the native language, which a
// recording names by having no such line (as every recording did before it had one).
std::string languageHeaderLine(std::string_view lang, std::string_view native = "fi");
// The language a header names: its "l" line, or `native` without one.
std::string headerLanguage(const std::vector<std::pair<char, std::string>>& header,
                           std::string_view native = "fi");

struct RecordedItem {
    enum class Kind { Key, Modifier, Polls, Timeout, Clock, Closed, End, Header };
    Kind kind;
    long long value = 0;  // Polls: how many; Clock: the reading; Closed: the status; Header: tag
    std::string key;      // Header: the rest of its line
    int line = 0;
    long long end = 0;  // the offset just past its line in the input
};

struct Recording {
    std::vector<std::pair<char, std::string>> header;  // tag and the rest of its line
    std::vector<RecordedItem> items;
    std::string header1(char tag) const;  // the first header line of that tag, or ""
};

// Reads a recording item by item, holding no more of it than one line.
class RecordingReader {
  public:
    explicit RecordingReader(std::istream& in) : in_(in) {}
    // Reads the first line and the header lines; false with "line N: what is wrong" (N
    // counted from 1). Call once, first.
    bool readHeader(std::vector<std::pair<char, std::string>>& header, std::string& error);
    enum class Next {
        Item,   // `item` is the next one
        Done,   // the input ended after the end line
        Cut,    // the input ended without the end line (lastLine() is the last one read)
        Error,  // `error` says "line N: what is wrong"
    };
    Next next(RecordedItem& item, std::string& error);
    int lastLine() const { return line_; }
    // The offset just past the first line and the header lines.
    long long headerEnd() const { return headerEnd_; }

  private:
    Next parse(const std::string& text, RecordedItem& item, std::string& error);
    std::istream& in_;
    int line_ = 0;
    long long offset_ = 0;  // of the next line to read
    long long headerEnd_ = 0;
    bool ended_ = false;  // the end line was read
    bool sawEvent_ = false;
    bool pending_ = false;  // item_ was read with the header and not handed out yet
    RecordedItem item_{};
};

// Reads a whole recording; false with "line N: what is wrong" (N counted from 1) when it is
// damaged, cut short or not a recording at all.
bool parseRecording(std::istream& in, Recording& recording, std::string& error);

// Where a recording is taken up again: all of it read first, nothing changed. `keep` is its
// length up to its last item of the play (what stays; the run's end "x", "e" and a half-written
// last line go); `cutAfter` the line after which it stops without its end line, or 0. False
// with "line N: ..." when it cannot be taken up: damaged, not a recording, played to its end,
// or made with other word lists than `lists` (the rest of a "w" line; "" checks none).
struct ResumePoint {
    long long keep = 0;
    int cutAfter = 0;
};
bool findResumePoint(std::istream& in, const std::string& lists, ResumePoint& point,
                     std::string& error);

// Hands the game what was recorded. Frames and bells go to `shown` when there is one.
// When the game asks for something other than what comes next, or asks on after the end,
// the run is closed with kExitFailure and error() says where.
class ReplayPlatform : public Platform {
  public:
    explicit ReplayPlatform(const Recording& recording, Platform* shown = nullptr);
    // Plays the items as they are read, after the reader's header. A recording that stops
    // without its end line closes the run with kExitFailure there, and cutShort() says so.
    explicit ReplayPlatform(RecordingReader& reader, Platform* shown = nullptr);

    void present(const Frame& frame, Pace pace) override;
    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override;
    void bell() override;
    void finish(const Frame& last) override;

    const std::string& error() const { return error_; }
    bool finished() const { return finished_; }
    // True when every recorded item was handed out.
    bool atEnd();
    // True when nothing of the play is left: what comes next is the run's end ("x", "e"), or
    // the recording stops, or is damaged (error() says so).
    bool playedOut();
    // The line after which the recording stopped without its end line, or 0.
    int cutShort() const { return cutAfter_; }

  private:
    // The item that comes next, or null at the end of what there is (after a mismatch too).
    const RecordedItem* peek();
    void take();
    InputEvent mismatch(const char* what);
    const Recording* recording_ = nullptr;
    RecordingReader* reader_ = nullptr;
    Platform* shown_;
    std::size_t next_ = 0;    // in recording_
    RecordedItem current_{};  // from reader_
    bool haveCurrent_ = false;
    bool over_ = false;         // nothing more will be handed out
    long long pollsLeft_ = -1;  // of the current "p" item; -1 before it is begun
    std::string error_;
    bool finished_ = false;
    int cutAfter_ = 0;
};

// Takes a run up where its recording stopped. The game is handed the recorded items and shown
// nothing, at full speed; at the first thing it asks past the play it is handed over for good
// to the platform `handOver` gives (the live front end, with a recorder around it that
// appends). A mismatch, or a null from `handOver`, closes the run with kExitFailure.
class ResumingPlatform : public Platform {
  public:
    ResumingPlatform(RecordingReader& reader, std::function<Platform*()> handOver);

    void present(const Frame& frame, Pace pace) override;
    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override;
    void bell() override;
    void finish(const Frame& last) override;
    void notice(const std::string& line) override;

    bool handedOver() const { return live_ != nullptr; }
    // "" or where the recording and the run parted ("line N: ...").
    const std::string& error() const { return replay_.error(); }

  private:
    Platform* source();  // the one to ask now; null once the run cannot go on
    ReplayPlatform replay_;
    std::function<Platform*()> handOver_;
    Platform* live_ = nullptr;
    bool failed_ = false;
};

}  // namespace kr
