// --host DIR. Each connection is a process of its own; what they share is DIR:
//   DIR/host.sqlite3          the players, the sessions of now and their watchers (WAL)
//   DIR/players/N/            player N's runs, as the runs folder keeps them
// No file name ever comes from a player: a player's folder is the number of its row.
#include "main/host.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <streambuf>
#include <vector>

#include "console/console.h"
#include "console/frame_copy.h"
#include "core/language.h"
#include "core/word_lists.h"
#include "frontends/plain/plain.h"
#include "frontends/terminal/terminal.h"
#include "main/hall.h"
#include "main/replay.h"
#include "main/runs.h"
#include "main/sha256.h"
#include "platform/os/os.h"
#include "platform/record/record.h"
#include "screens/driver.h"
#include "screens/host_screens.h"

namespace kr {

// --- the key's fingerprint ---

namespace {

constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool decodeBase64(std::string_view text, std::string& out) {
    out.clear();
    std::uint32_t bits = 0;
    int have = 0;
    for (const char c : text) {
        if (c == '=') break;
        const std::size_t v = kBase64.find(c);
        if (v == std::string_view::npos) return false;
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out += static_cast<char>(bits >> have & 0xff);
        }
    }
    return !out.empty();
}

std::string encodeBase64(const unsigned char* data, std::size_t n) {
    std::string out;
    std::uint32_t bits = 0;
    int have = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bits = bits << 8 | data[i];
        have += 8;
        while (have >= 6) {
            have -= 6;
            out += kBase64[bits >> have & 63];
        }
    }
    if (have > 0) out += kBase64[bits << (6 - have) & 63];
    return out;  // without the padding, as ssh-keygen shows it
}

}  // namespace

std::string sha256Base64(std::string_view data) {
    Sha256 sha;
    sha.update(data);
    const auto digest = sha.digest();
    return encodeBase64(digest.data(), digest.size());
}

std::string keyFingerprint(std::string_view authInfo) {
    while (!authInfo.empty()) {
        const std::size_t end = authInfo.find('\n');
        std::string_view line = authInfo.substr(0, end);
        authInfo = end == std::string_view::npos ? std::string_view() : authInfo.substr(end + 1);
        if (!line.starts_with("publickey ")) continue;
        line.remove_prefix(10);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        std::string_view blob = line.substr(space + 1);
        blob = blob.substr(0, blob.find_first_of(" \r"));
        std::string key;
        if (decodeBase64(blob, key)) return "SHA256:" + sha256Base64(key);
    }
    return "";
}

