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
           "  --terminal       play in this terminal (the default when started in one)\n"
           "  --window         play in a window of its own (the default when started from a\n"
           "                   desktop); closing the window ends the game with status 129\n"
           "  --font FILE      the window's 8x16 character set (a PSF console font)\n"
           "  --scale N        the window's picture N times 720x400 (1-16)\n"
           "  --aspect         stretch the window's picture to the 4:3 shape of a PC monitor\n"
           "  --record FILE    write every key and clock reading of the run to FILE\n"
           "  --replay FILE    play a recording back and print the final screen\n"
           "  --help           show this help and exit\n"
           "  --version        show the version and exit\n";
}

std::string versionText() {
#ifdef KR_WITH_WINDOW
    return "kalmaritari " KR_VERSION "\nfront ends: terminal, window\n";
#else
    return "kalmaritari " KR_VERSION "\nfront ends: terminal\n";
#endif
}

}  // namespace kr
