#include "platform/record/record.h"

namespace kr {

ReplayPlatform::ReplayPlatform(const Recording& recording, Platform* shown)
    : recording_(recording), shown_(shown) {}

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

bool ReplayPlatform::atEnd() const {
    return next_ < recording_.items.size() &&
           recording_.items[next_].kind == RecordedItem::Kind::End;
}

InputEvent ReplayPlatform::mismatch(const char* what) {
    if (error_.empty()) {
        const int line = next_ < recording_.items.size() ? recording_.items[next_].line : 0;
        error_ = "line " + std::to_string(line) + ": the run asks for " + what +
                 " here; the recording was made with other word lists or another version";
    }
    next_ = recording_.items.size();
    return InputEvent{InputKind::Closed, {}, kExitFailure};
}

InputEvent ReplayPlatform::waitInput(double timeoutSeconds) {
    if (next_ >= recording_.items.size()) return mismatch("more");
    const RecordedItem& item = recording_.items[next_];
    using K = RecordedItem::Kind;
    switch (item.kind) {
        case K::Key:
            ++next_;
            return InputEvent{InputKind::Key, item.key, 0};
        case K::Modifier:
            ++next_;
            return InputEvent{InputKind::Modifier, {}, 0};
        case K::Closed:
            ++next_;
            return InputEvent{InputKind::Closed, {}, static_cast<int>(item.value)};
        case K::Polls:
            if (timeoutSeconds != 0) return mismatch("a wait");
            if (pollsLeft_ < 0) pollsLeft_ = item.value;
            if (--pollsLeft_ == 0) {
                pollsLeft_ = -1;
                ++next_;
            }
            return InputEvent{InputKind::Timeout, {}, 0};
        case K::Timeout:
            if (timeoutSeconds <= 0) return mismatch(timeoutSeconds == 0 ? "a look" : "a wait");
            ++next_;
            return InputEvent{InputKind::Timeout, {}, 0};
        case K::Clock:
            return mismatch("a key");
        case K::End:
            return mismatch("a key after the end");
    }
    return mismatch("a key");
}

int ReplayPlatform::clockHundredths() {
    if (next_ < recording_.items.size() &&
        recording_.items[next_].kind == RecordedItem::Kind::Clock && pollsLeft_ < 0)
        return static_cast<int>(recording_.items[next_++].value);
    mismatch("the clock");
    return 0;
}

}  // namespace kr
