// What the terminal, the Windows console, the window and the page do alike with the game's frames
// and the keys they read: a frame is drawn when the pacer says and an effect step then held for its
// time; keys wait in a bounded queue until the game asks.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "console/platform.h"
#include "platform/pacer/clock.h"
#include "platform/pacer/pacer.h"

namespace kr {

class PacedPlatform : public Platform {
  public:
    explicit PacedPlatform(Pacer::Time minInterval = Pacer::kDefaultMinInterval)
        : pacer_(minInterval) {}

    void present(const Frame& frame, Pace pace) final {
        if (ending()) return;  // ending: no drawing, no holding
        keep(frame);
        const Pacer::Decision d = pacer_.plan(pacerTime(Clock::now()), pace);
        if (d.show && drawFrame(frame)) pacer_.shown(pacerTime(Clock::now()));  // unchanged: free
        if (pace.holdSeconds > 0) holdUntil(clockTime(d.holdUntil));
    }

  protected:
    // True once the run is ending: frames are then neither drawn nor held.
    virtual bool ending() { return false; }
    // Every frame handed over, shown or not, for a front end that draws it again by itself.
    virtual void keep(const Frame&) {}
    // Draws the frame; false when the picture already showed it.
    virtual bool drawFrame(const Frame& frame) = 0;
    // Holds an effect step until `t`.
    virtual void holdUntil(Clock::time_point t) = 0;

    Pacer pacer_;
};

// Keys read and not yet taken, "" standing for a modifier pressed alone. The front end's own
// queue refuses keys while the game is busy; this only bounds what a flood can cost before
// the game looks.
class PendingKeys {
  public:
    static constexpr std::size_t kMax = 1024;

    bool full() const { return keys_.size() >= kMax; }
    // Dropped when full.
    void push(std::string key) {
        if (!full()) keys_.push_back(std::move(key));
    }
    void pushModifier() { push({}); }

    // The oldest key as the game's event, if there is one.
    std::optional<InputEvent> take() {
        if (keys_.empty()) return std::nullopt;
        InputEvent ev{keys_.front().empty() ? InputKind::Modifier : InputKind::Key,
                      std::move(keys_.front()), 0};
        keys_.pop_front();
        return ev;
    }
    bool empty() const { return keys_.empty(); }

  private:
    std::deque<std::string> keys_;
};

}  // namespace kr
