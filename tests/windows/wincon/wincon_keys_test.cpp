// The console's key events as the game's keys.
#include <gtest/gtest.h>

#include <vector>

#include "console/keys.h"
#include "frontends/wincon/keymap.h"

namespace kr::wincon {
namespace {

using namespace control;

constexpr std::uint16_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkLeftShift = 0xA0;

KeyPress down(std::uint16_t vk, char16_t ch = 0, std::uint32_t controls = 0) {
    return KeyPress{true, vk, 0, ch, controls};
}
KeyResult key(std::string k) {
    return {KeyAction::Key, std::move(k)};
}
KeyResult ext(std::uint8_t s) {
    return key(extendedKey(s));
}

TEST(WinConsoleKeys, KeyPresses) {
    struct Case {
        const char* what;
        KeyPress press;
        KeyResult want;
    };
    const Case cases[] = {
        {"a letter", down('A', u'a'), key("a")},
        {"a shifted letter", down('A', u'A', kShift), key("A")},
        {"a letter of code page 437", down(0xDE, u'\u00E4'), key("\x84")},
        {"a character it lacks", down('E', u'\u20AC', kRightAlt | kLeftCtrl), {}},
        {"a control code without Ctrl", down(0xE5, 0x1B), {}},
        {"Enter", down(0x0D, u'\r'), key("\r")},
        {"Esc", down(0x1B, 0x1B), key("\x1B")},
        {"Backspace", down(0x08, 0x08), key("\b")},
        {"Alt+Backspace", down(0x08, 0, kLeftAlt), ext(scan::kAltBackspace)},
        {"Tab", down(0x09, u'\t'), key("\t")},
        {"Shift+Tab", down(0x09, u'\t', kShift), ext(scan::kShiftTab)},
        {"Up", down(0x26, 0, kEnhanced), ext(scan::kUp)},
        {"Page Down", down(0x22, 0, kEnhanced), ext(scan::kPageDown)},
        {"the keypad's Home, Num Lock off", down(0x24), ext(scan::kHome)},
        {"the keypad's 7, Num Lock on", down(0x67, u'7', kNumLock), key("7")},
        {"Delete", down(0x2E, 0, kEnhanced), ext(scan::kDelete)},
        {"F1", down(0x70), ext(scan::kF1)},
        {"F10", down(0x79), ext(0x44)},
        {"F11", down(0x7A), ext(scan::kF11)},
        {"F12", down(0x7B), ext(scan::kF12)},
        {"Ctrl+A", down('A', 0x01, kLeftCtrl), key("\x01")},
        {"Ctrl+Z", down('Z', 0x1A, kRightCtrl), key("\x1A")},
        {"Ctrl+2", down('2', 0, kLeftCtrl), ext(scan::kCtrlAt)},
        {"Ctrl+C", down('C', 0x03, kLeftCtrl), {KeyAction::Interrupt, {}}},
        {"Ctrl and a key with no control code", down(0xBC, 0, kLeftCtrl), {}},
        // AltGr is Ctrl and the right Alt: its characters, never Ctrl combinations.
        {"AltGr+2 typing @", down('2', u'@', kRightAlt | kLeftCtrl), key("@")},
        {"AltGr+C typing nothing", down('C', 0, kRightAlt | kLeftCtrl), {}},
        {"Alt+X", down('X', u'x', kLeftAlt), ext(0x2D)},
        {"Alt+1", down('1', u'1', kLeftAlt), ext(0x78)},
        {"Alt+=", down(0xBB, u'=', kLeftAlt), ext(0x83)},
        {"Alt and a key Alt gives nothing with", down(0xBC, u',', kLeftAlt), {}},
        {"the right Alt alone makes no Alt combination", down('X', 0, kRightAlt), {}},
        {"a key going up", KeyPress{false, 'A', 0, u'a', 0}, {}},
    };
    for (const Case& c : cases) {
        KeyReader reader;
        EXPECT_EQ(reader.read(c.press), c.want) << c.what;
    }
}

TEST(WinConsoleKeys, ModifierAloneIsReportedOncePerPress) {
    KeyReader r;
    const KeyResult modifier{KeyAction::Modifier, {}};
    EXPECT_EQ(r.read(down(kVkShift, 0, kShift)), modifier);
    EXPECT_EQ(r.read(down(kVkShift, 0, kShift)), KeyResult{}) << "held: repeated by the console";
    EXPECT_EQ(r.read(down(kVkControl, 0, kShift | kLeftCtrl)), modifier) << "another one";
    EXPECT_EQ(r.read(KeyPress{false, kVkShift, 0, 0, kLeftCtrl}), KeyResult{});
    EXPECT_EQ(r.read(down(kVkLeftShift, 0, kShift | kLeftCtrl)), modifier)
        << "pressed again, by its left-hand code";
    EXPECT_EQ(r.read(down(kVkMenu, 0, kLeftAlt | kShift | kLeftCtrl)), modifier);
    // Shift went up while another window had the keys: the next key says so.
    EXPECT_EQ(r.read(down('A', 0, kLeftCtrl | kLeftAlt)), KeyResult{});
    EXPECT_EQ(r.read(down(kVkShift, 0, kShift)), modifier);
}

TEST(WinConsoleKeys, EveryCodeOfAModifierIsThatModifier) {
    struct Case {
        std::uint16_t vk;
        std::uint32_t controls;
    };
    // The generic codes, then the left and right ones the console may send instead.
    const Case cases[] = {
        {kVkShift, kShift}, {kVkControl, kLeftCtrl}, {kVkMenu, kLeftAlt},
        {0xA0, kShift},     {0xA1, kShift},          {0xA2, kLeftCtrl},
        {0xA3, kRightCtrl}, {0xA4, kLeftAlt},        {0xA5, kRightAlt},
    };
    for (const Case& c : cases) {
        KeyReader r;
        EXPECT_EQ(r.read(down(c.vk, 0, c.controls)), (KeyResult{KeyAction::Modifier, {}}))
            << std::hex << c.vk;
        EXPECT_EQ(r.read(down(c.vk, 0, c.controls)), KeyResult{}) << "held: " << std::hex << c.vk;
    }
}

TEST(WinConsoleKeys, AltAndKeypadDigitsTypeTheirCharacterWhenAltGoesUp) {
    KeyReader r;
    r.read(down(kVkMenu, 0, kLeftAlt));
    for (std::uint16_t vk : {0x60, 0x62, 0x62, 0x68})  // 0228 on the keypad
        EXPECT_EQ(r.read(down(vk, 0, kLeftAlt | kNumLock)), KeyResult{});
    EXPECT_EQ(r.read(KeyPress{false, kVkMenu, 0, u'\u00E4', 0}), key("\x84"));
    // With Num Lock off the same keys are Insert, Down, Down, Up: still no cursor keys.
    r.read(down(kVkMenu, 0, kLeftAlt));
    for (std::uint16_t vk : {0x2D, 0x28, 0x28, 0x26})
        EXPECT_EQ(r.read(down(vk, 0, kLeftAlt)), KeyResult{});
    EXPECT_EQ(r.read(KeyPress{false, kVkMenu, 0, u'\u00E4', 0}), key("\x84"));
    EXPECT_EQ(r.read(down(0x28, 0, kLeftAlt | kEnhanced)), ext(scan::kDown))
        << "the cursor block's own Down";
}

}  // namespace
}  // namespace kr::wincon
