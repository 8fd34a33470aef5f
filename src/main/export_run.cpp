#include "main/export_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "main/replay.h"
#include "screens/driver.h"

namespace kr {

namespace {

std::string boundText(const char* option, const PartBound& bound) {
    return std::string(option) + " " +
           (bound.text.empty() ? bound.screen > 0 ? "#" + std::to_string(bound.screen)
                                                  : std::to_string(bound.seconds)
                               : bound.text);
}

// "" or what is wrong with the part asked for, once the run has been played through `part`.
std::string partError(const ExportRequest& request, const PartSink& part) {
    const int screens = part.screens();
    const auto beyond = [&](const char* option, const PartBound& bound) {
        return "option " + boundText(option, bound) + ": the run has " +
               (screens == 1 ? std::string("1 screen") : std::to_string(screens) + " screens") +
               "; see --help";
    };
    if (request.from.screen > screens) return beyond("--from", request.from);
    if (request.to.screen > screens) return beyond("--to", request.to);
    if (part.endedFirst() || !part.begun())
        return "option " + boundText("--to", request.to) + " ends the part before " +
               boundText("--from", request.from) + " begins it; see --help";
    return "";
}

}  // namespace

int exportRun(const std::string& path, const ExportRequest& request, GameState& state,
              std::string& error, std::string& note, const Catalog* catalog) {
    const auto origState = std::make_unique<GameState>(state);
    const std::string& outPath = request.out;
    const std::string ext = std::filesystem::path(outPath).extension().string();
    if (ext != ".cast" && ext != ".gif" && ext != ".png") {
        error = outPath + ": the export's format is named by its end: .cast, .gif or .png";
        return kExitUsage;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(outPath, ec);
    if (fs::exists(st)) {
        if (!fs::is_regular_file(st)) {
            error = outPath + ": cannot write the export there: Not a regular file";
            return kExitFailure;
        }
        if (fs::equivalent(outPath, path, ec)) {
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
    if (fs::is_regular_file(path, ec)) {
        struct Measure : FrameSink {
            double length = 0;
            void frame(const Frame&, double) override {}
            bool end(double seconds) override {
                length = seconds;
                return true;
            }
        };
        auto measure = std::make_unique<Measure>();
        Measure& measured = *measure;
        PartSink part(std::move(measure), request.from, request.to);
        std::unique_ptr<TimedPlatform> timed;
        std::unique_ptr<Console> con;
        bool finished = false, cut = false;
        playRecording(
            path, state, nullptr,
            [&](Platform& replay) {
                timed = std::make_unique<TimedPlatform>(replay, part, request.timing);
                return timed.get();
            },
            error, catalog, con, finished, cut);
        if (!con || (!error.empty() && !cut)) return kExitFailure;
        error.clear();
        if (!finished) part.frame(currentFrame(*con), timed->now());
        part.end(timed->now());
        if ((error = partError(request, part)) != "") return kExitUsage;
        total = measured.length;
        origin = part.origin();
        state = *origState;  // the run plays again from its start
    }
    errno = 0;
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = outPath + ": cannot write the export: " + std::strerror(errno ? errno : EACCES);
        return kExitFailure;
    }
    std::unique_ptr<FrameSink> sink;
    if (ext == ".cast") {
        // The recording's time, in whole seconds since 1970.
        const auto written = fs::last_write_time(path, ec);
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
                double done = seconds - (total >= 0 ? origin : part.origin());
                if (total >= 0) done = std::min(done, total);
                say(part.begun() ? std::max(0.0, done) : 0, total);
            }
            bool end(double seconds) override { return inner->end(seconds); }
        };
        sink = std::make_unique<Progress>(std::move(sink), part, request.progress, total, origin);
    }
    std::unique_ptr<TimedPlatform> timed;
    std::unique_ptr<Console> con;
    bool finished = false, cut = false;
    int status = playRecording(
        path, state, nullptr,
        [&](Platform& replay) {
            timed = std::make_unique<TimedPlatform>(replay, *sink, request.timing);
            return timed.get();
        },
        error, catalog, con, finished, cut);
    const bool played = con && (error.empty() || cut);
    if (played && !finished) sink->frame(currentFrame(*con), timed->now());
    const bool wrote = played && sink->end(timed->now());
    std::string partProblem = played ? partError(request, part) : "";
    if (!partProblem.empty()) {
        error = partProblem;
        status = kExitUsage;
    } else if (played && !wrote) {
        error = outPath + ": cannot write the export: " + std::strerror(errno ? errno : EIO);
        status = kExitFailure;
    } else if (played) {
        if (cut) note = error, error.clear();
        status = kExitOk;
    }
    sink.reset();
    out.close();
    if (!error.empty() || out.fail()) {
        if (error.empty()) error = outPath + ": cannot write the export";
        std::error_code gone;
        std::filesystem::remove(outPath, gone);  // no half an animation left behind
        return status == kExitUsage ? kExitUsage : kExitFailure;
    }
    return status;
}

}  // namespace kr
