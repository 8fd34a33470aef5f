/*
 * Plays a recorded run without showing it and writes its frames out as an asciicast, a GIF or an
 * animated PNG. exportRun plays a regular file twice: first into a sink that only measures, so
 * that the part asked for can be checked, then from the same starting state into the real writer.
 * In each playing the recording's platform is wrapped by one that can be stopped and one that
 * keeps time; the latter feeds frames to a PartSink, and that feeds the writer. The error text,
 * the stop signal and the part's bounds decide together which status is returned and whether OUT
 * stays.
 */
#include "main/export_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "main/replay.h"
#include "platform/os/os.h"
#include "screens/driver.h"

namespace kr {

namespace {

// Names the option as it was given when its text is known. Otherwise screen 3 gives "--from #3",
// and a bound without a screen gives its seconds.
std::string boundText(const char* option, const PartBound& bound) {
    return std::string(option) + " " +
           (bound.text.empty() ? bound.screen > 0 ? "#" + std::to_string(bound.screen)
                                                  : std::to_string(bound.seconds)
                               : bound.text);
}

// "" or what is wrong with the part asked for, once the run has been played through `part`,
// `length` seconds in the export's time.
std::string partError(const ExportRequest& request, const PartSink& part, double length) {
    const int screens = part.screens();
    const auto beyond = [&](const char* option, const PartBound& bound) {
        return "option " + boundText(option, bound) + ": the run has " +
               (screens == 1 ? std::string("1 screen") : std::to_string(screens) + " screens") +
               "; see --help";
    };
    // Screens past the end are looked at first: such a bound would also leave the part unbegun,
    // and the general message at the end would hide the real reason.
    if (request.from.screen > screens) return beyond("--from", request.from);
    if (request.to.screen > screens) return beyond("--to", request.to);
    // Negative seconds mean that no time was given. A start exactly at the run's length is refused
    // too, as nothing is left to show; an end past the run's length is no error here.
    if (request.from.seconds >= 0 && request.from.seconds >= length) {
        char lasts[48];
        std::snprintf(lasts, sizeof lasts, "%.1f", length);
        return "option " + boundText("--from", request.from) + ": the run lasts " + lasts +
               " seconds; see --help";
    }
    // Both bounds lie within the run by now, so what is left is that they stand in the wrong
    // order.
    if (part.endedFirst() || !part.begun())
        return "option " + boundText("--to", request.to) + " ends the part before " +
               boundText("--from", request.from) + " begins it; see --help";
    return "";
}

// The end signals by name, for the line that says why an export stopped.
std::string signalName(int sig) {
    switch (sig) {
        case 1:
            return "SIGHUP";
        case 2:
            return "SIGINT";
        case 3:
            return "SIGQUIT";
        case 15:
            return "SIGTERM";
        default:
            return "signal " + std::to_string(sig);
    }
}

}  // namespace

int exportRun(const std::string& path, const ExportRequest& request, GameState& state,
              std::string& error, std::string& note, const Catalog* catalog) {
    // Playing the recording changes `state`, so a copy of the start is kept for the second
    // playing.
    const auto origState = std::make_unique<GameState>(state);
    // An end signal closes the run's input: the export stops at the next look at the keyboard.
    const auto stopStatus = [&request] {
        // 0 lets the run go on; SIGTERM (15) gives kExitSignalBase + 15, the same status that
        // exportRun returns for it.
        const int sig = request.stopped ? request.stopped() : 0;
        return sig ? kExitSignalBase + sig : 0;
    };
    const std::string& outPath = request.out;
    // Only the last extension counts and its case matters: "run.old.gif" passes, "run.GIF" does
    // not, nor does a file named just ".gif", which has no extension.
    const std::string ext = std::filesystem::path(outPath).extension().string();
    if (ext != ".cast" && ext != ".gif" && ext != ".png") {
        error = outPath + ": the export's format is named by its end: .cast, .gif or .png";
        return kExitUsage;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // A link in OUT's place counts as there, even one to nothing; --force replaces the link
    // itself, never what it points at.
    const fs::file_status st = fs::symlink_status(outPath, ec);
    if (fs::exists(st)) {
        // Folders, devices and pipes are refused even with --force, which replaces only plain
        // files and links.
        if (!fs::is_regular_file(st) && !fs::is_symlink(st)) {
            error = outPath + ": cannot write the export there: Not a regular file";
            return kExitFailure;
        }
        // The files themselves are compared, not their names, so another spelling or a hard link
        // is caught. This comes before the look at `force`, because --force must not destroy the
        // recording being read.
        if (!fs::is_symlink(st) && fs::equivalent(outPath, path, ec)) {
            error = outPath + ": is the recording itself; export to another file";
            return kExitFailure;
        }
        if (!request.force) {
            error = outPath + ": is there already; give --force to replace it";
            return kExitFailure;
        }
    }
    // A file is played once without writing: the part's screens are checked before OUT is
    // made, and the progress knows its total.
    double total = -1, origin = 0;
    // A pipe can be read only once and skips this: `total` stays -1, and the part is checked after
    // the one playing, with OUT already made.
    if (fs::is_regular_file(path, ec)) {
        struct Measure : FrameSink {
            double length = 0;
            void frame(const Frame&, double) override {}
            bool end(double seconds) override {
                length = seconds;
                return true;
            }
        };
        // The reference is taken before the pointer moves into `part`; it holds as long as `part`
        // does.
        auto measure = std::make_unique<Measure>();
        Measure& measured = *measure;
        PartSink part(std::move(measure), request.from, request.to);
        // Filled in while the recording plays, but declared out here because the clock and the
        // last screen are read after playRecording returns.
        std::unique_ptr<ClosablePlatform> stoppable;
        std::unique_ptr<TimedPlatform> timed;
        std::unique_ptr<Console> con;
        bool finished = false, cut = false;
        playRecording(
            path, state, nullptr,
            [&](Platform& replay) {
                stoppable = std::make_unique<ClosablePlatform>(replay, stopStatus);
                timed = std::make_unique<TimedPlatform>(*stoppable, part, request.timing);
                return timed.get();
            },
            error, catalog, con, finished, cut);
        // Asked before `error` is looked at, so that a stopped run is reported as stopped and not
        // as a recording that failed.
        if (const int sig = request.stopped ? request.stopped() : 0) {
            error = outPath + ": not exported: stopped by " + signalName(sig);
            return kExitSignalBase + sig;
        }
        // A recording cut short also sets `error`, but is good enough to export. Its text is
        // dropped here, since the second playing gives it again for the note.
        if (!con || (!error.empty() && !cut)) return kExitFailure;
        error.clear();
        // A run that did not finish gets its standing screen as a last frame. The second playing
        // does the same, so that both come to the same length and number of screens.
        if (!finished) part.frame(currentFrame(*con), timed->now());
        part.end(timed->now());
        if ((error = partError(request, part, timed->now())) != "") return kExitUsage;
        total = measured.length;
        origin = part.origin();
        state = *origState;  // the run plays again from its start
    }
    bool held = false;
    std::string why;
    const std::unique_ptr<os::OutFile> file = os::OutFile::open(
        outPath, request.force ? os::OutFile::How::Replace : os::OutFile::How::New, false, false,
        why, held);
    if (!file) {
        error = outPath + ": cannot write the export: " + why;
        return kExitFailure;
    }
    std::ostream& out = file->stream();
    std::unique_ptr<FrameSink> sink;
    if (ext == ".cast") {
        // The recording's time, in whole seconds since 1970.
        const auto written = fs::last_write_time(path, ec);
        // The file clock may count from another epoch, hence the step to the system clock. 0
        // stands in when the file's time cannot be read.
        const long long stamp =
            ec ? 0
               : std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::file_clock::to_sys(written).time_since_epoch())
                     .count();
        sink = castWriter(out, "KalmaRitari: " + fs::path(path).filename().string(), stamp);
    } else {
        sink = pictureWriter(out, ext == ".gif" ? PictureFormat::Gif : PictureFormat::Apng,
                             request.font, request.scale);
    }
    // The sinks are stacked from the inside out: writer, then PartSink, then Progress if wanted.
    // `part` stays valid through the moves because only the owning pointers move.
    auto partSink = std::make_unique<PartSink>(std::move(sink), request.from, request.to);
    PartSink& part = *partSink;
    sink = std::move(partSink);
    if (request.progress) {
        // Said after each frame, in the export's own seconds.
        struct Progress : FrameSink {
            std::unique_ptr<FrameSink> inner;
            const PartSink& part;
            const std::function<void(double, double)>& say;
            double total, origin;
            Progress(std::unique_ptr<FrameSink> in, const PartSink& p,
                     const std::function<void(double, double)>& s, double t, double o)
                : inner(std::move(in)), part(p), say(s), total(t), origin(o) {}
            void frame(const Frame& frame, double seconds) override {
                inner->frame(frame, seconds);
                // With a known total the first playing's origin is used, otherwise the one `part`
                // has found so far. With origin 10 and total 5, a frame at 12.5 reports 2.5 and
                // one at 17 reports 5; before the part begins it is 0.
                double done = seconds - (total >= 0 ? origin : part.origin());
                if (total >= 0) done = std::min(done, total);
                say(part.begun() ? std::max(0.0, done) : 0, total);
            }
            bool end(double seconds) override { return inner->end(seconds); }
        };
        sink = std::make_unique<Progress>(std::move(sink), part, request.progress, total, origin);
    }
    std::unique_ptr<ClosablePlatform> stoppable;
    std::unique_ptr<TimedPlatform> timed;
    std::unique_ptr<Console> con;
    bool finished = false, cut = false;
    int status = playRecording(
        path, state, nullptr,
        [&](Platform& replay) {
            stoppable = std::make_unique<ClosablePlatform>(replay, stopStatus);
            timed = std::make_unique<TimedPlatform>(*stoppable, *sink, request.timing);
            return timed.get();
        },
        error, catalog, con, finished, cut);
    const int stoppedBy = request.stopped ? request.stopped() : 0;
    // True for a whole run and for one cut short. Otherwise sink->end is not called, and `status`
    // and `error` stay as playRecording left them unless a signal came.
    const bool played = con && (error.empty() || cut) && !stoppedBy;
    if (played && !finished) sink->frame(currentFrame(*con), timed->now());
    const bool wrote = played && sink->end(timed->now());
    std::string partProblem = played ? partError(request, part, timed->now()) : "";
    // The order is the precedence of reasons: a stop first, then a part that is not in the run,
    // then a failed write.
    if (stoppedBy) {
        error = outPath + ": not exported: stopped by " + signalName(stoppedBy);
        status = kExitSignalBase + stoppedBy;
    } else if (!partProblem.empty()) {
        error = partProblem;
        status = kExitUsage;
    } else if (played && !wrote) {
        error = outPath + ": cannot write the export: " + std::strerror(errno ? errno : EIO);
        status = kExitFailure;
    } else if (played) {
        // The text has to leave `error`, as a non-empty one makes the end of the function remove
        // OUT.
        if (cut) note = error, error.clear();
        status = kExitOk;
    }
    // The writer was given the file's stream, so it goes before the file is closed.
    sink.reset();
    const bool closed = file->close();
    // Closing can still fail when the last bytes do not fit on the disk, so it counts as a failed
    // write. Usage errors and stops keep their status; all other failures become kExitFailure.
    if (!error.empty() || !closed) {
        if (error.empty()) error = outPath + ": cannot write the export";
        std::error_code gone;
        std::filesystem::remove(outPath, gone);  // no half an animation left behind
        return status == kExitUsage || stoppedBy ? status : kExitFailure;
    }
    return status;
}

}  // namespace kr
