/*
 * The help, the roff manual page and the bash completion are written from two constant tables, one
 * of options and one of environment variables, so a changed row changes them together. The writers
 * walk the rows in table order and skip those whose platforms bits do not match: the help is for
 * the platform of the build, the manual and the completion for POSIX. A row's help is plain text,
 * wrapped or escaped on its way out, while its manual is already roff and is copied in. The tables
 * last as long as the program, so pointers and spans to their rows stay valid.
 */
#include "main/option_table.h"

#include <algorithm>
#include <vector>

namespace kr {

namespace {

#ifdef _WIN32
// A constant rather than more #if blocks: both texts of a `kWindows ? a : b` below have to compile
// on either platform, so a mistake in the one not used here still shows up in this build.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The headings of the help's groups. helpOptions adds the colon and wraps them, so they are
// written here without line breaks. It prints a heading where a row's group differs from that of
// the last row shown, so the rows of one group have to stand together in the table, or their
// heading comes twice.
constexpr std::string_view kWhereToPlay =
    kWindows ? "Where to play (kalmaritari.exe in its window, kalmaritari-console.exe in the "
               "console it is started from)"
             : "Where to play (the terminal when started in one, else the window on a desktop)";
constexpr std::string_view kWindowGroup = "The window";
constexpr std::string_view kRecordings = "Recordings";
constexpr std::string_view kLanguage = "Language";
// This one is longer than a line of the help. Its further lines begin at the left edge too,
// because helpOptions passes wrap an empty indent.
constexpr std::string_view kHall =
    "The hall of fame (every career played to retirement or bankruptcy, kept in hall.sqlite3 "
    "beside the runs, each with its recording)";

// The rows of this group are for POSIX alone. On Windows helpOptions skips them before it looks at
// their group, so this heading is not printed there.
constexpr std::string_view kHosting = "Hosting over SSH";

// clang-format off
constexpr OptionRow kOptions[] = {
    {.name = "--terminal", .group = kWhereToPlay,
     .help = kWindows ? "play in this console (kalmaritari-console.exe)" : "play in this terminal",
     .manual = R"(Play in this terminal.
This is the default when the game is started in a terminal.)"},
    {.name = "--window", .group = kWhereToPlay,
     .help = "play in a window of its own",
     .manual = R"(Play in a window of its own.
This is the default when the game is started without a terminal, from a
desktop's menu: where
.B DISPLAY
or
.B WAYLAND_DISPLAY
is set.)"},
    {.name = "--plain", .platforms = kOnPosix, .group = kWhereToPlay,
     .help = "play as plain lines of text on standard output and keys read as lines from "
             "standard input: for screen readers, braille displays and scripts (also "
             "KALMARITARI_PLAIN=1)",
     .manual = R"(Play as plain lines of text for screen readers, braille displays and scripts:
each screen's new lines are written to standard output, a menu's options as one
line, and each line read from standard input is a key, or a typed answer.
Also where
.B KALMARITARI_PLAIN
is set (see
.BR ENVIRONMENT ).)"},
    {.name = "--speak", .platforms = kOnPosix, .group = kWhereToPlay,
     .help = "read each screen aloud through speech-dispatcher, where it is installed; any "
             "key stops the speech, F1 repeats it"},
    {.name = "--font", .takes = Takes::Value, .value = "FILE", .completion = Completion::File,
     .sample = "x.psf", .group = kWindowGroup,
     .help = kWindows ? "its 8x16 character set, a PSF console font (by default "
                        "default8x16.psf.gz beside the program, else the game's own 8x8 set)"
                      : "its 8x16 character set, a PSF console font (by default console-data's "
                        "default8x16, else the game's own 8x8 set)",
     .manual = R"(The window's 8\~\(mu\~16 character set: a PSF console font, plain or gzipped,
such as those of the
.B console\-data
package.
By default the window uses that package's
.IR default8x16 ,
else the copy of it that the game carries in its data folder,
and the game's own 8\~\(mu\~8 set where neither is found.)"},
    {.name = "--scale", .takes = Takes::Value, .value = "N", .sample = "2", .group = kWindowGroup,
     .help = "its picture N times 720x400 (1-16)",
     .manual = R"(Show the window's picture
.I n
times 720\~\(mu\~400 pixels, from 1 to 16;
less where the screen is smaller, as the title bar and standard error then say.)"},
    {.name = "--aspect", .group = kWindowGroup,
     .help = "stretch its picture to the 4:3 shape of a PC monitor",
     .manual = "Stretch the window's picture to the 4:3 shape of a PC monitor,\n"
               "where that shape fits the screen."},
    {.name = "--record", .takes = Takes::Value, .value = "FILE", .completion = Completion::File,
     .sample = "x.rec", .group = kRecordings,
     .help = "write every key and clock reading of the run to FILE, a new file (not a word "
             "list in use), instead of the runs folder",
     .manual = R"(Write every key and clock reading of the run to
.IR file ,
instead of the runs folder (see
.BR FILES ).
.I file
must be new (see
.BR \-\-force ),
and not one of the word lists the game reads.)"},
    {.name = "--force", .group = kRecordings,
     .help = "with --record or --export, replace FILE when it is there",
     .manual = R"(Let
.B \-\-record
or
.B \-\-export
replace a file that is there; without it such a file is kept, and the game
stops with one line that says so.)"},
    {.name = "--record-errors", .takes = Takes::Value, .value = "stop|continue",
     .completion = Completion::Choice, .choices = "stop|continue", .group = kRecordings,
     .help = "when the --record FILE cannot be written (a full disk): stop says so and ends "
             "the game with status 1, keeping what was written (the default); continue plays "
             "on without recording and says so at the end (a run kept in the runs folder "
             "always plays on)",
     .manual = R"(What happens when the file of
.B \-\-record
cannot be written, as on a full disk:
.B stop
(the default) says so and ends the game with status 1, keeping what was
written;
.B continue
plays on without recording and says so at the end.
A run kept in the runs folder always plays on.)"},
    {.name = "--no-save", .group = kRecordings,
     .help = kWindows ? "keep no recording of this run; by default the last 10 runs are kept in "
                        "%LOCALAPPDATA%\\kalmaritari"
                      : "keep no recording of this run; by default the last 10 runs are kept in "
                        "$XDG_STATE_HOME/kalmaritari (by default ~/.local/state/kalmaritari)",
     .manual = R"(Keep no recording of this run.
By default the game keeps each run in the runs folder, and the last 10 there.)"},
    {.name = "--resume", .takes = Takes::OptionalValue, .value = "FILE",
     .completion = Completion::File, .sample = "x.rec", .group = kRecordings,
     .help = "play on from where the recording FILE stopped (the game was closed, the terminal "
             "went away, the program was killed), writing on in FILE; without FILE, the last "
             "run in the runs folder that did not end with the farewell",
     .manual = R"(Play on from where the recording
.I file
stopped: the game was closed or interrupted, the terminal went away, the
program was killed.
Its keys are played back unseen, the game is handed over on the screen it had
reached, and the run goes on being written in the same
.IR file ,
which then replays through both parts.
Without
.IR file ,
the newest run in the runs folder that did not end with the farewell.
A run that ended with the farewell cannot be resumed; one whose last line is
missing or half written is taken up after its last whole line, with a note.)"},
    {.name = "--replay", .takes = Takes::Value, .value = "FILE", .completion = Completion::File,
     .sample = "x.rec", .group = kRecordings,
     .help = "play a recording back and print its final screen (its 25 rows, without trailing "
             "blanks; one cut short: up to its last whole line, status 1); with --terminal, "
             "--window or --plain, show the whole run there; always in the language it was "
             "played in",
     .manual = R"(Play a recording made with
.B \-\-record
back and print its final screen as text: its 25 rows, each without its
trailing blanks; with
.B \-\-terminal
or
.BR \-\-window ,
show the whole run there; a run that was cut off keeps its last screen, saying
that the recording has ended, until a key.
The run is shown in the language it was played in, which its recording names;
a
.B \-\-lang
that is not that language is refused.
The same word lists must be found as when it was recorded.)"},
    {.name = "--export", .takes = Takes::Value, .value = "OUT", .completion = Completion::File,
     .sample = "x.cast", .group = kRecordings,
     .help = "with --replay, write the run to OUT without showing it: an asciicast (OUT.cast), "
             "or the window's pixels as an animated GIF (.gif) or PNG (.png); --force replaces "
             "OUT",
     .manual = R"(With
.BR \-\-replay ,
write the run to
.I out
without showing it: an asciicast
.RI ( out .cast),
or the window's pixels as an animated GIF
.RI ( out .gif)
or animated PNG
.RI ( out .png),
at
.B \-\-scale
and with
.BR \-\-font .
A file that is there is kept unless
.B \-\-force
is given; an export that fails removes its file.
An export that takes more than a second says how far it has come on standard
error.)"},
    {.name = "--speed", .takes = Takes::Value, .value = "X", .sample = "2", .group = kRecordings,
     .help = "the export plays X times as fast (default 1); a replay shown with --terminal, "
             "--window or --plain plays in the run's own time X times as fast (without it: as "
             "fast as its screens' effects go)",
     .manual = R"(The export plays
.I x
times as fast (default 1).
A replay shown with
.BR \-\-terminal ,
.B \-\-window
or
.B \-\-plain
plays in the run's own time
.I x
times as fast; without
.BR \-\-speed ,
as fast as its screens' effects go.)"},
    {.name = "--idle-limit", .takes = Takes::Value, .value = "S", .sample = "0.5",
     .group = kRecordings,
     .help = "no pause of the export is longer than S seconds (default 2, 0: none); --scale N "
             "and --font set the pictures' pixels",
     .manual = R"(No pause of the export is longer than
.I s
seconds (default 2; 0: no limit).)"},
    {.name = "--from", .takes = Takes::Value, .value = "WHEN", .sample = "1:30",
     .group = kRecordings,
     .help = "the export begins WHEN into the run: seconds (90), or minutes:seconds (1:30.5, "
             "1:02:03), counted after --speed and --idle-limit; or #N, the start of the run's "
             "Nth screen (the title is #1; the next begins where the game clears the screen "
             "after it waited for you)",
     .manual = R"(The export begins
.I when
into the run: a time into the export, after
.B \-\-speed
and
.BR \-\-idle\-limit :
seconds
.RB ( 90 ),
minutes:seconds
.RB ( 1:30.5 )
or hours:minutes:seconds; or
.BI # n\fR,
the run's
.IR n th
screen, counted from the title as
.BR #1 ,
a new screen beginning each time the game clears the screen after it waited
for the player.)"},
    {.name = "--to", .takes = Takes::Value, .value = "WHEN", .sample = "#10",
     .group = kRecordings,
     .help = "... and ends WHEN into it, #N at the end of screen N: --from=#3 --to=#10 is the "
             "3rd screen to the 10th (a word that starts with # is a comment to the shell: "
             "write '#3' or --from=#3). An export that takes more than a second says how far "
             "it has come on stderr",
     .manual = R"(The export ends
.I when
into the run, counted as for
.BR \-\-from ;
.BI # n
is the end of the
.IR n th
screen.
.B \-\-from=#3
.B \-\-to=#10
exports the 3rd screen to the end of the 10th; a word that begins with
.B #
is a comment to the shell, so write it after the equals sign or quoted:
.BR \(aq#3\(aq .)"},
    {.name = "--hall", .group = kHall,
     .help = "show its 10 best, in the game's language",
     .manual = R"(Show the hall of fame's 10 best careers as a table in the game's language:
every career played in the terminal, the window or the plain mode to the
retirement verdict or to bankruptcy enters it after the game's last screen,
with its recording (not one that was quit, nor one played with
.BR \-\-no\-save ).
Retired careers rank first, by their money at the end, then bankruptcies by
the age reached; ties go to the earlier end.)"},
    {.name = "--all", .group = kHall,
     .help = "with --hall, every entry"},
    {.name = "--tsv", .group = kHall,
     .help = "with --hall, every entry as tab-separated lines for tools",
     .manual = R"(With
.BR \-\-hall ,
every entry as a line of tab\-separated fields after a header line, for tools;
in a name, tab, newline, carriage return and backslash are written as
.BR \et ", " \en ", " \er " and " \e\e ,
other control bytes as
.BI \ex NN .)"},
    {.name = "--add", .takes = Takes::Value, .value = "FILE", .completion = Completion::File,
     .sample = "x.rec", .group = kHall,
     .help = "with --hall, add the run recorded in FILE once it verifies",
     .manual = R"(With
.BR \-\-hall ,
add the run recorded in
.I file
(from another machine, or the browser's page) once it verifies; one already
in the hall, by its recording's SHA\-256, or one that does not verify is
refused with one line and status 1.)"},
    {.name = "--verify", .takes = Takes::Value, .value = "FILE", .completion = Completion::File,
     .sample = "x.rec", .group = kHall,
     .help = "replay FILE unseen and print how the career ended: status 0 when it reached the "
             "game's end, 1 when not (and why)",
     .manual = R"(Replay the recording
.I file
without showing it and print how the career ended, in the hall's fields;
status 0 when it reached the game's end, 1 when it did not (quit, cut short,
not a recording), with one line that says why.)"},
    {.name = "--lang", .takes = Takes::Value, .value = "LANG", .completion = Completion::Language,
     .group = kLanguage,
     .help = kWindows ? "speak LANG ({languages}); by default the first of LANGUAGE, LC_ALL, "
                        "LC_MESSAGES and LANG the game knows, else Windows' display language, "
                        "else Finnish; a recorded run speaks its own"
                      : "speak LANG ({languages}); by default the first of LANGUAGE, LC_ALL, "
                        "LC_MESSAGES and LANG the game knows, else Finnish; a recorded run "
                        "speaks its own",
     .manual = R"(Speak
.I lang
({languages}): the screens, and the menus' letters, which in English are
letters of their own (see
.BR KEYS ).
By default the language is the first of
.BR LANGUAGE ,
.BR LC_ALL ,
.B LC_MESSAGES
and
.B LANG
that names a language the game knows (see
.BR ENVIRONMENT ),
else Finnish.
A recorded run
.RB ( \-\-replay ,
.BR \-\-resume ,
.BR \-\-export )
is shown in the language it was played in, which its recording names; a
.B \-\-lang
that is not that language is refused.)"},
    {.name = "--host", .takes = Takes::Value, .value = "DIR", .completion = Completion::File,
     .sample = "host", .platforms = kOnPosix, .group = kHosting,
     .help = "serve the game to the players of an SSH account whose ForceCommand this is: a "
             "menu to play or take up a career, watch the games played now and see the hall; "
             "the players, their runs and the hall are kept in DIR (docs/hosting.md)",
     .manual = R"(Serve the game to players over SSH: the command an account's
.B ForceCommand
runs, one process a connection.
A player is known by the key sshd tells of
.RB ( "ExposeAuthInfo yes" ),
asked a name and a language on the first visit, and offered a menu: play, or
take up the career the last connection left; watch a game played now; the
host's hall of fame; leave.
The players, their runs, the games played now and the hall are kept in
.IR dir ,
made when missing.
The one word a player may give after the host is
.BR \-\-plain .)"},
    {.name = "--max-players", .takes = Takes::Value, .value = "N", .sample = "2",
     .platforms = kOnPosix, .group = kHosting,
     .help = "with --host, at most N connections at once (default 100); one more is told so "
             "and disconnected"},
    {.name = "--max-watchers", .takes = Takes::Value, .value = "N", .sample = "3",
     .platforms = kOnPosix, .group = kHosting,
     .help = "with --host, at most N watchers of one game (default 10)"},
    {.name = "--idle", .takes = Takes::Value, .value = "MIN", .sample = "30",
     .platforms = kOnPosix, .group = kHosting,
     .help = "with --host, a session with no key for MIN minutes is ended, its run kept "
             "(default 30)"},
    {.name = "--help", .alias = "-h", .group = "",
     .help = "show this help and exit",
     .manual = "Show the options, the environment and where the word lists are looked for, "
               "and exit."},
    {.name = "--version", .group = "",
     .help = "show the version, the front ends and the languages built in, and exit"},
};

// A name here may be several variables separated by a comma and one blank; manualEnvironmentTag
// splits at exactly that pair. A row without a manual gets its help made into a sentence for the
// page. The {languages} placeholder is for the options: helpEnvironment and the manual texts of
// these rows go out without it being filled in.
constexpr EnvironmentRow kEnvironment[] = {
    {.name = "KALMARITARI_PLAIN", .platforms = kOnPosix,
     .help = "1, yes, true or on: play in plain lines of text, as --plain does, unless the "
             "command line says where to play (0, no, false, off or empty: not)",
     .manual = R"(Set to
.BR 1 ,
.BR yes ,
.B true
or
.B on
(any case),
play as
.B \-\-plain
does, unless the command line says where to play: for a launcher of a screen
reader that cannot give options.
.BR 0 ,
.BR no ,
.BR false ,
.B off
or empty leave it off.)"},
    {.name = "LANGUAGE, LC_ALL, LC_MESSAGES, LANG",
     .help = "without --lang, the first that names a language the game knows chooses it, as "
             "gettext reads them (LANG=en_GB.UTF-8 plays in English; LANGUAGE counts only "
             "where the locale is not C)",
     .manual = R"(Without
.BR \-\-lang ,
the first of these that names a language the game knows chooses it, as gettext
reads them:
.B LANG=en_GB.UTF\-8
plays in English, and
.B LANGUAGE
counts only where the locale is not
.BR C .
The character set a terminal is written in is the locale's
.RB ( LC_ALL ,
.BR LC_CTYPE ,
.BR LANG ).)"},
    {.name = "XDG_STATE_HOME", .platforms = kOnPosix,
     .help = "the runs folder is its kalmaritari folder (by default ~/.local/state/kalmaritari)",
     .manual = R"(The runs folder is its
.I kalmaritari
folder (see
.BR FILES );
when it is not set, or not an absolute path,
.IR ~/.local/state .)"},
    {.name = "XDG_DATA_HOME", .platforms = kOnPosix,
     .help = "a player's own word lists are looked for in its kalmaritari folder (by default "
             "~/.local/share/kalmaritari)",
     .manual = R"(Where a player's own word lists are looked for, in its
.I kalmaritari
folder; when it is not set, or not an absolute path,
.IR ~/.local/share .)"},
    {.name = "LOCALAPPDATA", .platforms = kOnWindows,
     .help = "the runs folder is its kalmaritari folder"},
    {.name = "APPDATA", .platforms = kOnWindows,
     .help = "a player's own word lists are looked for in its kalmaritari folder"},
    {.name = "ESCDELAY", .platforms = kOnPosix,
     .help = "how many milliseconds an Esc waits for the rest of a key's sequence (by default "
             "45, over SSH 400)"},
    {.name = "TERM", .platforms = kOnPosix,
     .help = "the terminal's type, whose terminfo entry tells what the terminal can do"},
    {.name = "COLORTERM", .platforms = kOnPosix,
     .help = "truecolor where the terminal shows 24-bit colour, for exact colours",
     .manual = R"(Set to
.B truecolor
where the terminal shows 24-bit colour, for exact colours.)"},
    {.name = "DISPLAY, WAYLAND_DISPLAY", .platforms = kOnPosix,
     .help = "the display the window opens on; without a terminal, either makes the window "
             "the default"},
};
// clang-format on

constexpr unsigned kHere = kWindows ? kOnWindows : kOnPosix;

// KR_LANGUAGES: the catalogs the build made, as "en" or "en,sv"; none without msgfmt.
constexpr std::string_view kBuilt = "fi," KR_LANGUAGES;

// Cuts kBuilt at its commas: "fi,en,sv" gives fi, en and sv. The pieces are views into that
// constant, not copies, so they stay valid for the whole run.
std::vector<std::string_view> splitLanguages() {
    std::vector<std::string_view> langs;
    // With no catalogs built kBuilt is "fi,": the first turn takes fi and leaves an empty rest,
    // which ends the loop, so Finnish alone is listed.
    std::string_view rest = kBuilt;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // A comma at position 0 means an empty piece, which is dropped instead of becoming a
        // language without a name. Where no comma is left, substr takes all that remains.
        if (comma != 0) langs.push_back(rest.substr(0, comma));
        // The last piece has to empty `rest` explicitly, since npos + 1 wraps round to 0 and
        // substr would hand back the same text for ever.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return langs;
}

// Works on its own copy of `text` and returns it, unchanged when `what` does not occur. `what`
// must not be empty: an empty string is found at every position, and the loop would not end.
std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
    // The search goes on after the text just put in, not at its start, so a replacement that
    // itself contains `what` is not replaced again. manualOptionTag depends on this when it turns
    // "|" into a longer string with a "|" in it.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Fills in the languages of this build, so the rows need not name them. Text without the
// placeholder comes back as it was.
std::string withLanguages(std::string_view text) {
    return replaceAll(std::string(text), "{languages}", languageList());
}

constexpr std::size_t kWidth = 79;   // a line of the help, at most
constexpr std::size_t kColumn = 19;  // where the words of an entry begin

// `words` wrapped into lines of at most kWidth, the first going on from `first` and the
// others starting with `indent`.
std::string wrap(std::string_view words, std::string first, std::string_view indent) {
    // `first` is kept as it is, blanks and line breaks included; only `words` is broken into
    // lines.
    std::string out = std::move(first);
    const std::size_t lineEnd = out.rfind('\n');
    // The column reached so far, counted from the last line break in `first`. When entry has put
    // the name on a line of its own, only the 19 blanks after the break count, not the name.
    // Columns are counted in bytes, which is right for ASCII text.
    std::size_t at = lineEnd == std::string::npos ? out.size() : out.size() - lineEnd - 1;
    // True until a word has been put on the line, even when `first` already stands there: `first`
    // brings its own blanks, so the first word must not get another one before it.
    bool lineEmpty = true;
    while (!words.empty()) {
        // Words end at blanks only; a line break inside `words` would be copied as part of a word
        // and leave `at` wrong.
        const std::size_t blank = words.find(' ');
        const std::string_view word = words.substr(0, blank);
        words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
        // Two blanks in a row give an empty word. Skipping it makes a run of blanks count as one
        // and keeps blanks off the ends of lines.
        if (word.empty()) continue;
        // The 1 is the blank before the word. At column 70 a word of 8 letters still fits, as 70 +
        // 1 + 8 is 79, and one of 9 goes to the next line. A word too long for any line is not
        // cut: on a line without words it is written whole and runs past the edge.
        if (!lineEmpty && at + 1 + word.size() > kWidth) {
            out += '\n';
            out += indent;
            at = indent.size();
            // The indent does not count as a word, so the next word follows it directly, without
            // another blank.
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++at;
        }
        out += word;
        at += word.size();
        lineEmpty = false;
    }
    // The result ends with a line break even when `words` is empty, so entries can be joined
    // without separators.
    return out + '\n';
}

// An entry of the help: its name at column 2, its words at kColumn, on the next line where the
// name leaves no room.
std::string entry(std::string name, std::string_view words) {
    // The two blanks are part of the head, so they count in the sizes below.
    std::string head = "  " + name;
    // At least two blanks have to stand between the name and its words. "--max-players N" is 15
    // letters, the head 17, and two blanks bring it to column 19; "--max-watchers N" makes the
    // head 18, where only one blank would be left, so its words begin on the next line.
    head += head.size() + 1 < kColumn ? std::string(kColumn - head.size(), ' ')
                                      : "\n" + std::string(kColumn, ' ');
    return wrap(words, head, std::string(kColumn, ' '));
}

// The option as the help shows it: "--record FILE" where a value must follow, "--resume [FILE]"
// where it may be left out, and the bare name otherwise. An alias is not included; the manual's
// counterpart, manualOptionTag, does show it.
std::string optionHeading(const OptionRow& row) {
    std::string name(row.name);
    if (row.takes == Takes::Value) name += " " + std::string(row.value);
    if (row.takes == Takes::OptionalValue) name += " [" + std::string(row.value) + "]";
    return name;
}

// Plain words as roff: a backslash and a minus are escaped, a line never starts with a
// control character.
std::string roff(std::string_view text) {
    // The start of a line is judged by what has been written to `out`, so an empty `out` counts as
    // one too. There a point or an apostrophe would make roff take the line for a request, and the
    // zero-width \& in front prevents that; elsewhere in a line both are left alone. Text that is
    // already roff must not pass through here, or its own backslashes would be printed.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (c == '\'' && (out.empty() || out.back() == '\n'))
            out += "\\&'";
        else if (c == '.' && (out.empty() || out.back() == '\n'))
            out += "\\&.";
        else
            out += c;
    }
    return out;
}

// A row's help as the manual's sentence: its first letter in capitals, ended with a point.
std::string manualSentence(std::string_view help) {
    // The languages are filled in before the escaping, so that a list with a minus in it is
    // escaped like the rest.
    std::string text = roff(withLanguages(help));
    // Only a plain a to z is changed, whatever the locale. A text that begins with a digit, or
    // with an escape because its first character was a minus, stays as it is.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    // "with --hall, every entry" becomes "With \-\-hall, every entry." here; a help that already
    // ends with a point gets no second one.
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// The line under .TP that names an option, as one man macro. The name is set in bold and a value
// in italics, so the macro depends on what the option takes: .B sets all its arguments in bold,
// while .BR and .BI alternate between bold and the second font.
std::string manualOptionTag(const OptionRow& row) {
    const std::string name = roff(row.name);
    std::string value(row.value);
    // The help writes a value in capitals, FILE, but the manual's texts speak of it as an italic
    // word in small letters, so the tag has to match them.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    // Gives `.BR \-h ", " \-\-help`: both names bold, the comma between them roman. This returns
    // before the value is looked at, so a row with an alias and a value would lose the value here;
    // the one row that has an alias names no value.
    if (!row.alias.empty()) return ".BR " + roff(row.alias) + " \", \" " + name;
    switch (row.takes) {
        case Takes::Nothing:
            return ".B " + name;
        // Gives `.BR \-\-resume " [\fIfile\fR]"`: the brackets stay roman, being no part of what
        // is typed, and only the word inside is italic.
        case Takes::OptionalValue:
            return ".BR " + name + " \" [\\fI" + roff(value) + "\\fR]\"";
        // A value that must be given has two forms, chosen below by whether its words are fixed.
        case Takes::Value:
            break;
    }
    // Fixed words are typed as they stand, so they are bold, with a roman bar between them: `.B
    // "\-\-record\-errors stop\fR|\fBcontinue"`. The font changes are put in after roff has run,
    // as it would escape their backslashes. Other values become `.BI \-\-record " file"`, the
    // blank belonging to the italic argument.
    if (row.completion == Completion::Choice)
        return ".B \"" + name + " " + replaceAll(roff(row.choices), "|", "\\fR|\\fB") + "\"";
    return ".BI " + name + " \" " + roff(value) + "\"";
}

// "DISPLAY, WAYLAND_DISPLAY" becomes `.BR DISPLAY ", " WAYLAND_DISPLAY`, so that the names are
// bold and the commas roman. A single name needs no alternation and takes .B.
std::string manualEnvironmentTag(std::string_view names) {
    if (names.find(", ") == std::string_view::npos) return ".B " + roff(names);
    std::string tag = ".BR";
    while (!names.empty()) {
        // Each name has to be followed by a quoted comma unless it is the last, or the alternation
        // of .BR would shift and set the next name in roman.
        const std::size_t comma = names.find(", ");
        tag += " " + roff(names.substr(0, comma));
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 2);
        if (!names.empty()) tag += " \", \"";
    }
    return tag;
}

// The entries that writeManual puts in place of its options marker, without the help's group
// headings.
std::string manualOptions() {
    std::string out;
    for (const OptionRow& row : kOptions) {
        // The test is for POSIX and not for kHere, so a build on Windows lists the same options.
        // The rows whose help depends on kWindows have a manual text of their own, which is used
        // instead, so that choice does not reach the page either.
        if (!(row.platforms & kOnPosix)) continue;
        out += ".TP\n" + manualOptionTag(row) + "\n";
        // A manual text only gets its languages filled in, since it is roff already; a help text
        // is escaped and made a sentence by manualSentence.
        out += (row.manual.empty() ? manualSentence(row.help) : withLanguages(row.manual)) + "\n";
    }
    return out;
}

// The same for the variables, with the same choice of rows: LOCALAPPDATA and APPDATA, which are
// for Windows, do not reach the page.
std::string manualEnvironment() {
    std::string out;
    for (const EnvironmentRow& row : kEnvironment) {
        if (!(row.platforms & kOnPosix)) continue;
        out += ".TP\n" + manualEnvironmentTag(row.name) + "\n";
        out += (row.manual.empty() ? manualSentence(row.help) : std::string(row.manual)) + "\n";
    }
    return out;
}

}  // namespace

// Hands out the whole table, rows for other platforms included; a caller that wants those of one
// platform has to test `platforms` itself.
std::span<const OptionRow> optionTable() {
    return kOptions;
}
std::span<const EnvironmentRow> environmentTable() {
    return kEnvironment;
}

// Looks for the exact name or alias, so "--lang=en" finds nothing: the value has to be split off
// first. A row is also found when its option is not for this platform, which leaves that to the
// caller to check. Without the test for an empty alias, an empty `name` would match the first row
// that has none.
const OptionRow* findOption(std::string_view name) {
    for (const OptionRow& row : kOptions)
        if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
    // Null is the answer for an unknown name, so the result must be tested before use.
    return nullptr;
}

// The list is made at the first call and kept in a static, because the span returned only points
// into it; a local vector would be gone when the caller read it. Finnish comes first, as kBuilt
// begins with it.
std::span<const std::string_view> builtLanguages() {
    static const std::vector<std::string_view> langs = splitLanguages();
    return langs;
}

// The separator goes before each language but the first, so none is left at the end: with " " the
// built languages fi, en and sv give "fi en sv", the form bashCompletion needs for its list of
// words.
std::string languageList(std::string_view separator) {
    std::string list;
    for (std::string_view lang : builtLanguages())
        list += (list.empty() ? "" : std::string(separator)) + std::string(lang);
    return list;
}

std::string helpOptions() {
    std::string out;
    // A value that no row has as its group, so the first row shown always counts as the start of a
    // new one. An empty string would not do, as it is the group of --help and --version.
    std::string_view group = "\n";  // none yet
    for (const OptionRow& row : kOptions) {
        // Skipping comes before the heading is considered, so a group with no row for this
        // platform leaves no heading behind.
        if (!(row.platforms & kHere)) continue;
        if (row.group != group) {
            // The empty group gets a blank line instead of a heading, which sets its rows apart
            // from the group above.
            out += row.group.empty() ? "\n" : wrap(std::string(row.group) + ":", "", "");
            group = row.group;
        }
        out += entry(optionHeading(row), withLanguages(row.help));
    }
    return out;
}

// The counterpart of helpOptions for the variables, under one fixed heading. A long name such as
// "LANGUAGE, LC_ALL, LC_MESSAGES, LANG" is put on a line of its own by entry.
std::string helpEnvironment() {
    std::string out = "Environment:\n";
    for (const EnvironmentRow& row : kEnvironment)
        if (row.platforms & kHere) out += entry(std::string(row.name), row.help);
    return out;
}

// Copies `page` to `out` line by line, with the two marker lines replaced by the generated
// entries. Returns false and sets `error` when a marker is missing; `out` then still holds the
// text built so far and is not to be used as the page. On success `error` is left as it was.
bool writeManual(std::string_view page, std::string& out, std::string& error) {
    // The markers are roff comments, so the page is still valid roff before they are replaced.
    // `seen` records which were found, to be checked at the end.
    struct Part {
        std::string_view marker;
        std::string text;
        bool seen = false;
    } parts[] = {{".\\\" {OPTIONS}", manualOptions()},
                 {".\\\" {ENVIRONMENT}", manualEnvironment()}};
    // `page` must not be a view into `out`, since this would empty the text it points to.
    out.clear();
    while (!page.empty()) {
        const std::size_t end = page.find('\n');
        const std::string_view line = page.substr(0, end);
        // A last line without a line break is still handled, and gets one in the output; a page
        // that already ends with one gets no extra empty line.
        page = end == std::string_view::npos ? std::string_view() : page.substr(end + 1);
        // The whole line has to equal the marker: one with a blank or a carriage return after it
        // is copied as ordinary text, and the marker then counts as missing.
        auto part = std::find_if(std::begin(parts), std::end(parts),
                                 [&](const Part& p) { return p.marker == line; });
        if (part == std::end(parts)) {
            out += std::string(line) + "\n";
        } else {
            // No line break is added, as the entries bring their own after the last one.
            out += part->text;
            part->seen = true;
        }
    }
    // The first missing marker is the one reported, the options before the environment.
    for (const Part& part : parts) {
        if (part.seen) continue;
        error = "the page has no line \"" + std::string(part.marker) + "\"";
        return false;
    }
    return true;
}

// Sorts the options by what may follow them and writes one arm of a bash `case` for each kind. In
// the script an arm either fills COMPREPLY and returns, returns with nothing, or sets `words`;
// where none applies, `words` is still empty and the names of the options are offered. For
// "--lang=" the current word is "=", so the option is the word before it and the languages are all
// offered; for "--lang=e" it is two words back and "e" narrows them.
std::string bashCompletion() {
    std::string names, optional, files, none, choices;
    // Joins names with "|", which in a bash `case` separates the patterns of one arm.
    auto add = [](std::string& list, std::string_view name) {
        list += (list.empty() ? "" : "|") + std::string(name);
    };
    for (const OptionRow& row : kOptions) {
        if (!(row.platforms & kOnPosix)) continue;
        names += (names.empty() ? "" : " ") + std::string(row.name);
        if (!row.alias.empty()) names += " " + std::string(row.alias);
        // What follows an option without a value is another option, so it gets no arm and the
        // script falls back to the names.
        if (row.takes == Takes::Nothing) continue;
        switch (row.completion) {
            // Only files tell an optional value from a required one. That is enough while
            // --resume, which takes a file, is the sole option with an optional value.
            case Completion::File:
                add(row.takes == Takes::OptionalValue ? optional : files, row.name);
                break;
            // These get an arm each, as their words differ: `--record-errors) words="stop
            // continue" ;;`.
            case Completion::Choice:
                choices += "        " + std::string(row.name) + ") words=\"" +
                           replaceAll(std::string(row.choices), "|", " ") + "\" ;;\n";
                break;
            // The words are the languages of this build, so the script has to be written anew when
            // the catalogs change.
            case Completion::Language:
                choices += "        " + std::string(row.name) + ") words=\"" + languageList(" ") +
                           "\" ;;\n";
                break;
            // A value that cannot be guessed, such as the number of --scale. It still needs an
            // arm, or the script would offer option names in its place.
            case Completion::None:
                add(none, row.name);
                break;
        }
    }
    // The shell lines that complete a file name, used by both file arms at different depths.
    // mapfile takes one name a line, so a name with blanks in it stays whole, and the return keeps
    // the general list at the script's end from overwriting the result.
    auto fileNames = [](std::string_view indent) {
        const std::string in(indent);
        return in + "compopt -o filenames 2>/dev/null\n" + in +
               "mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n" + in + "return\n";
    };
    // An arm is written only when its list has a name, because a `case` arm with an empty pattern
    // is a syntax error that would break the whole script.
    std::string arms;
    // An optional file: a word that starts with "-" is the next option instead.
    if (!optional.empty())
        arms += "        " + optional + ")\n            if [[ $cur != -* ]]; then\n" +
                fileNames("                ") + "            fi ;;\n";
    // Here the value is required, so a word that starts with "-" is completed as a file name too,
    // unlike in the arm above.
    if (!files.empty())
        arms += "        " + files + ")\n" + fileNames("            ") + "            ;;\n";
    arms += choices;
    // Returns with COMPREPLY empty, so nothing is offered for these values.
    if (!none.empty()) arms += "        " + none + ") return ;;\n";
    // `=` is a word of its own to bash (COMP_WORDBREAKS): "--lang=e" comes as "--lang" "=" "e".
    return "# bash completion for kalmaritari, written from the program's table of options\n"
           "_kalmaritari() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} option= words=\n"
           "    if [[ $cur == = ]]; then\n"
           "        option=${COMP_WORDS[COMP_CWORD - 1]} cur=\n"
           "    elif ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then\n"
           "        option=${COMP_WORDS[COMP_CWORD - 2]}\n"
           "    elif ((COMP_CWORD > 0)); then\n"
           "        option=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    fi\n"
           "    COMPREPLY=()\n"
           "    case $option in\n" +
           arms +
           "    esac\n"
           "    [[ -n $words ]] || words=\"" +
           names +
           "\"\n"
           "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
           "}\n"
           "complete -F _kalmaritari kalmaritari\n";
}

}  // namespace kr
