// The console's key events as the game's keys: virtual keys, scan codes and typed characters
// to code page 437 bytes and PC scan codes. Plain data in, no windows.h, so the mapping is
// tested anywhere.
#pragma once

#include <cstdint>
#include <string>

namespace kr::wincon {

// The values of the console's KEY_EVENT_RECORD that the mapping reads.
struct KeyPress {
    bool down = true;
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    char16_t ch = 0;             // the typed character's UTF-16 unit, 0 for none
    std::uint32_t controls = 0;  // dwControlKeyState
};

// dwControlKeyState's flags, as the console defines them.
namespace control {
inline constexpr std::uint32_t kRightAlt = 0x0001, kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004, kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010, kNumLock = 0x0020, kEnhanced = 0x0100;
}  // namespace control

enum class KeyAction {
    None,       // nothing for the game
    Key,        // `key` holds the game's key
    Modifier,   // Shift, Ctrl or Alt alone
    Interrupt,  // Ctrl-C: the run ends
};

struct KeyResult {
    KeyAction action = KeyAction::None;
    std::string key;
    bool operator==(const KeyResult&) const = default;
};

// Reads key events in order. It remembers which modifier keys are held, since the console
// repeats a held Shift as further key-downs and the PC reports it once.
class KeyReader {
  public:
    KeyResult read(const KeyPress& press);

  private:
    unsigned held_ = 0;  // bits of the modifier keys down
};

}  // namespace kr::wincon
