/*
 * Puts a screen's new text into speaking order and says it when the game settles down to wait for
 * input. present() only copies the frame and marks it unsaid; the next wait without a time limit
 * speaks it, once, so frames replaced before such a wait are not said. The inner platform does the
 * showing and the waiting, and a key from it silences the sink before the key is handled.
 */
#include "platform/reading/speech.h"

#include <sstream>

#include "console/keys.h"

namespace kr {

namespace {

bool hasFigure(const std::string& line) {
    return line.find_first_of("0123456789") != std::string::npos;
}

}  // namespace

// update() must run before prompt(), since it marks the prompt's row as unread and prompt() then
// records it as read.
std::vector<std::string> utterances(ScreenReading& reading, const Frame& frame, bool whole) {
    std::vector<std::string> lines;
    std::istringstream in(reading.update(frame, whole));
    for (std::string l; std::getline(in, l);)
        if (l != kSeparator) lines.push_back(l);
    std::vector<std::string> out, rest;
    // The order within each group is kept: "You enter.", "It is dark.", "Gold: 50" are said as
    // first, third, second.
    for (std::size_t i = 0; i < lines.size(); ++i)
        (i == 0 || hasFigure(lines[i]) ? out : rest).push_back(lines[i]);
    out.insert(out.end(), rest.begin(), rest.end());
    if (frame.focus.kind == FocusKind::Menu) {
        const std::string options = reading.options(frame);
        if (!options.empty()) out.push_back(options);
    } else if (frame.focus.kind == FocusKind::Line) {
        const std::string prompt = reading.prompt(frame);
        if (!prompt.empty()) out.push_back(prompt);
    }
    return out;
}

void SpeakingPlatform::present(const Frame& frame, Pace pace) {
    shown_->take(frame);
    spoken_ = false;
    inner_.present(frame, pace);
}

void SpeakingPlatform::speak(bool whole) {
    if (whole) {
        // A fresh reading leaves reading_ as it was, so a repeat does not alter what counts as new
        // on the next screen.
        ScreenReading fresh;
        for (const std::string& u : utterances(fresh, shown_->frame(), true)) sink_.say(u);
        return;
    }
    for (const std::string& u : utterances(reading_, shown_->frame(), false)) sink_.say(u);
}

InputEvent SpeakingPlatform::waitInput(double timeoutSeconds) {
    for (;;) {
        if (timeoutSeconds < 0 && !spoken_) {
            speak(false);
            spoken_ = true;
        }
        // Checked after speaking, so a sink that reports its loss during this screen's text is
        // noticed before the wait begins.
        if (!noticed_ && sink_.lost()) {
            noticed_ = true;
            if (!lostNotice_.empty()) inner_.notice(lostNotice_);
        }
        InputEvent ev = inner_.waitInput(timeoutSeconds);
        // Timeouts and modifier keys pass through without cutting the speech short.
        if (ev.kind != InputKind::Key) return ev;
        sink_.stop();  // the player has heard enough
        // In a wait with a time limit F1 goes to the game like any other key.
        if (timeoutSeconds < 0 && ev.key == extendedKey(scan::kF1)) {
            speak(true);
            continue;
        }
        return ev;
    }
}

void SpeakingPlatform::finish(const Frame& last) {
    shown_->take(last);
    inner_.finish(last);
}

}  // namespace kr
