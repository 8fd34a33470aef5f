/*
 * Plays a recording back to the game, and lets a run cross from its recording to a live platform.
 * ReplayPlatform takes items from a loaded list or from a reader, looking at the next one with
 * peek() and consuming it with take(). A request that the next item does not answer goes through
 * mismatch(), which closes the run. ResumingPlatform sends each input or clock request through
 * source(), which stays on the replay while play items remain and then switches to the live
 * platform for good.
 */
#include <utility>

#include "platform/record/record.h"

namespace kr {

// Only the address is kept, so the recording must outlive this platform; the same holds for the
// reader in the other constructor.
ReplayPlatform::ReplayPlatform(const Recording& recording, Platform* shown)
    : recording_(&recording), shown_(shown) {}

ReplayPlatform::ReplayPlatform(RecordingReader& reader, Platform* shown)
    : reader_(&reader), shown_(shown) {}

void ReplayPlatform::present(const Frame& frame, Pace pace) {
    if (shown_) shown_->present(frame, pace);
}

void ReplayPlatform::bell() {
    if (shown_) shown_->bell();
}

void ReplayPlatform::finish(const Frame& last) {
    finished_ = true;
    if (shown_) shown_->finish(last);
}

// Looks without consuming: repeated calls give the same item until take(). Once over_ is set the
// answer stays null. In reader mode the pointer is to current_, which the first peek() after a
// take() overwrites.
const RecordedItem* ReplayPlatform::peek() {
    if (over_) return nullptr;
    if (recording_) {
        if (next_ < recording_->items.size()) return &recording_->items[next_];
        over_ = true;
        return nullptr;
    }
    if (haveCurrent_) return &current_;
    std::string error;
    switch (reader_->next(current_, error)) {
        case RecordingReader::Next::Item:
            if (current_.kind == RecordedItem::Kind::Header) {
                error_ = "line " + std::to_string(current_.line) +
                         ": a header line after the first event";
                break;
            }
            haveCurrent_ = true;
            return &current_;
        case RecordingReader::Next::Cut:
            // error_ stays empty here, so a recording that merely stops can be told from a damaged
            // one, and source() can still hand over.
            cutAfter_ = reader_->lastLine();
            break;
        case RecordingReader::Next::Error:
            error_ = error;
            break;
        case RecordingReader::Next::Done:
            break;
    }
    over_ = true;
    return nullptr;
}

void ReplayPlatform::take() {
    if (recording_)
        ++next_;
    else
        haveCurrent_ = false;
}

// The end item is never taken, so it stays next however often this is asked. After a mismatch
// peek() gives null and the answer is false.
bool ReplayPlatform::atEnd() {
    const RecordedItem* item = peek();
    return item && item->kind == RecordedItem::Kind::End;
}

bool ReplayPlatform::playedOut() {
    const RecordedItem* item = peek();
    return !item || item->kind == RecordedItem::Kind::Closed ||
           item->kind == RecordedItem::Kind::End;
}

// The first reason sticks: later calls find error_ set and only close the run again.
InputEvent ReplayPlatform::mismatch(const char* what) {
    // Where the recording itself broke or stopped, that is what to say, not the run.
    const RecordedItem* item = peek();
    if (error_.empty() && !cutAfter_) {
        const int line = item ? item->line : 0;
        error_ = "line " + std::to_string(line) + ": the run asks for " + what +
                 " here; the recording was made with other word lists or another version";
    }
    over_ = true;
    return InputEvent{InputKind::Closed, {}, kExitFailure};
}

InputEvent ReplayPlatform::waitInput(double timeoutSeconds) {
    const RecordedItem* item = peek();
    if (!item) return mismatch("more");
    using K = RecordedItem::Kind;
    switch (item->kind) {
        case K::Key: {
            InputEvent ev{InputKind::Key, item->key, 0};
            take();
            return ev;
        }
        case K::Modifier:
            take();
            return InputEvent{InputKind::Modifier, {}, 0};
        case K::Closed: {
            const int status = static_cast<int>(item->value);
            take();
            return InputEvent{InputKind::Closed, {}, status};
        }
        case K::Polls:
            if (timeoutSeconds != 0) return mismatch("a wait");
            // The item is taken only at its last look. For "p 3" the count goes from -1 to 3, then
            // 2, 1 and 0 over three looks, and returns to -1 for the next such item.
            if (pollsLeft_ < 0) pollsLeft_ = item->value;
            if (--pollsLeft_ == 0) {
                pollsLeft_ = -1;
                take();
            }
            return InputEvent{InputKind::Timeout, {}, 0};
        case K::Timeout:
            // A recorded timeout answers only a wait with a time: a look (0) or a wait without
            // limit (< 0) never times out, so the run is not the one recorded.
            if (timeoutSeconds <= 0) return mismatch(timeoutSeconds == 0 ? "a look" : "a wait");
            take();
            return InputEvent{InputKind::Timeout, {}, 0};
        case K::Clock:
            return mismatch("a key");
        case K::End:
            return mismatch("a key after the end");
        case K::Header:
            break;
    }
    return mismatch("a key");
}

int ReplayPlatform::clockHundredths() {
    const RecordedItem* item = peek();
    if (item && item->kind == RecordedItem::Kind::Clock && pollsLeft_ < 0) {
        const int h = static_cast<int>(item->value);
        take();
        return h;
    }
    // A clock reading cannot carry a closed run, so the event is dropped; mismatch() has set
    // over_, and the next waitInput() returns Closed.
    mismatch("the clock");
    return 0;
}

ResumingPlatform::ResumingPlatform(RecordingReader& reader, std::function<Platform*()> handOver)
    : replay_(reader), handOver_(std::move(handOver)) {}

// The handover is tried at most once, since live_ or failed_ settles every later call. The
// recorded "x" and "e" are not played, so the old ending does not close the resumed run. A
// mismatch or damage leaves an error, and then handOver_ is not called.
Platform* ResumingPlatform::source() {
    if (live_ || failed_) return live_;
    if (!replay_.playedOut()) return &replay_;
    // Past the play: the game is where the recording left it.
    if (replay_.error().empty()) live_ = handOver_();
    failed_ = !live_;
    return live_;
}

void ResumingPlatform::present(const Frame& frame, Pace pace) {
    // Output does not call source(), so whatever the game shows before the handover is dropped and
    // cannot bring the switch forward.
    if (live_) live_->present(frame, pace);
}

InputEvent ResumingPlatform::waitInput(double timeoutSeconds) {
    Platform* from = source();
    if (!from) return InputEvent{InputKind::Closed, {}, kExitFailure};
    return from->waitInput(timeoutSeconds);
}

int ResumingPlatform::clockHundredths() {
    Platform* from = source();
    return from ? from->clockHundredths() : 0;  // the next wait closes the run
}

void ResumingPlatform::bell() {
    if (live_) live_->bell();
}

void ResumingPlatform::finish(const Frame& last) {
    if (live_) live_->finish(last);
}

void ResumingPlatform::notice(const std::string& line) {
    if (live_) live_->notice(line);
}

}  // namespace kr
