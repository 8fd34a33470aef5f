// The terminal platform's own class, shared by its source files only: lifecycle and drawing
// in terminal.cpp, keys and waits in input.cpp.
#pragma once

#include <termios.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"
#include "platform/takeover/taken_console.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/renderer.h"

namespace kr::term {

class TerminalPlatform final : public TakenConsole {
  public:
    TerminalPlatform(int in, int out, const TermCaps& caps) : in_(in), out_(out), caps_(caps) {}
    ~TerminalPlatform() override;

    bool start(std::string& error);

    void bell() override;
    void finish(const Frame& last) override;

  private:
    // --- terminal.cpp ---
    bool tooSmall() const { return rows_ < kMinRows || cols_ < kMinCols; }
    void enter();
    void leave(bool final);
    void output(std::string_view bytes);
    bool drawFrame(const Frame& frame) override;
    bool show();
    bool pictureFits() const { return rows_ >= kRows && cols_ >= kCols; }
    void querySize();
    void askTerminal();
    void useAnswers();  // what the answers so far say the terminal has

    // --- input.cpp ---
    void handleSignals();
    void stop();  // Ctrl-Z
    void readInput(short revents);
    void expireEscape();
    void take(std::vector<DecodedInput>& inputs);
    int closedStatus() override;
    bool keysPlayable() override { return !tooSmall(); }
    void sleepFor(const Deadline& deadline) override;
    void holdUntil(Clock::time_point t) override;

    int in_, out_;
    TermCaps caps_;
    termios saved_{};
    bool taken_ = false;
    bool outputDead_ = false;
    bool cutShort_ = false;  // a frame was left half-written
    bool stopAllowed_ = false;
    int closedStatus_ = -1;  // the exit status once input has ended
    int rows_ = kRows, cols_ = kCols;

    Canvas canvas_{};
    bool haveCanvas_ = false;
    // The exit picture as an image, where the terminal shows images: the surface of the frame
    // (kept for any graphics frame, as a late answer may bring images) and the one the
    // terminal shows (valid once a whole picture went out).
    bool graphics_ = false;
    bool picture_ = false;
    std::unique_ptr<Surface> surface_, shownSurface_;
    bool pictureShown_ = false;
    int cellWidth_ = 8, cellHeight_ = 16;  // pixels, from the terminal's size where it says
    TermScreen screen_;

    KeyDecoder decoder_;
    std::vector<DecodedInput> decoded_;
    Clock::time_point escapeDeadline_{};

    // The terminal's answers to the start-up questions: awaited before the first frame, and
    // taken whenever they come after it (a slow link), the way of drawing switched then.
    struct Answers {
        bool asked = false, waiting = false, done = false;
        bool sync = false, keyboard = false, graphics = false, sixel = false;
        int sixelWidth = -1, sixelHeight = -1;
        std::string font;  // the font's name, where the terminal was asked and said
    } answers_;
};

// How a write to the terminal ended.
enum class Written {
    Done,   // every byte went out
    Ended,  // an end request came first (SIGTERM, SIGINT, SIGHUP)
    Stuck,  // the terminal took nothing more before the time given
    Dead,   // the terminal is gone
};

// Writes `bytes`, waiting for the terminal to take them: without limit when giveUpSeconds
// < 0, and stopping at an end request when stopOnEnd.
Written writeOut(int fd, std::string_view bytes, bool stopOnEnd, double giveUpSeconds);

// How long the goodbye bytes may wait for a terminal that is not reading.
inline constexpr double kEndingWriteSeconds = 0.5;

}  // namespace kr::term
