// Loading the six word lists at start-up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"

namespace kr {

inline constexpr std::size_t kMaxEntryLength = 32767;  // longer lines are cut here

// Fills `list` from the bytes of one file: a line ends at CR (a LF right after it belongs to
// it) or at a lone LF, Ctrl-Z ends the file, and a line is taken when it is greater than "!"
// byte by byte. Lines after the 1000th taken are ignored.
void parseWordList(std::string_view bytes, WordList& list);

// The file names, in loading order.
inline constexpr std::string_view kWordListFiles[6] = {"Nimet.txt", "Nimet2.txt", "jengit.txt",
                                                       "autot.txt", "Syy1.txt",   "Syy2.txt"};

// Where a file is looked for: the current directory (exact name, then the name in any case),
// then each of `fallbackDirs` the same way.
struct WordListSource {
    std::vector<std::filesystem::path> dirs;
};

// Sets the six picks to 1000 and loads the six lists. Returns "" on success, otherwise the one
// line to report (which file, why, and where it was looked for).
std::string loadWordLists(GameState& state, const WordListSource& source);

// The places the game looks in: the current directory, the installed data directory and the
// executable's own folder.
WordListSource defaultWordListSource(const std::filesystem::path& executable);

}  // namespace kr
