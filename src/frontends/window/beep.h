// The window's bell: the PC speaker's beep, a square wave, on SDL's default sound device.
#pragma once

#include <SDL.h>

#include <vector>

namespace kr {

class Beep {
  public:
    Beep() = default;
    ~Beep() { close(); }
    Beep(const Beep&) = delete;
    Beep& operator=(const Beep&) = delete;

    // Opens the sound device, once SDL is started. No sound device is no error: the bell is
    // silent then.
    void open();
    // Closes it, before SDL ends; again is harmless.
    void close();
    // A bell rung while one sounds starts it again rather than lining beeps up.
    void ring();

  private:
    SDL_AudioDeviceID device_ = 0;
    std::vector<Sint16> samples_;
};

}  // namespace kr
