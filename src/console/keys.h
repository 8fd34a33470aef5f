// The game's keys, as every front end delivers them and every screen compares them: one code
// page 437 byte for a key that types a character, or code 0 followed by the PC scan code for
// a key that types none (the cursor and function keys).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kr {

inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;

// PC scan codes of the keys that produce no character.
namespace scan {
inline constexpr std::uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;
inline constexpr std::uint8_t kHome = 0x47, kEnd = 0x4F, kPageUp = 0x49, kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52, kDelete = 0x53;
inline constexpr std::uint8_t kF1 = 0x3B;  // F1-F10 are 0x3B-0x44
inline constexpr std::uint8_t kF11 = 0x85, kF12 = 0x86;
inline constexpr std::uint8_t kShiftTab = 0x0F;
inline constexpr std::uint8_t kCtrlAt = 0x03;  // Ctrl-2 / Ctrl-@ (the NUL byte)
inline constexpr std::uint8_t kAltBackspace = 0x0E;
}  // namespace scan

inline std::string extendedKey(std::uint8_t scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

// Alt and a key of the PC's main block types no character: it reports code 0 and a scan code
// of its own, consecutive along each row. Keys by the character they type unshifted.
struct ScanRow {
    std::uint8_t first;  // the scan code of the row's first key
    std::string_view keys;
};
inline constexpr std::array<ScanRow, 4> kAltRows = {{
    {0x78, "1234567890-="},  // the digit row's Alt codes are not its keys' own scan codes
    {0x10, "qwertyuiop"},
    {0x1E, "asdfghjkl"},
    {0x2C, "zxcvbnm"},
}};

// The scan code of Alt and the key that types `c` (a letter in either case); 0 for a key that
// Alt gives nothing with.
constexpr std::uint8_t altScanCode(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const ScanRow& row : kAltRows)
        if (const std::size_t at = row.keys.find(c); at != std::string_view::npos)
            return static_cast<std::uint8_t>(row.first + at);
    return 0;
}

// The key Ctrl and the key that types `c` types: a letter (either case) its control code, 2
// and @ the NUL byte (which the PC reports as an extended key); "" for any other key.
inline std::string ctrlKey(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 1));
    if (c == '2' || c == '@') return extendedKey(scan::kCtrlAt);
    return {};
}

// A two-character key: it never equals a letter or any other one-character key.
inline bool isExtended(std::string_view key) {
    return key.size() == 2 && key[0] == '\0';
}

// The character a one-character key types, upper-cased as menus compare it (only a-z change);
// 0 for an extended key or no key.
inline char keyLetter(std::string_view key) {
    if (key.size() != 1) return 0;
    const char c = key[0];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace kr
