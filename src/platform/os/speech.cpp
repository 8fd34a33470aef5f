#include "platform/os/speech.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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
using LanguageFn = int (*)(Connection*, const char*);

using SteadyClock = std::chrono::steady_clock;
const auto kWait = std::chrono::duration_cast<SteadyClock::duration>(
    std::chrono::duration<double>(kSpeechWaitSeconds));

// Every call on the server is made by one worker thread, so that the game never waits on a
// server that does not answer (one that reads no sound device blocks its clients). What the
// worker shares with the game lives here; a worker stuck in a call keeps it alive, and the
// library stays loaded, until the program ends.
struct Shared {
    void* lib = nullptr;
    Connection* connection = nullptr;
    OpenFn open = nullptr;
    SayFn say = nullptr;
    CancelFn cancel = nullptr;
    CloseFn close = nullptr;
    LanguageFn language = nullptr;
    std::string languageCode;

    std::mutex mutex;
    std::condition_variable wake, done;
    std::deque<std::string> queue;  // texts to say; an empty text stands for a cancel
    bool opened = false, ending = false, ended = false;
    std::atomic<long long> busySince{0};  // steady-clock ticks of the call under way, or 0

    void call(const std::function<void()>& work) {
        busySince = SteadyClock::now().time_since_epoch().count();
        work();
        busySince = 0;
    }

    void run() {
        call([&] { connection = open("kalmaritari", "main", nullptr, kModeSingle); });
        if (connection && language && !languageCode.empty())
            call([&] { language(connection, languageCode.c_str()); });
        {
            const std::lock_guard lock(mutex);
            opened = true;
        }
        done.notify_all();
        for (std::unique_lock lock(mutex); connection;) {
            wake.wait(lock, [&] { return ending || !queue.empty(); });
            if (queue.empty()) break;  // ending, all said
            std::string text = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            if (text.empty())
                call([&] { cancel(connection); });
            else
                call([&] { say(connection, kMessage, text.c_str()); });
            lock.lock();
        }
        if (connection) call([&] { close(connection); });
        const std::lock_guard lock(mutex);
        ended = true;
        done.notify_all();
    }

    bool stuck() const {
        const long long since = busySince;
        return since != 0 && SteadyClock::now().time_since_epoch().count() - since > kWait.count();
    }
};

class Dispatcher final : public Speech {
  public:
    Dispatcher(std::shared_ptr<Shared> shared, std::thread worker)
        : shared_(std::move(shared)), worker_(std::move(worker)) {}
    ~Dispatcher() override {
        std::unique_lock lock(shared_->mutex);
        shared_->ending = true;
        shared_->wake.notify_all();
        if (shared_->done.wait_for(lock, kWait, [&] { return shared_->ended; })) {
            lock.unlock();
            worker_.join();
            ::dlclose(shared_->lib);
        } else {
            worker_.detach();  // stuck in the server: left to the program's end
        }
    }
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void say(const std::string& utf8) override {
        if (utf8.empty()) return;
        push(utf8);
    }
    void cancel() override { push({}); }
    SpeechTrouble trouble() const override {
        if (!lost_ && shared_->stuck()) lost_ = true;
        return lost_ ? SpeechTrouble::Stopped : SpeechTrouble::None;
    }

  private:
    void push(std::string text) {
        if (trouble() != SpeechTrouble::None) return;
        const std::lock_guard lock(shared_->mutex);
        if (text.empty()) shared_->queue.clear();  // a cancel makes what waits moot
        shared_->queue.push_back(std::move(text));
        shared_->wake.notify_all();
    }

    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    mutable bool lost_ = false;
};

}  // namespace

std::unique_ptr<Speech> openSpeechDispatcher(const std::string& language, SpeechTrouble& why) {
    void* lib = ::dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        why = SpeechTrouble::NotInstalled;
        return nullptr;
    }
    auto shared = std::make_shared<Shared>();
    shared->lib = lib;
    shared->open = reinterpret_cast<OpenFn>(::dlsym(lib, "spd_open"));
    shared->say = reinterpret_cast<SayFn>(::dlsym(lib, "spd_say"));
    shared->cancel = reinterpret_cast<CancelFn>(::dlsym(lib, "spd_cancel"));
    shared->close = reinterpret_cast<CloseFn>(::dlsym(lib, "spd_close"));
    shared->language = reinterpret_cast<LanguageFn>(::dlsym(lib, "spd_set_language"));
    shared->languageCode = language;
    if (!shared->open || !shared->say || !shared->cancel || !shared->close) {
        ::dlclose(lib);
        why = SpeechTrouble::NotInstalled;
        return nullptr;
    }
    std::thread worker([shared] { shared->run(); });
    std::unique_lock lock(shared->mutex);
    const bool opened = shared->done.wait_for(lock, kWait, [&] { return shared->opened; });
    if (!opened || !shared->connection) {
        why = SpeechTrouble::NoAnswer;
        if (opened) {  // refused at once: the worker has ended
            lock.unlock();
            worker.join();
            ::dlclose(lib);
        } else {
            shared->ending = true;  // should it answer after all, it closes and ends
            worker.detach();
        }
        return nullptr;
    }
    why = SpeechTrouble::None;
    lock.unlock();
    return std::make_unique<Dispatcher>(std::move(shared), std::move(worker));
}

}  // namespace kr::os
