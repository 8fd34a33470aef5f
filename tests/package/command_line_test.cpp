// The command line of the real program, run the way scripts and package tools run it: no
// terminal, stdin from /dev/null, stdout and stderr captured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main/option_table.h"
#include "temp_files.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

using kr::test::readFile;
using kr::test::TempDir;

// Runs `binary args...` in `dir`.
Result run(const fs::path& binary, const std::vector<std::string>& args, const fs::path& dir) {
    const fs::path outFile = dir / "stdout", errFile = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // No terminal to fall back on: setsid detaches it from ours.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<char*> argv;
    std::string self = binary.string();
    argv.push_back(self.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    Result r;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// A copy of the program in a folder of its own, with no word lists near it: --help and
// --version must answer before the lists are looked for.
class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        binary = dir.path / "kalmaritari";
        fs::copy_file(KR_BINARY, binary);
    }
    Result run(const std::vector<std::string>& args) { return ::run(binary, args, dir.path); }
    TempDir dir;
    fs::path binary;
};

TEST_F(CommandLine, HelpAndVersionAnswerOnStdoutWithoutATerminal) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: kalmaritari [OPTION]...\n")) << help.out;
    // Where the lists are looked for, in the order the loader uses.
    const std::vector<std::string> places = {"current directory", "$XDG_DATA_HOME/kalmaritari",
                                             "/../share/kalmaritari", KR_DATA_DIR,
                                             "program's own folder"};
    std::size_t at = 0;
    for (const std::string& place : places) {
        const std::size_t found = help.out.find(place, at);
        ASSERT_NE(found, std::string::npos) << place << " after offset " << at;
        at = found + place.size();
    }
    for (const std::string& line : lines(help.out)) EXPECT_LE(line.size(), 79u) << line;

    EXPECT_EQ(run({"-h"}).out, help.out);

    const Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    const std::vector<std::string> versionLines = lines(version.out);
    ASSERT_EQ(versionLines.size(), 3u) << version.out;
    EXPECT_EQ(versionLines[0], "kalmaritari " KR_VERSION);
    // The window is named exactly when its library is in the build.
    EXPECT_EQ(versionLines[1],
              KR_EXPECT_WINDOW ? "front ends: terminal, window" : "front ends: terminal");
    // Finnish always, and every catalog the build made.
    EXPECT_EQ(versionLines[2], KR_EXPECT_ENGLISH ? "languages: fi, en" : "languages: fi");
}

// The help names the quit key the chosen language's menus have (the program in the build
// tree, beside its catalogs).
TEST_F(CommandLine, TheHelpSpeaksOfTheChosenLanguagesKeys) {
    auto help = [&](std::vector<std::string> args) { return ::run(KR_BINARY, args, dir.path).out; };
    EXPECT_NE(help({"--lang", "fi", "--help"}).find("Enter. (P) Poistu on the title"),
              std::string::npos);
    if (!KR_EXPECT_ENGLISH) GTEST_SKIP() << "built without msgfmt: no English";
    EXPECT_NE(help({"--help", "--lang=en"}).find("Enter. (Q) Quit on the title"),
              std::string::npos);
}

// An answer that cannot be written is a failure, said on stderr: a script must not take an
// empty --version for the right one.
TEST_F(CommandLine, HelpThatCannotBeWrittenFails) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* option : {"--help", "--version"}) {
        const std::string command =
            binary.string() + " " + option + " >/dev/full 2>" + (dir.path / "stderr").string();
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 1) << option;
        EXPECT_EQ(readFile(dir.path / "stderr"), "kalmaritari: cannot write to standard output\n");
    }
}

// Every option --help shows is one the program takes, with the value --help gives it.
TEST_F(CommandLine, EveryOptionInTheHelpIsAccepted) {
    const Result help = run({"--help"});
    int options = 0;
    for (const std::string& line : lines(help.out)) {
        if (!line.starts_with("  -")) continue;
        std::istringstream words(line);
        std::string option, value;
        words >> option >> value;
        std::vector<std::string> args = {option};
        if (value == "FILE" || value == "OUT" || value == "DIR") args.push_back("x.txt");
        if (value == "N" || value == "X" || value == "S" || value == "MIN") args.push_back("2");
        if (value == "LANG") args.push_back("fi");
        if (value == "WHEN") args.push_back("1:30");
        if (value == "stop|continue") args.push_back("continue");
        args.push_back("--version");
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
        ++options;
    }
    EXPECT_GT(options, 0);
}

