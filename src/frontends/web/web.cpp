/*
 * Lets the page create the platform, feed it keys and ask what is on screen. Presses go through
 * webKey into the webInput() queue, which outlives runs, and the platform's waits take them from
 * there. The queries go through WebPlatform::current(), which is null between runs, so they then
 * return an empty string or false.
 */
#include "frontends/web/web.h"

#include <cstdio>

#include "console/screen_text.h"
#include "frontends/web/web_keys.h"
#include "frontends/web/web_platform.h"

namespace kr {

std::unique_ptr<Platform> makeWebPlatform(const Font8x16& font) {
    return std::make_unique<WebPlatform>(font);
}

bool webPress(std::string_view key, std::string_view code, unsigned modifiers) {
    return webInput().press(webKey(key, code, modifiers));
}

void webCloseInput() {
    webInput().close();
}

void webOpenInput() {
    webInput().clear();
    webInput().reopen();
}

std::string webScreenText() {
    const WebPlatform* platform = WebPlatform::current();
    return platform ? screenText(platform->shownFrame().frame(), BlankRows::Keep) : std::string();
}

std::string webScreenView() {
    const WebPlatform* platform = WebPlatform::current();
    if (!platform) return {};
    const Frame frame = platform->heldFrame().frame();
    // Indexed by FocusKind's value, so the letters must stay in the enum's order.
    static constexpr char kKinds[] = {'N', 'L', 'M', 'K'};
    // pageKind turns None into Key, so None is kept apart here to come out as N. A menu with
    // menuWords becomes Key, and its letters are then left out below.
    const FocusKind kind =
        frame.focus.kind == FocusKind::None ? FocusKind::None : pageKind(frame.focus);
    std::string view(1, kKinds[static_cast<int>(kind)]);
    view += frame.mode == DisplayMode::Text ? " T " : " G ";
    view += std::to_string(frame.focus.row) + " " + std::to_string(frame.focus.col) + " " +
            (kind == FocusKind::Menu ? frame.focus.menuKeys : std::string()) + "\n";
    for (int c = 0; c < 16; ++c) {
        const Rgb& rgb =
            frame.palette[static_cast<std::size_t>(kTextColourEntry[static_cast<std::size_t>(c)])];
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", levelTo8Bit(rgb.r), levelTo8Bit(rgb.g),
                      levelTo8Bit(rgb.b));
        view += hex;
        view += c == 15 ? '\n' : ' ';
    }
    for (int r = 1; r <= kRows; ++r) view += rowText(frame, r) + "\n";
    for (int r = 1; r <= kRows; ++r) {
        // The low four bits of a cell's colour pick the digit, so 0x1E gives e; outside text mode
        // each column gets 7.
        for (int c = 1; c <= kCols; ++c)
            view += "0123456789abcdef"[frame.mode == DisplayMode::Text
                                           ? cellAt(frame.grid, r, c).colour & 15
                                           : 7];
        view += '\n';
    }
    return view;
}

bool webLineOpen() {
    const WebPlatform* platform = WebPlatform::current();
    return platform && platform->shownFrame().blinking();
}

}  // namespace kr
