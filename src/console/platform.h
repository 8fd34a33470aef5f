// The console model's port: what it asks of any front end (a terminal, a window, a web page,
// the headless test double). The model owns this contract; front ends implement it and
// nothing in the game knows which one it runs on.
//
// The model blocks in exactly two places, and a front end must keep both:
//  - waitInput() with a deadline: the call returns only when a key or a modifier was pressed,
//    the deadline passed or input closed. A front end may sleep, pump its events or (in a
//    browser, through Asyncify) unwind to the event loop meanwhile.
//  - present() of an effect step (Pace::holdSeconds > 0): the call returns when the step has
//    been shown (or dropped) and held for its time, so that an effect lasts as long as it
//    should. A frame outside an effect is shown and the call returns at once.
// Nothing else may block.
#pragma once

#include <string>

#include "console/frame.h"

namespace kr {

// How a run ends, as the process's exit status.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;       // the game could not start (word lists, terminal)
inline constexpr int kExitUsage = 2;         // a wrong command line, or no terminal to play in
inline constexpr int kExitSignalBase = 128;  // ended by signal N: 128 + N
inline constexpr int kExitHangUp = kExitSignalBase + 1;       // the terminal went away
inline constexpr int kExitInterrupted = kExitSignalBase + 2;  // Ctrl-C

enum class InputKind {
    Key,       // `key` holds one byte, or two for an extended key (code 0 + PC scan code)
    Modifier,  // Shift, Ctrl or Alt alone: ends a wait, queues nothing
    Timeout,   // the deadline passed with nothing pressed
    Closed,    // no more input will come (hang-up, end of input, Ctrl-C): the run ends
};

struct InputEvent {
    InputKind kind = InputKind::Timeout;
    std::string key;
    int exitStatus = 0;  // for Closed: the status the program should end with
};

class Platform {
  public:
    virtual ~Platform() = default;
    // Shows a frame. Called before every blocking wait and for every effect step; blocks for
    // an effect step's hold (see above).
    virtual void present(const Frame& frame, Pace pace) = 0;
    // Blocks until the next key press or the timeout: < 0 waits without limit, 0 only polls.
    // Keys pressed earlier and not yet delivered come first, in order.
    virtual InputEvent waitInput(double timeoutSeconds) = 0;
    // Time of day in hundredths of a second since midnight.
    virtual int clockHundredths() = 0;
    virtual void bell() = 0;
    // The program is ending on its own; `last` is what the screen shows. A platform that
    // can leave text behind (the bankruptcy line) does so when the frame is in text mode.
    virtual void finish(const Frame& last) = 0;
    // A one-line note for the player outside the game's own cells (the recording stopped);
    // a front end with no such place leaves it to the program's report on stderr.
    virtual void notice(const std::string&) {}
};

}  // namespace kr
