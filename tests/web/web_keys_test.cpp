// The page's key presses as the game's keys.
#include "frontends/web/web_keys.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/keys.h"

namespace kr {
namespace {

struct Case {
    const char* key;
    const char* code;
    unsigned modifiers;
    WebKey expected;
};

WebKey k(std::string bytes) {
    return {WebKey::Kind::Key, std::move(bytes)};
}
const WebKey kModifier{WebKey::Kind::Modifier, {}};
const WebKey kNone{};

TEST(WebKeys, MapsThePressesOfThePage) {
    const Case cases[] = {
        {"u", "KeyU", 0, k("u")},
        {"U", "KeyU", kWebShift, k("U")},
        {" ", "Space", 0, k(" ")},
        // Finnish letters become their code page 437 bytes.
        {"ä", "Quote", 0, k(std::string("ä"_cp))},
        {"Ö", "Semicolon", kWebShift, k(std::string("Ö"_cp))},
        {"å", "BracketLeft", 0, k(std::string("å"_cp))},
        // AltGr (Ctrl and Alt together on some systems) types characters.
        {"@", "Digit2", kWebCtrl | kWebAlt, k("@")},
        {"Enter", "NumpadEnter", 0, k("\r")},
        {"Escape", "Escape", 0, k("\x1b")},
        {"Backspace", "Backspace", 0, k("\b")},
        {"Backspace", "Backspace", kWebAlt, k(extendedKey(scan::kAltBackspace))},
        {"Tab", "Tab", 0, k("\t")},
        {"Tab", "Tab", kWebShift, k(extendedKey(scan::kShiftTab))},
        {"ArrowUp", "ArrowUp", 0, k(extendedKey(scan::kUp))},
        {"PageDown", "PageDown", 0, k(extendedKey(scan::kPageDown))},
        {"Delete", "Delete", 0, k(extendedKey(scan::kDelete))},
        {"F1", "F1", 0, k(extendedKey(scan::kF1))},
        {"F10", "F10", 0, k(extendedKey(0x44))},
        {"F12", "F12", 0, k(extendedKey(scan::kF12))},
        // The keypad with Num Lock off: its own code, the cursor key's name.
        {"ArrowLeft", "Numpad4", 0, k(extendedKey(scan::kLeft))},
        // A key the browser cannot name is still known by its place.
        {"Unidentified", "F5", 0, k(extendedKey(scan::kF1 + 4))},
        {"Shift", "ShiftLeft", kWebShift, kModifier},
        {"Shift", "ShiftLeft", kWebShift | kWebRepeat, kNone},
        {"Control", "ControlRight", kWebCtrl, kModifier},
        {"Alt", "AltLeft", kWebAlt, kModifier},
        {"AltGraph", "AltRight", kWebCtrl | kWebAlt, kModifier},
        // Ctrl and a letter, Alt and a letter or digit, as the PC typed them.
        {"r", "KeyR", kWebCtrl, k("\x12")},
        {"A", "KeyA", kWebCtrl, k("\x01")},
        {"2", "Digit2", kWebCtrl, k(extendedKey(scan::kCtrlAt))},
        {"x", "KeyX", kWebAlt, k(extendedKey(0x2D))},
        {"q", "KeyQ", kWebAlt, k(extendedKey(0x10))},
        {"0", "Digit0", kWebAlt, k(extendedKey(0x81))},
        {",", "Comma", kWebAlt, k(",")},
        // Left to the browser: copy, developer tools, the system's shortcuts; keys the PC
        // lacked, characters outside the code page.
        {"c", "KeyC", kWebCtrl, kNone},
        {"I", "KeyI", kWebCtrl | kWebShift, kNone},
        {"c", "KeyC", kWebMeta, kNone},
        {"Meta", "MetaLeft", kWebMeta, kNone},
        {"CapsLock", "CapsLock", 0, kNone},
        {"Unidentified", "", 0, kNone},
        {"€", "KeyE", kWebCtrl | kWebAlt, kNone},
        {"", "", 0, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.code);
        EXPECT_EQ(webKey(c.key, c.code, c.modifiers), c.expected);
    }
}

}  // namespace
}  // namespace kr
