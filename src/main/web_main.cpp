// The browser's program: the page calls kr_run() for each run of the game (Asyncify lets it
// return to the event loop whenever the game waits), and hands key presses to kr_key().
// Each run is recorded to the page as it grows, which keeps the last unfinished one, and a
// run can be the one kept taken up again.
#include <emscripten.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "core/language.h"
#include "core/word_lists.h"
#include "frontends/web/web.h"
#include "platform/raster/raster.h"
#include "platform/record/record.h"
#include "screens/driver.h"

// One line for the page to show: `words` are the page's own (it says them in its language,
// keyed on the Finnish), `detail` what a loader said, as it said it.
extern "C" void kr_js_report(const char* words, const char* detail);
// The run's recording: `text` added to it, or (`replace`) all of it from now on.
extern "C" void kr_js_record(const char* text, int replace);
// A career that reached the game's own end, for the page's hall: the name in UTF-8, how it
// ended ("retired", "bankrupt"), and the rest as the native hall keeps them.
extern "C" void kr_js_hall(const char* name, const char* ending, int age, double money, int months,
                           double ended, const char* lang);

namespace {

// The page's data: the shipped lists, the player's own lists (the page writes them before
// each run) and the console font decompressed when the page was built, if there was one.
constexpr const char* kShippedDir = "/shipped";
constexpr const char* kPlayerDir = "/player";
constexpr const char* kFontFile = "/font.psf";
constexpr const char* kCatalogDir = "/locale";

const kr::Font8x16& font() {
    static const kr::Font8x16 loaded = [] {
        std::ifstream in(kFontFile, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        kr::Font8x16 f;
        std::string error;
        if (!bytes.empty() && kr::parsePsfFont(bytes, f, error)) return f;
        if (!bytes.empty()) kr_js_report("Fonttia ei voi käyttää: ", error.c_str());
        return kr::fallbackFont();
    }();
    return loaded;
}

// The recording goes to the page at each flush: before every frame and every wait, so that a
// tab closed at any moment keeps every key whose effect was shown.
class PageRecording final : public std::streambuf {
  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        if (!pending_.empty()) kr_js_record(pending_.c_str(), 0);
        pending_.clear();
        return 0;
    }

  private:
    std::string pending_;
};

// The word lists' digests, as the native recordings carry them.
std::string listDigests(const kr::GameState& state) {
    std::string w;
    for (const kr::WordListSlot& slot : kr::kWordListSlots) {
        char hex[20];
        std::snprintf(hex, sizeof hex, "%s%016llx", w.empty() ? "" : " ",
                      static_cast<unsigned long long>(kr::wordListDigest(state.*slot.list)));
        w += hex;
    }
    return w;
}

// The catalog of `chosen` (a language without one plays in Finnish, said in a line) and the
// word lists in it; false, said to the page, when the lists cannot be loaded.
bool loadLanguage(const std::string& chosen, kr::Catalog& catalog, kr::GameState& state,
                  bool& translated) {
    translated = false;
    if (chosen != kr::kNativeLanguage) {
        const std::string failure = kr::loadCatalog(chosen, {kCatalogDir}, catalog);
        if (failure.empty())
            translated = true;
        else
            kr_js_report("Kieltä ei voi ladata: ", failure.c_str());
    }
    const std::string shippedOwn = std::string(kShippedDir) + "/" + chosen;
    const std::string failure = kr::loadWordLists(
        state, translated ? kr::WordListSource{{kPlayerDir, shippedOwn, kShippedDir}}
                          : kr::WordListSource{{kPlayerDir, kShippedDir}});
    if (failure.empty()) return true;
    kr_js_report("Sanalistoja ei voi ladata: ", failure.c_str());
    return false;
}

}  // namespace

