// Speech through speech-dispatcher, loaded when it is asked for: the game neither depends
// on libspeechd nor fails without it.
#pragma once

#include <memory>
#include <string>

namespace kr::os {

class Speech {
  public:
    virtual ~Speech() = default;
    virtual void say(const std::string& utf8) = 0;  // queued after what is being said
    virtual void cancel() = 0;                      // all of it stops
};

// A connection to the speech server, or null with the reason in `why` (no libspeechd, no
// server).
std::unique_ptr<Speech> openSpeechDispatcher(std::string& why);

}  // namespace kr::os
