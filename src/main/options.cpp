#include "main/options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace kr {

namespace {

bool parseScale(std::string_view text, int& scale) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 16) return false;
    scale = n;
    return true;
}

// KR_LANGUAGES: the catalogs the build made, as "en" or "en,sv"; none without msgfmt.
constexpr std::string_view kBuilt = "fi," KR_LANGUAGES;

std::vector<std::string_view> splitLanguages() {
    std::vector<std::string_view> langs;
    std::string_view rest = kBuilt;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (comma != 0) langs.push_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return langs;
}

std::string languageList() {
    std::string list;
    for (std::string_view lang : builtLanguages())
        list += (list.empty() ? "" : ", ") + std::string(lang);
    return list;
}

}  // namespace

std::span<const std::string_view> builtLanguages() {
    static const std::vector<std::string_view> langs = splitLanguages();
    return langs;
}

bool parseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
    bool terminal = false, window = false, windowLook = false, plain = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto takeValue = [&](std::string_view name) {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                error = "option " + std::string(name) + " needs a value; see --help";
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto noValue = [&] {
            if (!hasValue) return true;
            error = "option " + std::string(arg) + " takes no value; see --help";
            return false;
        };
        // The options that are only a name.
        static constexpr std::string_view kFlags[] = {"--help",   "-h",         "--version",
                                                      "--window", "--terminal", "--plain",
                                                      "--speak",  "--aspect",   "--force"};
        if (std::find(std::begin(kFlags), std::end(kFlags), arg) != std::end(kFlags) && !noValue())
            return false;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--window") {
            o.frontEnd = FrontEnd::Window;
            window = true;
        } else if (arg == "--terminal") {
            o.frontEnd = FrontEnd::Terminal;
            terminal = true;
        } else if (arg == "--plain") {
            o.frontEnd = FrontEnd::Plain;
            plain = true;
        } else if (arg == "--speak") {
            o.speak = true;
        } else if (arg == "--aspect") {
            o.aspect = true;
            windowLook = true;
        } else if (arg == "--font") {
            if (!takeValue(arg)) return false;
            o.font = std::string(value);
            windowLook = true;
        } else if (arg == "--scale") {
            if (!takeValue(arg)) return false;
            windowLook = true;
            if (!parseScale(value, o.scale)) {
                error = "option --scale needs a whole number from 1 to 16, not \"" +
                        std::string(value) + "\"; see --help";
                return false;
            }
        } else if (arg == "--record") {
            if (!takeValue(arg)) return false;
            o.record = std::string(value);
        } else if (arg == "--replay") {
            if (!takeValue(arg)) return false;
            o.replay = std::string(value);
        } else if (arg == "--export") {
            if (!takeValue(arg)) return false;
            o.exportPath = std::string(value);
        } else if (arg == "--speed" || arg == "--idle-limit" || arg == "--from" || arg == "--to") {
            if (!takeValue(arg)) return false;
            const std::string text(value);
            char* end = nullptr;
            const double x = std::strtod(text.c_str(), &end);
            const bool speed = arg == "--speed";
            if (text.empty() || *end || !(x >= 0) || x > 1e6 || (speed && x == 0)) {
                error = "option " + std::string(arg) + " needs a number" +
                        (speed ? " above 0" : " of seconds, 0 or more") + ", not \"" + text +
                        "\"; see --help";
                return false;
            }
            (speed                   ? o.speed
             : arg == "--idle-limit" ? o.idleLimit
             : arg == "--from"       ? o.from
                                     : o.to) = x;
            o.exportTimed = true;
        } else if (arg == "--lang") {
            if (!takeValue(arg)) return false;
            const auto langs = builtLanguages();
            if (std::find(langs.begin(), langs.end(), value) == langs.end()) {
                error = "option --lang takes one of " + languageList() + ", not \"" +
                        std::string(value) + "\"; see --help";
                return false;
            }
            o.lang = std::string(value);
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg == "--record-errors") {
            if (!takeValue(arg)) return false;
            if (value != "stop" && value != "continue") {
                error = "option --record-errors needs \"stop\" or \"continue\", not \"" +
                        std::string(value) + "\"; see --help";
                return false;
            }
            o.recordErrorsStop = value == "stop";
        } else {
            error = "unknown option \"" + std::string(argv[i]) + "\"; see --help";
            return false;
        }
        if ((arg == "--font" || arg == "--record" || arg == "--replay" || arg == "--export") &&
            value.empty()) {
            error = "option " + std::string(arg) + " needs a file name; see --help";
            return false;
        }
    }
    // Options that cannot all be followed are refused rather than some of them dropped.
    const char* conflict = nullptr;
    if (terminal && window)
        conflict = "--terminal and --window cannot go together";
    else if (plain && (terminal || window))
        conflict = "--plain is a front end of its own, not with --terminal or --window";
    else if (terminal && windowLook)
        conflict = "--font, --scale and --aspect are for the window, not with --terminal";
    else if (!o.replay.empty() && !o.record.empty())
        conflict = "--replay and --record cannot go together";
    else if (o.to >= 0 && o.to <= o.from)
        conflict = "--to must come after --from";
    else if (!o.exportPath.empty() && (terminal || window))
        conflict = "--export shows nothing: not with --terminal or --window";
    if (conflict) {
        error = std::string(conflict) + "; see --help";
        return false;
    }
    return true;
}

