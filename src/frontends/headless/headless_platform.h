// A platform for tests: key presses are scripted, the clock is set by hand and only moves
// when a wait times out, and every frame shown is recorded.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace kr {

struct FrameRecord {
    DisplayMode mode;
    TextGrid grid;
    Palette palette;
    int cursorRow, cursorCol;
    bool cursorVisible;
    Pace pace;
    Focus focus;  // what the game waited for, and where a reader looks
};

class HeadlessPlatform : public Platform {
  public:
    // --- the script ---
    // A key pressed when the program next waits for input (one byte, or "\0" + scan code).
    void press(std::string key);
    // Each byte of a code page 437 text pressed in turn, then Enter when `enter` is set.
    void type(std::string_view bytes, bool enter = true);
    void modifier();  // Shift, Ctrl or Alt alone
    // Nothing is pressed during the next wait that has a time limit: it runs out.
    void idle();
    // A key typed before anything else happened: already waiting when the program looks.
    void typeAhead(std::string key);
    // A key pressed while the program is busy, as the n-th frame from now is shown.
    void pressAtFrame(int n, std::string key);
    // The time of day the clock reads from now on; a wait that runs out moves it on.
    void setClock(double secondsSinceMidnight);

    // --- what was seen ---
    const std::vector<FrameRecord>& frames() const { return frames_; }
    int bells() const { return bells_; }
    bool finished() const { return finished_; }
    // When the script runs out, a wait without a time limit reports input closed, and this
    // turns true; a wait with a time limit runs out.
    bool scriptExhausted() const { return exhausted_; }
    std::size_t scriptLeft() const { return script_.size() + pending_.size() + atFrame_.size(); }
    void clearFrames() { frames_.clear(); }

    // --- Platform ---
    void present(const Frame& frame, Pace pace) override;
    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override { return clock_; }
    void bell() override { ++bells_; }
    void finish(const Frame& last) override;

  private:
    enum class Kind { Key, Modifier, Idle };
    struct Item {
        Kind kind;
        std::string key;
    };
    struct Timed {
        long frame;
        std::string key;
    };
    std::deque<Item> script_;
    std::deque<Item> pending_;
    std::vector<Timed> atFrame_;
    std::vector<FrameRecord> frames_;
    long frameCount_ = 0;
    int clock_ = 0;
    int bells_ = 0;
    bool finished_ = false;
    bool exhausted_ = false;
};

}  // namespace kr
