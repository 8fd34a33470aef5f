// The one narrow interface between the deterministic game and the world around it.
// A terminal, a window or the headless test double implements it; nothing in the game
// knows which.
#pragma once

#include <string>

#include "console/frame.h"

namespace kr {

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
    // Shows a frame. Called before every blocking wait and for every effect step.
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
};

}  // namespace kr
