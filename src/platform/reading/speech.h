// Speech on any front end: a decorator on its platform that says each settled screen's new
// text through a speech sink, essentials first, and stops speaking at any key. F1, at a wait
// for a key, says the whole screen again and is not passed on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/frame_copy.h"
#include "console/platform.h"
#include "platform/reading/screen_reading.h"

namespace kr {

// Where speech goes: a speech server, or a test's recorder.
class SpeechSink {
  public:
    virtual ~SpeechSink() = default;
    virtual void say(const std::string& utf8) = 0;  // queued after what is being said
    virtual void stop() = 0;                        // what is being said and queued ends now
    virtual bool lost() const { return false; }     // it stopped taking what it is given
};

// What to say of a settled screen, in order: its first new line and the new lines with
// figures (a changed status, an amount), then the other new lines, then the menu's options
// or the typed line's prompt. One utterance a line.
std::vector<std::string> utterances(ScreenReading& reading, const Frame& frame, bool whole);

class SpeakingPlatform final : public Platform {
  public:
    // `lostNotice` is the line the player is given, once, should the sink be lost.
    SpeakingPlatform(Platform& inner, SpeechSink& sink, std::string lostNotice = {})
        : inner_(inner), sink_(sink), lostNotice_(std::move(lostNotice)) {}

    void present(const Frame& frame, Pace pace) override;
    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override { return inner_.clockHundredths(); }
    void bell() override { inner_.bell(); }
    void finish(const Frame& last) override;
    void notice(const std::string& line) override { inner_.notice(line); }

  private:
    void speak(bool whole);

    Platform& inner_;
    SpeechSink& sink_;
    std::unique_ptr<FrameCopy> shown_ = std::make_unique<FrameCopy>();
    ScreenReading reading_;
    bool spoken_ = true;  // the frame shown last has been said
    std::string lostNotice_;
    bool noticed_ = false;
};

}  // namespace kr
