// Loading the six word lists at start-up.
#pragma once

#include <cstdint>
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

// The same rules over a file taken piece by piece, holding no more of it than the list keeps:
// the accepted lines so far and at most kMaxEntryLength bytes of the line being read.
class WordListParser {
  public:
    explicit WordListParser(WordList& list);  // empties the list
    // False once no later byte can matter (the list is full, or Ctrl-Z ended the file).
    bool feed(std::string_view bytes);
    void finish();  // takes a last line without its line end and sets the count

  private:
    void endLine();
    WordList& list_;
    std::string line_;
    int count_ = 0;
    bool started_ = false;   // the line being read has a byte
    bool skipping_ = false;  // ... and it cannot be taken
    bool afterCr_ = false;   // a LF next belongs to the CR just seen
    bool done_ = false;
};

// Where a file is looked for: each folder in turn (the empty path is the current directory),
// by the exact name, then by the name in any case.
struct WordListSource {
    std::vector<std::filesystem::path> dirs;
};

// Sets the six picks to 1000 and loads the six lists. Returns "" on success, otherwise the one
// line to report (which file, why, and where it was looked for). `used`, when given, gets the
// files read.
std::string loadWordLists(GameState& state, const WordListSource& source,
                          std::vector<std::filesystem::path>* used = nullptr);

// A list file is read no further than this when its lines have not filled the list by then:
// far beyond any real list, and soon enough that a huge file without line ends is refused at
// once rather than read to its end.
inline constexpr std::uintmax_t kMaxWordListBytes = 64u << 20;

// The whole of a regular file (a catalog), refusing anything else without waiting on it.
// Returns "" or the reason.
std::string readWholeFile(const std::filesystem::path& path, std::string& bytes);

// A digest of a loaded list (64-bit FNV-1a over its count and entries), to tell whether two
// runs were played with the same lists.
std::uint64_t wordListDigest(const WordList& list);

// The places the game looks in, file by file: the current directory, the player's own
// $XDG_DATA_HOME/kalmaritari (~/.local/share/kalmaritari without it), <exe dir>/../share/
// kalmaritari, the data directory configured at build time and the executable's own folder,
// each once. For a language other than the native one, each shipped place's <lang>/ folder
// comes just before the place itself. The current directory and the player's folder count
// only as the player's: one that is a shipped place stands where that place does. On Windows,
// windowsWordListSource's order.
WordListSource defaultWordListSource(const std::filesystem::path& executable,
                                     std::string_view lang = {});
// The same for a given environment (null: the variable is not set).
WordListSource wordListSourceFor(const std::filesystem::path& executable, const char* xdgDataHome,
                                 const char* home, std::string_view lang = {});
// Windows' order: the current folder, the player's own in `appData` (%APPDATA%\kalmaritari),
// then the shipped lists beside the program (its language's en\ first).
WordListSource windowsWordListSource(const std::filesystem::path& executable,
                                     const std::filesystem::path& appData,
                                     std::string_view lang = {});

}  // namespace kr
