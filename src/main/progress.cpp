/*
 * Turns export progress into throttled text: update drops calls that come too soon, describe words
 * the rest and draw writes them, while finish ends or blanks the line and resets the state.
 */
#include "main/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kr {

namespace {

std::string clock(double seconds) {
    const long s = static_cast<long>(std::floor(std::max(0.0, seconds)));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

std::string ProgressLine::describe(double done, double total) {
    if (total < 0) return clock(done);
    // The cast drops the fraction, so 999 of 1000 seconds still shows 99; a total of 0 counts as
    // complete, which avoids dividing by it.
    const int percent =
        total > 0 ? static_cast<int>(std::clamp(done / total, 0.0, 1.0) * 100) : 100;
    return std::to_string(percent) + " % (" + clock(done) + " of " + clock(total) + ")";
}

void ProgressLine::draw(const std::string& text) {
    std::string line = what_ + ": " + text;
    if (terminal_) {
        // Blanks over what a longer line before left.
        const std::size_t size = line.size();
        if (size < drawnSize_) line.append(drawnSize_ - size, ' ');
        // Kept without the padding, as those blanks have already wiped the longer line's tail.
        drawnSize_ = size;
        write_("\r" + line);
    } else {
        write_(line + "\n");
    }
}

void ProgressLine::update(double now, double done, double total) {
    if (now < kQuietSeconds) return;
    const double every = terminal_ ? kRedrawSeconds : kLogSeconds;
    // Negative drawnAt_ means nothing is drawn yet: a terminal then draws at once, a log waits
    // until second 10.
    if (drawnAt_ >= 0 ? now - drawnAt_ < every : !terminal_ && now < kLogSeconds) return;
    drawnAt_ = now;
    draw(describe(done, total));
}

void ProgressLine::finish(double now, bool ok, double done, double total) {
    if (ok && (now >= kQuietSeconds || drawnAt_ >= 0)) {
        draw(describe(done, total));
        if (terminal_) write_("\n");
    } else if (terminal_ && drawnAt_ >= 0) {
        write_("\r" + std::string(drawnSize_, ' ') + "\r");
    }
    drawnAt_ = -1;
    drawnSize_ = 0;
}

}  // namespace kr
