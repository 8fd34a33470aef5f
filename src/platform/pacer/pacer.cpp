/*
 * Adds each effect step's hold to the end of the previous slot, not to the present time, so small
 * drawing delays do not pile up.
 */
#include "platform/pacer/pacer.h"

#include "platform/pacer/clock.h"

namespace kr {

Pacer::Decision Pacer::plan(Time now, Pace pace) {
    if (pace.holdSeconds <= 0) {
        inEffect_ = false;
        return {true, now};
    }
    // A step 300 ms after the last slot's end is past the 250 ms slack, so the schedule starts
    // again from now.
    if (!inEffect_ || now - slotEnd_ > kScheduleSlack) slotEnd_ = now;
    slotEnd_ += fromSeconds<Time>(pace.holdSeconds);
    inEffect_ = true;
    const bool behind = now > slotEnd_;
    const bool tooSoon = now - lastShown_ < minInterval_;
    return {!pace.droppable || (!behind && !tooSoon), slotEnd_};
}

}  // namespace kr
