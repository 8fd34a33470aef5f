// The native picture the browser test compares the page with: the game on the headless
// platform, with the page's frozen clock and the same keys, each typed while the game waits
// for a key without a time limit (as the browser test types them), and the rasterizer's
// picture written at each shot.
//
// Usage: kr_web_reference --clock HUNDREDTHS --out DIR [--lists DIR]... [--catalog MO] STEP...
//   key:HEX    a key press, its bytes in hex ("55" is U, "0048" the up arrow)
//   mod        Shift, Ctrl or Alt alone
//   shot:NAME  DIR/NAME.pam: the picture on show while the game waits for the next step, or
//              the last one when the game has ended
// The word lists come from the --lists folders in turn (the shipped data/ without one); the
// screens speak the language of the --catalog file, Finnish without one.
// Exits 0 when the steps ran out while the game waited for a key, or the game ended.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/catalog.h"
#include "console/frame_copy.h"
#include "core/word_lists.h"
#include "frontends/headless/headless_platform.h"
#include "platform/raster/font_file.h"
#include "platform/raster/raster.h"
#include "screens/driver.h"

namespace {

struct Step {
    enum class Kind { Key, Modifier, Shot } kind;
    std::string text;  // the key's bytes, or the shot's name
};

class ReferencePlatform : public kr::HeadlessPlatform {
  public:
    ReferencePlatform(int clock, std::vector<Step> steps, std::string outDir,
                      const kr::Font8x16& font)
        : clock_(clock), steps_(std::move(steps)), outDir_(std::move(outDir)), font_(font) {}

    void present(const kr::Frame& frame, kr::Pace pace) override {
        HeadlessPlatform::present(frame, pace);
        kept_->take(frame);
    }

    kr::InputEvent waitInput(double timeoutSeconds) override {
        // The test types only while the page waits without a time limit: every shorter wait
        // runs out with nothing pressed, on the page as here.
        if (timeoutSeconds >= 0) return {kr::InputKind::Timeout, {}, 0};
        while (next_ < steps_.size() && steps_[next_].kind == Step::Kind::Shot)
            shoot(steps_[next_++].text);
        if (next_ == steps_.size()) return {kr::InputKind::Closed, {}, 0};
        const Step& step = steps_[next_++];
        if (step.kind == Step::Kind::Modifier) return {kr::InputKind::Modifier, {}, 0};
        return {kr::InputKind::Key, step.text, 0};
    }

    int clockHundredths() override { return clock_; }

    // The page keeps the last picture when the game ends: shots left are of that.
    void finish(const kr::Frame& last) override {
        HeadlessPlatform::finish(last);  // shows it
        while (next_ < steps_.size())
            if (steps_[next_++].kind == Step::Kind::Shot) shoot(steps_[next_ - 1].text);
    }

  private:
    void shoot(const std::string& name) {
        kr::Image image;
        kr::rasterize(kept_->frame(), font_, kr::cursorPhaseOn(clock_ / 100.0), image);
        const std::string path = outDir_ + "/" + name + ".pam";
        std::ofstream out(path, std::ios::binary);
        out << "P7\nWIDTH " << image.width << "\nHEIGHT " << image.height
            << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        out.write(reinterpret_cast<const char*>(image.rgba.data()),
                  static_cast<std::streamsize>(image.rgba.size()));
        if (!out) throw std::runtime_error("cannot write " + path);
    }

    int clock_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::string outDir_;
    const kr::Font8x16& font_;
    std::unique_ptr<kr::FrameCopy> kept_ = std::make_unique<kr::FrameCopy>();
};

bool parseHex(const std::string& hex, std::string& bytes) {
    if (hex.empty() || hex.size() % 2) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        std::size_t used = 0;
        int b = 0;
        try {
            b = std::stoi(hex.substr(i, 2), &used, 16);
        } catch (const std::exception&) {
            return false;
        }
        if (used != 2) return false;
        bytes.push_back(static_cast<char>(b));
    }
    return true;
}

int usage(const std::string& why) {
    std::fprintf(stderr, "kr_web_reference: %s\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int clock = -1;
    std::string outDir;
    kr::WordListSource lists;
    std::string catalogFile;
    std::vector<Step> steps;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--clock") {
            clock = std::atoi(value().c_str());
        } else if (arg == "--out") {
            outDir = value();
        } else if (arg == "--lists") {
            lists.dirs.push_back(value());
        } else if (arg == "--catalog") {
            catalogFile = value();
        } else if (arg == "mod") {
            steps.push_back({Step::Kind::Modifier, {}});
        } else if (arg.rfind("shot:", 0) == 0 && arg.size() > 5) {
            steps.push_back({Step::Kind::Shot, arg.substr(5)});
        } else if (std::string bytes; arg.rfind("key:", 0) == 0 && parseHex(arg.substr(4), bytes)) {
            steps.push_back({Step::Kind::Key, bytes});
        } else {
            return usage("unknown step: " + arg);
        }
    }
    if (clock < 0 || clock >= 24 * 360000 || outDir.empty())
        return usage("--clock HUNDREDTHS and --out DIR are needed");

    auto state = std::make_unique<kr::GameState>();
    if (lists.dirs.empty()) lists.dirs.push_back(KR_SOURCE_DIR "/data");
    const std::string failure = kr::loadWordLists(*state, lists);
    if (!failure.empty()) return usage(failure);
    std::string warning;
    const kr::Font8x16 font = kr::loadDefaultFont("", warning);
    if (!warning.empty()) std::fprintf(stderr, "kr_web_reference: %s\n", warning.c_str());

    kr::Catalog catalog;
    if (!catalogFile.empty()) {
        std::ifstream in(catalogFile, std::ios::binary);
        try {
            catalog = kr::Catalog(std::string(std::istreambuf_iterator<char>(in), {}));
        } catch (const kr::CatalogError& e) {
            return usage(catalogFile + ": " + e.what());
        }
    }

    ReferencePlatform platform(clock, std::move(steps), outDir, font);
    auto con = std::make_unique<kr::Console>(platform);
    if (!catalogFile.empty()) con->catalog = &catalog;
    try {
        kr::runGame(*state, *con, kr::ScreenId::Title);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kr_web_reference: %s\n", e.what());
        return 1;
    }
    return 0;
}
