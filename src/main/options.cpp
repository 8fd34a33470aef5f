/*
 * Turns the command line into a filled Options and builds the texts for --help and --version.
 * parseOptions looks each word up in the option table, whose row settles whether a value is taken,
 * and a chain of name comparisons then checks that value and stores it. Some options can only be
 * judged together, so combinations are checked once the whole line has been read. Every failure
 * returns false with a message that ends by pointing to --help. helpText and versionText only put
 * strings together, taking the option, environment and language parts from the table's functions
 * so that they match what the parser accepts.
 */
#include "main/options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace kr {

namespace {

// The whole text has to be the number: from_chars stops at the first character it can't use, so
// "2x" is caught by the comparison of end. An empty text or one too large for an int comes back as
// an error code. The scale is written only on success, so a refused value leaves the former one
// standing.
bool parseScale(std::string_view text, int& scale) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 16) return false;
    scale = n;
    return true;
}

// --from and --to: "#N" is screen N; "90", "1:30" and "1:02:03.5" are times. False when it is
// neither.
bool parsePartBound(std::string_view text, PartBound& bound) {
    // A repeated --from or --to starts afresh, so a time given after a screen number doesn't leave
    // both set. The bound is therefore changed even when the text is then refused.
    bound = {};
    // The text is kept as it was typed because the messages about --from and --to in parseOptions
    // quote it.
    bound.text = std::string(text);
    if (text.starts_with('#')) {
        int n = 0;
        // Parsing starts behind the "#". A bare "#" leaves an empty range, which from_chars
        // reports as an error, and "#0" fails the lower limit because screens count from 1.
        const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size() || n < 1) return false;
        bound.screen = n;
        return true;
    }
    double seconds = 0;
    int fields = 0;
    while (true) {
        // Fields are read from the left. Without a further colon, find gives npos and substr then
        // returns all that remains, which makes this the last field. A colon at the end, as in
        // "1:", leads to one more round with an empty field, which is refused.
        const std::size_t colon = text.find(':');
        const std::string_view field = text.substr(0, colon);
        const bool last = colon == std::string_view::npos;
        // Digits, and in the seconds only one point among them.
        const std::size_t point = field.find('.');
        // Checking the characters first keeps out signs, exponents, "inf" and "nan", which strtod
        // would accept.
        const bool digits =
            !field.empty() && field != "." &&
            std::all_of(field.begin(), field.end(),
                        [](char c) { return c == '.' || (c >= '0' && c <= '9'); }) &&
            std::count(field.begin(), field.end(), '.') <= (last ? 1 : 0);
        // The count goes up only for a well-formed field, and a fourth one is refused: hours,
        // minutes and seconds are the most there can be.
        if (!digits || ++fields > 3) return false;
        // strtod needs a terminated string and the field is only a view into the text, hence the
        // copy. The first field may be any size, so "90" is ninety seconds, but later ones need
        // exactly two digits before the point: "1:05" passes and "1:5" doesn't.
        const double value = std::strtod(std::string(field).c_str(), nullptr);
        // Below the first field, minutes and seconds are under 60.
        if (fields > 1 &&
            (value >= 60 || (point == std::string_view::npos ? field.size() : point) != 2))
            return false;
        // Each further field moves the sum so far up by a factor of sixty, so the same line serves
        // one, two or three fields. "1:02:03.5" goes 1, then 62, then 62 * 60 + 3.5 = 3723.5
        // seconds.
        seconds = seconds * 60 + value;
        if (last) break;
        text.remove_prefix(colon + 1);
    }
    // This also stops a run of digits so long that strtod returns infinity.
    if (seconds > 1e7) return false;
    bound.seconds = seconds;
    return true;
}

}  // namespace

