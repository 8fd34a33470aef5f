/*
 * Passes the page's key presses to the one shared input queue, which needs no platform, and
 * answers its questions about the screen from the current platform, or with empty or false when
 * there is none.
 */
#include "frontends/web/web.h"

#include "console/screen_text.h"
#include "frontends/web/web_keys.h"
#include "frontends/web/web_platform.h"

namespace kr {

std::unique_ptr<Platform> makeWebPlatform(const Font8x16& font) {
    return std::make_unique<WebPlatform>(font);
}

// Ctrl with "c" maps to no game key, so nothing is queued and the result is false.
bool webPress(std::string_view key, std::string_view code, unsigned modifiers) {
    return webInput().press(webKey(key, code, modifiers));
}

// Keys already queued are still delivered: waitInput reports Closed only once the queue is empty.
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

bool webLineOpen() {
    const WebPlatform* platform = WebPlatform::current();
    return platform && platform->shownFrame().blinking();
}

}  // namespace kr
