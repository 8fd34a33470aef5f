/*
 * Checks how SDL keyboard input becomes the key strings the game reads, along two paths. A press
 * goes through keyDown, which gives a key string, another action or nothing; text goes through
 * typedKeys, which gives one code page string per character. Plain characters are expected to give
 * nothing on the first path, as they would otherwise be entered twice.
 */
#include "frontends/window/keymap.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/keys.h"

namespace kr::window {
namespace {

// SDL reports both codes for a press, so both are passed; mod defaults to no modifier held.
SDL_Keysym sym(SDL_Scancode s, SDL_Keycode k, Uint16 mod = 0) {
    SDL_Keysym y{};
    y.scancode = s;
    y.sym = k;
    y.mod = mod;
    return y;
}

// Many rows differ from a neighbour in one thing. Keypad 7 is Home until KMOD_NUM is set, then it
// is left to the text path. A held Down repeats, but a held F11 gives nothing, or full screen
// would flip back and forth. F10 is F1's 0x3B plus 9, 0x44. The left Alt makes an extended key,
// while the right one leaves the character to be typed.
TEST(WindowKeys, KeyPressesAsTheGamesKeys) {
    using A = KeyAction;
    const struct {
        const char* what;
        SDL_Keysym key;
        bool repeat;
        KeyAction action;
        // Empty in each row whose action is not Key, so a stray key string beside another action
        // fails too.
        std::string want;
    } cases[] = {
        {"Enter", sym(SDL_SCANCODE_RETURN, SDLK_RETURN), false, A::Key, "\r"},
        {"keypad Enter", sym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), false, A::Key, "\r"},
        {"Esc", sym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), false, A::Key, "\x1B"},
        {"Backspace", sym(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), false, A::Key, "\b"},
        {"Tab", sym(SDL_SCANCODE_TAB, SDLK_TAB), false, A::Key, "\t"},
        {"Shift-Tab", sym(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), false, A::Key,
         extendedKey(scan::kShiftTab)},
        {"Up", sym(SDL_SCANCODE_UP, SDLK_UP), false, A::Key, extendedKey(scan::kUp)},
        {"held Down repeats", sym(SDL_SCANCODE_DOWN, SDLK_DOWN), true, A::Key,
         extendedKey(scan::kDown)},
        {"PgDn", sym(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), false, A::Key,
         extendedKey(scan::kPageDown)},
        {"Del", sym(SDL_SCANCODE_DELETE, SDLK_DELETE), false, A::Key, extendedKey(scan::kDelete)},
        {"F1", sym(SDL_SCANCODE_F1, SDLK_F1), false, A::Key, extendedKey(0x3B)},
        {"F10", sym(SDL_SCANCODE_F10, SDLK_F10), false, A::Key, extendedKey(0x44)},
        {"keypad 7, Num Lock off", sym(SDL_SCANCODE_KP_7, SDLK_KP_7), false, A::Key,
         extendedKey(scan::kHome)},
        {"keypad 0, Num Lock off", sym(SDL_SCANCODE_KP_0, SDLK_KP_0), false, A::Key,
         extendedKey(scan::kInsert)},
        {"keypad 7, Num Lock on: typed", sym(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), false,
         A::None, ""},
        {"a: typed", sym(SDL_SCANCODE_A, 'a'), false, A::None, ""},
        {"Ctrl-A", sym(SDL_SCANCODE_A, 'a', KMOD_LCTRL), false, A::Key, "\x01"},
        {"Ctrl-C", sym(SDL_SCANCODE_C, 'c', KMOD_RCTRL), false, A::Interrupt, ""},
        {"Alt-X", sym(SDL_SCANCODE_X, 'x', KMOD_LALT), false, A::Key, extendedKey(0x2D)},
        {"Alt-1", sym(SDL_SCANCODE_1, '1', KMOD_LALT), false, A::Key, extendedKey(0x78)},
        {"AltGr-2 types @", sym(SDL_SCANCODE_2, '2', KMOD_RALT), false, A::None, ""},
        {"Shift alone", sym(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), false, A::Modifier, ""},
        {"Ctrl alone", sym(SDL_SCANCODE_RCTRL, SDLK_RCTRL), false, A::Modifier, ""},
        {"Alt alone", sym(SDL_SCANCODE_LALT, SDLK_LALT), false, A::Modifier, ""},
        {"AltGr alone", sym(SDL_SCANCODE_RALT, SDLK_RALT), false, A::Modifier, ""},
        {"Shift held: once", sym(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), true, A::None, ""},
        {"Alt+Enter", sym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), false, A::Fullscreen, ""},
        {"F11", sym(SDL_SCANCODE_F11, SDLK_F11), false, A::Fullscreen, ""},
        {"F11 held: once", sym(SDL_SCANCODE_F11, SDLK_F11), true, A::None, ""},
        {"F12", sym(SDL_SCANCODE_F12, SDLK_F12), false, A::Screenshot, ""},
        {"F12 held: once", sym(SDL_SCANCODE_F12, SDLK_F12), true, A::None, ""},
    };
    for (const auto& c : cases) {
        const KeyResult r = keyDown(c.key, c.repeat);
        EXPECT_EQ(static_cast<int>(r.action), static_cast<int>(c.action)) << c.what;
        EXPECT_EQ(r.key, c.want) << c.what;
    }
}

// ä is two bytes of UTF-8 but one code page byte, 0x84. In the last row 0xE2 announces three
// bytes, yet y cannot continue a sequence, so only the two bytes before it are lost.
TEST(WindowKeys, TypedTextBecomesCodePageBytes) {
    const struct {
        const char* utf8;
        std::vector<std::string> want;
    } cases[] = {
        {"a", {"a"}},
        {"Z9!", {"Z", "9", "!"}},
        {"ä", {"\x84"}},
        {"öåÄÖÅ", {"\x94", "\x86", "\x8E", "\x99", "\x8F"}},
        {"€", {}},                   // not in the code page
        {"\x7F\x01", {}},            // control codes come from key presses only
        {"\xC3", {}},                // a broken sequence
        {"x\xE2\x82y", {"x", "y"}},  // a cut sequence is dropped, not what follows
    };
    for (const auto& c : cases) EXPECT_EQ(typedKeys(c.utf8), c.want) << c.utf8;
}

}  // namespace
}  // namespace kr::window
