// The front ends' clock and the one shape of their waits for input: a deadline, a sleep on the
// system for no longer than is left, and a return on a key, the end of the run or the time.
#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include "console/platform.h"
#include "platform/pacer/pacer.h"

namespace kr {

using Clock = std::chrono::steady_clock;

// `seconds` as a duration of D, to D's tick.
template <class D = Clock::duration>
constexpr D fromSeconds(double seconds) {
    return std::chrono::duration_cast<D>(std::chrono::duration<double>(seconds));
}

// A point on the clock as the pacer's time, and back.
inline Pacer::Time pacerTime(Clock::time_point t) {
    return std::chrono::duration_cast<Pacer::Time>(t.time_since_epoch());
}
inline Clock::time_point clockTime(Pacer::Time t) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(t));
}

// Nanoseconds from `now` until `t`; 0 once it has come.
inline long long nanosUntil(Clock::time_point t, Clock::time_point now) {
    if (t <= now) return 0;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t - now).count();
}

// The end of a wait: `seconds` from now, or never for a negative time.
struct Deadline {
    explicit Deadline(double seconds)
        : limited(seconds >= 0), at(Clock::now() + fromSeconds(limited ? seconds : 0)) {}
    bool passed(Clock::time_point now = Clock::now()) const { return limited && now >= at; }

    bool limited;
    Clock::time_point at;
};

// A front end's waitInput: `take()` hands over what has come (a key, the end of the run) or
// nothing; `sleep(deadline)` waits on the system until something may have come, for no longer
// than is left (sooner is fine: a signal, the cursor's blink). The system is looked at once
// even when no time is left, so a wait of 0 still sees what is already there.
template <class Take, class Sleep>
InputEvent waitForInput(double timeoutSeconds, Take take, Sleep sleep) {
    const Deadline deadline(timeoutSeconds);
    for (bool looked = false;; looked = true) {
        if (std::optional<InputEvent> ev = take()) return std::move(*ev);
        if (looked && deadline.passed()) return InputEvent{InputKind::Timeout, {}, 0};
        sleep(deadline);
    }
}

}  // namespace kr