namespace {

// --- DIR's database ---

long long now() {
    return static_cast<long long>(std::time(nullptr));
}

bool alive(long long pid) {
    return os::processRunning(pid);
}

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& bind(int i, long long v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Statement& bind(int i, double v) {
        sqlite3_bind_double(st_, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool row() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
    bool run() {
        if (!st_) return false;
        const int rc = sqlite3_step(st_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    long long integer(int i) { return sqlite3_column_int64(st_, i); }
    double real(int i) { return sqlite3_column_double(st_, i); }
    std::string text(int i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, i))) : "";
    }

  private:
    sqlite3_stmt* st_ = nullptr;
};

constexpr int kSchema = 1;

struct Player {
    long long id = 0;
    std::string name;  // code page 437, clean
    std::string lang;
};

struct LiveGame {
    long long pid = 0;
    std::string name, lang, recording;
    long long started = 0, lastMove = 0;
    double money = 0, age = 0;
};

class HostStore {
  public:
    ~HostStore() {
        if (db_) sqlite3_close(db_);
    }
    bool open(const std::filesystem::path& dir, std::string& error) {
        std::error_code ec;
        std::filesystem::create_directories(dir / "players", ec);
        if (ec) {
            error = "cannot make the host's folder " + dir.string() + ": " + ec.message();
            return false;
        }
        const std::string path = (dir / "host.sqlite3").string();
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
            return false;
        }
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        const bool made =
            exec("BEGIN IMMEDIATE") &&
            exec(
                "CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY, fingerprint TEXT "
                "UNIQUE NOT NULL, name BLOB UNIQUE NOT NULL, lang TEXT NOT NULL, made INTEGER)") &&
            exec(
                "CREATE TABLE IF NOT EXISTS sessions(pid INTEGER PRIMARY KEY, player INTEGER, "
                "started INTEGER, recording TEXT, lang TEXT, game_started INTEGER, "
                "last_move INTEGER, money REAL, age REAL, watching INTEGER)") &&
            exec(("PRAGMA user_version=" + std::to_string(kSchema)).c_str()) && exec("COMMIT");
        if (!made) {
            error = "cannot use " + path + ": " + sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    // Takes a place for this process unless `max` are taken by processes still running.
    enum class Admitted { Yes, Full, Busy };
    Admitted admit(long long pid, int max) {
        if (!exec("BEGIN IMMEDIATE")) return Admitted::Busy;
        forgetGone();
        Statement count(db_, "SELECT count(*) FROM sessions");
        const long long taken = count.row() ? count.integer(0) : 0;
        if (taken >= max) {
            exec("ROLLBACK");
            return Admitted::Full;
        }
        Statement add(db_, "INSERT OR REPLACE INTO sessions(pid, started) VALUES(?, ?)");
        const bool added = add.bind(1, pid).bind(2, now()).run();
        if (!added || !exec("COMMIT")) {
            exec("ROLLBACK");
            return Admitted::Busy;
        }
        return Admitted::Yes;
    }
    void leave(long long pid) {
        Statement(db_, "DELETE FROM sessions WHERE pid=?").bind(1, pid).run();
    }

    bool findPlayer(const std::string& fingerprint, Player& player) {
        Statement q(db_, "SELECT id, name, lang FROM players WHERE fingerprint=?");
        q.bind(1, fingerprint);
        if (!q.row()) return false;
        player = {q.integer(0), q.text(1), q.text(2)};
        return true;
    }
    // False when the name is taken (the table's UNIQUE decides, so two first visits at once
    // cannot both have it).
    bool addPlayer(const std::string& fingerprint, Player& player) {
        Statement add(db_, "INSERT INTO players(fingerprint, name, lang, made) VALUES(?, ?, ?, ?)");
        add.bind(1, fingerprint).bind(2, player.name).bind(3, player.lang).bind(4, now());
        if (!add.run()) return false;
        player.id = sqlite3_last_insert_rowid(db_);
        return true;
    }

    void startGame(long long pid, long long player, const std::string& recording,
                   const std::string& lang) {
        Statement(db_,
                  "UPDATE sessions SET player=?, recording=?, lang=?, game_started=?, "
                  "last_move=?, money=0, age=0, watching=NULL WHERE pid=?")
            .bind(1, player)
            .bind(2, recording)
            .bind(3, lang)
            .bind(4, now())
            .bind(5, now())
            .bind(6, pid)
            .run();
    }
    void endGame(long long pid) {
        Statement(db_, "UPDATE sessions SET recording=NULL WHERE pid=?").bind(1, pid).run();
    }
    // Said on every key of a game, so it never waits for the database: when another session
    // holds it this key's news is dropped and the next key's tells it.
    void moved(long long pid, double money, double age) {
        sqlite3_busy_timeout(db_, 0);
        Statement(db_, "UPDATE sessions SET last_move=?, money=?, age=? WHERE pid=?")
            .bind(1, now())
            .bind(2, money)
            .bind(3, age)
            .bind(4, pid)
            .run();
        sqlite3_busy_timeout(db_, 5000);
    }
    int connections() {
        Statement q(db_, "SELECT count(*) FROM sessions");
        return q.row() ? static_cast<int>(q.integer(0)) : 0;
    }
    std::vector<LiveGame> liveGames(long long except) {
        std::vector<LiveGame> games;
        Statement q(db_,
                    "SELECT s.pid, p.name, s.lang, s.recording, s.game_started, s.last_move, "
                    "s.money, s.age FROM sessions s JOIN players p ON p.id = s.player WHERE "
                    "s.recording IS NOT NULL AND s.pid != ? ORDER BY s.last_move DESC, s.pid");
        q.bind(1, except);
        while (q.row()) {
            LiveGame g{q.integer(0), q.text(1),    q.text(2), q.text(3),
                       q.integer(4), q.integer(5), q.real(6)};
            if (alive(g.pid)) games.push_back(std::move(g));
        }
        return games;
    }
    // Marks this process as a watcher of `game` unless `max` watch it already.
    bool watch(long long pid, long long game, int max) {
        if (!exec("BEGIN IMMEDIATE")) return false;
        forgetGone();
        Statement count(db_, "SELECT count(*) FROM sessions WHERE watching=?");
        count.bind(1, game);
        if ((count.row() ? count.integer(0) : 0) >= max) {
            exec("ROLLBACK");
            return false;
        }
        Statement(db_, "UPDATE sessions SET watching=? WHERE pid=?")
            .bind(1, game)
            .bind(2, pid)
            .run();
        return exec("COMMIT");
    }
    void unwatch(long long pid) {
        Statement(db_, "UPDATE sessions SET watching=NULL WHERE pid=?").bind(1, pid).run();
    }
    bool playing(long long pid, const std::string& recording) {
        Statement q(db_, "SELECT recording FROM sessions WHERE pid=?");
        q.bind(1, pid);
        return q.row() && q.text(0) == recording && alive(pid);
    }

  private:
    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // A process killed outright leaves its row: it goes once the process is gone.
    void forgetGone() {
        std::vector<long long> gone;
        {
            Statement q(db_, "SELECT pid FROM sessions");
            while (q.row())
                if (!alive(q.integer(0))) gone.push_back(q.integer(0));
        }
        for (const long long pid : gone) leave(pid);
    }
    sqlite3* db_ = nullptr;
};

// --- the session's platform ---

// Around the front end for the whole connection: a game's end leaves the terminal to the
// menu; a session with no key for the idle time is closed as a hang-up (the run is kept and
// taken up on the next visit); each key of a game is told to the live list.
class SessionPlatform final : public Platform {
  public:
    // `sliced`: the front end reads keys in a timed wait (the terminal), so the idle time is
    // kept by waiting in slices; the plain front end reads them only in an unlimited one, and
    // there an alarm ends a session that idles (its end signal: the run is kept).
    SessionPlatform(Platform& inner, double idleSeconds, bool sliced)
        : inner_(inner), idle_(idleSeconds), sliced_(sliced) {
        lastKey_ = os::steadySeconds();
    }
    void present(const Frame& frame, Pace pace) override { inner_.present(frame, pace); }
    InputEvent waitInput(double timeout) override {
        // The last key's effect is in the game's state now.
        if (keyTaken_ && onKey) onKey();
        keyTaken_ = false;
        if (!sliced_) {
            if (timeout >= 0) return inner_.waitInput(timeout);
            os::alarmIn(static_cast<unsigned>(std::min(idle_, 1e6)) + 1);
            InputEvent event = inner_.waitInput(timeout);
            os::alarmIn(0);
            keyTaken_ = event.kind == InputKind::Key;
            return event;
        }
        const double start = os::steadySeconds();
        for (;;) {
            const double t = os::steadySeconds();
            const double idleLeft = lastKey_ + idle_ - t;
            if (idleLeft <= 0) {
                idled_ = true;
                return {InputKind::Closed, {}, kExitHangUp};
            }
            double slice = idleLeft;
            if (timeout >= 0) slice = std::min(slice, std::max(0.0, start + timeout - t));
            InputEvent event = inner_.waitInput(slice);
            if (event.kind == InputKind::Timeout) {
                if (timeout >= 0 && os::steadySeconds() >= start + timeout) return event;
                if (timeout == 0) return event;
                continue;
            }
            if (event.kind == InputKind::Key || event.kind == InputKind::Modifier) {
                lastKey_ = os::steadySeconds();
                keyTaken_ = true;
            }
            return event;
        }
    }
    int clockHundredths() override { return inner_.clockHundredths(); }
    void bell() override { inner_.bell(); }
    void finish(const Frame&) override {}  // the connection goes on with the menu
    void notice(const std::string& line) override { inner_.notice(line); }
    bool idled() const { return idled_; }
    std::function<void()> onKey;

  private:
    Platform& inner_;
    double idle_;
    bool sliced_;
    bool keyTaken_ = false;
    double lastKey_;
    bool idled_ = false;
};

// --- watching ---

// The watcher's view of a replayed game: nothing while the run is played up to now, then
// the screen as it is and every frame after.
class WatchedScreen final : public Platform {
  public:
    explicit WatchedScreen(Platform& out) : out_(out) {}
    void present(const Frame& frame, Pace pace) override {
        last_.take(frame);
        have_ = true;
        if (live_) out_.present(withLeave(frame), pace);
    }
    InputEvent waitInput(double) override { return {InputKind::Closed, {}, kExitOk}; }
    int clockHundredths() override { return out_.clockHundredths(); }
    void bell() override {
        if (live_) out_.bell();
    }
    void finish(const Frame&) override {}
    void goLive() {
        if (live_) return;
        live_ = true;
        if (have_) out_.present(withLeave(last_.frame()), {});
    }

  private:
    // Q leaves whatever the player's screen offers: the plain front end takes only the keys
    // a menu offers.
    static Frame withLeave(const Frame& frame) {
        Frame shown = frame;
        if (shown.focus.kind == FocusKind::Menu &&
            shown.focus.menuKeys.find('Q') == std::string::npos)
            shown.focus.menuKeys += 'Q';
        return shown;
    }
    Platform& out_;
    FrameCopy last_;
    bool have_ = false, live_ = false;
};

// A growing recording read as a stream: at its end it waits for the player's next line (told
// by inotify, else looked for every 50 ms), looking at the watcher's keys and whether the game
// is still played, and ends the stream when the watcher leaves (Q, Esc, the connection gone)
// or the game stops.
class FollowBuffer final : public std::streambuf {
  public:
    // `linesIn`: the plain front end's input, whose lines are the keys; -1 for a terminal.
    FollowBuffer(std::FILE* file, const std::string& path, std::function<bool()> stillPlayed,
                 Platform& keys, int linesIn, WatchedScreen& screen)
        : file_(file),
          linesIn_(linesIn),
          changes_(os::watchFileWrites(path)),
          stillPlayed_(std::move(stillPlayed)),
          keys_(keys),
          screen_(screen) {}
    ~FollowBuffer() override { os::closeFd(changes_); }
    FollowBuffer(const FollowBuffer&) = delete;
    FollowBuffer& operator=(const FollowBuffer&) = delete;
    bool left() const { return left_; }

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (over_) return traits_type::eof();
        double lastCheck = os::steadySeconds();
        for (;;) {
            os::drainFileWrites(changes_);
            const std::size_t n = std::fread(buf_, 1, sizeof buf_, file_);
            if (n > 0) {
                setg(buf_, buf_, buf_ + n);
                return traits_type::to_int_type(*gptr());
            }
            std::clearerr(file_);
            screen_.goLive();
            // The player's next write, or 50 ms, whichever comes first; then the keys.
            if (!os::waitFileWrites(changes_, 0.05)) {
                // The plain front end reads a line only in an unlimited wait: asked for one
                // only when it is there.
                InputEvent event;
                if (linesIn_ < 0)
                    event = keys_.waitInput(changes_ < 0 ? 0.05 : 0);
                else if (os::readable(linesIn_))
                    event = keys_.waitInput(-1);
                if (event.kind == InputKind::Closed ||
                    (event.kind == InputKind::Key &&
                     (keyLetter(event.key) == 'Q' || keyLetter(event.key) == kEsc))) {
                    left_ = true;
                    over_ = true;
                    return traits_type::eof();
                }
            }
            const double t = os::steadySeconds();
            if (t - lastCheck >= 1) {
                lastCheck = t;
                if (!stillPlayed_()) {
                    // What the player wrote last, then the end.
                    if (std::fread(buf_, 1, 1, file_) == 1) {
                        setg(buf_, buf_, buf_ + 1);
                        return traits_type::to_int_type(*gptr());
                    }
                    over_ = true;
                    return traits_type::eof();
                }
            }
        }
    }

  private:
    std::FILE* file_;
    int linesIn_;
    int changes_;
    std::function<bool()> stillPlayed_;
    Platform& keys_;
    WatchedScreen& screen_;
    char buf_[4096];
    bool left_ = false, over_ = false;
};

// --- the session ---

class Session {
  public:
    Session(const Options& options, const std::filesystem::path& self,
            const std::function<void(const std::string&)>& report)
        : options_(options), self_(self), report_(report), pid_(os::processId()) {}

    int run();

  private:
    const Catalog* catalogFor(const std::string& lang) {
        if (lang == kNativeLanguage) return nullptr;
        auto& slot = catalogs_[lang];
        if (!slot) {
            slot = std::make_unique<Catalog>();
            if (!loadCatalog(lang, catalogDirs(self_), *slot).empty()) {
                slot.reset();
                return nullptr;
            }
        }
        return slot.get();
    }
    std::unique_ptr<GameState> freshState(const std::string& lang, std::string& error) {
        auto state = std::make_unique<GameState>();
        error = loadWordLists(*state,
                              defaultWordListSource(self_, lang == kNativeLanguage ? "" : lang));
        return error.empty() ? std::move(state) : nullptr;
    }
    std::filesystem::path runsFolder() const {
        return std::filesystem::path(options_.host) / "players" / std::to_string(player_.id);
    }
    bool resumable();
    int play();
    void watch();
    void hall();

    const Options& options_;
    std::filesystem::path self_;
    const std::function<void(const std::string&)>& report_;
    long long pid_;
    HostStore store_;
    Player player_;
    bool plain_ = false;
    std::unique_ptr<Platform> front_;
    std::unique_ptr<SessionPlatform> session_;
    std::unique_ptr<Console> con_;
    std::map<std::string, std::unique_ptr<Catalog>> catalogs_;
};

bool Session::resumable() {
    const std::string last = lastUnfinishedRun(runsFolder());
    if (last.empty()) return false;
    std::string error;
    auto state = freshState(player_.lang, error);
    if (!state) return false;
    std::ifstream in(last, std::ios::binary);
    ResumePoint point;
    const auto header = recordingHeader(*state);
    std::string lists;
    for (const std::string& line : header)
        if (line.starts_with("w ")) lists = line.substr(2);
    return findResumePoint(in, lists, point, error);
}

// A game on this connection: the unfinished one taken up, else a new one from the title.
// Returns the run's status (a hang-up ends the connection).
int Session::play() {
    std::string error, note;
    auto state = freshState(player_.lang, error);
    if (!state) {
        report_(error);
        return kExitFailure;
    }
    const auto lists = std::make_unique<GameState>(*state);  // to check the run with
    const std::filesystem::path folder = runsFolder();
    RunRecorder recorder;
    RunResumer resumer;
    const bool resume = resumable();
    std::string path;
    if (resume) {
        path = lastUnfinishedRun(folder);
        if (!resumer.open(path, *state, error, note)) {
            report_(error);
            return kExitFailure;
        }
    } else if (!recorder.openSaved(folder, *state, error)) {
        report_(error);
        return kExitFailure;
    }
    GameState& live = *state;
    session_->onKey = [this, &live] { store_.moved(pid_, live.money, live.age); };
    std::unique_ptr<Console> con;
    Platform* played = resume ? &resumer.play(*session_, OnWriteError::Continue,
                                              [&con] { return currentFrame(*con); })
                              : recorder.wrap(*session_, OnWriteError::Continue, error,
                                              plain_ ? "plain" : "terminal");
    if (!played) {
        report_(error);
        return kExitFailure;
    }
    if (!resume) path = recorder.path();
    store_.startGame(pid_, player_.id, path, player_.lang);
    con = std::make_unique<Console>(*played);
    con->catalog = catalogFor(player_.lang);
    ScreenId last = ScreenId::Title;
    const int status = runGame(*state, *con, ScreenId::Title, &last);
    con.reset();
    store_.endGame(pid_);
    session_->onKey = nullptr;
    const std::string lost = resume ? resumer.writeError() : recorder.writeError();
    if (!lost.empty()) report_(lost);
    // A career played to its end enters the host's hall under the player's name on the host:
    // the name typed in the game is no filtered text.
    if (lost.empty() && gameEnd(*state, status, last) != GameEnd::None) {
        recorder.close();
        resumer.close();
        std::string note, why;
        if (enterHall(options_.host, path, *lists, catalogFor(player_.lang), player_.lang,
                      player_.name, note, why) == Hall::Added::Failed)
            report_(why);
        if (!note.empty()) report_(note);
    }
    return status;
}

void Session::watch() {
    for (;;) {
        const std::vector<LiveGame> games = store_.liveGames(pid_);
        std::vector<LiveGameLine> lines;
        const long long t = now();
        for (const LiveGame& g : games)
            lines.push_back({g.name, static_cast<float>(g.age), static_cast<float>(g.money),
                             t - g.started, t - g.lastMove});
        const int chosen = chooseLiveGame(*con_, lines);
        if (chosen < 0) return;
        const LiveGame& game = games[static_cast<std::size_t>(chosen)];
        if (!store_.watch(pid_, game.pid, options_.maxWatchers)) {
            showHostNote(*con_, kHostWatchersFull);
            continue;
        }
        std::string error;
        auto state = freshState(game.lang, error);
        std::FILE* file = state ? std::fopen(game.recording.c_str(), "rb") : nullptr;
        if (file) {
            WatchedScreen screen(*session_);
            FollowBuffer buffer(
                file, game.recording, [&] { return store_.playing(game.pid, game.recording); },
                *session_, plain_ ? 0 : -1, screen);
            std::istream in(&buffer);
            RecordingReader reader(in);
            std::vector<std::pair<char, std::string>> header;
            if (reader.readHeader(header, error)) {
                ReplayPlatform replay(reader, &screen);
                auto con = std::make_unique<Console>(replay);
                con->catalog = catalogFor(game.lang);
                runGame(*state, *con, ScreenId::Title);
            }
            std::fclose(file);
            store_.unwatch(pid_);
            if (session_->idled()) return;
            if (!buffer.left()) showHostNote(*con_, kHostGameOver);
        } else {
            store_.unwatch(pid_);
            showHostNote(*con_, kHostGameOver);
        }
    }
}

// The hall of every player of the host, in DIR: the table --hall prints, in the game's glyphs.
void Session::hall() {
    std::vector<std::string> lines;
    Hall hall;
    std::string note, error;
    std::vector<HallEntry> entries;
    if (hall.open(options_.host, note, error) && hall.ranked(entries, error) && !entries.empty()) {
        const std::string table = hallTable(entries, 15, con_->catalog, GlyphSet());
        std::size_t at = table.find('\n') + 1;  // the title: the screen has its own
        while (at < table.size()) {
            const std::size_t end = table.find('\n', at);
            lines.push_back(utf8ToCp437(table.substr(at, end - at)));
            at = end == std::string::npos ? table.size() : end + 1;
        }
    }
    showHostHall(*con_, lines);
}

int Session::run() {
    // What the player typed after the host: nothing, or the one word --plain.
    bool& plain = plain_;
    if (const char* asked = std::getenv("SSH_ORIGINAL_COMMAND"); asked && *asked) {
        if (std::string_view(asked) != "--plain") {
            report_("this host takes no command but --plain");
            return kExitUsage;
        }
        plain = true;
    }
    std::string fingerprint;
    if (const char* auth = std::getenv("SSH_USER_AUTH"); auth && *auth) {
        std::ifstream in(auth, std::ios::binary);
        std::string text(4096, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        fingerprint = keyFingerprint(text);
    }
    if (fingerprint.empty()) {
        report_(
            "this host knows its players by their SSH keys: connect with a key (sshd's "
            "ExposeAuthInfo must be on)");
        return kExitUsage;
    }
    std::string error;
    if (!store_.open(options_.host, error)) {
        report_(error);
        return kExitFailure;
    }
    const bool known = store_.findPlayer(fingerprint, player_);
    const HostStore::Admitted admitted = store_.admit(pid_, options_.maxPlayers);
    if (admitted == HostStore::Admitted::Busy) {
        report_("the host's database is busy; try again in a moment");
        return kExitFailure;
    }
    if (admitted == HostStore::Admitted::Full) {
        const Catalog* catalog = catalogFor(known ? player_.lang : std::string(kNativeLanguage));
        // Said on the terminal, before it is taken: the player sees it as the connection ends.
        std::fputs((cp437ToUtf8(translate(catalog, kHostFull)) + "\r\n").c_str(), stdout);
        std::fflush(stdout);
        return kExitFailure;
    }
    int status = kExitFailure;
    // The plain front end's own words in the language the player chose before.
    front_ = plain ? makePlainPlatform(
                         0, 1, catalogFor(known ? player_.lang : std::string(kNativeLanguage)))
                   : openTerminalPlatform(error, status);
    if (!front_) {
        store_.leave(pid_);
        report_(error);
        return status;
    }
    session_ = std::make_unique<SessionPlatform>(*front_, options_.idleMinutes * 60, !plain);
    con_ = std::make_unique<Console>(*session_);
    status = kExitOk;
    try {
        if (!known) {
            player_.lang = askHostLanguage(*con_);
            con_->catalog = catalogFor(player_.lang);
            player_.name = askHostName(*con_, [&](const std::string& name) {
                player_.name = name;
                return !store_.addPlayer(fingerprint, player_);
            });
        }
        con_->catalog = catalogFor(player_.lang);
        for (bool on = true; on;) {
            switch (hostMenu(*con_, player_.name, resumable(), store_.connections())) {
                case HostChoice::Play:
                    status = play();
                    if (status >= kExitSignalBase || session_->idled()) on = false;
                    break;
                case HostChoice::Watch:
                    watch();
                    if (session_->idled()) on = false;
                    break;
                case HostChoice::Hall:
                    hall();
                    break;
                case HostChoice::Quit:
                    on = false;
                    status = kExitOk;
                    break;
            }
        }
    } catch (const InputClosed& closed) {
        status = closed.exitStatus;
    }
    if (session_->idled()) status = kExitHangUp;
    store_.leave(pid_);
    front_->finish(currentFrame(*con_));  // the frame refers to the console's cells
    con_.reset();
    front_.reset();
    if (session_->idled()) report_(cp437ToUtf8(translate(catalogFor(player_.lang), kHostIdle)));
    return status;
}

// A session's share of the machine: its memory (the sanitizers reserve far more address
// space), its recording's size, its files, no core files.
void boundResources() {
    os::SessionBounds bounds;
#if !defined(__SANITIZE_ADDRESS__) && !defined(KR_SANITIZED)
    bounds.addressSpace = 1ULL << 30;
#endif
    bounds.fileSize = 256ULL << 20;
    bounds.openFiles = 256;
    os::boundSession(bounds);
}

}  // namespace

int runHost(const Options& options, const std::filesystem::path& self,
            const std::function<void(const std::string&)>& report) {
    boundResources();
    Session session(options, self, report);
    return session.run();
}

}  // namespace kr