// A value goes after the option or after an equals sign; --scale takes 1 to 16.
TEST_F(CommandLine, ValuesAtTheirBoundsAndAfterAnEqualsSignAreTaken) {
    const std::vector<std::vector<std::string>> accepted = {
        {"--scale", "1"},   {"--scale", "16"},     {"--scale=16"},           {"--font=x.psf"},
        {"--resume"},       {"--resume", "x.rec"}, {"--resume=x.rec"},       {"--no-save"},
        {"--record=x.rec"}, {"--replay=x.rec"},    {"--window", "--aspect"},  // --window with
                                                                              // --terminal is
                                                                              // refused: they
                                                                              // conflict
    };
    for (std::vector<std::string> args : accepted) {
        const std::string what = args[0] + (args.size() > 1 ? " " + args[1] : "");
        args.push_back("--version");
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
        EXPECT_EQ(r.err, "") << what;
    }
}

TEST_F(CommandLine, AWrongCommandLineIsOneLineOnStderrAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string named;  // what the message must name
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"extra"}, "extra"},
        {{"--font"}, "--font"},
        {{"--window", "--replay"}, "--replay"},
        {{"--font="}, "--font"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "17"}, "--scale"},
        {{"--scale", "2x"}, "--scale"},
        {{"--window=yes"}, "--window"},
        {{"--help=me"}, "--help"},
        {{"--lang"}, "--lang"},
        {{"--lang", "de"}, "\"de\""},
        {{"--lang=EN"}, "\"EN\""},
        {{"--record="}, "--record"},
        {{"--replay="}, "--replay"},
        {{"--record-errors=maybe"}, "--record-errors"},
        {{"--resume="}, "--resume"},
        {{"--no-save=yes"}, "--no-save"},
        // Options that cannot all be followed.
        {{"--replay", "a.rec", "--record", "b.rec"}, "--record"},
        {{"--resume", "--record", "b.rec"}, "--resume"},
        {{"--resume", "a.rec", "--replay", "b.rec"}, "--resume"},
        {{"--resume", "--export", "b.gif"}, "--resume writes on in its own recording"},
        {{"--resume", "a.rec", "--export=b.cast"}, "--resume writes on in its own recording"},
        // Minutes and seconds stop at 59.
        {{"--replay", "a.rec", "--export", "b.gif", "--from", "1:60"}, "\"1:60\""},
        {{"--replay", "a.rec", "--export", "b.gif", "--to", "1:60.5"}, "\"1:60.5\""},
        {{"--replay", "a.rec", "--export", "b.gif", "--from", "1:00:60"}, "\"1:00:60\""},
        {{"--window", "--terminal"}, "--window"},
        {{"--terminal", "--font", "f.psf"}, "--font"},
        {{"--terminal", "--scale", "2"}, "--scale"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        const std::vector<std::string> errLines = lines(r.err);
        ASSERT_EQ(errLines.size(), 1u) << what << ":\n" << r.err;
        EXPECT_TRUE(errLines[0].starts_with("kalmaritari: ")) << errLines[0];
        EXPECT_NE(errLines[0].find(c.named), std::string::npos) << errLines[0];
        EXPECT_NE(errLines[0].find("--help"), std::string::npos) << errLines[0];
    }
}

