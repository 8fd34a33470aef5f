// Turns the bytes a terminal sends for key presses into the game's keys: one code page 437
// byte, or code 0 and a PC scan code for keys that produce no character. Pure: no I/O and no
// clock, so every sequence can be tested byte by byte. The caller supplies the one timing
// rule: when nothing more arrives for a moment after an Esc, it calls expire().
//
// Modifier keys pressed alone send nothing in almost every terminal, so they cannot be seen
// here; a wait that any key should end is ended only by a key that sends bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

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

struct DecodedInput {
    enum class Kind {
        Key,        // `key` holds the game's key
        Interrupt,  // Ctrl-C: the player wants out
        Suspend,    // Ctrl-Z: stop the program as the shell's job control does
    };
    Kind kind = Kind::Key;
    std::string key;
    bool operator==(const DecodedInput&) const = default;
};

// How long an Esc waits for the rest of a sequence before it counts as the Esc key.
inline constexpr double kEscapeTimeoutSeconds = 0.045;

class KeyDecoder {
  public:
    // Decodes `bytes`, appending every complete input to `out`, in order.
    void feed(std::string_view bytes, std::vector<DecodedInput>& out);
    // True while the bytes seen so far stop inside a sequence (an Esc alone included).
    bool pending() const { return state_ != State::Ground || utf8Need_ > 0; }
    // Nothing more came in time: an Esc alone is the Esc key, any other unfinished sequence
    // is dropped.
    void expire(std::vector<DecodedInput>& out);

  private:
    enum class State {
        Ground,
        Escape,     // ESC seen
        Csi,        // ESC [ (or C1 CSI) and parameters so far
        CsiLinux,   // ESC [ [ : the Linux console's F1-F5
        Ss3,        // ESC O
        String,     // OSC, DCS, APC, PM, SOS: consumed up to BEL or ST
        StringEsc,  // ESC inside a string: ST when '\' follows
        MouseX10,   // ESC [ M and three raw bytes
    };
    void byte(std::uint8_t b, std::vector<DecodedInput>& out);
    void ground(std::uint8_t b, std::vector<DecodedInput>& out);
    void escape(std::uint8_t b, std::vector<DecodedInput>& out);
    void csi(std::uint8_t b, std::vector<DecodedInput>& out);
    void ss3(std::uint8_t b, std::vector<DecodedInput>& out);
    void codePoint(char32_t c, std::vector<DecodedInput>& out);
    void dispatchCsi(std::uint8_t final, std::vector<DecodedInput>& out);
    void modifiedKey(int code, int modifiers, std::vector<DecodedInput>& out);
    void startCsi();

    State state_ = State::Ground;
    // A UTF-8 character in progress.
    int utf8Need_ = 0;
    char32_t utf8Value_ = 0;
    char32_t utf8Min_ = 0;
    bool utf8Alt_ = false;  // it followed an Esc: Alt and a non-ASCII character, dropped
    // A control sequence in progress.
    std::string params_;
    bool intermediates_ = false;
    bool overlong_ = false;
    int mouseLeft_ = 0;
    bool lastWasCr_ = false;  // a LF right after a CR belongs to the same Enter
};

}  // namespace kr
