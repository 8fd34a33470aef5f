// Speech through speech-dispatcher, loaded when it is asked for: the game neither depends
// on libspeechd nor fails without it, and never waits on it for more than a moment.
#pragma once

#include <memory>
#include <string>

namespace kr::os {

// Why there is no speech.
enum class SpeechTrouble {
    None,
    NotBuilt,      // this build speaks nowhere (Windows)
    NotInstalled,  // no libspeechd
    NoAnswer,      // the server did not answer in time (or at all)
    Stopped,       // it answered, then stopped answering
};

class Speech {
  public:
    virtual ~Speech() = default;
    // Queued after what is being said, never dropped for another message. Returns at once.
    virtual void say(const std::string& utf8) = 0;
    virtual void cancel() = 0;  // all of it stops
    // Stopped once a call has waited on the server for longer than kSpeechWaitSeconds: what
    // is said from then on goes nowhere.
    virtual SpeechTrouble trouble() const = 0;
};

// The longest the game waits on the speech server, at a time.
inline constexpr double kSpeechWaitSeconds = 1.0;

// A connection to the speech server speaking `language` (a code such as "fi" or "en"), or
// null with the reason in `why`.
std::unique_ptr<Speech> openSpeechDispatcher(const std::string& language, SpeechTrouble& why);

}  // namespace kr::os