std::string helpText(std::string_view quitLine) {
    return "Usage: kalmaritari [OPTION]...\n"
           "Play KalmaRitari, a contract killer's career from 15 to 100, month by month.\n"
           "\n"
#ifdef _WIN32
           "Where to play (kalmaritari.exe in its window, kalmaritari-console.exe in the\n"
           "console it is started from):\n"
           "  --terminal       play in this console (kalmaritari-console.exe)\n"
           "  --window         play in a window of its own\n"
           "The window:\n"
           "  --font FILE      its 8x16 character set, a PSF console font (by default\n"
           "                   default8x16.psf.gz beside the program, else the game's own\n"
           "                   8x8 set)\n"
#else
           "Where to play (the terminal when started in one, else the window on a desktop):\n"
           "  --terminal       play in this terminal\n"
           "  --window         play in a window of its own\n"
           "  --plain          play as plain lines of text on standard output and keys read\n"
           "                   as lines from standard input: for screen readers, braille\n"
           "                   displays and scripts (also KALMARITARI_PLAIN=1)\n"
           "  --speak          read each screen aloud through speech-dispatcher, where it\n"
           "                   is installed; any key stops the speech, F1 repeats it\n"
           "The window:\n"
           "  --font FILE      its 8x16 character set, a PSF console font (by default\n"
           "                   console-data's default8x16, else the game's own 8x8 set)\n"
#endif
           "  --scale N        its picture N times 720x400 (1-16)\n"
           "  --aspect         stretch its picture to the 4:3 shape of a PC monitor\n"
           "Recordings:\n"
           "  --record FILE    write every key and clock reading of the run to FILE, a new\n"
           "                   file (not a word list in use)\n"
           "  --force          with --record, replace FILE when it is there\n"
           "  --record-errors=stop\n"
           "                   when FILE cannot be written (a full disk), say so and end\n"
           "                   the game with status 1, keeping what was written (default)\n"
           "  --record-errors=continue\n"
           "                   ... or play on without recording, and say so at the end\n"
           "  --replay FILE    play a recording back and print its final screen (its 25\n"
           "                   rows, without trailing blanks; one cut short: up to its last\n"
           "                   whole line, status 1); with --terminal or --window, show the\n"
           "                   whole run there\n"
           "  --export FILE    with --replay, write the run to FILE without showing it:\n"
           "                   an asciicast (FILE.cast), or the window's pixels as an\n"
           "                   animated GIF (.gif) or PNG (.png); --force replaces FILE\n"
           "  --speed N        the export plays N times as fast (default 1)\n"
           "  --idle-limit N   no pause of the export is longer than N seconds (default 2,\n"
           "                   0: none); --scale N and --font set the pictures' pixels\n"
           "  --from N         the export begins N seconds into the run (those seconds\n"
           "                   after --speed and --idle-limit)\n"
           "  --to N           ... and ends N seconds into it\n"
           "Language:\n"
           "  --lang LANG      speak LANG (" +
           languageList() +
           "); by default the first\n"
           "                   of LANGUAGE, LC_ALL, LC_MESSAGES and LANG the game knows,\n"
           "                   else Finnish\n"
           "\n"
           "  --help           show this help and exit\n"
           "  --version        show the version, the front ends and the languages built\n"
           "                   in, and exit\n"
           "\n"
           "Keys: the letter in parentheses, upper or lower case; a typed answer ends with\n"
           "Enter. " +
           std::string(quitLine) +
           " on the title or the hub asks whether to quit; the farewell\n"
           "waits for a key, and Esc ends its melt at once. Ctrl-C quits at once. In the\n"
           "window, Alt+Enter or F11 switches to full screen and back, and F12 saves the\n"
           "picture as a PNG file in the current directory.\n"
           "\n"
           "Word lists: Nimet.txt, Nimet2.txt, jengit.txt, autot.txt, Syy1.txt, Syy2.txt,\n"
           "each looked for in this order (names matched in any case):\n"
#ifdef _WIN32
           "  the current folder\n"
           "  %APPDATA%\\kalmaritari\n"
           "  the program's own folder\n"
           "In another language than Finnish, the program's folder's subfolder of the\n"
           "language's name (en\\) is looked in just before the folder itself.\n"
#else
           "  the current directory\n"
           "  $XDG_DATA_HOME/kalmaritari (by default ~/.local/share/kalmaritari)\n"
           "  <the program's folder>/../share/kalmaritari\n"
           "  " KR_DATA_DIR
           "\n"
           "  the program's own folder\n"
           "In another language than Finnish, each of the last three folders' subfolder\n"
           "of the language's name (en/) is looked in just before the folder itself.\n"
#endif
           "\n"
           "Exit status: 0 when the game ends; 1 when it cannot start (a word list, the\n"
           "terminal, the window) or its recording cannot be written; 2 for a wrong\n"
           "command line or no terminal; 129 when the terminal went away or the window\n"
           "was closed; 130 after Ctrl-C; 128+N after signal N.\n";
}

// The front ends this build can open (the window's library defines KR_WITH_WINDOW on the
// program when SDL2 was found) and the languages it speaks.
std::string versionText() {
    return "kalmaritari " KR_VERSION
           "\n"
#if defined(KR_CONSOLE_PROGRAM)
           "front ends: console"
#ifdef KR_WITH_WINDOW
           ", window"
#endif
#elif defined(_WIN32)
           "front ends: window"
#else
           "front ends: terminal"
#ifdef KR_WITH_WINDOW
           ", window"
#endif
#endif
           "\n"
           "languages: " +
           languageList() + "\n";
}

}  // namespace kr
