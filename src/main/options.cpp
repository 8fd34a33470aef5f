#include "main/options.h"

#include <charconv>
#include <string_view>

namespace kr {

namespace {

bool parseScale(std::string_view text, int& scale) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 16) return false;
    scale = n;
    return true;
}

}  // namespace

bool parseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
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
        if (arg == "--help" || arg == "-h") {
            if (!noValue()) return false;
            o.help = true;
        } else if (arg == "--version") {
            if (!noValue()) return false;
            o.version = true;
        } else if (arg == "--window") {
            if (!noValue()) return false;
            o.frontEnd = FrontEnd::Window;
        } else if (arg == "--terminal") {
            if (!noValue()) return false;
            o.frontEnd = FrontEnd::Terminal;
        } else if (arg == "--plain") {
            if (!noValue()) return false;
            o.frontEnd = FrontEnd::Plain;
        } else if (arg == "--speak") {
            if (!noValue()) return false;
            o.speak = true;
        } else if (arg == "--aspect") {
            if (!noValue()) return false;
            o.aspect = true;
        } else if (arg == "--font") {
            if (!takeValue(arg)) return false;
            o.font = std::string(value);
        } else if (arg == "--scale") {
            if (!takeValue(arg)) return false;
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
        } else {
            error = "unknown option \"" + std::string(argv[i]) + "\"; see --help";
            return false;
        }
        if ((arg == "--font" || arg == "--record" || arg == "--replay") && value.empty()) {
            error = "option " + std::string(arg) + " needs a file name; see --help";
            return false;
        }
    }
    return true;
}

std::string helpText() {
    return "Usage: kalmaritari [OPTION]...\n"
           "Play KalmaRitari, a contract killer's career from 15 to 100, month by month.\n"
           "\n"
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
           "  --scale N        its picture N times 720x400 (1-16)\n"
           "  --aspect         stretch its picture to the 4:3 shape of a PC monitor\n"
           "Recordings:\n"
           "  --record FILE    write every key and clock reading of the run to FILE\n"
           "  --replay FILE    play a recording back and print its final screen (its 25\n"
           "                   rows, without trailing blanks); with --terminal or\n"
           "                   --window, show the whole run there\n"
           "\n"
           "  --help           show this help and exit\n"
           "  --version        show the version and the front ends built in, and exit\n"
           "\n"
           "Keys: the letter in parentheses, upper or lower case; a typed answer ends with\n"
           "Enter. (P) Poistu on the title or the hub asks whether to quit; the farewell\n"
           "waits for a key, and Esc ends its melt at once. Ctrl-C quits at once. In the\n"
           "window, Alt+Enter or F11 switches to full screen and back, and F12 saves the\n"
           "picture as a PNG file in the current directory.\n"
           "\n"
           "Word lists: Nimet.txt, Nimet2.txt, jengit.txt, autot.txt, Syy1.txt, Syy2.txt,\n"
           "each looked for in this order (names matched in any case):\n"
           "  the current directory\n"
           "  $XDG_DATA_HOME/kalmaritari (by default ~/.local/share/kalmaritari)\n"
           "  <the program's folder>/../share/kalmaritari\n"
           "  " KR_DATA_DIR
           "\n"
           "  the program's own folder\n"
           "\n"
           "Exit status: 0 when the game ends; 1 when it cannot start (a word list, the\n"
           "terminal, the window); 2 for a wrong command line or no terminal; 129 when\n"
           "the terminal went away or the window was closed; 130 after Ctrl-C; 128+N\n"
           "after signal N.\n";
}

// The front ends this build can open: the window's library defines KR_WITH_WINDOW on the
// program when SDL2 was found.
std::string versionText() {
    return "kalmaritari " KR_VERSION
           "\n"
           "front ends: terminal"
#ifdef KR_WITH_WINDOW
           ", window"
#endif
           "\n";
}

}  // namespace kr
