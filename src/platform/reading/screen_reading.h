// The screen as a reader takes it in, for every front end that gives the game's words without
// its picture (the plain lines, the page's live region, speech): plain lines in UTF-8, only
// what a screen adds to what was read already, and a letter menu's options as one line. Pure.
#pragma once

#include <string>
#include <vector>

#include "console/frame.h"

namespace kr {

// A separator stands for a row of box drawing or of one repeated dash.
inline constexpr const char* kSeparator = "----";

class ScreenReading {
  public:
    // The lines `frame` adds to what was written (all of it when `whole`), each ended by a
    // newline. The row of a typed line's focus is left for prompt().
    std::string update(const Frame& frame, bool whole);
    // The typed line's row as its prompt, without a line end; taken as written.
    std::string prompt(const Frame& frame);
    // The typed answer is on the prompt's row now: as the game echoes it.
    void typed(const std::string& cp437);
    // A letter menu's one line: its options in the order shown, e.g. "U Uusi peli, P Poistu".
    std::string options(const Frame& frame) const;
    // A row of code page 437 bytes in UTF-8, blanks around it dropped and box lines as the
    // separator; "" for a row to leave out.
    static std::string line(const std::string& cp437);

  private:
    std::vector<std::string> written_ = std::vector<std::string>(kRows);  // rows as written
    int promptRow_ = -1, promptCol_ = 1;
    int clears_ = 0;  // the frame's count of cleared screens when last read
};

}  // namespace kr