extern "C" {

// `lang` is the page's choice ("fi", "en"); a language without a catalog plays in Finnish.
// `resume` is the recording of a run to take up where it stopped, or empty for a new one.
EMSCRIPTEN_KEEPALIVE int kr_run(const char* lang, const char* resume) {
    std::string chosen = lang && *lang ? lang : std::string(kr::kNativeLanguage);
    if (resume && *resume) {
        // A career is continued in the language it was played in, whatever the page says now.
        std::istringstream head(resume);
        kr::RecordingReader reader(head);
        std::vector<std::pair<char, std::string>> header;
        std::string error;
        if (reader.readHeader(header, error))
            chosen = kr::headerLanguage(header, kr::kNativeLanguage);
    }
    auto catalog = std::make_unique<kr::Catalog>();
    auto state = std::make_unique<kr::GameState>();
    bool translated = false;
    if (!loadLanguage(chosen, *catalog, *state, translated)) return kr::kExitFailure;
    const std::string lists = listDigests(*state);
    const std::string taken = resume ? resume : "";
    kr::ResumePoint point;
    if (!taken.empty()) {
        // All of it is checked before the game starts: a career that cannot be continued
        // stays kept as it was.
        std::istringstream check(taken);
        std::string error;
        if (!kr::findResumePoint(check, lists, point, error)) {
            kr_js_report("Viimeistä uraa ei voi jatkaa: ", error.c_str());
            return kr::kExitFailure;
        }
    }
    kr::webOpenInput();  // keys left from the run before are dropped
    const std::unique_ptr<kr::Platform> platform = kr::makeWebPlatform(font());
    auto page = std::make_unique<PageRecording>();
    std::ostream out(page.get());
    std::unique_ptr<kr::RecordingPlatform> recorder;
    std::unique_ptr<kr::Console> con;
    auto in = std::make_unique<std::istringstream>(taken);
    kr::RecordingReader reader(*in);
    std::unique_ptr<kr::ResumingPlatform> resuming;
    if (taken.empty()) {
        std::vector<std::string> header{"w " + lists};
        if (translated) header.push_back(kr::languageHeaderLine(chosen, kr::kNativeLanguage));
        // As the native recordings: when it began and where, for the hall's --verify.
        header.push_back("u " + std::to_string(static_cast<long long>(std::time(nullptr))));
        header.push_back("f web");
        recorder = std::make_unique<kr::RecordingPlatform>(*platform, out, header,
                                                           kr::OnWriteError::Continue);
    } else {
        std::vector<std::pair<char, std::string>> header;
        std::string error;
        reader.readHeader(header, error);
        resuming = std::make_unique<kr::ResumingPlatform>(reader, [&]() -> kr::Platform* {
            // The play checked, the page keeps it without its end and the run writes on.
            kr_js_record(taken.substr(0, static_cast<std::size_t>(point.keep)).c_str(), 1);
            recorder =
                std::make_unique<kr::RecordingPlatform>(*platform, out, kr::OnWriteError::Continue);
            platform->present(kr::currentFrame(*con), {});
            return recorder.get();
        });
    }
    con = std::make_unique<kr::Console>(resuming ? static_cast<kr::Platform&>(*resuming)
                                                 : static_cast<kr::Platform&>(*recorder));
    if (translated) con->catalog = catalog.get();
    kr::ScreenId last = kr::ScreenId::Title;
    const int status = kr::runGame(*state, *con, kr::ScreenId::Title, &last);
    con.reset();
    recorder.reset();  // its end line goes to the page
    const kr::GameEnd end = kr::gameEnd(*state, status, last);
    // A resumed run that never reached its live part was not played here.
    if (end != kr::GameEnd::None && (!resuming || resuming->handedOver())) {
        kr_js_hall(kr::cp437ToUtf8(state->playerName).c_str(),
                   end == kr::GameEnd::Retired ? "retired" : "bankrupt",
                   static_cast<int>(state->age), state->money, kr::monthEndsPlayed(*state, end),
                   static_cast<double>(std::time(nullptr)), chosen.c_str());
    }
    if (resuming && !resuming->error().empty()) {
        kr_js_report("Viimeistä uraa ei voi jatkaa: ", resuming->error().c_str());
        return kr::kExitFailure;
    }
    if (resuming && !resuming->handedOver()) {
        kr_js_report("Viimeinen ura on pelattu loppuun: jatkettavaa ei ole.", "");
        return kr::kExitFailure;
    }
    return status;
}

// A recording the player opened, played back on the page as --replay plays one: shown, not
// played on. A file that is not a recording, or one the game does not follow, is said in a line.
EMSCRIPTEN_KEEPALIVE int kr_replay(const char* /* the page's language */, const char* text) {
    auto in = std::make_unique<std::istringstream>(text ? text : "");
    kr::RecordingReader reader(*in);
    std::vector<std::pair<char, std::string>> header;
    std::string error;
    if (!reader.readHeader(header, error)) {
        kr_js_report("Tiedosto ei ole pelin tallenne: ", error.c_str());
        return kr::kExitFailure;
    }
    // A recording is shown in the language it was played in, whatever the page says now.
    const std::string chosen = kr::headerLanguage(header, kr::kNativeLanguage);
    auto catalog = std::make_unique<kr::Catalog>();
    auto state = std::make_unique<kr::GameState>();
    bool translated = false;
    if (!loadLanguage(chosen, *catalog, *state, translated)) return kr::kExitFailure;
    kr::webOpenInput();
    const std::unique_ptr<kr::Platform> platform = kr::makeWebPlatform(font());
    auto replay = std::make_unique<kr::ReplayPlatform>(reader, platform.get());
    auto con = std::make_unique<kr::Console>(*replay);
    if (translated) con->catalog = catalog.get();
    const int status = kr::runGame(*state, *con, kr::ScreenId::Title);
    if (!replay->error().empty())
        kr_js_report("Tallenteen toisto keskeytyi: ", replay->error().c_str());
    return status;
}

// A key press on the page; 1 when the game takes it (the page then keeps it from the browser).
// The game's icon as RGBA, kr::kIconPixels square, for the page's tab.
EMSCRIPTEN_KEEPALIVE const unsigned char* kr_icon_rgba() {
    static const kr::Image icon = kr::gameIcon();
    return icon.rgba.data();
}

EMSCRIPTEN_KEEPALIVE int kr_key(const char* key, const char* code, unsigned modifiers) {
    return kr::webPress(key, code, modifiers) ? 1 : 0;
}

// No more input will come: the run ends through the driver, as when a terminal hangs up.
EMSCRIPTEN_KEEPALIVE void kr_close_input() {
    kr::webCloseInput();
}

// The screen's text rows and whether a typed line is open: what a tap on the page means.
EMSCRIPTEN_KEEPALIVE const char* kr_screen_text() {
    static std::string text;
    text = kr::webScreenText();
    return text.c_str();
}

// The screen that waits, with its colours and what it waits for: the page's text view.
EMSCRIPTEN_KEEPALIVE const char* kr_screen_view() {
    static std::string view;
    view = kr::webScreenView();
    return view.c_str();
}

EMSCRIPTEN_KEEPALIVE int kr_line_open() {
    return kr::webLineOpen() ? 1 : 0;
}

// The six list names, one a line, for the page's file picker.
EMSCRIPTEN_KEEPALIVE const char* kr_word_list_names() {
    static const std::string names = [] {
        std::string s;
        for (const kr::WordListSlot& slot : kr::kWordListSlots) (s += slot.file) += '\n';
        return s;
    }();
    return names.c_str();
}
}
