#include "frontends/web/web_keys.h"

#include <array>
#include <cstdint>

#include "console/cp437.h"
#include "console/keys.h"

namespace kr {

namespace {

struct Extended {
    std::string_view name;  // a KeyboardEvent.code, and the .key of the same key
    std::uint8_t scanCode;
};

constexpr std::array<Extended, 22> kExtended = {{
    {"ArrowUp", scan::kUp},     {"ArrowDown", scan::kDown},
    {"ArrowLeft", scan::kLeft}, {"ArrowRight", scan::kRight},
    {"Home", scan::kHome},      {"End", scan::kEnd},
    {"PageUp", scan::kPageUp},  {"PageDown", scan::kPageDown},
    {"Insert", scan::kInsert},  {"Delete", scan::kDelete},
    {"F1", scan::kF1},          {"F2", scan::kF1 + 1},
    {"F3", scan::kF1 + 2},      {"F4", scan::kF1 + 3},
    {"F5", scan::kF1 + 4},      {"F6", scan::kF1 + 5},
    {"F7", scan::kF1 + 6},      {"F8", scan::kF1 + 7},
    {"F9", scan::kF1 + 8},      {"F10", scan::kF1 + 9},
    {"F11", scan::kF11},        {"F12", scan::kF12},
}};

int scanCodeOf(std::string_view name) {
    for (const Extended& e : kExtended)
        if (e.name == name) return e.scanCode;
    return -1;
}

WebKey key(std::string k) {
    return {WebKey::Kind::Key, std::move(k)};
}

// Alt and a letter or digit, by the key's place (KeyboardEvent.code): the PC's scan code of
// that key with Alt held, or 0.
std::uint8_t altKeyScanCode(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return altScanCode(code[3]);
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return altScanCode(code[5]);
    if (code == "Minus") return altScanCode('-');
    if (code == "Equal") return altScanCode('=');
    return 0;
}

}  // namespace

WebKey webKey(std::string_view name, std::string_view code, unsigned modifiers) {
    if (name == "Shift" || name == "Control" || name == "Alt" || name == "AltGraph")
        // Held down, a shift key sets a flag on the PC; it does not press again.
        return (modifiers & kWebRepeat) ? WebKey{} : WebKey{WebKey::Kind::Modifier, {}};
    if (name == "Enter") return key(std::string(1, kEnter));
    if (name == "Escape") return key(std::string(1, kEsc));
    if (name == "Backspace")
        return (modifiers & kWebAlt) ? key(extendedKey(scan::kAltBackspace))
                                     : key(std::string(1, kBackspace));
    if (name == "Tab")
        return (modifiers & kWebShift) ? key(extendedKey(scan::kShiftTab))
                                       : key(std::string(1, kTab));
    // The physical key first; the numeric keypad's cursor keys have their own codes.
    int scanCode = scanCodeOf(code);
    if (scanCode < 0) scanCode = scanCodeOf(name);
    if (scanCode >= 0) return key(extendedKey(static_cast<std::uint8_t>(scanCode)));

    // Ctrl or Alt with a character key; AltGr (Ctrl and Alt on some systems) types the
    // character instead.
    const bool ctrl = modifiers & kWebCtrl, alt = modifiers & kWebAlt;
    if (modifiers & kWebMeta) return {};
    if (ctrl && !alt) {
        if ((modifiers & kWebShift) || name.size() != 1) return {};
        if (name[0] == 'c' || name[0] == 'C') return {};
        std::string typed = ctrlKey(name[0]);
        return typed.empty() ? WebKey{} : key(std::move(typed));
    }
    if (alt && !ctrl) {
        if (const std::uint8_t s = altKeyScanCode(code)) return key(extendedKey(s));
    }

    // One character.
    if (name.empty()) return {};
    std::size_t i = 0;
    const char32_t c = detail::decodeUtf8(name.data(), name.size(), i);
    if (i != name.size() || c < 0x20 || c == 0x7F) return {};  // a named key the PC lacked
    const int byte = unicodeToCp437(c);
    if (byte < 0) return {};
    return key(std::string(1, static_cast<char>(byte)));
}

}  // namespace kr
