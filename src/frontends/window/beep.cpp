#include "frontends/window/beep.h"

#include "platform/os/os.h"

namespace kr {

namespace {

constexpr int kBeepHz = 900;
constexpr double kBeepSeconds = 0.3;
constexpr Sint16 kBeepAmplitude = 6000;
// The device stays open this long after a beep has ended, so that a run of bells (a key
// flood's) opens it once.
constexpr double kLingerSeconds = 1.0;

}  // namespace

bool Beep::open() {
    if (device_) return true;
    if (unavailable_) return false;
    // The sound libraries say on stderr, line after line, that there is no device, which a
    // player need not read.
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    os::withStderrQuiet([&] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (!device_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    });
    if (!device_) {
        unavailable_ = true;
        return false;
    }
    const int samples = static_cast<int>(have.freq * kBeepSeconds);
    const double half = have.freq / (2.0 * kBeepHz);
    samples_.resize(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        samples_[static_cast<std::size_t>(i)] = (static_cast<long>(i / half) % 2)
                                                    ? static_cast<Sint16>(-kBeepAmplitude)
                                                    : kBeepAmplitude;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Beep::close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

void Beep::ring() {
    if (!open() || samples_.empty()) return;
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples_.data(), static_cast<Uint32>(samples_.size() * sizeof(Sint16)));
    closeAt_ = Clock::now() + fromSeconds(kBeepSeconds + kLingerSeconds);
}

std::optional<Clock::time_point> Beep::closeDue() const {
    if (!device_) return std::nullopt;
    return closeAt_;
}

void Beep::closeIfDue() {
    if (device_ && Clock::now() >= closeAt_) close();
}

}  // namespace kr
