// The line on standard error that says how far a long export has come. Nothing for the first
// second; on a terminal one line rewritten in place, ended by a line end; elsewhere (a log) a
// plain line now and then and the last one, never a carriage return.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kr {

class ProgressLine {
  public:
    static constexpr double kQuietSeconds = 1;     // nothing is said of an export this short
    static constexpr double kRedrawSeconds = 0.1;  // on a terminal
    static constexpr double kLogSeconds = 10;      // between the lines of a log

    // `what` begins the line ("kalmaritari: exporting run.gif"); `write` puts text out.
    ProgressLine(std::string what, bool terminal, std::function<void(std::string_view)> write)
        : what_(std::move(what)), terminal_(terminal), write_(std::move(write)) {}

    // `now` seconds after the export began, `done` of the export's `total` seconds are written
    // (`total` < 0: not known).
    void update(double now, double done, double total);
    // The export is over: its last line when it went well, on a terminal the line taken away
    // when not.
    void finish(double now, bool ok, double done, double total);

    // "43 % (12:34 of 29:10)", or "12:34" when the total is not known.
    static std::string describe(double done, double total);

  private:
    std::string what_;
    bool terminal_;
    std::function<void(std::string_view)> write_;
    double drawnAt_ = -1;        // when a line was last put out
    std::size_t drawnSize_ = 0;  // the length of the one on the terminal now
    void draw(const std::string& text);
};

}  // namespace kr
