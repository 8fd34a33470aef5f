// The plain front end: the game as lines of text on standard output and keys read as lines
// from standard input, for screen readers, braille displays, a dumb terminal or a script.
// No cursor addressing, colours or effects; each screen's new text once, in reading order.
#pragma once

#include <memory>

#include "console/platform.h"

namespace kr {

// Plays on `in` and `out` (any kind of file: a terminal, a pipe, a file).
std::unique_ptr<Platform> makePlainPlatform(int in, int out);

}  // namespace kr
