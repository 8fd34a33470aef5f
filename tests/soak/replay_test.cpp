// Recordings read back: damaged ones named by line, and a real terminal session in tmux that
// replays to the screen it ended on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.h"
#include "platform/record/record.h"

namespace kr {
namespace {

namespace fs = std::filesystem;

std::string parseError(const std::string& text) {
    std::istringstream in(text);
    Recording rec;
    std::string error;
    return parseRecording(in, rec, error) ? "" : error;
}

TEST(Recording, DamagedOrCutShortIsNamedByLine) {
    const std::string head = std::string(kRecordingMagic) + "\nw 1 2 3 4 5 6\n";
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "line 1: not a recording"},
        {"#!/bin/sh\nk 61\ne\n", "line 1: not a recording"},
        {head + "c 100\nk 61\nq\ne\n", "line 5: unknown item \"q\""},
        {head + "k 6\ne\n", "line 3: a key byte is not two hexadecimal digits"},
        {head + "k zz\ne\n", "line 3: a key byte"},
        {head + "c 0\nk 1b 5b 31 3b 32 35 35 7e 41\ne\n", "line 4: a key of more than 8 bytes"},
        {head + "p 0\ne\n", "line 3: a count of looks"},
        {head + "c 8640000\ne\n", "line 3: a clock reading"},
        {head + "x 300\ne\n", "line 3: an exit status"},
        {head + "x 256\ne\n", "line 3: an exit status"},
        {head + "t 5\ne\n", "line 3: \"t\" takes no value"},
        {head + "k 61\ns 5\ne\n", "line 4: a header line after the first event"},
        {head + "k 61\nk 0d\n", "line 5: the recording stops without its end line"},
        {head + "k 61\ne\nk 62\n", "line 5: more after the end line"},
        {head + std::string(100000, 'k') + "\ne\n", "line 3: the line is too long"},
        {head + "k" +
             [] {
                 std::string bytes;
                 for (int i = 0; i < 100; ++i) bytes += " 61";
                 return bytes;
             }() +
             "\ne\n",
         "line 3: the line is too long"},  // 301 bytes: past a line's room of 256
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.text).rfind(c.error, 0), 0u)
            << c.error << "\n got: " << parseError(c.text);
    EXPECT_EQ(parseError(head + "# a comment\n\nc 0\nk 00 48\nm\np 3\nt\nx 130\ne\n"), "");
    EXPECT_EQ(parseError(head + "k 1b 5b 31 3b 32 35 35 7e\ne\n"), "");  // 8 bytes: the longest
    // The end line alone needs no line end.
    EXPECT_EQ(parseError(head + "k 61\ne"), "");
    // The largest of each: a key of 8 bytes, the last moment of a day, exit status 255.
    EXPECT_EQ(parseError(head + "c 8639999\nk 01 02 03 04 05 06 07 08\np 1\nx 255\ne\n"), "");

    // An endless stream without a line end (/dev/zero) is read no further than a line's room.
    struct Zeros : std::streambuf {
        char zeros[4096]{};
        int_type underflow() override {
            setg(zeros, zeros, zeros + sizeof zeros);
            return 0;
        }
    } zeros;
    std::istream endless(&zeros);
    Recording rec;
    std::string error;
    EXPECT_FALSE(parseRecording(endless, rec, error));
    EXPECT_EQ(error.rfind("line 1: not a recording", 0), 0u) << error;
}

TEST(Recording, CrLfThroughoutReadsAsLf) {
    const std::string lf =
        std::string(kRecordingMagic) + "\nw 1 2 3 4 5 6\nc 100\nk 61\np 2\nt\nx 130\ne\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Recording a, b;
    std::string error;
    std::istringstream inLf(lf), inCrlf(crlf);
    ASSERT_TRUE(parseRecording(inLf, a, error)) << error;
    ASSERT_TRUE(parseRecording(inCrlf, b, error)) << error;
    EXPECT_EQ(b.header, a.header);
    ASSERT_EQ(b.items.size(), a.items.size());
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        EXPECT_EQ(b.items[i].kind, a.items[i].kind) << i;
        EXPECT_EQ(b.items[i].value, a.items[i].value) << i;
        EXPECT_EQ(b.items[i].key, a.items[i].key) << i;
    }
}