// --record never costs the player a file: one that is there, a word list in use or a FIFO is
// refused before anything is written, and a new one is not left behind when the game cannot
// start (here: no terminal to play in).
TEST_F(CommandLine, ARecordingNeverReplacesAFileItWasNotAskedTo) {
    for (const char* list :
         {"Nimet.txt", "Nimet2.txt", "jengit.txt", "autot.txt", "Syy1.txt", "Syy2.txt"})
        std::ofstream(dir.path / list, std::ios::binary) << "Matti\r\nTeppo\r\n";
    std::ofstream(dir.path / "keep.rec") << "precious\n";
    ASSERT_EQ(mkfifo((dir.path / "pipe").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;  // in the one line on stderr
    };
    const Case cases[] = {
        {{"--record", "keep.rec"}, 1, "keep.rec: is there already"},
        {{"--record", "keep.rec", "--force", "--terminal"}, 2, "not a terminal"},
        {{"--record", "Nimet.txt", "--force"}, 1, "Nimet.txt: is a word list the game uses"},
        {{"--record", "pipe"}, 1, "pipe: cannot write the recording there: Not a regular file"},
        {{"--record", "new.rec", "--terminal"}, 2, "not a terminal"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        const std::vector<std::string> errLines = lines(r.err);
        ASSERT_EQ(errLines.size(), 1u) << c.args[1] << ":\n" << r.err;
        EXPECT_NE(errLines[0].find(c.said), std::string::npos) << errLines[0];
        EXPECT_EQ(readFile(dir.path / "keep.rec"), "precious\n");
        EXPECT_EQ(readFile(dir.path / "Nimet.txt"), "Matti\r\nTeppo\r\n");
        EXPECT_FALSE(fs::exists(dir.path / "new.rec"));
    }
}

// --help, the manual page and the bash completion are written from the program's table of
// options: each row is in all three and the program takes it; nothing else is named in them.
class OptionTable : public CommandLine {
  protected:
    // The words the completion offers for `words` (the command line up to the cursor, the
    // last word being completed), run in `dir` by bash with the installed script.
    std::vector<std::string> complete(const std::vector<std::string>& words) {
        std::string line = "source '" KR_COMPLETION "'; COMP_WORDS=(kalmaritari";
        for (const std::string& w : words) line += " '" + w + "'";
        line += "); COMP_CWORD=" + std::to_string(words.size()) +
                "; _kalmaritari; printf '%s\\n' \"${COMPREPLY[@]}\"";
        const Result r = ::run("/bin/bash", {"--norc", "-c", line}, dir.path);
        EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
        std::vector<std::string> offered;
        for (const std::string& w : lines(r.out))
            if (!w.empty()) offered.push_back(w);
        return offered;
    }
    static bool has(const std::vector<std::string>& list, const std::string& word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    }
    static std::string roff(std::string_view text) {
        std::string out;
        for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    }
    // The manual page's section `name`, up to the next.
    static std::string section(const std::string& page, const std::string& name) {
        const std::size_t at = page.find("\n.SH " + name + "\n");
        if (at == std::string::npos) return "";
        return page.substr(at + 1, page.find("\n.SH ", at + 1) - at);
    }
    static std::vector<std::string> choices(const kr::OptionRow& row) {
        if (row.completion == kr::Completion::Language) {
            const auto langs = kr::builtLanguages();
            return {langs.begin(), langs.end()};
        }
        std::vector<std::string> words;
        std::string_view rest = row.choices;
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            words.emplace_back(rest.substr(0, bar));
            rest = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
        }
        return words;
    }
};

TEST_F(OptionTable, EveryOptionIsTakenAndInTheHelpTheManualAndTheCompletion) {
    const std::string help = run({"--help"}).out;
    const std::string options = section(readFile(KR_MANUAL), "OPTIONS");
    ASSERT_FALSE(options.empty()) << KR_MANUAL;
    std::ofstream(dir.path / "pick.me") << "";
    for (const kr::OptionRow& row : kr::optionTable()) {
        if (!(row.platforms & kr::kOnPosix)) continue;
        const std::string name(row.name);
        SCOPED_TRACE(name);
        // An entry of its own in the help, with its value's name.
        std::string entry = "\n  " + name;
        if (row.takes == kr::Takes::Value) entry += " " + std::string(row.value);
        if (row.takes == kr::Takes::OptionalValue) entry += " [" + std::string(row.value) + "]";
        EXPECT_TRUE(help.find(entry + " ") != std::string::npos ||
                    help.find(entry + "\n") != std::string::npos)
            << entry;
        // A tagged paragraph in the manual, its names in bold.
        EXPECT_TRUE(std::regex_search(
            options, std::regex("\n\\.TP\n\\.B[IR]? [^\n]*" +
                                std::regex_replace(roff(name), std::regex(R"(\\)"), R"(\\)") +
                                "([ \"\n]|$)")))
            << "no .TP entry for " << name;
        // Its name completed from its beginning, and its alias.
        EXPECT_TRUE(has(complete({name.substr(0, 4)}), name));
        if (!row.alias.empty()) {
            EXPECT_NE(options.find(roff(row.alias) + " \", \" " + roff(name)), std::string::npos);
            EXPECT_TRUE(has(complete({"-"}), std::string(row.alias)));
        }
        // What its value is completed with: files, its words, or nothing (a number).
        std::vector<std::string> accepted = {name};
        if (row.takes == kr::Takes::OptionalValue) {
            EXPECT_TRUE(has(complete({name, "p"}), "pick.me"));
            EXPECT_TRUE(has(complete({name, "--ver"}), "--version")) << "an option after it";
        }
        if (row.takes == kr::Takes::Value) {
            switch (row.completion) {
                case kr::Completion::File:
                    EXPECT_EQ(complete({name, "p"}), std::vector<std::string>{"pick.me"});
                    EXPECT_EQ(complete({name, "=", "p"}), std::vector<std::string>{"pick.me"});
                    break;
                case kr::Completion::Choice:
                case kr::Completion::Language:
                    EXPECT_EQ(complete({name, ""}), choices(row));
                    EXPECT_EQ(complete({name, "="}), choices(row));
                    for (const std::string& word : choices(row))
                        EXPECT_EQ(complete({name, "=", word.substr(0, 1)}),
                                  std::vector<std::string>{word});
                    break;
                case kr::Completion::None:
                    EXPECT_EQ(complete({name, ""}), std::vector<std::string>{});
                    break;
            }
            const std::string sample =
                row.sample.empty() ? choices(row).at(0) : std::string(row.sample);
            accepted = {name, sample};
        }
        // The program takes it, as the help shows it and after "=".
        for (std::vector<std::string> args :
             {accepted,
              std::vector<std::string>{accepted.size() > 1 ? name + "=" + accepted[1] : name}}) {
            args.push_back("--version");
            const Result r = run(args);
            EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.err;
        }
    }
}

TEST_F(OptionTable, EveryVariableIsInTheHelpAndTheManual) {
    const std::string help = run({"--help"}).out;
    const std::size_t part = help.find("\nEnvironment:\n");
    ASSERT_NE(part, std::string::npos);
    const std::string environment = help.substr(part, help.find("\n\n", part + 1) - part);
    const std::string manual = section(readFile(KR_MANUAL), "ENVIRONMENT");
    int rows = 0;
    for (const kr::EnvironmentRow& row : kr::environmentTable()) {
        if (!(row.platforms & kr::kOnPosix)) continue;
        ++rows;
        EXPECT_NE(environment.find("\n  " + std::string(row.name)), std::string::npos) << row.name;
        std::string_view names = row.name;
        while (!names.empty()) {
            const std::string one(names.substr(0, names.find(", ")));
            names.remove_prefix(std::min(names.size(), one.size() + 2));
            EXPECT_TRUE(std::regex_search(
                manual, std::regex("\n\\.TP\n\\.BR? [^\n]*" + roff(one) + "([ \"\n]|$)")))
                << one;
        }
    }
    // The variables the command line's own help speaks of.
    for (const char* name :
         {"KALMARITARI_PLAIN", "LANGUAGE", "LC_MESSAGES", "XDG_STATE_HOME", "ESCDELAY"})
        EXPECT_NE(environment.find(name), std::string::npos) << name;
    EXPECT_GT(rows, 0);
}

// Nothing but the table's options is named: a hand-written mention of an option that does not
// exist (or no longer does) fails here.
TEST_F(OptionTable, NothingElseIsNamedAsAnOption) {
    std::set<std::string> known;
    for (const kr::OptionRow& row : kr::optionTable()) {
        known.insert(std::string(row.name));
        if (!row.alias.empty()) known.insert(std::string(row.alias));
    }
    auto check = [&](const std::string& what, std::string text, const std::regex& option) {
        text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
        int named = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
            EXPECT_TRUE(known.contains((*it)[1].str())) << what << " names " << (*it)[1];
            ++named;
        }
        EXPECT_GT(named, 0) << what;
    };
    // Long options only: the examples' commands have short ones of their own (mkdir -p).
    const std::regex option(R"((?:^|[^-\w])(--[a-z][a-z-]*[a-z])\b)");
    check("--help", run({"--help"}).out, option);
    check("the manual page", readFile(KR_MANUAL), option);
    // The completion offers exactly the table's names.
    const std::vector<std::string> offered = complete({"-"});
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), known);
}

