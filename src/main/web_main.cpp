// The browser's program: the page calls kr_run() for each run of the game (Asyncify lets it
// return to the event loop whenever the game waits), and hands key presses to kr_key().
#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/language.h"
#include "core/word_lists.h"
#include "frontends/web/web.h"
#include "platform/raster/raster.h"
#include "screens/driver.h"

extern "C" void kr_js_report(const char* message);  // one line for the page to show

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
        if (!bytes.empty()) kr_js_report(("font: " + error).c_str());
        return kr::fallbackFont();
    }();
    return loaded;
}

}  // namespace

extern "C" {

// `lang` is the page's choice ("fi", "en"); a language without a catalog plays in Finnish.
EMSCRIPTEN_KEEPALIVE int kr_run(const char* lang) {
    const std::string chosen = lang && *lang ? lang : std::string(kr::kNativeLanguage);
    auto catalog = std::make_unique<kr::Catalog>();
    bool translated = false;
    if (chosen != kr::kNativeLanguage) {
        const std::string failure = kr::loadCatalog(chosen, {kCatalogDir}, *catalog);
        if (failure.empty())
            translated = true;
        else
            kr_js_report(failure.c_str());
    }
    auto state = std::make_unique<kr::GameState>();
    const std::string shippedOwn = std::string(kShippedDir) + "/" + chosen;
    const std::string failure = kr::loadWordLists(
        *state, translated ? kr::WordListSource{{kPlayerDir, shippedOwn, kShippedDir}}
                           : kr::WordListSource{{kPlayerDir, kShippedDir}});
    if (!failure.empty()) {
        kr_js_report(failure.c_str());
        return kr::kExitFailure;
    }
    kr::webOpenInput();  // keys left from the run before are dropped
    const std::unique_ptr<kr::Platform> platform = kr::makeWebPlatform(font());
    auto con = std::make_unique<kr::Console>(*platform);
    if (translated) con->catalog = catalog.get();
    return kr::runGame(*state, *con, kr::ScreenId::Title);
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
