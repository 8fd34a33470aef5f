#include "frontends/wincon/keymap.h"

#include "console/cp437.h"
#include "console/keys.h"

namespace kr::wincon {

namespace {

// Virtual-key codes, as the system defines them.
namespace vk {
constexpr std::uint16_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D;
constexpr std::uint16_t kShift = 0x10, kControl = 0x11, kMenu = 0x12, kEscape = 0x1B;
constexpr std::uint16_t kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr std::uint16_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr std::uint16_t kInsert = 0x2D, kDelete = 0x2E;
constexpr std::uint16_t kF1 = 0x70, kF10 = 0x79, kF11 = 0x7A, kF12 = 0x7B;
constexpr std::uint16_t kLeftShift = 0xA0, kRightMenu = 0xA5;
constexpr std::uint16_t kMinus = 0xBD, kPlus = 0xBB;  // VK_OEM_MINUS, VK_OEM_PLUS
}  // namespace vk

KeyResult key(std::string k) {
    return {KeyAction::Key, std::move(k)};
}
KeyResult extended(std::uint8_t scanCode) {
    return key(extendedKey(scanCode));
}

// The bit of a modifier key in KeyReader's held set; 0 for any other key. The generic and
// the left/right codes of one key share a bit, as the console may send either.
unsigned modifierBit(std::uint16_t v) {
    if (v == vk::kShift || v == vk::kLeftShift || v == vk::kLeftShift + 1) return 1;
    if (v == vk::kControl || v == vk::kLeftShift + 2 || v == vk::kLeftShift + 3) return 2;
    if (v == vk::kMenu || v == vk::kLeftShift + 4 || v == vk::kRightMenu) return 4;
    return 0;
}

// The character a letter or digit key stands for, lower case; 0 for any other key.
char keyCharacter(const KeyPress& p) {
    const std::uint16_t v = p.virtualKey;
    if (v >= 'A' && v <= 'Z') return static_cast<char>(v - 'A' + 'a');
    if (v >= '0' && v <= '9') return static_cast<char>(v);
    if (v == vk::kMinus) return '-';
    if (v == vk::kPlus) return '=';
    return 0;
}

// A typed character as the game's key: one code page 437 byte; control codes and characters
// the code page lacks type nothing.
KeyResult typed(char16_t ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) return {};  // beyond the code page anyway
    const int b = unicodeToCp437(ch);
    if (b < 0x20 || b == 0x7F) return {};
    return key(std::string(1, static_cast<char>(b)));
}

}  // namespace

KeyResult KeyReader::read(const KeyPress& p) {
    const std::uint16_t v = p.virtualKey;
    // A modifier let go while the console was not looking (Alt-Tab away) is up again: every
    // event says which modifiers are down.
    const unsigned down = ((p.controls & control::kShift) ? 1u : 0u) |
                          ((p.controls & (control::kLeftCtrl | control::kRightCtrl)) ? 2u : 0u) |
                          ((p.controls & (control::kLeftAlt | control::kRightAlt)) ? 4u : 0u);
    const unsigned bit = modifierBit(v);
    held_ &= down | bit;
    if (bit) {
        if (!p.down) {
            held_ &= ~bit;
            // Alt and digits on the keypad type the character of their code when Alt goes up.
            return bit == 4 && p.ch ? typed(p.ch) : KeyResult{};
        }
        if (held_ & bit) return {};  // held down: the PC does not report it again
        held_ |= bit;
        return {KeyAction::Modifier, {}};
    }
    if (!p.down) return {};

    const bool leftAlt = p.controls & control::kLeftAlt;
    const bool rightAlt = p.controls & control::kRightAlt;
    const bool ctrl = p.controls & (control::kLeftCtrl | control::kRightCtrl);
    const bool shift = p.controls & control::kShift;
    // AltGr comes as Ctrl and the right Alt together: it types the layout's third characters
    // (@, the braces), never a combination. Only the left Alt makes Alt combinations.
    const bool altGr = rightAlt && ctrl;
    const bool alt = leftAlt && !ctrl;

    // With Num Lock off, the keypad's digits are cursor keys (not enhanced, unlike the
    // cursor block's): with Alt they type a character's code, sent when Alt goes up.
    const bool keypad =
        !(p.controls & control::kEnhanced) &&
        ((v >= vk::kPrior && v <= vk::kDown) || v == vk::kInsert || v == vk::kDelete);
    if (alt && keypad) return {};

    switch (v) {
        case vk::kReturn:
            return key("\r");
        case vk::kEscape:
            return key("\x1B");
        case vk::kBack:
            return alt ? extended(scan::kAltBackspace) : key("\b");
        case vk::kTab:
            return shift ? extended(scan::kShiftTab) : key("\t");
        case vk::kUp:
            return extended(scan::kUp);
        case vk::kDown:
            return extended(scan::kDown);
        case vk::kLeft:
            return extended(scan::kLeft);
        case vk::kRight:
            return extended(scan::kRight);
        case vk::kHome:
            return extended(scan::kHome);
        case vk::kEnd:
            return extended(scan::kEnd);
        case vk::kPrior:
            return extended(scan::kPageUp);
        case vk::kNext:
            return extended(scan::kPageDown);
        case vk::kInsert:
            return extended(scan::kInsert);
        case vk::kDelete:
            return extended(scan::kDelete);
        case vk::kF11:
            return extended(scan::kF11);
        case vk::kF12:
            return extended(scan::kF12);
        default:
            break;
    }
    if (v >= vk::kF1 && v <= vk::kF10)
        return extended(static_cast<std::uint8_t>(scan::kF1 + v - vk::kF1));
    if (ctrl && !altGr && !leftAlt) {
        const char c = keyCharacter(p);
        if (c == 'c') return {KeyAction::Interrupt, {}};
        std::string k = c ? ctrlKey(c) : "";
        return k.empty() ? KeyResult{} : key(std::move(k));
    }
    if (alt) {
        const char c = keyCharacter(p);
        if (const std::uint8_t s = c ? altScanCode(c) : 0) return extended(s);
        return {};
    }
    return p.ch ? typed(p.ch) : KeyResult{};
}

}  // namespace kr::wincon
