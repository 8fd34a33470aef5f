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

// Alt and a letter or digit: the PC's scan code of that key with Alt held.
int altScanCode(std::string_view code) {
    static constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static constexpr std::uint8_t kRowStart[] = {0x10, 0x1E, 0x2C};
    if (code.size() == 4 && code.substr(0, 3) == "Key") {
        for (int r = 0; r < 3; ++r)
            if (const auto at = kRows[r].find(code[3]); at != std::string_view::npos)
                return kRowStart[r] + static_cast<int>(at);
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit") {
        const char d = code[5];
        if (d >= '1' && d <= '9') return 0x78 + (d - '1');
        if (d == '0') return 0x81;
    }
    if (code == "Minus") return 0x82;
    if (code == "Equal") return 0x83;
    return -1;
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
        char c = name[0];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == 'c') return {};
        if (c >= 'a' && c <= 'z') return key(std::string(1, static_cast<char>(c - 'a' + 1)));
        if (c == '2' || c == '@') return key(extendedKey(scan::kCtrlAt));
        return {};
    }
    if (alt && !ctrl) {
        if (const int s = altScanCode(code); s >= 0)
            return key(extendedKey(static_cast<std::uint8_t>(s)));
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
