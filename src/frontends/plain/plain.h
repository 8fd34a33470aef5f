// The plain front end: the game as lines of text on standard output and keys read as lines
// from standard input, for screen readers, braille displays, a dumb terminal or a script.
// No cursor addressing, colours or effects; each screen's new text once, in reading order.
#pragma once

#include <memory>

#include "console/platform.h"

namespace kr {

class Catalog;

// Plays on `in` and `out` (any kind of file: a terminal, a pipe, a file); its own words in
// the language of `catalog` (none: Finnish). Ctrl-C and the other end requests end the run,
// and so does an output that can no longer be written (kExitHangUp, one line on stderr).
std::unique_ptr<Platform> makePlainPlatform(int in, int out, const Catalog* catalog);

}  // namespace kr
