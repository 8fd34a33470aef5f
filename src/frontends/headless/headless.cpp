/*
 * Stands in for screen and keyboard: present appends each frame to a record, and waitInput answers
 * from queues. A key set for a frame stays in atFrame_ until present reaches that frame and moves
 * it to pending_, which waitInput empties before it turns to script_.
 */
#include "frontends/headless/headless.h"

#include <algorithm>
#include <cmath>

#include "frontends/headless/headless_platform.h"

namespace kr {

void HeadlessPlatform::press(std::string key) {
    script_.push_back({Kind::Key, std::move(key)});
}

void HeadlessPlatform::type(std::string_view bytes, bool enter) {
    for (char c : bytes) press(std::string(1, c));
    if (enter) press("\r");
}

void HeadlessPlatform::modifier() {
    script_.push_back({Kind::Modifier, {}});
}

void HeadlessPlatform::idle() {
    script_.push_back({Kind::Idle, {}});
}

void HeadlessPlatform::typeAhead(std::string key) {
    pending_.push_back({Kind::Key, std::move(key)});
}

// Counts from the frames presented so far: after 5 frames, n = 2 stores 7, so the second present
// from now releases the key. clearFrames does not reset this count.
void HeadlessPlatform::pressAtFrame(int n, std::string key) {
    atFrame_.push_back({frameCount_ + n, std::move(key)});
}

void HeadlessPlatform::setClock(double secondsSinceMidnight) {
    clock_ = static_cast<int>(std::lround(secondsSinceMidnight * 100));
}

void HeadlessPlatform::present(const Frame& frame, Pace pace) {
    ++frameCount_;
    frames_.push_back(FrameRecord{frame.mode, frame.grid, frame.palette, frame.cursorRow,
                                  frame.cursorCol, frame.cursorVisible, pace, frame.focus});
    // Keys due at this frame were pressed while it was shown.
    auto due = std::stable_partition(atFrame_.begin(), atFrame_.end(),
                                     [&](const Timed& t) { return t.frame > frameCount_; });
    // The partition is stable, so keys due at the same frame are delivered in the order they were
    // scripted.
    for (auto it = due; it != atFrame_.end(); ++it) pending_.push_back({Kind::Key, it->key});
    atFrame_.erase(due, atFrame_.end());
}

InputEvent HeadlessPlatform::waitInput(double timeoutSeconds) {
    auto deliver = [](const Item& item) {
        return item.kind == Kind::Modifier ? InputEvent{InputKind::Modifier, {}, 0}
                                           : InputEvent{InputKind::Key, item.key, 0};
    };
    auto timeOut = [&] {
        clock_ += static_cast<int>(std::lround(timeoutSeconds * 100));
        return InputEvent{InputKind::Timeout, {}, 0};
    };
    if (!pending_.empty()) {
        Item item = pending_.front();
        pending_.pop_front();
        return deliver(item);
    }
    // A mere poll neither uses up the script nor moves the clock.
    if (timeoutSeconds == 0) return InputEvent{InputKind::Timeout, {}, 0};
    while (!script_.empty()) {
        Item item = script_.front();
        script_.pop_front();
        // An Idle met by a wait without a limit is dropped and the next item tried; a timed wait
        // uses it up and runs out.
        if (item.kind != Kind::Idle) return deliver(item);
        if (timeoutSeconds > 0) return timeOut();
    }
    if (timeoutSeconds > 0) return timeOut();
    // Keys left in atFrame_ do not prevent this, since only present releases them.
    exhausted_ = true;
    return InputEvent{InputKind::Closed, {}, 0};
}

void HeadlessPlatform::finish(const Frame& last) {
    present(last, {});
    finished_ = true;
}

}  // namespace kr

namespace kr {

std::unique_ptr<Platform> makeHeadlessPlatform() {
    return std::make_unique<HeadlessPlatform>();
}

}  // namespace kr
