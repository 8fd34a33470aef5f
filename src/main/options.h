// The command line. Every option of every front end is known here (its names come from
// option_table.h), so that an option meant for a front end that is not built in still gets a
// clear answer.
#pragma once

#include <string>
#include <string_view>

#include "main/option_table.h"
#include "platform/export/export.h"

namespace kr {

enum class FrontEnd {
    Auto,      // the terminal when started in one, otherwise the window where there is a display
    Terminal,  // --terminal
    Window,    // --window
    Plain,     // --plain, or KALMARITARI_PLAIN=1: lines of text for screen readers and scripts
};

struct Options {
    FrontEnd frontEnd = FrontEnd::Auto;
    std::string font;     // --font FILE: the window's 8 x 16 character set
    int scale = 0;        // --scale N: the window's whole multiple; 0 picks one
    bool aspect = false;  // --aspect: the window stretched to 4:3
    bool speak = false;   // --speak: each screen read aloud through speech-dispatcher
    std::string record;   // --record FILE
    bool force = false;   // --force: --record may replace a file that is there
    // --record-errors=stop|continue: whether a recording that cannot be written ends the run
    // or the run plays on without it.
    bool recordErrorsStop = true;
    std::string replay;  // --replay FILE
    // --resume [FILE]: the run FILE recorded taken up where it stopped; without FILE the last
    // unfinished one of the player's runs.
    bool resume = false;
    std::string resumeFile;
    bool noSave = false;  // --no-save: the run is not kept in the player's runs folder
    // --export OUT: with --replay, the run as OUT's format (.cast, .gif, .png) instead
    std::string exportPath;
    double speed = 1;          // --speed X: an export plays X times as fast
    double idleLimit = 2;      // --idle-limit S: no pause of an export is longer (0: no limit)
    PartBound from, to;        // --from, --to: the part of the run exported (a time or #N)
    bool exportTimed = false;  // --from or --to was given
    bool paced = false;        // --speed or --idle-limit was given
    std::string lang;          // --lang LANG: empty, the environment chooses
    bool hall = false;         // --hall: the hall of fame's top 10
    bool hallAll = false;      // --all: with --hall, every entry
    bool hallTsv = false;      // --tsv: with --hall, tab-separated lines for tools
    std::string hallAdd;       // --add FILE: with --hall, a run from elsewhere into it
    std::string verify;        // --verify FILE: a recording replayed unseen, and its result

    std::string host;         // --host DIR: serve the game over SSH, keeping all in DIR
    int maxPlayers = 100;     // --max-players N: connections at once
    int maxWatchers = 10;     // --max-watchers N: watchers of one game
    double idleMinutes = 30;  // --idle MIN: a session without a key for this long ends
    bool hostTuned = false;   // --max-players, --max-watchers or --idle was given
    bool help = false;
    bool version = false;
};

// False with a one-line message (without the program's name) for an unknown option, a
// missing or malformed value, or options that cannot go together.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// The text of --help and of --version, each ending with a line end.
// `quitLine` is the title's and the hub's quit choice as the chosen language shows it.
inline constexpr std::string_view kQuitLine = "(P) Poistu";
std::string helpText(std::string_view quitLine = kQuitLine);
std::string versionText();

}  // namespace kr
