// --replay FILE --export OUT: a recorded run as a file to show (asciicast, GIF, APNG).
#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "core/game_state.h"
#include "platform/export/export.h"
#include "platform/raster/raster.h"

namespace kr {

struct ExportRequest {
    std::string out;  // its end names the format: .cast, .gif, .png
    bool force = false;
    ExportTiming timing;
    PartBound from, to;  // the part of the run (not given: its start, its end)
    Font8x16 font;
    int scale = 1;
    // Called as the export goes on: `done` of its `total` seconds are written (-1: the total
    // is not known, the recording being read as it comes).
    std::function<void(double done, double total)> progress;
    // The end signal that has come (SIGINT, SIGTERM, ...), or 0: the export then stops as a
    // failure with 128 + that status, and OUT goes.
    std::function<int()> stopped;
};

// --replay FILE --export OUT: the run written to OUT, shown nowhere. Returns 0, or non-zero
// with `error` set, and OUT removed (a part that is not in the run: kExitUsage, before OUT is
// made, where the recording is a file that can be read twice). A recording cut short is exported up
// to its last whole line, with `note` saying so.
int exportRun(const std::string& path, const ExportRequest& request, GameState& state,
              std::string& error, std::string& note, const Catalog* catalog = nullptr);

}  // namespace kr
