// Any bytes as a recording to take up again, the way --resume does: checked whole first (a
// damaged one refused with its line), then played unseen and handed over to a front end whose
// input is closed. What stays of it must itself read as a recording up to where it stopped.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/record/record.h"
#include "replay_run.h"

namespace {

// The live front end: nothing to show, its input closed at once.
struct Closed final : kr::Platform {
    void present(const kr::Frame&, kr::Pace) override {}
    kr::InputEvent waitInput(double) override {
        return kr::InputEvent{kr::InputKind::Closed, {}, kr::kExitHangUp};
    }
    int clockHundredths() override { return 0; }
    void bell() override {}
    void finish(const kr::Frame&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream check(text);
    kr::ResumePoint point;
    std::string error;
    if (!kr::findResumePoint(check, "", point, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (point.keep < 0 || static_cast<std::size_t>(point.keep) > size) std::abort();
    // What stays reads as a recording whose end is missing, and no further than it was.
    std::istringstream kept(text.substr(0, static_cast<std::size_t>(point.keep)));
    kr::Recording recording;
    if (kr::parseRecording(kept, recording, error) ||
        error.find("without its end line") == std::string::npos)
        std::abort();

    std::istringstream in(text);
    kr::RecordingReader reader(in);
    std::vector<std::pair<char, std::string>> header;
    if (!reader.readHeader(header, error)) std::abort();  // it passed the check
    Closed live;
    kr::ResumingPlatform resuming(reader, [&live]() -> kr::Platform* { return &live; });
    playAndCheck(resuming);
    if (!resuming.error().empty() && resuming.error().rfind("line ", 0) != 0) std::abort();
    return 0;
}
