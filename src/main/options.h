// The command line. Every option of every front end is known here, so that an option meant
// for a front end that is not built in still gets a clear answer.
#pragma once

#include <string>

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
    std::string replay;   // --replay FILE
    bool help = false;
    bool version = false;
};

// False with a one-line message (without the program's name) for an unknown option, a
// missing or malformed value.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// The text of --help and of --version, each ending with a line end.
std::string helpText();
std::string versionText();

}  // namespace kr