// A stream's bytes as far as they were handed to the system: what a kill would leave.
struct OnDisk : std::streambuf {
    char buffer[4096];
    std::string disk;
    OnDisk() { setp(buffer, buffer + sizeof buffer); }
    int sync() override {
        disk.append(pbase(), pptr());
        setp(buffer, buffer + sizeof buffer);
        return 0;
    }
    int_type overflow(int_type c) override {
        sync();
        if (!traits_type::eq_int_type(c, traits_type::eof())) disk.push_back(static_cast<char>(c));
        return traits_type::not_eof(c);
    }
};

// A platform that answers with what it is given and notes what the recording held when it was
// asked to wait, and what had reached the disk when a frame was shown.
struct Scripted : Platform {
    std::vector<InputEvent> answers;
    std::size_t next = 0;
    const std::ostringstream* recording = nullptr;
    std::string seenAtWait;
    int asked = 0;
    const OnDisk* disk = nullptr;
    std::string onDiskAtPresent;
    void present(const Frame&, Pace) override {
        if (disk) onDiskAtPresent = disk->disk;
    }
    InputEvent waitInput(double) override {
        ++asked;
        if (recording) seenAtWait = recording->str();
        return next < answers.size() ? answers[next++] : InputEvent{InputKind::Timeout, {}, 0};
    }
    int clockHundredths() override { return 4512; }
    void bell() override {}
    void finish(const Frame&) override {}
    void notice(const std::string& line) override { notices.push_back(line); }
    std::vector<std::string> notices;
};

// Before a wait of any length (the player may walk away and the run be killed) every item so
// far is in the file.
TEST(Recording, EverythingIsWrittenBeforeAWaitWithOrWithoutLimit) {
    for (double wait : {-1.0, 2.5}) {
        std::ostringstream out;
        Scripted inner;
        inner.recording = &out;
        RecordingPlatform rec(inner, out, {"w 1"});
        rec.clockHundredths();
        rec.waitInput(0);  // a look that found nothing
        rec.waitInput(wait);
        EXPECT_EQ(inner.seenAtWait, std::string(kRecordingMagic) + "\nw 1\nc 4512\np 1\n") << wait;
    }
}

// A frame is shown only once the key and the clock reading that led to it are on disk: a run
// killed then loses no key whose effect the player saw.
TEST(Recording, WhatLedToAFrameIsOnDiskBeforeItIsShown) {
    OnDisk disk;
    std::ostream out(&disk);
    Scripted inner;
    inner.disk = &disk;
    inner.answers = {InputEvent{InputKind::Key, "a", 0}};
    RecordingPlatform rec(inner, out, {"w 1"});
    auto con = std::make_unique<Console>(rec);
    rec.waitInput(-1);
    rec.clockHundredths();
    rec.present(currentFrame(*con), {});
    EXPECT_EQ(inner.onDiskAtPresent, std::string(kRecordingMagic) + "\nw 1\nk 61\nc 4512\n");
}

// A stream whose writes fail after `room` bytes, as a full disk does.
struct FullDisk : std::streambuf {
    std::string written;
    std::size_t room;
    explicit FullDisk(std::size_t r) : room(r) {}
    int_type overflow(int_type c) override {
        if (written.size() >= room) {
            errno = ENOSPC;
            return traits_type::eof();
        }
        written.push_back(static_cast<char>(c));
        return c;
    }
};

TEST(Recording, AWriteThatFailsStopsTheRunOrIsLeftBehind) {
    for (const OnWriteError onError : {OnWriteError::Stop, OnWriteError::Continue}) {
        const bool stop = onError == OnWriteError::Stop;
        FullDisk disk(30);
        std::ostream out(&disk);
        Scripted inner;
        inner.answers.assign(3, InputEvent{InputKind::Key, "a", 0});
        RecordingPlatform rec(inner, out, {"w 1 2 3 4 5 6"}, onError);
        EXPECT_EQ(rec.writeError(), "cannot write the recording: No space left on device");
        const InputEvent ev = rec.waitInput(-1);
        // Stopped, the run closes without asking the front end; else it plays on.
        EXPECT_EQ(ev.kind, stop ? InputKind::Closed : InputKind::Key) << stop;
        EXPECT_EQ(ev.exitStatus, stop ? kExitFailure : 0) << stop;
        EXPECT_EQ(inner.asked, stop ? 0 : 1) << stop;
        rec.waitInput(-1);
        // The front end is told once, where the player looks.
        EXPECT_EQ(inner.notices,
                  std::vector<std::string>{"cannot write the recording: No space left on device"})
            << stop;
        rec.clockHundredths();
        rec.end();
        EXPECT_EQ(disk.written, (std::string(kRecordingMagic) + "\nw 1 2 3 4 5 6\n").substr(0, 30));
    }
}

