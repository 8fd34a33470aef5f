// The window's keys as the game's keys: SDL's key presses and typed text to code page 437
// bytes and PC scan codes.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

namespace kr::window {

enum class KeyAction {
    None,        // not a key of the game (its character, if any, comes as typed text)
    Key,         // `key` holds the game's key
    Modifier,    // Shift, Ctrl or Alt alone
    Interrupt,   // Ctrl-C: the run ends at once
    Fullscreen,  // Alt+Enter or F11
    Screenshot,  // F12
};

struct KeyResult {
    KeyAction action = KeyAction::None;
    std::string key;
};

// A key going down. Keys that type a character are left to the typed text, except where
// Ctrl or Alt is held, which types nothing.
KeyResult keyDown(const SDL_Keysym& sym, bool repeat);

// Typed text (UTF-8) as the game's keys, one per character; characters code page 437 lacks
// are dropped.
std::vector<std::string> typedKeys(std::string_view utf8);

}  // namespace kr::window