// The page's template must keep the places of both sections: a template that lost one makes
// no page rather than one without its options or environment.
TEST(ManualTemplate, EachSectionGoesInItsPlaceAndAMissingPlaceIsRefused) {
    std::string page, error;
    ASSERT_TRUE(kr::writeManual(
        ".SH OPTIONS\n.\\\" {OPTIONS}\n.SH ENVIRONMENT\n.\\\" {ENVIRONMENT}\n.SH END\n", page,
        error))
        << error;
    EXPECT_EQ(page.find("{"), std::string::npos) << page;
    const std::size_t options = page.find(".TP\n.B \\-\\-terminal\n");
    const std::size_t environment = page.find(".TP\n.B KALMARITARI_PLAIN\n");
    ASSERT_NE(options, std::string::npos) << page;
    ASSERT_NE(environment, std::string::npos) << page;
    EXPECT_LT(options, page.find(".SH ENVIRONMENT"));
    EXPECT_LT(page.find(".SH ENVIRONMENT"), environment);
    EXPECT_LT(environment, page.find(".SH END"));
    for (const char* lost :
         {".SH OPTIONS\n.\\\" {OPTIONS}\n", ".SH ENVIRONMENT\n.\\\" {ENVIRONMENT}\n"}) {
        error.clear();
        EXPECT_FALSE(kr::writeManual(lost, page, error)) << lost;
        EXPECT_NE(error.find(std::string(lost).find("OPTIONS") != std::string::npos ? "ENVIRONMENT"
                                                                                    : "OPTIONS"),
                  std::string::npos)
            << error;
    }
}

}  // namespace

