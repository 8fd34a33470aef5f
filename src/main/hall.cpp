/*
 * Keeps the finished runs in an SQLite database with a copy of each recording beside it, and turns
 * the entries into a table, labelled fields or tab-separated text, which it can also read back.
 * The methods of Hall share one connection and one folder, so open must have succeeded before
 * entries are added or read. Adding an entry checks its digest, stores the recording and inserts
 * the row inside one write transaction. Ranking is done by the query, and the table and the
 * tab-separated text simply number the list they are given from 1. Names stay in code page 437
 * within the program and are converted only on the way out or in.
 */
#include "main/hall.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

#include "console/cp437.h"
#include "main/sha256.h"
#include "platform/os/os.h"

namespace kr {

namespace {

namespace fs = std::filesystem;

// The digest as key lets a run in only once, and the name is a BLOB because code page 437 bytes
// need not be valid UTF-8. The two ending words must match endingWord. An existing table is left
// as it is by IF NOT EXISTS, so a change of columns needs more than an edit here and a higher
// kHallSchema.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " digest TEXT PRIMARY KEY NOT NULL,"
    " name BLOB NOT NULL,"
    " ending TEXT NOT NULL CHECK (ending IN ('retired', 'bankrupt')),"
    " age INTEGER NOT NULL,"
    " money REAL NOT NULL,"
    " months INTEGER NOT NULL,"
    " ended INTEGER NOT NULL,"
    " lang TEXT NOT NULL,"
    " front_end TEXT NOT NULL,"
    " added INTEGER NOT NULL)";

// What a failed call of the library says, as one line.
std::string sqliteError(sqlite3* db, const std::string& what) {
    // SQLite keeps only the message of the latest call on the connection, so this must run before
    // another call or a close. A null connection means that SQLite could not get the memory for
    // one.
    return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Damage, as against a hall that is only busy or on a full disk: that is moved aside.
bool isDamage(int code) {
    // Extended codes carry the primary one in their low 8 bits: 526 & 0xff is 14, SQLITE_CANTOPEN.
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_CANTOPEN;
}

// Owns one prepared statement and finalizes it at the end of its scope. After a failed prepare the
// pointer is null, which sqlite3_finalize accepts; get() is of use only when ok() is true.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return st_; }

  private:
    sqlite3_stmt* st_ = nullptr;
    int rc_;
};

// The text must fit in 40 bytes with its end, since strftime leaves the buffer undefined
// otherwise. The longest format used here gives 20 characters for a four-digit year.
std::string utcStamp(std::time_t when, const char* format) {
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &when);
#else
    gmtime_r(&when, &utc);
#endif
    char text[40];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

// Seconds since 1970 of a UTC "YYYY-MM-DDTHH:MM:SSZ"; false when it is not one.
bool parseUtcStamp(std::string_view text, long long& seconds) {
    int y, mo, d, h, mi, s;
    char z = 0;
    // The length rules out anything after the Z, and all seven conversions must succeed. Second 60
    // is let through for leap seconds.
    if (text.size() != 20 ||
        std::sscanf(std::string(text).c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi,
                    &s, &z) != 7 ||
        z != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return false;
    // Days from the civil date (proleptic Gregorian), so that no time zone is involved.
    const int yy = mo <= 2 ? y - 1 : y;
    // The year starts in March here, so a leap day falls at its end; eras are spans of 400 years,
    // 146097 days each. The -399 makes the division round down for negative years.
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    // March counts as month 0 and February as 11. For 2000-03-01, era is 5 and yoe, doy and doe
    // are 0, so days is 5 * 146097 - 719468 = 11017.
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    seconds = days * 86400 + h * 3600 + mi * 60 + s;
    return true;
}

// Moves FILE (and its WAL and shared-memory files) to FILE.damaged-TIME; "" or the name given.
std::string moveAside(const fs::path& file) {
    const std::string stamp = utcStamp(std::time(nullptr), "%Y%m%d-%H%M%S");
    std::error_code ec;
    // A name already taken, even by a dangling link, gets -1, -2 and so on up to -99. A rename
    // that fails gives up at once, as another name would hardly help.
    for (int n = 0; n < 100; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        fs::rename(file, aside, ec);
        if (ec) return "";
        // SQLite finds these files by the database's name. They must move along, or the new hall
        // would start next to the old one's log.
        for (const char* side : {"-wal", "-shm"}) {
            fs::path from = file, to = aside;
            from += side;
            to += side;
            std::error_code e;
            if (fs::exists(fs::symlink_status(from, e))) fs::rename(from, to, e);
        }
        return aside.filename().string();
    }
    return "";
}

}  // namespace

Hall::~Hall() {
    close();
}

// May be called again at no cost: the null pointer marks the hall as closed, and add looks at it.
void Hall::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool Hall::openAtLast(std::string& error, bool& damaged) {
    // Programs that open a new hall at the same moment may find it locked where SQLite cannot
    // wait for them (the switch to WAL, the first reads): they try again a while.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        // Reset on each turn, because openDatabase sets it only for failures that come from
        // SQLite. A damaged or too new hall found by its content leaves SQLITE_OK here and so is
        // not tried again.
        int code = SQLITE_OK;
        if (openDatabase(error, damaged, code)) return true;
        code &= 0xff;
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() > until)
            return false;
        // The failed attempt has closed its connection, so each turn starts from nothing. At least
        // one attempt is made, whatever the clock says.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// One attempt to open the hall. The order matters: the busy timeout is set before anything can
// meet a lock, and the version and the content are checked before the schema is written, so a
// newer or damaged hall is not given this version's schema. On failure db_ is null again.
bool Hall::openDatabase(std::string& error, bool& damaged, int& code) {
    damaged = false;
    const fs::path file = folder_ / kHallFile;
    // SQLite takes its file's name in UTF-8, whatever the system's own code page.
    const std::u8string name = file.u8string();
    int rc = sqlite3_open_v2(std::string(name.begin(), name.end()).c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The message is taken from the connection before close() ends it.
    auto fail = [&](int rc, const std::string& what) {
        code = rc;
        damaged = isDamage(rc);
        error = sqliteError(db_, file.string() + ": " + what);
        close();
        return false;
    };
    if (rc != SQLITE_OK) return fail(rc, "cannot open the hall");
    // Programs that end at the same moment wait for each other rather than fail.
    sqlite3_busy_timeout(db_, 15000);
    // Opening alone does not read the file, so one that is no database may first show itself here.
    if ((rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(rc, "cannot open the hall");
    int version = -1;
    {
        // A new database has user_version 0, which later sends it through the making of the table.
        Statement st(db_, "PRAGMA user_version");
        if (!st.ok()) return fail(sqlite3_errcode(db_), "cannot read the hall");
        rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW) return fail(rc, "cannot read the hall");
        version = sqlite3_column_int(st.get(), 0);
    }
    // Not marked as damage: the file is sound for the newer game and must stay where it is.
    if (version > kHallSchema) {
        error = file.string() + ": the hall was made by a newer version of the game (schema " +
                std::to_string(version) + ")";
        close();
        return false;
    }
    {
        // The check gives a single row "ok", or rows that tell what is wrong. The first row is
        // enough to tell the two apart.
        Statement st(db_, "PRAGMA quick_check");
        rc = st.ok() ? sqlite3_step(st.get()) : sqlite3_errcode(db_);
        const unsigned char* said = rc == SQLITE_ROW ? sqlite3_column_text(st.get(), 0) : nullptr;
        if (rc != SQLITE_ROW) return fail(rc, "cannot read the hall");
        if (!said || std::string_view(reinterpret_cast<const char*>(said)) != "ok") {
            // Set by hand, as the query itself succeeded and there is no error code for isDamage
            // to judge.
            damaged = true;
            error = file.string() + ": the hall is damaged";
            close();
            return false;
        }
    }
    // Table and version are written in one transaction, so the version is not raised without the
    // table. Two programs may both have read the old version; IMMEDIATE lines them up, and the
    // second finds the table there and sets the same version again.
    if (version < kHallSchema) {
        const std::string make = std::string("BEGIN IMMEDIATE; ") + kSchema +
                                 "; PRAGMA user_version=" + std::to_string(kHallSchema) +
                                 "; COMMIT";
        if ((rc = sqlite3_exec(db_, make.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(rc, "cannot make the hall");
        }
    }
    return true;
}

// Makes the folder if needed, opens the hall and, if it is damaged, moves it aside and starts a
// new one. `note` is set only in that last case, and stays set even if the new hall then fails to
// open.
bool Hall::open(const fs::path& folder, std::string& note, std::string& error) {
    close();
    note.clear();
    // Set before the first attempt, because openDatabase builds the file's name from it.
    folder_ = folder;
    if (folder.empty()) {
        error = "no folder for the hall of fame (HOME is not set)";
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = folder.string() + ": cannot make the folder for the hall: " + ec.message();
            return false;
        }
        // Only a folder made here is closed to other users; one that was there keeps its
        // permissions.
        fs::permissions(folder, fs::perms::owner_all, ec);
    }
    bool damaged = false;
    if (openAtLast(error, damaged)) return true;
    const fs::path file = folder / kHallFile;
    // A folder that cannot be written to also counts as damage by its code, SQLITE_CANTOPEN. With
    // no file there is nothing to move, and the first error stands.
    if (!damaged || !fs::exists(fs::symlink_status(file, ec))) return false;
    const std::string aside = moveAside(file);
    if (aside.empty()) {
        // Another program found the same damage and moved it aside first.
        if (!fs::exists(fs::symlink_status(file, ec))) return openAtLast(error, damaged);
        error += "; it could not be moved aside";
        return false;
    }
    note = error + "; moved aside to " + aside + " and a new hall started";
    error.clear();
    return openAtLast(error, damaged);
}

fs::path Hall::recordingPath(const std::string& digest) const {
    return folder_ / "recordings" / (digest + ".rec");
}

// False means either "not there" or "could not be read"; the caller has to look at `error` to tell
// them apart, as add does.
bool Hall::contains(const std::string& digest, std::string& error) {
    error.clear();
    Statement st(db_, "SELECT 1 FROM entries WHERE digest = ?");
    if (!st.ok()) {
        error = sqliteError(db_, "cannot read the hall");
        return false;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the bound text need not outlive the
    // call.
    sqlite3_bind_text(st.get(), 1, digest.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) error = sqliteError(db_, "cannot read the hall");
    return rc == SQLITE_ROW;
}

namespace {

// Copies the recording under its digest beside the database: written to a file of its own
// first and renamed, so that no one ever sees half of it. "" or what went wrong.
std::string keepRecording(const fs::path& from, const fs::path& to, const std::string& digest) {
    // The whole recording is held in memory, so that the bytes whose digest is checked are the
    // very ones written.
    std::string bytes;
    const std::string why = os::readRegularFile(from, [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    if (!why.empty()) return from.string() + ": " + why;
    if (sha256Hex(bytes) != digest) return from.string() + ": the recording changed as it was read";
    std::error_code ec;
    if (fs::exists(to, ec)) return "";  // the same bytes, by their name
    // A failure here is not looked at, as it shows when the file below cannot be written.
    fs::create_directories(to.parent_path(), ec);
    std::random_device random;
    fs::path part = to;
    // The random ending keeps two programs that store the same recording from writing into one
    // file. It lies in the target's own folder, so the rename stays within one file system.
    part += ".part-" + std::to_string(random());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the state is tested, because the last buffered bytes may fail only then.
        out.close();
        if (!out) {
            fs::remove(part, ec);
            return to.parent_path().string() + ": cannot keep the recording there";
        }
    }
    fs::rename(part, to, ec);
    if (ec) {
        // A second error code, so that the removal does not overwrite the reason for the failed
        // rename.
        std::error_code e;
        fs::remove(part, e);
        return to.string() + ": cannot keep the recording: " + ec.message();
    }
    return "";
}

}  // namespace

Hall::Added Hall::add(const HallEntry& entry, const fs::path& recording, std::string& error) {
    error.clear();
    if (!db_) {
        error = "the hall is not open";
        return Added::Failed;
    }
    // One writer at a time: the check and the insert are one transaction.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqliteError(db_, "cannot write to the hall");
        return Added::Failed;
    }
    // Ends the transaction on each early way out and passes the result through. `error` must be
    // set before it is called, since the ROLLBACK replaces SQLite's message.
    auto rollBack = [&](Added result) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    };
    if (contains(entry.digest, error)) return rollBack(Added::Already);
    if (!error.empty()) return rollBack(Added::Failed);
    // The recording goes in before the row, so a committed entry had its file in place. If the
    // insert then fails, the file stays behind, and a later try finds it under its digest and uses
    // it.
    if (std::string why = keepRecording(recording, recordingPath(entry.digest), entry.digest);
        !why.empty()) {
        error = why;
        return rollBack(Added::Failed);
    }
    Statement st(db_,
                 "INSERT INTO entries (digest, name, ending, age, money, months, ended, lang,"
                 " front_end, added) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st.ok()) {
        error = sqliteError(db_, "cannot write to the hall");
        return rollBack(Added::Failed);
    }
    // The numbers follow the column list of the INSERT, counted from 1; a new column needs its
    // place in both.
    sqlite3_bind_text(st.get(), 1, entry.digest.c_str(), -1, SQLITE_TRANSIENT);
    // Bound by length, so a zero byte or a byte above 127 in the name survives unchanged.
    sqlite3_bind_blob(st.get(), 2, entry.name.data(), static_cast<int>(entry.name.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(st.get(), 3, std::string(endingWord(entry.ending)).c_str(), -1,
                      SQLITE_TRANSIENT);
    sqlite3_bind_int(st.get(), 4, entry.age);
    sqlite3_bind_double(st.get(), 5, entry.money);
    sqlite3_bind_int(st.get(), 6, entry.months);
    sqlite3_bind_int64(st.get(), 7, entry.ended);
    sqlite3_bind_text(st.get(), 8, entry.lang.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.get(), 9, entry.frontEnd.c_str(), -1, SQLITE_TRANSIENT);
    // `added` is the moment of this call, while `ended` comes from the entry.
    sqlite3_bind_int64(st.get(), 10, static_cast<long long>(std::time(nullptr)));
    // A COMMIT can fail as well, for example on a full disk; the entry counts as new only after
    // it.
    if (sqlite3_step(st.get()) != SQLITE_DONE ||
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqliteError(db_, "cannot write to the hall");
        return rollBack(Added::Failed);
    }
    return Added::New;
}

// Retired runs come first, ranked by money, then bankrupt ones, ranked by age, both from the
// highest down. Equal ones go by the earlier end and then by digest, so the order is the same each
// time. When this returns false, `entries` may hold the rows read before the failure.
bool Hall::ranked(std::vector<HallEntry>& entries, std::string& error) {
    entries.clear();
    error.clear();
    Statement st(db_,
                 "SELECT digest, name, ending, age, money, months, ended, lang, front_end"
                 " FROM entries ORDER BY ending = 'retired' DESC,"
                 " CASE ending WHEN 'retired' THEN money ELSE age END DESC, ended, digest");
    if (!db_ || !st.ok()) {
        error = sqliteError(db_, "cannot read the hall");
        return false;
    }
    auto text = [&](int column) {
        // The pointer is asked for before the length, the order SQLite advises. An empty blob
        // gives a null pointer, hence the empty string.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st.get(), column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st.get(), column)))
                 : std::string();
    };
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        HallEntry e;
        e.digest = text(0);
        e.name = text(1);
        e.ending = text(2) == "retired" ? Ending::Retired : Ending::Bankrupt;
        e.age = sqlite3_column_int(st.get(), 3);
        e.money = sqlite3_column_double(st.get(), 4);
        e.months = sqlite3_column_int(st.get(), 5);
        e.ended = sqlite3_column_int64(st.get(), 6);
        e.lang = text(7);
        e.frontEnd = text(8);
        entries.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) {
        error = sqliteError(db_, "cannot read the hall");
        return false;
    }
    return true;
}

// Hashes the file piece by piece, so its size does not matter for memory. Returns "" with `error`
// set on failure; on success `error` is left as it was.
std::string fileDigest(const fs::path& path, std::string& error) {
    Sha256 sha;
    const std::string why = os::readRegularFile(path, [&](std::string_view piece) {
        sha.update(piece);
        return true;
    });
    if (!why.empty()) {
        error = path.string() + ": " + why;
        return "";
    }
    return sha.hex();
}

// The fixed word for the database and the tab-separated text. It is not translated, because the
// schema's CHECK, ranked and parseHallTsv all compare against it; endingText is the one for
// people.
std::string_view endingWord(Ending ending) {
    return ending == Ending::Retired ? "retired" : "bankrupt";
}

std::string_view endingText(Ending ending, const Catalog* catalog) {
    return translate(catalog, ending == Ending::Retired ? "eläkkeellä"_cp : "konkurssi"_cp);
}

namespace {

// Whole units without an exponent: 1234.6 gives "1235". Infinity and NaN become 0, and snprintf
// cuts anything longer than 47 characters.
std::string number(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f", std::isfinite(value) ? value : 0.0);
    return text;
}

// A line of code page 437 in the terminal's characters: every byte as its glyph.
std::string shown(std::string_view cp437, const GlyphSet& glyphs) {
    std::string out;
    for (const char c : cp437) glyphs.append(out, kCp437ToUnicode[static_cast<unsigned char>(c)]);
    return out;
}

// Cuts longer text to `width` first, so the fill cannot go below zero. "42" in width 5 is "   42"
// to the right and "42   " to the left.
std::string padded(std::string_view text, std::size_t width, bool right) {
    std::string cell(text.substr(0, width));
    const std::string fill(width - cell.size(), ' ');
    return right ? fill + cell : cell + fill;
}

// The order must match the lists in headings and cells and the `right` flags in hallTable; Columns
// is their number, 9.
enum { Rank, Name, End, Age, Money, Months, Ended, Lang, Front, Columns };
using Row = std::array<std::string, Columns>;

Row headings(const Catalog* catalog) {
    auto tr = [&](std::string_view text) { return std::string(translate(catalog, text)); };
    return {"#",         tr("Nimi"_cp),          tr("Loppu"_cp), tr("Ikä"_cp),    tr("Rahaa Mk"_cp),
            tr("Kk"_cp), tr("Päättyi (UTC)"_cp), tr("Kieli"_cp), tr("Pelattu"_cp)};
}

// An entry's cells in code page 437, as the table and --verify show them.
Row cells(std::size_t rank, const HallEntry& e, const Catalog* catalog) {
    return {std::to_string(rank),
            e.name,
            std::string(endingText(e.ending, catalog)),
            std::to_string(e.age),
            number(e.money),
            std::to_string(e.months),
            utcStamp(static_cast<std::time_t>(e.ended), "%Y-%m-%d %H:%M"),
            e.lang,
            e.frontEnd.empty() ? "-" : e.frontEnd};
}

}  // namespace

std::string entryFields(const HallEntry& entry, const Catalog* catalog, const GlyphSet& glyphs) {
    const Row names = headings(catalog), values = cells(0, entry, catalog);
    std::string out;
    // Starts after Rank, so the 0 given to cells for it is not shown.
    for (int c = Name; c < Columns; ++c) out += shown(names[c] + ": " + values[c], glyphs) + "\n";
    return out + "SHA-256: " + entry.digest + "\n";
}

std::string hallTable(const std::vector<HallEntry>& entries, std::size_t limit,
                      const Catalog* catalog, const GlyphSet& glyphs) {
    auto tr = [&](std::string_view text) { return std::string(translate(catalog, text)); };
    std::string out = shown(tr("KalmaRitari: kunniagalleria"_cp), glyphs) + "\n";
    if (entries.empty()) return out + shown(tr("Kunniagalleria on tyhjä."_cp), glyphs) + "\n";
    // A limit of 0 means all entries.
    const std::size_t count = limit ? std::min(limit, entries.size()) : entries.size();
    // The columns, all but the name as wide as their widest cell; the name takes the rest of
    // 79 columns. Everything is code page 437 here, a byte a cell.
    const bool right[Columns] = {true, false, false, true, true, true, false, false, false};
    std::vector<std::array<std::string, Columns>> rows;
    rows.push_back(headings(catalog));
    for (std::size_t i = 0; i < count; ++i) rows.push_back(cells(i + 1, entries[i], catalog));
    // Sizes in bytes are widths on the screen here, which is why the conversion by shown waits
    // until a line is complete.
    std::size_t width[Columns] = {};
    for (const auto& row : rows)
        for (int c = 0; c < Columns; ++c) width[c] = std::max(width[c], row[c].size());
    std::size_t others = Columns - 1;  // the blanks between columns
    for (int c = 0; c < Columns; ++c)
        if (c != Name) others += width[c];
    // With 58 columns taken by the others, the name gets at most 21. From 75 on it is held at 4,
    // which also keeps the unsigned subtraction from wrapping round. A shorter widest name takes
    // only what it needs.
    width[Name] = std::min(width[Name], others < 79 - 4 ? 79 - others : std::size_t{4});
    for (const auto& row : rows) {
        std::string line;
        for (int c = 0; c < Columns; ++c)
            line += (c ? " " : "") + padded(row[c], width[c], right[c]);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += shown(line, glyphs) + "\n";
    }
    if (count < entries.size()) {
        // The number is put in by hand, so a translation without %d is shown as it is. With 25
        // entries and a limit of 10 it says 15.
        std::string more = tr("... ja %d muuta: kalmaritari --hall --all"_cp);
        if (const std::size_t at = more.find("%d"); at != std::string::npos)
            more.replace(at, 2, std::to_string(entries.size() - count));
        out += shown(more, glyphs) + "\n";
    }
    return out;
}

namespace {

// parseHallTsv wants this line exactly, so a changed name or order makes it refuse files written
// before.
constexpr std::string_view kTsvHeader =
    "rank\tname\tending\tage\tmoney\tmonths\tended\tlang\tfront_end\tdigest";

// A field of text for --tsv: nothing in it can end a field or a line, or reach a terminal.
std::string tsvField(std::string_view cp437) {
    std::string out;
    for (const char ch : cp437) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            // The backslash itself is doubled, or untsvField could not tell a real one from the
            // start of an escape.
            case '\\':
                out += "\\\\";
                break;
            default:
                // Code page 437 has glyphs for these bytes too, but they are kept as bytes: 0x1b
                // becomes "\x1b" and comes back as the same byte.
                if (c < 0x20 || c == 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    appendUtf8(out, kCp437ToUnicode[c]);
                }
        }
    }
    return out;
}

// Undoes tsvField. Plain text is gathered as UTF-8 and converted in runs, since one character may
// take several bytes; escapes give code page 437 bytes directly. False for an unknown or
// unfinished escape.
bool untsvField(std::string_view field, std::string& cp437) {
    std::string utf8;
    cp437.clear();
    auto flush = [&] {
        cp437 += utf8ToCp437(utf8);
        utf8.clear();
    };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            utf8 += field[i];
            continue;
        }
        if (++i >= field.size()) return false;
        // What came before the escape must be appended first to keep the order.
        flush();
        switch (field[i]) {
            case 't':
                cp437 += '\t';
                break;
            case 'n':
                cp437 += '\n';
                break;
            case 'r':
                cp437 += '\r';
                break;
            case '\\':
                cp437 += '\\';
                break;
            case 'x': {
                // With i on the 'x', both digits must still lie in the field. The step of 2 below
                // leaves i on the last digit, and the loop moves past it.
                if (i + 2 >= field.size() ||
                    !std::isxdigit(static_cast<unsigned char>(field[i + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(field[i + 2])))
                    return false;
                cp437 +=
                    static_cast<char>(std::stoi(std::string(field.substr(i + 1, 2)), nullptr, 16));
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    flush();
    return true;
}

// Empty fields are kept: "a", two tabs and "b" give three fields, and an empty line gives one. The
// views point into `line`'s text, which must outlive them.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

}  // namespace

// The rank is only the place in the list, so the entries should come in the order of ranked. Money
// is written in whole units, so fractions do not come back through parseHallTsv.
std::string hallTsv(const std::vector<HallEntry>& entries) {
    std::string out = std::string(kTsvHeader) + "\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HallEntry& e = entries[i];
        out += std::to_string(i + 1) + "\t" + tsvField(e.name) + "\t" +
               std::string(endingWord(e.ending)) + "\t" + std::to_string(e.age) + "\t" +
               number(e.money) + "\t" + std::to_string(e.months) + "\t" +
               utcStamp(static_cast<std::time_t>(e.ended), "%Y-%m-%dT%H:%M:%SZ") + "\t" +
               tsvField(e.lang) + "\t" + tsvField(e.frontEnd) + "\t" + e.digest + "\n";
    }
    return out;
}

// Reads what hallTsv writes and stops at the first bad line, named by its number. Entries of the
// lines before it are then still in `entries`, so they count only when this returns true.
bool parseHallTsv(std::string_view text, std::vector<HallEntry>& entries, std::string& error) {
    entries.clear();
    int lineNo = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        // The last line may end with or without a newline, and neither way adds an empty line. An
        // empty line in between fails, as it has one field and not 10.
        text = nl == std::string_view::npos ? "" : text.substr(nl + 1);
        ++lineNo;
        auto bad = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (lineNo == 1) {
            if (line != kTsvHeader) return bad("not the hall's header line");
            continue;
        }
        const auto f = splitTabs(line);
        if (f.size() != 10) return bad("not 10 fields");
        HallEntry e;
        char* end = nullptr;
        // The number must fill the whole field: "12x" and an empty field are refused.
        auto whole = [&](std::string_view field, long long& v) {
            const std::string s(field);
            v = std::strtoll(s.c_str(), &end, 10);
            return !s.empty() && *end == 0;
        };
        long long age = 0, months = 0;
        const std::string money(f[4]);
        e.money = std::strtod(money.c_str(), &end);
        // Worked out before `whole` is called, because that reuses `end`.
        const bool moneyOk = !money.empty() && *end == 0;
        // The rank in f[0] is not read, as the order of the lines gives it. The digest must have
        // 64 characters, the length of a SHA-256 in hex.
        if (!untsvField(f[1], e.name) || (f[2] != "retired" && f[2] != "bankrupt") ||
            !whole(f[3], age) || !moneyOk || !whole(f[5], months) ||
            !parseUtcStamp(f[6], e.ended) || !untsvField(f[7], e.lang) ||
            !untsvField(f[8], e.frontEnd) || f[9].size() != 64)
            return bad("a field that is not the hall's");
        e.ending = f[2] == "retired" ? Ending::Retired : Ending::Bankrupt;
        e.age = static_cast<int>(age);
        e.months = static_cast<int>(months);
        e.digest = std::string(f[9]);
        entries.push_back(std::move(e));
    }
    // Empty text does not enter the loop, so the absent header is reported here.
    if (lineNo == 0) {
        error = "line 1: not the hall's header line";
        return false;
    }
    return true;
}

}  // namespace kr
