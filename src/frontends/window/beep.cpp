#include "frontends/window/beep.h"

#include "platform/os/os.h"

namespace kr {

namespace {

constexpr int kBeepHz = 900;
constexpr double kBeepSeconds = 0.3;
constexpr Sint16 kBeepAmplitude = 6000;

}  // namespace

void Beep::open() {
    // No sound device is no error: the bell is silent then. The sound libraries say so on
    // stderr, line after line, which a player need not read.
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    os::withStderrQuiet([&] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            device_ =
                SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    });
    if (!device_) return;
    const int samples = static_cast<int>(have.freq * kBeepSeconds);
    const double half = have.freq / (2.0 * kBeepHz);
    samples_.resize(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        samples_[static_cast<std::size_t>(i)] = (static_cast<long>(i / half) % 2)
                                                    ? static_cast<Sint16>(-kBeepAmplitude)
                                                    : kBeepAmplitude;
    SDL_PauseAudioDevice(device_, 0);
}

void Beep::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void Beep::ring() {
    if (!device_ || samples_.empty()) return;
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples_.data(), static_cast<Uint32>(samples_.size() * sizeof(Sint16)));
}

}  // namespace kr
