// The command line's one table. The parser takes its names and what each takes from it, and
// --help, the manual page's OPTIONS and ENVIRONMENT and the bash completion are written from
// it: a new option is a new row here (and its meaning in parseOptions).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kr {

enum class Takes {
    Nothing,        // --plain
    Value,          // --font FILE or --font=FILE
    OptionalValue,  // --resume [FILE]: the next word unless it is an option, or after "="
};

// What the shell offers for an option's value.
enum class Completion {
    None,      // a number or a time: nothing to offer
    File,      // a file name
    Choice,    // one of the row's `choices`
    Language,  // one of the languages built in
};

// Where a row is offered (the parser knows every row everywhere, so that an option of another
// system's program still gets a clear answer).
enum Platforms : unsigned {
    kOnPosix = 1,
    kOnWindows = 2,
    kEverywhere = kOnPosix | kOnWindows,
};

struct OptionRow {
    std::string_view name = {};   // "--font"
    std::string_view alias = {};  // "-h", or empty
    Takes takes = Takes::Nothing;
    std::string_view value =
        {};  // the value's name in the help ("FILE"); the manual's in lower case
    Completion completion = Completion::None;
    std::string_view choices = {};  // Completion::Choice: the words, separated by "|"
    std::string_view sample = {};   // a value it takes, for the tests (empty: the first choice)
    unsigned platforms = kEverywhere;
    // The help's heading the row stands under; a row whose heading differs from the one before
    // starts a group ("" : after an empty line, without a heading).
    std::string_view group = {};
    // --help's words for it, one paragraph that the help wraps; "{languages}" stands for the
    // languages built in.
    std::string_view help = {};
    // The manual page's paragraph in roff, where it says more than the help; empty: the help's
    // words.
    std::string_view manual = {};
};

// A variable of the environment the program reads; `name` may list several, separated by
// ", ".
struct EnvironmentRow {
    std::string_view name = {};
    unsigned platforms = kEverywhere;
    std::string_view help = {};
    std::string_view manual = {};
};

std::span<const OptionRow> optionTable();
std::span<const EnvironmentRow> environmentTable();

// The row named `name` ("--font", or an alias such as "-h"), or null.
const OptionRow* findOption(std::string_view name);

// The languages built in, the native one first.
std::span<const std::string_view> builtLanguages();
std::string languageList(std::string_view separator = ", ");

// The help's OPTIONS part and its Environment part for the running system, each line at most
// 79 columns, ending with a line end.
std::string helpOptions();
std::string helpEnvironment();

// The manual page: its template with the lines ".\" {OPTIONS}" and ".\" {ENVIRONMENT}"
// replaced by the sections' entries. False, with `error`, when a line is missing.
bool writeManual(std::string_view page, std::string& out, std::string& error);

// The bash completion script for the POSIX program.
std::string bashCompletion();

}  // namespace kr