// Played as it is read: a recording cut short (its last line half written) replays up to its
// last whole line and says where it stops; a recorded timeout answers only a wait with a time.
TEST(Replay, AStreamedRecordingPlaysToItsLastWholeLine) {
    const std::string head = std::string(kRecordingMagic) + "\nw 1\n";
    struct Case {
        std::string text;
        double wait;        // how long the game asks to wait for its second input
        InputKind second;   // what it gets
        std::string error;  // error() after it
        int cutAfter;
    };
    const Case cases[] = {
        {head + "k 61\nt\ne\n", 1.0, InputKind::Timeout, "", 0},
        {head + "k 61\nk 6", 1.0, InputKind::Closed, "", 3},
        {head + "k 61\n", -1.0, InputKind::Closed, "", 3},
        {head + "k 61\nt\ne\n", 0.0, InputKind::Closed, "line 4: the run asks for a look here", 0},
        {head + "k 61\nt\ne\n", -1.0, InputKind::Closed, "line 4: the run asks for a wait here", 0},
        {head + "k 61\nq\n", 1.0, InputKind::Closed, "line 4: unknown item \"q\"", 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        RecordingReader reader(in);
        std::vector<std::pair<char, std::string>> header;
        std::string error;
        ASSERT_TRUE(reader.readHeader(header, error)) << error;
        EXPECT_EQ(header.size(), 1u);
        ReplayPlatform replay(reader);
        EXPECT_EQ(replay.waitInput(-1).key, "a") << c.text;
        const InputEvent ev = replay.waitInput(c.wait);
        EXPECT_EQ(ev.kind, c.second) << c.text;
        EXPECT_EQ(replay.error().rfind(c.error, 0), 0u) << c.text << "\n got: " << replay.error();
        EXPECT_EQ(replay.error().empty(), c.error.empty()) << c.text;
        EXPECT_EQ(replay.cutShort(), c.cutAfter) << c.text;
    }
}

// --- the real program ---

struct Session {
    fs::path dir;
    std::string socket;
    Session() {
        char tmpl[] = "/tmp/kr-replay-XXXXXX";
        dir = mkdtemp(tmpl);
        for (const auto& f : fs::directory_iterator(fs::path(KR_SOURCE_DIR) / "data"))
            if (f.is_regular_file()) fs::copy_file(f.path(), dir / f.path().filename());
        socket = "kr-replay-" + std::to_string(::getpid());
    }
    ~Session() {
        tmux("kill-server");
        fs::remove_all(dir);
    }
    int tmux(const std::string& args) const {
        return std::system(("tmux -L " + socket + " " + args + " >/dev/null 2>&1").c_str());
    }
    std::string pane() const {
        const std::string file = (dir / "pane.txt").string();
        std::system(("tmux -L " + socket + " capture-pane -p > " + file + " 2>/dev/null").c_str());
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool waitFor(const std::function<bool()>& done) const {
        for (int i = 0; i < 600; ++i) {  // a minute, for a loaded machine
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    bool waitForText(const std::string& text) const {
        return waitFor([&] { return pane().find(text) != std::string::npos; });
    }
    // The pane once it has stopped changing: a frame may reach tmux in more than one read.
    std::string settled() const {
        std::string before = pane(), now;
        waitFor([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            now = pane();
            return std::exchange(before, now) == now;
        });
        return now;
    }
    // From the title to the first hub: a new game for "Pelaaja".
    void newGame() const {
        ASSERT_TRUE(waitForText("(U) Uusi peli")) << pane();
        tmux("send-keys u");
        ASSERT_TRUE(waitForText("Anna nimi:")) << pane();
        tmux("send-keys -l 'Pelaaja'");
        tmux("send-keys Enter");
        ASSERT_TRUE(waitForText("(S) Seuraava Kuukausi")) << pane();
    }
    // The screen the run ends on, taken once it has settled; then Ctrl-C ends the run, and the
    // shell writes its status to `status`.
    void interrupt(std::string& screen, const std::string& status) const {
        screen = settled();
        tmux("send-keys C-c");
        ASSERT_TRUE(waitFor([&] { return fs::exists(status) && fs::file_size(status) > 0; }));
    }
};

// Lines with their trailing blanks and the trailing empty lines dropped.
std::string trimmed(const std::string& text) {
    std::istringstream in(text);
    std::string line, out, blank;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) {
            blank += "\n";
            continue;
        }
        out += blank + line + "\n";
        blank.clear();
    }
    return out;
}

std::string run(const std::string& command, int& status) {
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    status = ::pclose(p);
    return out;
}

// What the program prints replaying `rec` in the session's folder, its errors too.
std::string replayed(const Session& s, const std::string& rec, int& status) {
    return run("cd " + s.dir.string() + " && " + KR_BINARY + " --replay " + rec + " 2>&1", status);
}

// The printed screen is all 25 rows in UTF-8, each without its trailing blanks (the blanks
// inside a row stay), so that two replays compare with diff.
TEST(Replay, TheLastScreenIsPrintedAsItsRowsWithoutTrailingBlanks) {
    Session s;
    const fs::path rec = s.dir / "hub.rec";
    std::ofstream(rec) << kRecordingMagic
                       << "\nc 7558886\np 1\nt\nk 75\np 1\nk 50\nk 65\nk 6c\nk 61\nk 61\nk 6a\nk 61"
                          "\np 1\nk 0d\np 2\nx 130\ne\n";
    int exit = 0;
    const std::string out =
        run("cd " + s.dir.string() + " && " + KR_BINARY + " --replay " + rec.string(), exit);
    EXPECT_EQ(out, "\n\n|Moraali:  0\n|Ikä: 15\n|Vuosi: 2000\n|Kuukausi: 1\n|raha: 10000\n\n" +
                       std::string(80, '-') +
                       "\n\n(D) Diilerit\n(A) Asekauppa\n(E) Eduskunta\n(U) Autokauppa\n(B) Baari\n"
                       "(H) Huumeet\n(P) Poistu\n(S) Seuraava Kuukausi\n\n\n\n\n\n\n\n");
    ASSERT_TRUE(WIFEXITED(exit));
    EXPECT_EQ(WEXITSTATUS(exit), 130);
}

TEST(Replay, ATerminalSessionReplaysToTheSameScreen) {
    if (std::system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
    Session s;
    const std::string rec = (s.dir / "run.rec").string();
    const std::string status = (s.dir / "status").string();
    ASSERT_EQ(s.tmux("-f /dev/null new-session -d -x 80 -y 25 \"cd " + s.dir.string() +
                     " && TERM=xterm-256color " + KR_BINARY + " --record " + rec +
                     "; echo \\$? > " + status + "; sleep 600\""),
              0);
    s.tmux("set -g status off");
    ASSERT_NO_FATAL_FAILURE(s.newGame());
    s.tmux("send-keys b");  // the bar draws its amount after a clock reading
    ASSERT_TRUE(s.waitForText("Olit Baarissa")) << s.pane();
    std::string screen;
    ASSERT_NO_FATAL_FAILURE(s.interrupt(screen, status));

    int exit = 0;
    EXPECT_EQ(trimmed(replayed(s, rec, exit)), trimmed(screen));
    ASSERT_TRUE(WIFEXITED(exit));
    EXPECT_EQ(WEXITSTATUS(exit), 130);  // as the recorded run ended: Ctrl-C

    // Cut short (killed before its end line, the last line half written), the same recording
    // plays to the same screen, and one line on stderr says where it stops.
    std::ifstream in(rec);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    text.erase(text.rfind("e\n"));
    const fs::path cut = s.dir / "cut.rec", note = s.dir / "note.txt";
    std::ofstream(cut) << text << "c 12";
    const std::string cutScreen = run("cd " + s.dir.string() + " && " + KR_BINARY + " --replay " +
                                          cut.string() + " 2>" + note.string(),
                                      exit);
    EXPECT_EQ(trimmed(cutScreen), trimmed(screen));
    std::stringstream noted;
    noted << std::ifstream(note).rdbuf();
    const std::string error = noted.str();
    EXPECT_EQ(error.rfind("kalmaritari: " + cut.string() + ": line ", 0), 0u) << error;
    EXPECT_NE(error.find("without its end line"), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(WEXITSTATUS(exit), 1);

    // A recording that does not fit the run (its first clock reading made a key) says where.
    text = all.str();
    const std::size_t clock = text.find("\nc ");
    const auto clockLine = std::count(text.begin(), text.begin() + clock + 1, '\n') + 1;
    text.replace(clock, text.find('\n', clock + 1) - clock, "\nk 61");
    std::ofstream(cut) << text;
    const std::string other = replayed(s, cut.string(), exit);
    EXPECT_EQ(other, "kalmaritari: " + cut.string() + ": line " + std::to_string(clockLine) +
                         ": the run asks for the clock here; the recording was made with "
                         "other word lists or another version\n");
}

// The real program killed (-9) in a terminal: its run, kept in the runs folder, is taken up by
// --resume on the screen it was killed on, written on, and replays through both parts.
TEST(Resume, AKilledTerminalRunIsTakenUpWhereItStopped) {
    if (std::system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
    Session s;
    const fs::path state = s.dir / "state", runs = state / "kalmaritari";
    const std::string pid = (s.dir / "pid").string(), status = (s.dir / "status").string();
    // The shell writes its own id and becomes the game, so the game's id is known.
    auto start = [&](const std::string& args) {
        fs::remove(pid);
        fs::remove(status);
        return s.tmux("-f /dev/null new-session -d -x 80 -y 25 \"cd " + s.dir.string() +
                      " && XDG_STATE_HOME=" + state.string() +
                      " TERM=xterm-256color sh -c 'echo \\$\\$ > " + pid + "; exec " + KR_BINARY +
                      args + "'; echo \\$? > " + status + "; sleep 600\"");
    };
    ASSERT_EQ(start(""), 0);
    s.tmux("set -g status off");
    ASSERT_NO_FATAL_FAILURE(s.newGame());
    s.tmux("send-keys b");
    ASSERT_TRUE(s.waitForText("Olit Baarissa")) << s.pane();
    const std::string killedOn = s.settled();
    std::string id;
    ASSERT_TRUE(
        s.waitFor([&] { return std::getline(std::ifstream(pid) >> std::ws, id) && !id.empty(); }));
    ASSERT_EQ(::kill(std::stoi(id), SIGKILL), 0);
    ASSERT_TRUE(s.waitFor([&] { return fs::exists(status) && fs::file_size(status) > 0; }));
    s.tmux("kill-server");
    std::vector<fs::path> kept;
    for (const auto& f : fs::directory_iterator(runs)) kept.push_back(f.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::status(kept[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Taken up without naming the file: the last unfinished run.
    ASSERT_EQ(start(" --resume"), 0);
    s.tmux("set -g status off");
    ASSERT_TRUE(s.waitFor([&] { return trimmed(s.pane()) == trimmed(killedOn); })) << s.pane();
    s.tmux("send-keys Enter");  // the bar's screen gives way to the hub
    ASSERT_TRUE(s.waitForText("(S) Seuraava Kuukausi")) << s.pane();
    s.tmux("send-keys a");
    ASSERT_TRUE(s.waitForText("asekauppaan")) << s.pane();
    std::string last;
    ASSERT_NO_FATAL_FAILURE(s.interrupt(last, status));

    int exit = 0;
    EXPECT_EQ(trimmed(replayed(s, kept[0].string(), exit)), trimmed(last));
    EXPECT_EQ(WEXITSTATUS(exit), 130);
    // Ended by Ctrl-C, it can be taken up again; the folder holds still the one run.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(runs)) ++files;
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace kr
