/*
 * Checks the two ways a window's input becomes the game's keys: keyDown turns a key press into an
 * action with the key's bytes, and typedKeys turns typed text into code page bytes. A press that
 * also types a character has to yield no action from keyDown, since its character comes through
 * typedKeys. The tables therefore hold many cases whose right result is nothing at all.
 */
#include "frontends/window/keymap.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/keys.h"

namespace kr::window {
namespace {

// Builds a press as SDL reports it, with both the key's place and its meaning. The modifiers
// default to none, which also means Num Lock is off. The braces zero the field that is not set
// here.
SDL_Keysym sym(SDL_Scancode s, SDL_Keycode k, Uint16 mod = 0) {
    SDL_Keysym y{};
    y.scancode = s;
    y.sym = k;
    y.mod = mod;
    return y;
}

// The modifiers decide between keys that look alike. Left Alt with X gives an extended key, but
// right Alt with 2 gives nothing, because AltGr is used for typing characters. Ctrl-A is byte 1,
// while Ctrl-C is an interrupt without bytes, and Enter with Alt switches to full screen instead
// of sending "\r".
TEST(WindowKeys, KeyPressesAsTheGamesKeys) {
    using A = KeyAction;
    const struct {
        const char* what;
        SDL_Keysym key;
        // True for the presses that come while a key is held down. Cursor keys go on giving keys
        // then, but a modifier, F11 and F12 act on the first press only, or holding F11 would keep
        // switching the screen mode.
        bool repeat;
        KeyAction action;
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
        {"keypad 7, Num Lock on: typed", sym(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), false,
         A::None, ""},
        {"a: typed", sym(SDL_SCANCODE_A, 'a'), false, A::None, ""},
        {"Ctrl-A", sym(SDL_SCANCODE_A, 'a', KMOD_LCTRL), false, A::Key, "\x01"},
        {"Ctrl-C", sym(SDL_SCANCODE_C, 'c', KMOD_RCTRL), false, A::Interrupt, ""},
        {"Ctrl-Alt-A: neither a control code nor an Alt key",
         sym(SDL_SCANCODE_A, 'a', KMOD_LCTRL | KMOD_LALT), false, A::None, ""},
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
        // Compared as integers so that a failure prints plain numbers. The bytes are checked for
        // every case as well, so an action other than Key must leave them empty.
        EXPECT_EQ(static_cast<int>(r.action), static_cast<int>(c.action)) << c.what;
        EXPECT_EQ(r.key, c.want) << c.what;
    }
}

// With Num Lock off the keypad is the PC's second set of cursor keys, each one of them; with it
// on, its digits and point come as typed text. Its 5 carries nothing, and its Enter is Enter
// either way.
TEST(WindowKeys, TheKeypadWithNumLockOffIsTheCursorKeys) {
    const struct {
        SDL_Scancode key;
        SDL_Keycode code;
        std::uint8_t scan;  // 0: no key of the game
    } keypad[] = {
        {SDL_SCANCODE_KP_7, SDLK_KP_7, scan::kHome},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, scan::kUp},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, scan::kPageUp},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, scan::kLeft},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, 0},
        {SDL_SCANCODE_KP_6, SDLK_KP_6, scan::kRight},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, scan::kEnd},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, scan::kDown},
        {SDL_SCANCODE_KP_3, SDLK_KP_3, scan::kPageDown},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, scan::kInsert},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, scan::kDelete},
    };
    for (const auto& k : keypad) {
        const std::string name = SDL_GetScancodeName(k.key);
        // Held or not, the result has to be the same: the cursor keys repeat, and the 5 stays
        // silent both times.
        for (const bool repeat : {false, true}) {
            const KeyResult off = keyDown(sym(k.key, k.code), repeat);
            EXPECT_EQ(static_cast<int>(off.action),
                      static_cast<int>(k.scan ? KeyAction::Key : KeyAction::None))
                << name;
            // The zero in the table is only a mark for the 5, so it must not go through
            // extendedKey. The expected bytes are then the empty string.
            EXPECT_EQ(off.key, k.scan ? extendedKey(k.scan) : "") << name << ", Num Lock off";
        }
        // The same key with only Num Lock added: neither an action nor bytes, for otherwise a
        // digit would arrive both as a key and as text.
        const KeyResult on = keyDown(sym(k.key, k.code, KMOD_NUM), false);
        EXPECT_EQ(static_cast<int>(on.action), static_cast<int>(KeyAction::None)) << name;
        EXPECT_EQ(on.key, "") << name << ", Num Lock on: typed";
    }
    for (const Uint16 mod : {Uint16{0}, Uint16{KMOD_NUM}})
        EXPECT_EQ(keyDown(sym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, mod), false).key, "\r");
}

// Each character of the text becomes a string of its own, so "Z9!" gives three keys, in order. In
// the last case \xE2 opens a three-byte sequence and \x82 continues it, but y cannot: the two
// bytes are dropped and y is read as a new character. Text that holds nothing usable gives an
// empty list, not an empty key.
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
