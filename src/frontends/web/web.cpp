#include "frontends/web/web.h"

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

}  // namespace kr
