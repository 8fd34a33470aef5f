// When an effect step (a fade's step, a melt pass) is shown and how long it is held. Pure:
// the caller passes the time in, so the schedule can be tested exactly.
//
// The steps of one effect keep to a schedule: each is due when the one before it has been
// held for its time, so the flash and the melt last as long on every front end however long
// drawing takes. A front end that falls behind the schedule, or would show steps faster than
// its display can (the minimum interval), skips droppable steps; a step that may not be
// dropped (a fade's last, the melt's) is always shown.
#pragma once

#include <chrono>

#include "console/frame.h"

namespace kr {

class Pacer {
  public:
    using Time = std::chrono::nanoseconds;  // on any monotonic clock, from any epoch

    // No display refreshes faster than this by default (240 Hz).
    static constexpr Time kDefaultMinInterval = std::chrono::nanoseconds(1000000000 / 240);
    // A run of effect steps that starts this long after the previous one ended is a new run.
    static constexpr Time kScheduleSlack = std::chrono::milliseconds(250);

    explicit Pacer(Time minInterval = kDefaultMinInterval) : minInterval_(minInterval) {}

    struct Decision {
        bool show;       // draw this frame now
        Time holdUntil;  // then hold it until this time (now for a frame outside an effect)
    };
    Decision plan(Time now, Pace pace);
    // The frame of the last plan() was drawn and changed the picture; `at` is when it was done.
    void shown(Time at) { lastShown_ = at; }
    // The effect was interrupted (the program was suspended): the next step starts a new run.
    void restart() { inEffect_ = false; }

  private:
    Time minInterval_;
    bool inEffect_ = false;
    Time slotEnd_{};
    Time lastShown_{std::chrono::hours(-1)};
};

}  // namespace kr
