// The window's bell: the PC speaker's beep, a square wave, on SDL's default sound device.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "platform/pacer/clock.h"

namespace kr {

class Beep {
  public:
    Beep() = default;
    ~Beep() { close(); }
    Beep(const Beep&) = delete;
    Beep& operator=(const Beep&) = delete;

    // Sounds the beep, opening the sound device first when it is closed. A bell rung while
    // one sounds starts it again rather than lining beeps up. No sound device is no error:
    // the bell is silent then, and the device is not asked for again.
    void ring();
    // When the device is to be closed, once the beep has ended: while it is open, SDL's sound
    // threads wake many times a second (its device's and, with ALSA, its look for new devices).
    std::optional<Clock::time_point> closeDue() const;
    // Closes the device and SDL's sound when `closeDue` has come; before it, nothing.
    void closeIfDue();
    // Closes it, before SDL ends; again is harmless.
    void close();

  private:
    bool open();

    SDL_AudioDeviceID device_ = 0;
    bool unavailable_ = false;
    Clock::time_point closeAt_{};
    std::vector<Sint16> samples_;
};

}  // namespace kr
