// The terminal and the Windows console alike: a console the game takes over, on the pacer's
// frames and the system's clock.
#pragma once

#include <optional>

#include "console/platform.h"
#include "platform/os/os.h"
#include "platform/pacer/clock.h"
#include "platform/pacer/paced_platform.h"

namespace kr {

// Keys read into the queue are handed over at a wait until the run is closed; the time of day
// is the system's.
class TakenConsole : public PacedPlatform {
  public:
    InputEvent waitInput(double timeoutSeconds) final {
        auto take = [&]() -> std::optional<InputEvent> {
            if (const int status = closedStatus(); status >= 0)
                return InputEvent{InputKind::Closed, {}, status};
            if (!keysPlayable()) return std::nullopt;
            return keys_.take();
        };
        return waitForInput(timeoutSeconds, take, [&](const Deadline& d) { sleepFor(d); });
    }
    int clockHundredths() final { return os::localClockHundredths(); }

  protected:
    // The status the run ends with once it has been closed, else -1.
    virtual int closedStatus() = 0;
    // False while keys stay queued unplayed (the game cannot be seen).
    virtual bool keysPlayable() { return true; }
    // Waits on the system until input may have come, for no longer than the deadline.
    virtual void sleepFor(const Deadline& deadline) = 0;

    bool ending() final { return finished_ || closedStatus() >= 0; }

    PendingKeys keys_;
    bool finished_ = false;  // finish() has run
};

}  // namespace kr