// Works from left to right and stops at the first error, so on false the options may be partly
// filled and only the error is of use. A plain option given twice keeps its last value.
bool parseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
    // frontEnd holds only the last front end named, so these flags remember each one that was
    // asked for. Without them "--terminal --window" would pass as --window alone, and the conflict
    // would go unnoticed.
    bool terminal = false, window = false, windowLook = false, plain = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        // Only long options are split, and at the first "=", so "--font=a=b" has the value "a=b".
        // hasValue tells "--font=" from "--font", since the value is empty in both.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // The lambda captures i by reference: taking the next word moves the loop past it, so it
        // isn't read again as an option. That word is taken even if it begins with "-", so
        // "--scale -1" reaches the range check and is refused there with a fitting message.
        auto takeValue = [&](std::string_view name) {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                // The shell took an unquoted #3 and what followed for a comment.
                const bool part = name == "--from" || name == "--to";
                error = "option " + std::string(name) + " needs a value" +
                        (part ? " (a screen number's # is quoted from the shell: '#3')" : "") +
                        "; see --help";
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
        // The lookup comes before any value is taken, so argv[i] is still the option's own word
        // when the message quotes it.
        const OptionRow* row = findOption(arg);
        if (!row) {
            error = "unknown option \"" + std::string(argv[i]) + "\"; see --help";
            return false;
        }
        // An alias becomes its row's main name here, so the comparisons below need to know only
        // that one.
        arg = row->name;
        switch (row->takes) {
            case Takes::Nothing:
                if (!noValue()) return false;
                break;
            case Takes::Value:
                if (!takeValue(arg)) return false;
                // An empty file name would look later as if the option had not been given, because
                // the conflict checks test these strings with empty().
                if (row->completion == Completion::File && value.empty()) {
                    error = "option " + std::string(arg) + " needs a file name; see --help";
                    return false;
                }
                break;
            case Takes::OptionalValue:
                // The next word is its value unless it is an option.
                if (!hasValue && i + 1 < argc && argv[i + 1][0] != '-') value = argv[++i];
                // "--resume" alone is fine and leaves the value empty, but "--resume=" announces a
                // value and then gives none.
                if (hasValue && value.empty()) {
                    error = "option " + std::string(arg) + " needs a " +
                            (row->completion == Completion::File ? "file name" : "value") +
                            " after \"=\"; see --help";
                    return false;
                }
                break;
        }
        // Reading goes on after --help and --version, so a mistake further along the line is still
        // reported.
        if (arg == "--help") {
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
            o.font = std::string(value);
            windowLook = true;
        } else if (arg == "--scale") {
            windowLook = true;
            if (!parseScale(value, o.scale)) {
                error = "option --scale needs a whole number from 1 to 16, not \"" +
                        std::string(value) + "\"; see --help";
                return false;
            }
        } else if (arg == "--record") {
            o.record = std::string(value);
        } else if (arg == "--resume") {
            o.resume = true;
            o.resumeFile = std::string(value);
        } else if (arg == "--no-save") {
            o.noSave = true;
        } else if (arg == "--hall") {
            o.hall = true;
        } else if (arg == "--all") {
            o.hallAll = true;
        } else if (arg == "--tsv") {
            o.hallTsv = true;
        } else if (arg == "--add") {
            o.hallAdd = std::string(value);
        } else if (arg == "--verify") {
            o.verify = std::string(value);
        } else if (arg == "--replay") {
            o.replay = std::string(value);
        } else if (arg == "--export") {
            o.exportPath = std::string(value);
        } else if (arg == "--from" || arg == "--to") {
            if (!parsePartBound(value, arg == "--from" ? o.from : o.to)) {
                error = "option " + std::string(arg) +
                        " needs a time (seconds, or minutes:seconds as 1:30.5) or a screen " +
                        "number (#3), not \"" + std::string(value) + "\"; see --help";
                return false;
            }
            // Set for either bound. This function only notes it, as it does paced and hostTuned,
            // and doesn't test them in its conflict checks.
            o.exportTimed = true;
        } else if (arg == "--speed" || arg == "--idle-limit") {
            const std::string text(value);
            char* end = nullptr;
            const double x = std::strtod(text.c_str(), &end);
            const bool speed = arg == "--speed";
            // An empty text needs its own test, as strtod stops at once and *end is then the
            // terminator, as after a good number. Writing !(x >= 0) rather than x < 0 also refuses
            // NaN, and the upper limit refuses infinity. Zero is allowed for --idle-limit but not
            // for --speed.
            if (text.empty() || *end || !(x >= 0) || x > 1e6 || (speed && x == 0)) {
                error = "option " + std::string(arg) + " needs a number" +
                        (speed ? " above 0" : " of seconds, 0 or more") + ", not \"" + text +
                        "\"; see --help";
                return false;
            }
            (speed ? o.speed : o.idleLimit) = x;
            o.paced = true;
        } else if (arg == "--lang") {
            const auto langs = builtLanguages();
            // The match is exact, so upper and lower case count as different.
            if (std::find(langs.begin(), langs.end(), value) == langs.end()) {
                error = "option --lang takes one of " + languageList() + ", not \"" +
                        std::string(value) + "\"; see --help";
                return false;
            }
            o.lang = std::string(value);
        } else if (arg == "--host") {
            o.host = std::string(value);
        } else if (arg == "--max-players" || arg == "--max-watchers") {
            int n = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > 100000) {
                error = "option " + std::string(arg) +
                        " needs a whole number from 1 to 100000, "
                        "not \"" +
                        std::string(value) + "\"; see --help";
                return false;
            }
            (arg == "--max-players" ? o.maxPlayers : o.maxWatchers) = n;
            o.hostTuned = true;
        } else if (arg == "--idle") {
            const std::string text(value);
            char* end = nullptr;
            const double x = std::strtod(text.c_str(), &end);
            // As with --speed, the negated comparison refuses NaN together with zero and negative
            // numbers.
            if (text.empty() || *end || !(x > 0) || x > 1e6) {
                error = "option --idle needs a number of minutes above 0, not \"" + text +
                        "\"; see --help";
                return false;
            }
            o.idleMinutes = x;
            o.hostTuned = true;
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg == "--record-errors") {
            if (value != "stop" && value != "continue") {
                error = "option --record-errors needs \"stop\" or \"continue\", not \"" +
                        std::string(value) + "\"; see --help";
                return false;
            }
            // Only the two words get this far, so whatever isn't "stop" is "continue".
            o.recordErrorsStop = value == "stop";
        } else {
            // A row of the table that nothing here follows.
            error = "option " + std::string(arg) + " is not known to this program; see --help";
            return false;
        }
    }
    // Options that cannot all be followed are refused rather than some of them dropped.
    std::string conflict;
    // The first rule that matches gives the message, so --host with anything it excludes is
    // answered before the narrower pairs. A --to time must be later than --from: "--from 90 --to
    // 1:30" compares 90 with 90 and is refused, as is "--to 0" without a --from. Screens may be
    // equal, so "#3" to "#3" passes. --all, --tsv and --add without --hall are let through when
    // --help or --version is present.
    if (!o.host.empty() && (terminal || window || plain || o.speak || !o.replay.empty() ||
                            !o.record.empty() || o.resume || !o.exportPath.empty()))
        conflict =
            "--host serves the game as its players ask: it takes only --max-players, "
            "--max-watchers, --idle and --lang";
    else if (terminal && window)
        conflict = "--terminal and --window cannot go together";
    else if (plain && (terminal || window))
        conflict = "--plain is a front end of its own, not with --terminal or --window";
    else if (terminal && windowLook)
        conflict = "--font, --scale and --aspect are for the window, not with --terminal";
    else if (!o.replay.empty() && !o.record.empty())
        conflict = "--replay and --record cannot go together";
    else if (o.resume && (!o.replay.empty() || !o.record.empty() || !o.exportPath.empty()))
        conflict =
            "--resume writes on in its own recording: not with --replay, --record or "
            "--export";
    else if (o.to.seconds >= 0 && o.to.seconds <= std::max(0.0, o.from.seconds))
        conflict = "option --to " + o.to.text + " must come after --from " +
                   (o.from.given() ? o.from.text : "0");
    else if (o.to.screen > 0 && o.to.screen < o.from.screen)
        conflict = "option --to " + o.to.text + " must not come before --from " + o.from.text;
    else if (!o.exportPath.empty() && (terminal || window))
        conflict = "--export shows nothing: not with --terminal or --window";
    else if (!o.hall && (o.hallAll || o.hallTsv || !o.hallAdd.empty()) && !o.help && !o.version)
        conflict = "--all, --tsv and --add are for the hall of fame: --hall --all";
    else if (!o.hallAdd.empty() && (o.hallAll || o.hallTsv))
        conflict = "--hall --add FILE adds a run; list the hall without --add";
    else if ((o.hall || !o.verify.empty()) &&
             (o.resume || !o.replay.empty() || !o.record.empty() || !o.exportPath.empty()))
        conflict = std::string(o.hall ? "--hall" : "--verify") +
                   " plays no game: not with --record, --replay, --resume or --export";
    else if (o.hall && !o.verify.empty())
        conflict = "--hall and --verify cannot go together (--hall --add FILE verifies FILE)";
    if (!conflict.empty()) {
        error = conflict + "; see --help";
        return false;
    }
    return true;
}

// quitLine is set in the middle of a sentence, before " on the title or the hub", so it has to
// read as that sentence's subject. helpOptions ends with a line end of its own, and the "\n" after
// it makes the empty line between the parts. KR_DATA_DIR is joined to its neighbours by the
// compiler and so must be a string literal. The exit statuses are only described here and need to
// be kept in step with the code that returns them.
std::string helpText(std::string_view quitLine) {
    return "Usage: kalmaritari [OPTION]...\n"
           "Play KalmaRitari, a contract killer's career from 15 to 100, month by month.\n"
           "\n" +
           helpOptions() + "\n" + helpEnvironment() +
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
           "language's name (en\\) is looked in just before the folder itself. Started in\n"
           "the program's folder, the current folder counts as the program's.\n"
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
    // KR_CONSOLE_PROGRAM is tested before _WIN32 so that a console program built for Windows names
    // the console and not just the window. The pieces up to "languages: " become one literal,
    // which requires KR_VERSION to be a string literal too.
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
