#include "main/replay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "console/cp437.h"
#include "console/frame_copy.h"
#include "console/screen_text.h"
#include "main/runs.h"
#include "platform/export/export.h"
#include "platform/os/os.h"
#include "screens/driver.h"

namespace kr {

int playRecording(const std::string& path, GameState& state, Platform* shown,
                  const std::function<Platform*(Platform&)>& play, std::string& error,
                  const Catalog* catalog, std::unique_ptr<Console>& con, bool& finished, bool& cut,
                  std::vector<std::pair<char, std::string>>* headerOut, ScreenId* last) {
    cut = false;
    std::ifstream in;
    if (!openRecording(path, in, error)) return kExitFailure;
    // Played as it is read: a recording of any length takes the memory of one line.
    RecordingReader reader(in);
    std::vector<std::pair<char, std::string>> header;
    if (!reader.readHeader(header, error)) {
        error = path + ": " + error;
        return kExitFailure;
    }
    if (headerOut) *headerOut = header;
    std::string recorded;
    for (const auto& [tag, rest] : header)
        if (tag == 'w' && recorded.empty()) recorded = rest;
    const std::string lists = recordingHeader(state)[0].substr(2);
    if (!recorded.empty() && recorded != lists) {
        error = path +
                ": line 2: the word lists found here are not the ones the run was played "
                "with";
        return kExitFailure;
    }
    ReplayPlatform replay(reader, shown);
    Platform* played = play ? play(replay) : nullptr;
    con = std::make_unique<Console>(played ? *played : replay);
    con->catalog = catalog;
    int status = runGame(state, *con, ScreenId::Title, last);
    finished = replay.finished();
    const bool atEnd = replay.atEnd();  // reads on to the next item: it may be damaged
    if (!replay.error().empty()) {
        error = path + ": " + replay.error();
        return kExitFailure;
    }
    if (const int cutAfter = replay.cutShort()) {
        // A run that was killed: its recording plays up to its last whole line.
        error = path + ": line " + std::to_string(cutAfter + 1) +
                ": the recording stops without its end line \"e\" (cut short?); played up to "
                "line " +
                std::to_string(cutAfter);
        status = kExitFailure;
        cut = true;
    } else if (!atEnd) {
        error = path + ": the run ended before the recording did";
        return kExitFailure;
    } else if (RecordedItem after; reader.next(after, error) == RecordingReader::Next::Error) {
        error = path + ": " + error;
        return kExitFailure;
    } else {
        error.clear();
    }
    return status;
}

InputEvent ClosablePlatform::waitInput(double timeoutSeconds) {
    if (const int status = closeWith_ ? closeWith_() : 0)
        return InputEvent{InputKind::Closed, {}, status};
    return inner_.waitInput(timeoutSeconds);
}

namespace {

// Holds each frame of a shown replay until its time comes, as the export would time it; a
// key meanwhile is dropped, and input that closes (Ctrl-C, a hang-up) ends the replay.
class RealTime final : public FrameSink {
  public:
    explicit RealTime(Platform& shown) : shown_(shown), start_(os::steadySeconds()) {}
    void frame(const Frame&, double seconds) override {
        for (double left; closed_ == 0 && (left = start_ + seconds - os::steadySeconds()) > 0;)
            if (const InputEvent ev = shown_.waitInput(left); ev.kind == InputKind::Closed)
                closed_ = ev.exitStatus;
    }
    bool end(double) override { return true; }
    int closed() const { return closed_; }
    void close(int status) { closed_ = status; }

