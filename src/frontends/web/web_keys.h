// The browser's key presses as the game's keys: a character through KeyboardEvent.key into
// code page 437, a key that types none through KeyboardEvent.code into code 0 + PC scan code,
// and Shift, Ctrl or Alt alone as a press that queues nothing. Pure, so it is tested natively.
#pragma once

#include <string>
#include <string_view>

namespace kr {

// KeyboardEvent's modifier flags as the page passes them, and KeyboardEvent.repeat.
inline constexpr unsigned kWebShift = 1, kWebCtrl = 2, kWebAlt = 4, kWebMeta = 8, kWebRepeat = 16;

struct WebKey {
    enum class Kind {
        None,      // not the game's: the browser keeps it (shortcuts, keys the PC lacked)
        Key,       // `key` holds the game's key
        Modifier,  // Shift, Ctrl or Alt (AltGr too) alone
    };
    Kind kind = Kind::None;
    std::string key;
    bool operator==(const WebKey&) const = default;
};

// As the window maps them: Ctrl and a letter types its control code, Alt and a letter or digit
// gives the PC's Alt scan code of that key (by its place: KeyboardEvent.code). Ctrl-C, Ctrl
// with Shift and Meta are the browser's (copy, developer tools, the system's shortcuts).
WebKey webKey(std::string_view key, std::string_view code, unsigned modifiers);

}  // namespace kr