// Each command that ends with status 1 for a reason of its own is named under that status in
// the manual's EXIT STATUS, so that a script reading the page knows what 1 means there. The
// program runs beside the build's word lists, so that what fails is the command's own work.
TEST_F(OptionTable, EachCommandsStatusOneIsInTheManual) {
    const std::string status = section(readFile(KR_MANUAL), "EXIT STATUS");
    const std::size_t one = status.find("\n.B 1\n");
    ASSERT_NE(one, std::string::npos) << status;
    const std::string meaning = status.substr(one, status.find("\n.TP", one + 1) - one);
    std::ofstream(dir.path / "damaged.rec") << "not a recording\n";
    // The hall these commands may open is the test's own.
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string saved = state ? state : "";
    setenv("XDG_STATE_HOME", (dir.path / "state").c_str(), 1);
    struct Case {
        std::vector<std::string> args;
        std::string_view option;  // named beside status 1
    };
    const Case cases[] = {
        {{"--verify", "damaged.rec"}, "--verify"},
        {{"--hall", "--add", "damaged.rec"}, "--add"},
        {{"--replay", "damaged.rec", "--export", "out.gif"}, "--export"},
        {{"--replay", "damaged.rec"}, "--replay"},
    };
    for (const Case& c : cases) {
        const Result r = ::run(KR_BINARY, c.args, dir.path);
        EXPECT_EQ(r.status, 1) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.err.find("damaged.rec"), std::string::npos) << r.err;
        EXPECT_NE(meaning.find(roff(c.option)), std::string::npos)
            << c.option << " is not under status 1:\n"
            << meaning;
    }
    if (state)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}
