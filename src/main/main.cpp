// Start-up: read the command line, load the word lists, open a front end and run the screens.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/platform.h"
#include "core/word_lists.h"
#include "frontends/plain/plain.h"
#include "frontends/terminal/terminal.h"
#include "main/options.h"
#include "main/replay.h"
#include "platform/os/os.h"
#include "platform/os/speech.h"
#include "platform/reading/speech.h"
#include "screens/driver.h"
#ifdef KR_WITH_WINDOW
#include "frontends/window/window.h"
#endif

namespace {

// Every message the program reports before or after a run goes out through here.
void report(const std::string& message) {
    std::fprintf(stderr, "kalmaritari: %s\n", message.c_str());
}

#ifdef KR_WITH_WINDOW
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
#endif

// --speak: the speech server as the speaking platform's sink.
class DispatcherSink final : public kr::SpeechSink {
  public:
    explicit DispatcherSink(std::unique_ptr<kr::os::Speech> speech) : speech_(std::move(speech)) {}
    void say(const std::string& utf8) override { speech_->say(utf8); }
    void stop() override { speech_->cancel(); }

  private:
    std::unique_ptr<kr::os::Speech> speech_;
};

// In a terminal the game plays there; started from a desktop (no terminal, a display) it
// opens its window.
bool wantsWindow(const kr::Options& options) {
    switch (options.frontEnd) {
        case kr::FrontEnd::Window:
            return true;
        case kr::FrontEnd::Terminal:
        case kr::FrontEnd::Plain:
            return false;
        case kr::FrontEnd::Auto:
            break;
    }
#ifdef KR_WITH_WINDOW
    return !::isatty(STDIN_FILENO) && hasDisplay();
#else
    return false;
#endif
}

std::unique_ptr<kr::Platform> openFrontEnd(const kr::Options& options, std::string& error,
                                           int& status) {
    if (options.frontEnd == kr::FrontEnd::Plain)
        return kr::makePlainPlatform(STDIN_FILENO, STDOUT_FILENO);
    if (wantsWindow(options)) {
#ifdef KR_WITH_WINDOW
        kr::WindowOptions window;
        window.scale = options.scale;
        window.aspect = options.aspect;
        window.font = options.font;
        std::string warning;
        auto platform = kr::openWindowPlatform(window, error, warning);
        if (!warning.empty()) report(warning);
        status = kr::kExitFailure;
        return platform;
#else
        error = "this build has no window (it was built without SDL2); play in a terminal";
        status = kr::kExitUsage;
        return nullptr;
#endif
    }
    auto platform = kr::openTerminalPlatform(error, status);
#ifdef KR_WITH_WINDOW
    if (!platform && options.frontEnd == kr::FrontEnd::Auto)
        error += ", or in a window with --window";
#endif
    return platform;
}

// --replay FILE: the final screen on stdout, or the whole run on the front end named.
int replay(const kr::Options& options, kr::GameState& state) {
    std::string error;
    int status = kr::kExitOk;
    std::unique_ptr<kr::Platform> shown;
    if (options.frontEnd != kr::FrontEnd::Auto) {
        shown = openFrontEnd(options, error, status);
        if (!shown) {
            report(error);
            return status;
        }
    }
    status = kr::replayRun(options.replay, state, shown.get(), error);
    shown.reset();
    if (!error.empty()) report(error);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    kr::Options options;
    std::string error;
    if (!kr::parseOptions(argc, argv, options, error)) {
        report(error);
        return kr::kExitUsage;
    }
    // A launcher for a screen reader may ask for the plain mode without a command line.
    if (const char* plain = std::getenv("KALMARITARI_PLAIN");
        plain && std::string(plain) == "1" && options.frontEnd == kr::FrontEnd::Auto)
        options.frontEnd = kr::FrontEnd::Plain;
    if (options.help || options.version) {
        // A text that could not be written is a failure, not an answer (a full disk, a
        // closed pipe).
        const std::string text = options.help ? kr::helpText() : kr::versionText();
        if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            report("cannot write to standard output");
            return kr::kExitFailure;
        }
        return kr::kExitOk;
    }

    // Six lists of 1000 texts: too large for the stack.
    auto state = std::make_unique<kr::GameState>();
    const std::string failure = kr::loadWordLists(
        *state, kr::defaultWordListSource(kr::os::executablePath(argc > 0 ? argv[0] : nullptr)));
    if (!failure.empty()) {
        report(failure);
        return kr::kExitFailure;
    }

    if (!options.replay.empty()) return replay(options, *state);
    kr::RunRecorder recorder;  // --record FILE
    if (!recorder.open(options.record, *state, error)) {
        report(error);
        return kr::kExitFailure;
    }

    // Speech is asked for before the front end takes the terminal, so that its absence is
    // said where it can be read; the game plays on without it.
    std::unique_ptr<DispatcherSink> sink;
    if (options.speak) {
        std::string why;
        if (auto speech = kr::os::openSpeechDispatcher(why))
            sink = std::make_unique<DispatcherSink>(std::move(speech));
        else
            report("speech is not available (" + why + "); playing on without it");
    }

    int status = kr::kExitOk;
    std::unique_ptr<kr::Platform> platform = openFrontEnd(options, error, status);
    if (!platform) {
        report(error);
        return status;
    }
    std::unique_ptr<kr::SpeakingPlatform> speaking;
    if (sink) speaking = std::make_unique<kr::SpeakingPlatform>(*platform, *sink);
    auto con = std::make_unique<kr::Console>(
        recorder.wrap(speaking ? static_cast<kr::Platform&>(*speaking) : *platform));
    return kr::runGame(*state, *con, kr::ScreenId::Title);
}
