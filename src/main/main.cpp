// Start-up: read the command line, load the word lists, open a front end and run the screens.
// On Windows the same file makes two programs: the window's (kalmaritari.exe, no console) and,
// with KR_CONSOLE_PROGRAM, the console's (kalmaritari-console.exe).
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/platform.h"
#include "core/language.h"
#include "core/word_lists.h"
#ifndef _WIN32
#include "frontends/plain/plain.h"
#include "frontends/terminal/terminal.h"
#endif
#include "main/export_run.h"
#include "main/hall.h"

#ifndef _WIN32
#include "main/host.h"
#endif
#include "main/options.h"
#include "main/progress.h"
#include "main/replay.h"
#include "main/runs.h"
#include "platform/os/os.h"
#include "platform/os/speech.h"
#include "platform/raster/font_file.h"
#include "platform/reading/speech.h"
#include "screens/driver.h"
#ifdef KR_WITH_WINDOW
#include "frontends/window/window.h"
#endif
#ifdef KR_CONSOLE_PROGRAM
#include "frontends/wincon/wincon.h"
#endif

namespace {

// A message may quote a file's name or a recording's bytes: control bytes, and bytes that
// are no UTF-8 (an 8-bit terminal's C1 controls among them), are written as \xNN.
std::string printable(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80                ? 1
                        : c >= 0xC2 && c < 0xE0 ? 2
                        : c >= 0xE0 && c < 0xF0 ? 3
                        : c >= 0xF0 && c < 0xF5 ? 4
                                                : 0;
        for (std::size_t k = 1; k < n; ++k)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                n = 0;
        if (n == 0 || c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

// Every message the program reports before or after a run goes out through here.
void report(const std::string& message) {
    std::fprintf(stderr, "kalmaritari: %s\n", printable(message).c_str());
}

// The window's program on Windows has no console to read its help in: its messages send the
// player to the console's program, which has one.
std::string withHelpPointer(std::string message) {
#if defined(_WIN32) && !defined(KR_CONSOLE_PROGRAM)
    constexpr std::string_view see = "see --help";
    if (message.ends_with(see))
        message.replace(message.size() - see.size(), see.size(),
                        "see kalmaritari-console.exe --help");
#endif
    return message;
}

// A message that ends the program before or instead of its run. The window's program on
// Windows has no console to say it in: it shows a message box too.
void reportFatal(const std::string& message) {
    report(withHelpPointer(message));
#if defined(_WIN32) && !defined(KR_CONSOLE_PROGRAM)
    kr::os::showStartError(withHelpPointer(message));
#endif
}

// --help and --version: on standard output, or where the window's program has none (started
// from Explorer or a shortcut), in a message box.
bool writeAnswer(const std::string& text) {
#if defined(_WIN32) && !defined(KR_CONSOLE_PROGRAM)
    if (!kr::os::hasStandardOutput()) {
        kr::os::showMessage(text);
        return true;
    }
#endif
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

#if defined(KR_WITH_WINDOW) && !defined(_WIN32)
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
    bool lost() const override { return trouble() != kr::os::SpeechTrouble::None; }
    kr::os::SpeechTrouble trouble() const { return speech_->trouble(); }

  private:
    std::unique_ptr<kr::os::Speech> speech_;
};

// KALMARITARI_PLAIN as a switch: 1, yes, true or on (any case) ask for the plain mode; 0,
// no, false, off, empty or anything else do not.
bool plainAsked(const char* value) {
    if (!value) return false;
    std::string v;
    for (const char* c = value; *c; ++c)
        v.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
    return v == "1" || v == "yes" || v == "true" || v == "on";
}

// Why speech cannot be had, in code page 437 as the catalog has it.
std::string_view speechTroubleText(kr::os::SpeechTrouble why) {
    using namespace kr::literals;
    switch (why) {
        case kr::os::SpeechTrouble::NotBuilt:
            return "tässä versiossa ei ole puhetta"_cp;
        case kr::os::SpeechTrouble::NotInstalled:
            return "libspeechd (speech-dispatcher) ei ole asennettu"_cp;
        case kr::os::SpeechTrouble::Stopped:
            return "speech-dispatcher lakkasi vastaamasta"_cp;
        case kr::os::SpeechTrouble::None:
        case kr::os::SpeechTrouble::NoAnswer:
            break;
    }
    return "speech-dispatcher ei vastaa"_cp;
}

// What the player is told when speech cannot be had, in the run's language.
std::string speechMissing(kr::os::SpeechTrouble why, const kr::Catalog* catalog) {
    using namespace kr::literals;
    std::string text(
        kr::translate(catalog, "puhetta ei ole saatavilla (%s); peli jatkuu ilman sitä"_cp));
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, kr::translate(catalog, speechTroubleText(why)));
    return kr::cp437ToUtf8(text);
}

// In a terminal the game plays there; started from a desktop (no terminal, a display) it
// opens its window. On Windows each program has its own: the console's plays in its console.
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
#if defined(_WIN32)
#ifdef KR_CONSOLE_PROGRAM
    return false;
#else
    return true;
#endif
#elif defined(KR_WITH_WINDOW)
    return !::isatty(STDIN_FILENO) && hasDisplay();
#else
    return false;
#endif
}

// `displayLost` is called when the window's display goes away under it, before the end.
// `catalog` is the run's language, for what a front end says by itself.
std::unique_ptr<kr::Platform> openFrontEnd(
    const kr::Options& options, [[maybe_unused]] const kr::Catalog* catalog, std::string& error,
    int& status, [[maybe_unused]] std::function<void()> displayLost = {}) {
#ifdef _WIN32
    if (options.frontEnd == kr::FrontEnd::Plain) {
        error = "--plain is not built for Windows";
        status = kr::kExitUsage;
        return nullptr;
    }
#else
    if (options.frontEnd == kr::FrontEnd::Plain)
        return kr::makePlainPlatform(STDIN_FILENO, STDOUT_FILENO, catalog);
#endif
    if (wantsWindow(options)) {
#ifdef KR_WITH_WINDOW
        kr::WindowOptions window;
        window.scale = options.scale;
        window.aspect = options.aspect;
        window.font = options.font;
        window.catalog = catalog;
        window.displayLost = std::move(displayLost);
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
#if defined(KR_CONSOLE_PROGRAM)
    return kr::openWinConsolePlatform(error, status);
#elif defined(_WIN32)
    error = "this program plays in its window; kalmaritari-console.exe plays in the console";
    status = kr::kExitUsage;
    return nullptr;
#else
    auto platform = kr::openTerminalPlatform(error, status);
    // Only where the trouble is that there is no terminal are the plain lines (a pipe, a
    // script) and the window the ways out.
    if (!platform && options.frontEnd == kr::FrontEnd::Auto && status == kr::kExitUsage) {
#ifdef KR_WITH_WINDOW
        error += ", play it as lines of text with --plain, or in a window with --window";
#else
        error += ", or play it as lines of text with --plain";
#endif
    }
    return platform;
#endif
}

// The front end a run is played on, as its recording and the hall of fame name it.
std::string frontEndName(const kr::Options& options) {
    if (options.frontEnd == kr::FrontEnd::Plain) return "plain";
    if (wantsWindow(options)) return "window";
#ifdef KR_CONSOLE_PROGRAM
    return "console";
#else
    return "terminal";
#endif
}

// The characters the hall's lists are printed in: the terminal's (Windows' console speaks
// UTF-8 while the program runs).
kr::GlyphSet outputGlyphs() {
#ifdef _WIN32
    return {};
#else
    return kr::terminalGlyphs();
#endif
}

// Standard output, or one line saying it could not be written; the status to end with.
int writeOut(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        report("cannot write to standard output");
        return kr::kExitFailure;
    }
    return kr::kExitOk;
}

// The hall in the player's state folder; null, with its line said, where there is none.
std::unique_ptr<kr::Hall> openHall() {
    auto hall = std::make_unique<kr::Hall>();
    std::string note, error;
    const bool opened = hall->open(kr::os::userStateFolder(), note, error);
    if (!note.empty()) report(note);
    if (!opened) {
        report(error);
        return nullptr;
    }
    return hall;
}

// No hall made yet in `folder` (nor the folder): one to show as empty, not to make. A folder
// in the way, or one without HOME, is for the opening to say.
bool noHallYet(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (folder.empty()) return false;
    std::error_code ec;
    const fs::file_status at = fs::status(folder, ec);
    if (at.type() == fs::file_type::not_found) return true;
    return fs::is_directory(at) &&
           fs::symlink_status(folder / kr::kHallFile, ec).type() == fs::file_type::not_found;
}

// --hall, --hall --all, --hall --tsv. Looking leaves no file behind: a hall not made yet is
// shown empty.
int listHall(const kr::Options& options, const kr::Catalog* catalog) {
    std::vector<kr::HallEntry> entries;
    std::string error;
    std::unique_ptr<kr::Hall> hall;
    if (!noHallYet(kr::os::userStateFolder())) {
        hall = openHall();
        if (!hall) return kr::kExitFailure;
    }
    if (hall && !hall->ranked(entries, error)) {
        report(error);
        return kr::kExitFailure;
    }
    return writeOut(options.hallTsv ? kr::hallTsv(entries)
                                    : kr::hallTable(entries, options.hallAll ? 0 : 10, catalog,
                                                    outputGlyphs()));
}

// --verify FILE: its result in the hall's fields on stdout, or why it is no finished career.
int verify(const kr::Options& options, const kr::GameState& lists, const kr::Catalog* catalog,
           std::string_view lang) {
    auto state = std::make_unique<kr::GameState>(lists);
    const kr::Verdict verdict = kr::verifyRun(options.verify, *state, catalog, lang);
    if (!verdict.reached) {
        report(verdict.why);
        return kr::kExitFailure;
    }
    return writeOut(kr::entryFields(verdict.entry, catalog, outputGlyphs()));
}

// A finished career into the player's hall. Quiet when it lands; one line when it cannot.
kr::Hall::Added enterHall(const std::string& recording, const kr::GameState& lists,
                          const kr::Catalog* catalog, std::string_view lang, std::string& why) {
    std::string note;
    const kr::Hall::Added added =
        kr::enterHall(kr::os::userStateFolder(), recording, lists, catalog, lang, "", note, why);
    if (!note.empty()) report(note);
    return added;
}

// --hall --add FILE.
int addToHall(const kr::Options& options, const kr::GameState& lists, const kr::Catalog* catalog,
              std::string_view lang) {
    std::string why;
    switch (enterHall(options.hallAdd, lists, catalog, lang, why)) {
        case kr::Hall::Added::New:
            return writeOut(options.hallAdd + ": " +
                            kr::cp437ToUtf8(kr::translate(catalog, kr::kHallAdded)) + "\n");
        case kr::Hall::Added::Already:
            report(options.hallAdd + ": is in the hall of fame already");
            return kr::kExitFailure;
        case kr::Hall::Added::Failed:
            break;
    }
    report(why + (why.ends_with("hall of fame") ? "" : "; not added to the hall of fame"));
    return kr::kExitFailure;
}

// --replay FILE: the final screen on stdout, or the whole run on the front end named.
int replay(const kr::Options& options, kr::GameState& state, const kr::Catalog* catalog) {
    std::string error;
    int status = kr::kExitOk;
    std::unique_ptr<kr::Platform> shown;
    if (options.frontEnd != kr::FrontEnd::Auto) {
        shown = openFrontEnd(options, catalog, error, status);
        if (!shown) {
            report(error);
            return status;
        }
    }
    const kr::ExportTiming timing{options.speed, options.idleLimit};
    status = kr::replayRun(options.replay, state, shown.get(), error, catalog,
                           options.paced ? &timing : nullptr);
    shown.reset();
    if (!error.empty()) report(error);
    return status;
}

#ifndef _WIN32
// The end signal an export was asked to stop by, or 0.
volatile std::sig_atomic_t endSignal = 0;

extern "C" void takeEndSignal(int sig) {
    endSignal = sig;
}
#endif

// --replay FILE --export OUT: the run as a file to show, with no front end.
int exportReplay(const kr::Options& options, kr::GameState& state, const kr::Catalog* catalog) {
    kr::ExportRequest request;
    request.out = options.exportPath;
    request.force = options.force;
    request.timing = {options.speed, options.idleLimit};
    request.from = options.from;
    request.to = options.to;
    request.scale = options.scale > 0 ? options.scale : 1;
    std::string warning;
    const std::string ext = std::filesystem::path(options.exportPath).extension().string();
    if (ext == ".gif" || ext == ".png") request.font = kr::loadDefaultFont(options.font, warning);
    if (!warning.empty()) report(warning);
    // How far it has come, for an export that takes a while.
    kr::ProgressLine line("kalmaritari: exporting " + options.exportPath,
                          kr::os::stderrIsTerminal(), [](std::string_view text) {
                              std::fwrite(text.data(), 1, text.size(), stderr);
                              std::fflush(stderr);
                          });
    const double start = kr::os::steadySeconds();
    double done = 0, total = -1;
    request.progress = [&](double d, double t) {
        done = d;
        total = t;
        line.update(kr::os::steadySeconds() - start, done, total);
    };
#ifndef _WIN32
    // An end signal stops the export as a failure, and takes no half-written file with it.
    struct sigaction end {};
    end.sa_handler = takeEndSignal;
    sigemptyset(&end.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &end, nullptr);
    request.stopped = [] { return static_cast<int>(endSignal); };
#endif
    std::string error, note;
    const int status = kr::exportRun(options.replay, request, state, error, note, catalog);
    line.finish(kr::os::steadySeconds() - start, status == kr::kExitOk, done, total);
    if (!note.empty()) report(note);
    if (!error.empty()) report(error);
    return status;
}

int run(int argc, char** argv) {
    kr::Options options;
    std::string error;
    if (!kr::parseOptions(argc, argv, options, error)) {
        reportFatal(error);
        return kr::kExitUsage;
    }
    // A launcher for a screen reader may ask for the plain mode without a command line.
    if (plainAsked(std::getenv("KALMARITARI_PLAIN")) && options.frontEnd == kr::FrontEnd::Auto)
        options.frontEnd = kr::FrontEnd::Plain;
    const std::filesystem::path self = kr::os::executablePath(argc > 0 ? argv[0] : nullptr);
    // --lang must find its catalog; a language chosen by the environment falls back to Finnish.
    const auto langs = kr::builtLanguages();
    kr::LanguageEnvironment environment = kr::languageEnvironment();
#ifdef _WIN32
    // A Windows player chooses the language without a command line, in Windows' settings.
    const std::string display = kr::os::displayLanguage();
    if (!display.empty()) environment.system = display.c_str();
#endif
    std::string lang = kr::chooseLanguage(options.lang, environment, langs.subspan(1));
    kr::Catalog catalogStore;
    const kr::Catalog* catalog = nullptr;
    const auto loadLanguage = [&](bool mustHave) {
        catalog = nullptr;
        if (lang == kr::kNativeLanguage) return std::string();
        std::string failure = kr::loadCatalog(lang, kr::catalogDirs(self), catalogStore);
        if (failure.empty()) catalog = &catalogStore;
        return mustHave ? failure : std::string();
    };
    if (std::string failure =
            loadLanguage(!options.lang.empty() && !options.help && !options.version);
        !failure.empty()) {
        reportFatal(failure);
        return kr::kExitFailure;
    }

    if (options.help || options.version) {
        // A text that could not be written is a failure, not an answer (a full disk, a
        // closed pipe).
        const std::string text =
            options.help ? kr::helpText(kr::cp437ToUtf8(kr::translate(catalog, kr::kQuitLine)))
                         : kr::versionText();
        if (!writeAnswer(text)) {
            report("cannot write to standard output");
            return kr::kExitFailure;
        }
        return kr::kExitOk;
    }

    if (options.hall && options.hallAdd.empty()) return listHall(options, catalog);

    if (options.hostTuned && options.host.empty()) {
        report("--max-players, --max-watchers and --idle are for --host DIR; see --help");
        return kr::kExitUsage;
    }
#ifndef _WIN32
    if (!options.host.empty()) return kr::runHost(options, self, report);
#else
    if (!options.host.empty()) {
        reportFatal("--host is not built for Windows: a host runs on Linux behind sshd");
        return kr::kExitUsage;
    }
#endif
    // Checked after --help and --version, which take any other options.
    if (!options.exportPath.empty() && options.replay.empty()) {
        reportFatal(
            "--export needs the recording to export: --replay FILE --export OUT; see --help");
        return kr::kExitUsage;
    }
    if (options.exportTimed && options.exportPath.empty()) {
        reportFatal("--from and --to are for --export; see --help");
        return kr::kExitUsage;
    }
    if (options.paced && options.exportPath.empty() &&
        (options.replay.empty() || options.frontEnd == kr::FrontEnd::Auto)) {
        reportFatal(
            "--speed and --idle-limit are for --export, and for --replay shown with "
            "--terminal, --window or --plain; see --help");
        return kr::kExitUsage;
    }

    // A recorded run is shown in the language it was played in, whatever the environment
    // says; the resumed one is the last unfinished run that no other game is playing.
    std::string runFile = !options.replay.empty()    ? options.replay
                          : !options.verify.empty()  ? options.verify
                          : !options.hallAdd.empty() ? options.hallAdd
                                                     : options.resumeFile;
    if (options.resume && runFile.empty()) {
        runFile = kr::lastUnfinishedRun(kr::os::userStateFolder());
        if (runFile.empty()) {
            reportFatal("no unfinished run to resume in " + kr::os::userStateFolder().string() +
                        "; name its recording: --resume FILE");
            return kr::kExitFailure;
        }
    }
    if (std::string recorded; !runFile.empty() && kr::recordedLanguage(runFile, recorded)) {
        if (std::find(langs.begin(), langs.end(), recorded) == langs.end()) {
            reportFatal(runFile + ": line 2: the run was played in \"" + recorded +
                        "\", which this build does not speak");
            return kr::kExitFailure;
        }
        if (!options.lang.empty() && options.lang != recorded) {
            reportFatal("option --lang " + options.lang + ": " + runFile + " was played in \"" +
                        recorded + "\" and is shown in it; leave out --lang");
            return kr::kExitUsage;
        }
        lang = recorded;
        if (std::string failure = loadLanguage(true); !failure.empty()) {
            reportFatal(failure);
            return kr::kExitFailure;
        }
    }

    // Six lists of 1000 texts: too large for the stack; the language's own where it has them.
    auto state = std::make_unique<kr::GameState>();
    std::vector<std::filesystem::path> lists;
    const std::string failure = kr::loadWordLists(
        *state, kr::defaultWordListSource(self, catalog ? std::string_view(lang) : ""), &lists);
    if (!failure.empty()) {
        reportFatal(failure);
        return kr::kExitFailure;
    }

    if (!options.verify.empty()) return verify(options, *state, catalog, lang);
    if (!options.hallAdd.empty()) return addToHall(options, *state, catalog, lang);
    if (!options.exportPath.empty()) return exportReplay(options, *state, catalog);
    if (!options.replay.empty()) return replay(options, *state, catalog);
    // Every run is kept in the player's runs folder unless --record names its file or
    // --no-save says not to; --resume writes on in the recording it takes up.
    kr::RunRecorder recorder(lang);
    kr::RunResumer resumer;
    const bool saved = !options.resume && options.record.empty() && !options.noSave;
    // The lists as the run begins, to check its recording with for the hall of fame.
    std::unique_ptr<kr::GameState> fresh;
    if (!options.noSave || !options.record.empty()) fresh = std::make_unique<kr::GameState>(*state);
    std::string resumed;
    if (options.resume) {
        std::string& path = resumed;
        std::string note;
        path = runFile;
        if (!resumer.open(path, *state, error, note)) {
            reportFatal(error);
            return kr::kExitFailure;
        }
        if (!note.empty()) report(note);
    } else if (saved) {
        // A run that cannot be kept is said now, while the terminal is ours; it plays on.
        if (!recorder.openSaved(kr::os::userStateFolder(), *state, error)) report(error);
    } else if (!recorder.open(options.record, *state, options.force, lists, error)) {
        reportFatal(error);
        return kr::kExitFailure;
    }

    // Speech is asked for before the front end takes the terminal, so that its absence is
    // said where it can be read; the game plays on without it.
    std::unique_ptr<DispatcherSink> sink;
    std::string noSpeech;  // said again where the player will find it
    if (options.speak) {
        kr::os::SpeechTrouble why = kr::os::SpeechTrouble::None;
        if (auto speech = kr::os::openSpeechDispatcher(lang, why))
            sink = std::make_unique<DispatcherSink>(std::move(speech));
        else
            noSpeech = speechMissing(why, catalog);
        if (!noSpeech.empty() && options.frontEnd != kr::FrontEnd::Plain) report(noSpeech);
    }

    int status = kr::kExitOk;
    std::unique_ptr<kr::Platform> platform = openFrontEnd(options, catalog, error, status, [&] {
        recorder.endNow(kr::kExitHangUp);
        resumer.endNow(kr::kExitHangUp);
        report("the display went away");
    });
    if (!platform) {
        recorder.abandon();
        reportFatal(error);
        return status;
    }
    // The plain mode says it among its lines; a full screen after it is given back.
    if (!noSpeech.empty() && options.frontEnd == kr::FrontEnd::Plain) platform->notice(noSpeech);
    std::unique_ptr<kr::SpeakingPlatform> speaking;
    if (sink)
        speaking = std::make_unique<kr::SpeakingPlatform>(
            *platform, *sink, speechMissing(kr::os::SpeechTrouble::Stopped, catalog));
    kr::Platform& front = speaking ? static_cast<kr::Platform&>(*speaking) : *platform;
    const kr::OnWriteError onError =
        options.recordErrorsStop && !saved ? kr::OnWriteError::Stop : kr::OnWriteError::Continue;
    std::unique_ptr<kr::Console> con;
    kr::Platform* played =
        options.resume ? &resumer.play(front, onError, [&con] { return kr::currentFrame(*con); })
                       : recorder.wrap(front, onError, error, frontEndName(options));
    if (!played) {
        speaking.reset();
        platform.reset();
        reportFatal(error);
        return kr::kExitFailure;
    }
    con = std::make_unique<kr::Console>(*played);
    con->catalog = catalog;
    kr::ScreenId last = kr::ScreenId::Title;
    status = kr::runGame(*state, *con, kr::ScreenId::Title, &last);
    con.reset();
    speaking.reset();
    const bool plain = options.frontEnd == kr::FrontEnd::Plain;
    if (sink && sink->lost() && !plain) noSpeech = speechMissing(sink->trouble(), catalog);
    platform.reset();  // the terminal is given back before the message
    if (!noSpeech.empty() && !plain) report(noSpeech);
    if (const std::string failed = resumer.error(); !failed.empty()) {
        reportFatal(failed);  // the recording is left as it was
        return kr::kExitFailure;
    }
    const std::string lost = options.resume ? resumer.writeError() : recorder.writeError();
    if (!lost.empty()) {
        report(lost);
        if (onError == kr::OnWriteError::Stop && status == kr::kExitOk) status = kr::kExitFailure;
    }
    // A career played to the game's end enters the hall, once its recording is whole; the
    // game has ended well whatever becomes of that.
    const std::string recording = options.resume ? resumed : recorder.path();
    if (fresh && lost.empty() && !recording.empty() &&
        kr::gameEnd(*state, status, last) != kr::GameEnd::None) {
        recorder.close();
        resumer.close();
        std::string why;
        if (enterHall(recording, *fresh, catalog, lang, why) == kr::Hall::Added::Failed)
            report(why + (why.ends_with("hall of fame")
                              ? ""
                              : "; the career is not in the hall of fame"));
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe or a file size limit makes a write fail, which is said, rather than end
    // the program with the terminal still taken and the recording cut.
#ifndef _WIN32
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
#elif defined(KR_CONSOLE_PROGRAM)
    kr::os::useUtf8Console();
#endif
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Unwound: the front end has given the terminal back and the recording is ended.
        report("out of memory");
        return kr::kExitFailure;
    }
}
