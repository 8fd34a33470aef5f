/*
 * Loads libspeechd at run time and looks up the four functions it needs, so the program links
 * without it. openSpeechDispatcher returns a Dispatcher only when the library, the functions and
 * the connection are all there; the Dispatcher then owns library and connection until it is
 * destroyed.
 */
#include "platform/os/speech.h"

#include <dlfcn.h>

namespace kr::os {

namespace {

// libspeechd's C interface, as far as the game uses it.
struct Connection;
constexpr int kModeSingle = 0;  // SPD_MODE_SINGLE
constexpr int kMessage = 2;     // SPD_MESSAGE: queued in order, never dropped for another
using OpenFn = Connection* (*)(const char*, const char*, const char*, int);
using SayFn = int (*)(Connection*, int, const char*);
using CancelFn = int (*)(Connection*);
using CloseFn = void (*)(Connection*);

class Dispatcher final : public Speech {
  public:
    Dispatcher(void* lib, Connection* c, SayFn say, CancelFn cancel, CloseFn close)
        : lib_(lib), c_(c), say_(say), cancel_(cancel), close_(close) {}
    ~Dispatcher() override {
        // The connection goes first: close_ points into the library, which dlclose may unmap.
        close_(c_);
        ::dlclose(lib_);
    }
    void say(const std::string& utf8) override { say_(c_, kMessage, utf8.c_str()); }
    void cancel() override { cancel_(c_); }

  private:
    void* lib_;
    Connection* c_;
    SayFn say_;
    CancelFn cancel_;
    CloseFn close_;
};

}  // namespace

std::unique_ptr<Speech> openSpeechDispatcher(std::string& why) {
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call.
    void* lib = ::dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        why = "libspeechd (speech-dispatcher) is not installed";
        return nullptr;
    }
    const auto open = reinterpret_cast<OpenFn>(::dlsym(lib, "spd_open"));
    const auto say = reinterpret_cast<SayFn>(::dlsym(lib, "spd_say"));
    const auto cancel = reinterpret_cast<CancelFn>(::dlsym(lib, "spd_cancel"));
    const auto close = reinterpret_cast<CloseFn>(::dlsym(lib, "spd_close"));
    Connection* c = open && say && cancel && close
                        ? open("kalmaritari", "main", nullptr, kModeSingle)
                        : nullptr;
    // A missing function and a failed connection both end here, with the library released.
    if (!c) {
        ::dlclose(lib);
        why = "speech-dispatcher does not answer";
        return nullptr;
    }
    return std::make_unique<Dispatcher>(lib, c, say, cancel, close);
}

}  // namespace kr::os