  private:
    Platform& shown_;
    double start_;
    int closed_ = 0;
};

}  // namespace

int replayRun(const std::string& path, GameState& state, Platform* shown, std::string& error,
              const Catalog* catalog, const ExportTiming* timing) {
    std::unique_ptr<Console> con;
    bool finished = false, cut = false;
    std::unique_ptr<RealTime> clock;
    std::unique_ptr<ClosablePlatform> closable;
    std::unique_ptr<TimedPlatform> timed;
    std::function<Platform*(Platform&)> play;
    if (shown) {
        // The front end is looked at whenever the run waits, so that one that shows a screen
        // once it has settled (the plain mode, speech) shows each, and Ctrl-C there is seen.
        // Without `timing` the run plays as fast as its effects go.
        const ExportTiming atOnce{1e9, 0};
        play = [&, pace = timing ? *timing : atOnce](Platform& replay) -> Platform* {
            clock = std::make_unique<RealTime>(*shown);
            closable = std::make_unique<ClosablePlatform>(replay, [&] {
                if (clock->closed() == 0)
                    if (const InputEvent ev = shown->waitInput(0); ev.kind == InputKind::Closed)
                        clock->close(ev.exitStatus);
                return clock->closed();
            });
            timed = std::make_unique<TimedPlatform>(*closable, *clock, pace);
            return timed.get();
        };
    }
    const int status = playRecording(path, state, shown, play, error, catalog, con, finished, cut);
    if (clock && clock->closed()) {
        error.clear();  // the player ended the replay
        return clock->closed();
    }
    if (!con || (!error.empty() && !cut)) return status;
    if (!shown) {
        if (std::fputs(screenText(currentFrame(*con), BlankRows::Keep).c_str(), stdout) < 0 ||
            std::fflush(stdout) != 0) {
            error = "cannot write to standard output";
            return kExitFailure;
        }
        return status;
    }
    if (finished) return status;
    // The run was cut off (Ctrl-C, a hang-up): its last screen stays, with a line that says
    // the recording is over, until a key; the replay itself went well.
    FrameCopy last;
    last.take(currentFrame(*con));
    const std::string_view note = recordingEndedText(catalog);
    if (last.mode == DisplayMode::Text) {
        const int width = static_cast<int>(std::min<std::size_t>(note.size(), kCols));
        const int col = (kCols - width) / 2 + 1;
        for (int c = 1; c <= kCols; ++c) cellAt(last.grid, kRows, c) = Cell{' ', 7};
        for (int i = 0; i < width; ++i)
            cellAt(last.grid, kRows, col + i) = Cell{static_cast<std::uint8_t>(note[i]), 15};
        last.focus = Focus{FocusKind::Key, kRows, col, {}, {}};
        last.cursorVisible = false;
    }
    shown->notice(cp437ToUtf8(note));
    shown->present(last.frame(), {});
    for (InputEvent ev;
         (ev = shown->waitInput(-1)).kind != InputKind::Key && ev.kind != InputKind::Closed;) {
    }
    return cut ? status : kExitOk;
}

namespace {

// Adds up the time that passed between the clock readings a run took.
class ClockWatch final : public Platform {
  public:
    explicit ClockWatch(Platform& inner) : inner_(inner) {}
    void present(const Frame& frame, Pace pace) override { inner_.present(frame, pace); }
    InputEvent waitInput(double timeout) override { return inner_.waitInput(timeout); }
    int clockHundredths() override {
        const int now = inner_.clockHundredths();
        if (last_ >= 0) elapsed_ += clockStep(last_, now);
        last_ = now;
        return now;
    }
    void bell() override { inner_.bell(); }
    void finish(const Frame& last) override { inner_.finish(last); }
    long long elapsedSeconds() const { return elapsed_ / 100; }

  private:
    Platform& inner_;
    int last_ = -1;
    long long elapsed_ = 0;  // hundredths
};

}  // namespace

long long clockStep(int from, int to) {
    constexpr long long kDay = 24LL * 3600 * 100;
    return ((static_cast<long long>(to) - from) % kDay + kDay) % kDay;
}

Verdict verifyRun(const std::string& path, GameState& state, const Catalog* catalog,
                  std::string_view lang) {
    Verdict v;
    std::string error;
    v.entry.digest = fileDigest(path, error);
    if (v.entry.digest.empty()) {
        v.why = error;
        return v;
    }
    std::unique_ptr<ClockWatch> watch;
    std::unique_ptr<Console> con;
    std::vector<std::pair<char, std::string>> header;
    bool finished = false, cut = false;
    ScreenId last = ScreenId::Title;
    v.status = playRecording(
        path, state, nullptr,
        [&](Platform& replay) {
            watch = std::make_unique<ClockWatch>(replay);
            return watch.get();
        },
        error, catalog, con, finished, cut, &header, &last);
    HallEntry& e = v.entry;
    e.name = state.playerName;
    e.age = static_cast<int>(state.age);
    e.money = state.money;
    e.lang = std::string(lang);
    long long began = -1;
    for (const auto& [tag, rest] : header) {
        if (tag == 'u' && began < 0) began = std::atoll(rest.c_str());
        if (tag == 'f' && e.frontEnd.empty()) e.frontEnd = rest;
    }
    if (began < 0) {
        // A recording of before the hall: its file's time stands for the end.
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(path, ec);
        e.ended = ec ? 0
                     : std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::file_clock::to_sys(written).time_since_epoch())
                           .count();
    } else {
        e.ended = began + (watch ? watch->elapsedSeconds() : 0);
    }
    if (!error.empty()) {
        v.why = error;  // not a recording, damaged, other word lists, cut short
        return v;
    }
    const GameEnd end = gameEnd(state, v.status, last);
    if (end == GameEnd::None) {
        v.why = path + ": " +
                (finished ? std::string("the career was quit before the game's end")
                          : "the run's input closed before the game's end (status " +
                                std::to_string(v.status) + ")");
        if (v.status == kExitOk) v.status = kExitFailure;
        return v;
    }
    e.ending = end == GameEnd::Retired ? Ending::Retired : Ending::Bankrupt;
    e.months = monthEndsPlayed(state, end);
    v.reached = true;
    v.status = kExitOk;
    return v;
}

}  // namespace kr

namespace kr {

Hall::Added enterHall(const std::filesystem::path& folder, const std::string& recording,
                      const GameState& lists, const Catalog* catalog, std::string_view lang,
                      std::string_view name, std::string& note, std::string& why) {
    auto state = std::make_unique<GameState>(lists);
    Verdict verdict = verifyRun(recording, *state, catalog, lang);
    if (!verdict.reached) {
        why = verdict.why;
        return Hall::Added::Failed;
    }
    if (!name.empty()) verdict.entry.name = std::string(name);
    // A hall moved aside is said in its one line, and the entry goes into the new one.
    Hall hall;
    if (!hall.open(folder, note, why)) return Hall::Added::Failed;
    return hall.add(verdict.entry, recording, why);
}

}  // namespace kr
