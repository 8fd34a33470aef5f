// The hall of fame: every career played to the game's own end, kept with its recording.
//
// One SQLite database, hall.sqlite3, in a folder the caller names (the player's state folder,
// or a host's shared one), in WAL mode so that many programs may add at once; each entry's
// recording beside it in recordings/, named by its SHA-256, so that the entry can always be
// replayed. See docs/hall.md.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/catalog.h"
#include "console/cp437.h"
#include "platform/vt/charset.h"

struct sqlite3;

namespace kr {

// How a career ended, as far as the hall is concerned.
enum class Ending {
    Retired,   // the retirement verdict at 100
    Bankrupt,  // the money below -1000 at a month's end
};

struct HallEntry {
    std::string name;  // the player's own text, code page 437 bytes (any of them)
    Ending ending = Ending::Bankrupt;
    int age = 0;
    double money = 0;      // Mk at the end
    int months = 0;        // month ends played
    long long ended = 0;   // when it ended: seconds since 1970, UTC
    std::string lang;      // "fi", "en", ...
    std::string frontEnd;  // "terminal", "plain", "window", "console", "page", "headless", ""
    std::string digest;    // SHA-256 of the recording, 64 hexadecimal digits
};

// The database's schema version (PRAGMA user_version).
inline constexpr int kHallSchema = 1;
inline constexpr std::string_view kHallFile = "hall.sqlite3";

class Hall {
  public:
    Hall() = default;
    Hall(const Hall&) = delete;
    Hall& operator=(const Hall&) = delete;
    ~Hall();

    // Opens FOLDER/hall.sqlite3, making the folder and the database when missing. One that
    // cannot be opened or is damaged is moved aside (to hall.sqlite3.damaged-TIME, never
    // deleted) and a new one started, with `note` saying so in one line. False with `error`
    // (one line) when there is no hall to be had.
    bool open(const std::filesystem::path& folder, std::string& note, std::string& error);

    enum class Added { New, Already, Failed };
    // Adds `entry` with the recording at `recording` (copied beside the database under its
    // digest, atomically). Already when an entry of that digest is there.
    Added add(const HallEntry& entry, const std::filesystem::path& recording, std::string& error);
    bool contains(const std::string& digest, std::string& error);
    // Every entry, best first: retired careers by their money, then bankruptcies by the age
    // reached; ties by the earlier end.
    bool ranked(std::vector<HallEntry>& entries, std::string& error);
    // Where the recording of the entry of `digest` is kept.
    std::filesystem::path recordingPath(const std::string& digest) const;
    const std::filesystem::path& folder() const { return folder_; }

  private:
    bool openAtLast(std::string& error, bool& damaged);
    bool openDatabase(std::string& error, bool& damaged, int& code);
    void close();
    std::filesystem::path folder_;
    sqlite3* db_ = nullptr;
};

// The SHA-256 of the file at `path`, or "" with `error` set.
std::string fileDigest(const std::filesystem::path& path, std::string& error);

// The hall as `--hall` prints it: a title, a table within 80 columns of at most `limit`
// entries (0: all) and how many more there are, or a line saying it is empty; in the
// language of `catalog`, names in the glyphs of `glyphs`. Lines end with "\n".
std::string hallTable(const std::vector<HallEntry>& entries, std::size_t limit,
                      const Catalog* catalog, const GlyphSet& glyphs);

// `--verify`: one entry's fields, a line each ("Nimi: ..."), in the same words as the table.
std::string entryFields(const HallEntry& entry, const Catalog* catalog, const GlyphSet& glyphs);
// What `--hall --add` says of a run it added.
inline constexpr std::string_view kHallAdded = "lisätty kunniagalleriaan"_cp;

// `--hall --tsv`: a header line, then one line an entry, fields separated by tabs; the name
// in UTF-8 with tab, newline, carriage return and backslash written as \t \n \r \\ and every
// other control byte as \xNN, so that no name can break a line or reach a terminal raw.
std::string hallTsv(const std::vector<HallEntry>& entries);
// Reads hallTsv()'s text back; false at the first line that is not an entry.
bool parseHallTsv(std::string_view text, std::vector<HallEntry>& entries, std::string& error);

// The words for an ending, in the language of `catalog` (code page 437), and in --tsv.
std::string_view endingText(Ending ending, const Catalog* catalog);
std::string_view endingWord(Ending ending);  // "retired", "bankrupt"

}  // namespace kr
