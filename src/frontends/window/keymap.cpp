/*
 * Turns SDL's key events into the strings the game reads. keyDown first settles keys by their
 * place on the keyboard, then tries Ctrl and Alt combinations by the character the layout gives
 * the key. A press it answers with None is left to the text event, which typedKeys turns into code
 * page 437 bytes. No state is kept between calls, so one press must not yield a key from both
 * functions, or the game would see it twice.
 */
#include "frontends/window/keymap.h"

#include <optional>

#include "console/cp437.h"
#include "console/keys.h"

namespace kr::window {

namespace {

KeyResult key(std::string k) {
    return {KeyAction::Key, std::move(k)};
}
// Alt and a key: the PC's scan code of that key with Alt held, or 0.
std::uint8_t altKeyScanCode(SDL_Keycode k) {
    // keyDown takes the usual Backspace key by its place before coming here, so this serves a
    // layout that puts Backspace on another key.
    if (k == SDLK_BACKSPACE) return scan::kAltBackspace;
    // The range test keeps the cast to char lossless: 'a' (0x61) is looked up, while ä (0xE4) and
    // SDL's codes for keys without a character give 0.
    return k > 0 && k < 0x80 ? altScanCode(static_cast<char>(k)) : 0;
}

// The keypad's keys with Num Lock off: the cursor keys they carry.
std::optional<std::uint8_t> keypadScanCode(SDL_Scancode s) {
    // The keypad's 5 is not listed, as it carries no cursor key; it and the operators give
    // nullopt, and keyDown goes on to its later tests.
    switch (s) {
        case SDL_SCANCODE_KP_7:
            return scan::kHome;
        case SDL_SCANCODE_KP_8:
            return scan::kUp;
        case SDL_SCANCODE_KP_9:
            return scan::kPageUp;
        case SDL_SCANCODE_KP_4:
            return scan::kLeft;
        case SDL_SCANCODE_KP_6:
            return scan::kRight;
        case SDL_SCANCODE_KP_1:
            return scan::kEnd;
        case SDL_SCANCODE_KP_2:
            return scan::kDown;
        case SDL_SCANCODE_KP_3:
            return scan::kPageDown;
        case SDL_SCANCODE_KP_0:
            return scan::kInsert;
        case SDL_SCANCODE_KP_PERIOD:
            return scan::kDelete;
        default:
            return std::nullopt;
    }
}

}  // namespace

KeyResult keyDown(const SDL_Keysym& sym, bool repeat) {
    const Uint16 mod = sym.mod;
    // Only the left Alt makes Alt combinations: the right one is AltGr on most keyboards
    // here, and types @, £, $ and the braces.
    const bool alt = mod & KMOD_LALT;
    const bool ctrl = mod & KMOD_CTRL;
    switch (sym.scancode) {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            // Held down, a shift key sets a flag on the PC; it does not type again.
            return repeat ? KeyResult{} : KeyResult{KeyAction::Modifier, {}};
        case SDL_SCANCODE_F11:
            // A held F11 repeats, and each repeat would switch full screen on and off again.
            return repeat ? KeyResult{} : KeyResult{KeyAction::Fullscreen, {}};
        case SDL_SCANCODE_F12:
            return repeat ? KeyResult{} : KeyResult{KeyAction::Screenshot, {}};
        case SDL_SCANCODE_RETURN:
            if (alt) return repeat ? KeyResult{} : KeyResult{KeyAction::Fullscreen, {}};
            return key("\r");
        case SDL_SCANCODE_KP_ENTER:
            return key("\r");
        case SDL_SCANCODE_ESCAPE:
            return key("\x1B");
        case SDL_SCANCODE_BACKSPACE:
            return alt ? key(extendedKey(scan::kAltBackspace)) : key("\b");
        case SDL_SCANCODE_TAB:
            return (mod & KMOD_SHIFT) ? key(extendedKey(scan::kShiftTab)) : key("\t");
        // From here to Delete the modifiers are not looked at: Ctrl+Up gives the same key as Up.
        case SDL_SCANCODE_UP:
            return key(extendedKey(scan::kUp));
        case SDL_SCANCODE_DOWN:
            return key(extendedKey(scan::kDown));
        case SDL_SCANCODE_LEFT:
            return key(extendedKey(scan::kLeft));
        case SDL_SCANCODE_RIGHT:
            return key(extendedKey(scan::kRight));
        case SDL_SCANCODE_HOME:
            return key(extendedKey(scan::kHome));
        case SDL_SCANCODE_END:
            return key(extendedKey(scan::kEnd));
        case SDL_SCANCODE_PAGEUP:
            return key(extendedKey(scan::kPageUp));
        case SDL_SCANCODE_PAGEDOWN:
            return key(extendedKey(scan::kPageDown));
        case SDL_SCANCODE_INSERT:
            return key(extendedKey(scan::kInsert));
        case SDL_SCANCODE_DELETE:
            return key(extendedKey(scan::kDelete));
        default:
            break;
    }
    // SDL numbers F1 to F10 in sequence, so the offset carries over: F3 is 2 past F1 and gives
    // scan::kF1 + 2. F11 and F12 have already returned above.
    if (sym.scancode >= SDL_SCANCODE_F1 && sym.scancode <= SDL_SCANCODE_F10)
        return key(
            extendedKey(static_cast<std::uint8_t>(scan::kF1 + (sym.scancode - SDL_SCANCODE_F1))));
    if (const auto k = keypadScanCode(sym.scancode)) {
        // Returning a key here as well would enter the digit twice.
        if (mod & KMOD_NUM) return {};  // the digit comes as typed text
        return key(extendedKey(*k));
    }
    if (ctrl && !alt) {
        const SDL_Keycode k = sym.sym;
        // Tested before ctrlKey, so that Ctrl-C never reaches the game as a control character.
        if (k == 'c') return {KeyAction::Interrupt, {}};
        std::string typed = k > 0 && k < 0x80 ? ctrlKey(static_cast<char>(k)) : "";
        // A combination for which ctrlKey gives nothing must end as None, not as a Key with an
        // empty string.
        return typed.empty() ? KeyResult{} : key(std::move(typed));
    }
    if (alt && !ctrl) {
        if (const std::uint8_t s = altKeyScanCode(sym.sym)) return key(extendedKey(s));
    }
    // Plain characters end here, as do presses with both Ctrl and the left Alt held, which neither
    // branch above takes.
    return {};
}

std::vector<std::string> typedKeys(std::string_view utf8) {
    std::vector<std::string> keys;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // The loop relies on decodeUtf8 moving i past the bytes it read.
        const char32_t c = detail::decodeUtf8(utf8.data(), utf8.size(), i);
        const int b = unicodeToCp437(c);
        // Control codes come from key presses, never from text.
        if (b >= 0x20 && b != 0x7F) keys.emplace_back(1, static_cast<char>(b));
    }
    return keys;
}

}  // namespace kr::window
