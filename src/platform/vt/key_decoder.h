// Turns the bytes a terminal sends for key presses into the game's keys: one code page 437
// byte, or code 0 and a PC scan code for keys that produce no character. Pure: no I/O and no
// clock, so every sequence can be tested byte by byte. The caller supplies the one timing
// rule: when nothing more arrives for a moment after an Esc, it calls expire().
//
// Modifier keys pressed alone are seen only in the kitty keyboard protocol, which reports them
// as keys of their own; elsewhere they send nothing. The terminal's answers to the start-up
// questions come in among the keys and are decoded into results of their own, never keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "platform/vt/charset.h"

namespace kr {

struct DecodedInput {
    enum class Kind {
        Key,        // `key` holds the game's key
        Interrupt,  // Ctrl-C: the player wants out
        Suspend,    // Ctrl-Z: stop the program as the shell's job control does
        Modifier,   // Shift, Ctrl or Alt pressed alone (the kitty keyboard protocol)
        // The terminal's answers to the start-up questions: never keys.
        SyncMode,        // DECRQM of mode 2026: `value` is its state (1 or 2: known; 0: not)
        KeyboardFlags,   // kitty keyboard protocol: `value` holds the flags in force
        GraphicsAnswer,  // kitty graphics protocol: `value` 1 for OK, 0 for an error
        Attributes,      // primary device attributes: `value` has kSixelAttribute if sixel
        SixelGeometry,   // the largest sixel picture: `value` wide, `value2` high
        FontName,        // xterm's font query (OSC 50): `key` holds the font's name
    };
    Kind kind = Kind::Key;
    std::string key;
    int value = 0, value2 = 0;
    bool operator==(const DecodedInput&) const = default;
};

inline constexpr int kSixelAttribute = 1;

// How long an Esc waits for the rest of a sequence before it counts as the Esc key: the
// ESCDELAY variable in milliseconds, as curses programs read it, or a default that is longer
// on a remote session, where a sequence's bytes may arrive well apart. Esc matters only
// during the melt, so a long wait costs the player nothing.
double escapeTimeoutSeconds(const char* escdelay, bool remote);

class KeyDecoder {
  public:
    // The character set typed characters come in (UTF-8 unless told).
    void setGlyphs(const GlyphSet& glyphs) { glyphs_ = glyphs; }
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
    void modifiedKey(int code, int modifiers, int text, std::vector<DecodedInput>& out);
    void startCsi();
    void privateReply(std::uint8_t final, std::vector<DecodedInput>& out);
    void endString(std::vector<DecodedInput>& out);

    GlyphSet glyphs_;
    State state_ = State::Ground;
    // A UTF-8 character in progress.
    int utf8Need_ = 0;
    char32_t utf8Value_ = 0;
    char32_t utf8Min_ = 0;
    bool utf8Alt_ = false;  // it followed an Esc: Alt and a non-ASCII character, dropped
    // A control sequence in progress.
    std::string params_;
    bool intermediates_ = false;
    char intermediate_ = 0;  // the last intermediate byte
    std::string string_;     // the start of an APC string (the graphics answer) or an OSC one
    bool apc_ = false;
    bool osc_ = false;
    bool overlong_ = false;
    int mouseLeft_ = 0;
    bool lastWasCr_ = false;  // a LF right after a CR belongs to the same Enter
};

}  // namespace kr
