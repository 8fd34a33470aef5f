#include "platform/vt/key_decoder.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"

namespace kr {

namespace {

constexpr std::size_t kMaxParams = 32;  // longer parameter strings are consumed, not kept
// The longest OSC string kept (an X font's full name is under a hundred bytes); longer ones are
// consumed and dropped.
constexpr std::size_t kMaxOsc = 256;

DecodedInput key(std::string k) {
    return {DecodedInput::Kind::Key, std::move(k)};
}
// Alt and a key, by the byte it types; Backspace types DEL or BS.
std::uint8_t altKeyScanCode(std::uint8_t b) {
    if (b == 0x7F || b == 0x08) return scan::kAltBackspace;
    return b < 0x80 ? altScanCode(static_cast<char>(b)) : 0;
}

// The key of a plain control byte or ASCII character.
void asciiKey(std::uint8_t b, std::vector<DecodedInput>& out) {
    switch (b) {
        case 0x00:
            out.push_back(key(extendedKey(scan::kCtrlAt)));
            return;
        case 0x03:
            out.push_back({DecodedInput::Kind::Interrupt, {}});
            return;
        case 0x1A:
            out.push_back({DecodedInput::Kind::Suspend, {}});
            return;
        case 0x0A:
        case 0x0D:
            out.push_back(key("\r"));
            return;
        case 0x7F:
        case 0x08:
            out.push_back(key("\b"));
            return;
        default:
            out.push_back(key(std::string(1, static_cast<char>(b))));
            return;
    }
}

// Splits "1;5" into numbers; sub-parameters after ':' are ignored. Empty fields are 0.
std::vector<int> numbers(std::string_view params) {
    std::vector<int> n(1, 0);
    bool sub = false;
    for (char c : params) {
        if (c == ';') {
            n.push_back(0);
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9' && !sub) {
            int& v = n.back();
            if (v < 100000) v = v * 10 + (c - '0');
        }
    }
    return n;
}

// The scan code of a cursor or editing key by its final byte (xterm, rxvt, SS3 forms).
int cursorScanCode(std::uint8_t final) {
    switch (final) {
        case 'A':
        case 'a':
            return scan::kUp;
        case 'B':
        case 'b':
            return scan::kDown;
        case 'C':
        case 'c':
            return scan::kRight;
        case 'D':
        case 'd':
            return scan::kLeft;
        case 'H':
            return scan::kHome;
        case 'F':
            return scan::kEnd;
        case 'P':
            return scan::kF1;
        case 'Q':
            return scan::kF1 + 1;
        case 'R':
            return scan::kF1 + 2;
        case 'S':
            return scan::kF1 + 3;
        default:
            return -1;
    }
}

// The key of the VT220 / rxvt / Linux console form ESC [ n ~.
int tildeScanCode(int n) {
    switch (n) {
        case 1:
        case 7:
            return scan::kHome;
        case 2:
            return scan::kInsert;
        case 3:
            return scan::kDelete;
        case 4:
        case 8:
            return scan::kEnd;
        case 5:
            return scan::kPageUp;
        case 6:
            return scan::kPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return scan::kF1 + (n - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return scan::kF1 + 5 + (n - 17);
        case 23:
            return scan::kF11;
        case 24:
            return scan::kF12;
        default:
            return -1;
    }
}

}  // namespace

double escapeTimeoutSeconds(const char* escdelay, bool remote) {
    constexpr int kLocalMs = 45, kRemoteMs = 400, kMostMs = 10000;
    int ms = -1;
    if (escdelay != nullptr && *escdelay != '\0') {
        ms = 0;
        for (const char* p = escdelay; *p; ++p) {
            if (*p < '0' || *p > '9') {
                ms = -1;
                break;
            }
            ms = std::min(kMostMs, ms * 10 + (*p - '0'));
        }
    }
    if (ms < 0) ms = remote ? kRemoteMs : kLocalMs;
    return ms / 1000.0;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<DecodedInput>& out) {
    for (char c : bytes) byte(static_cast<std::uint8_t>(c), out);
}

void KeyDecoder::expire(std::vector<DecodedInput>& out) {
    if (state_ == State::Escape && utf8Need_ == 0) out.push_back(key("\x1b"));
    state_ = State::Ground;
    utf8Need_ = 0;
}

void KeyDecoder::byte(std::uint8_t b, std::vector<DecodedInput>& out) {
    if (utf8Need_ > 0) {
        if ((b & 0xC0) == 0x80) {
            utf8Value_ = (utf8Value_ << 6) | (b & 0x3F);
            if (--utf8Need_ == 0) {
                const char32_t c = utf8Value_;
                const bool alt = utf8Alt_;
                const bool valid = c >= utf8Min_ && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
                if (valid && !alt) codePoint(c, out);
            }
            return;
        }
        utf8Need_ = 0;  // a broken character is dropped; this byte starts afresh
    }
    switch (state_) {
        case State::Ground:
            ground(b, out);
            return;
        case State::Escape:
            escape(b, out);
            return;
        case State::Csi:
            csi(b, out);
            return;
        case State::CsiLinux:
            state_ = State::Ground;
            if (b >= 'A' && b <= 'E') {
                out.push_back(key(extendedKey(static_cast<std::uint8_t>(scan::kF1 + (b - 'A')))));
            } else if (b < 0x20 || b >= 0x7F) {
                byte(b, out);  // not part of a sequence after all
            }
            return;
        case State::Ss3:
            ss3(b, out);
            return;
        case State::String:
            // CAN, SUB and Ctrl-C end a string that never got its end, as terminals do; the
            // Ctrl-C then acts, so a quit typed after a stray ESC ] is not swallowed.
            if (b == 0x07) {
                endString(out);
            } else if (b == 0x18 || b == 0x1A) {
                state_ = State::Ground;
            } else if (b == 0x03) {
                state_ = State::Ground;
                asciiKey(b, out);
            } else if (b == static_cast<std::uint8_t>(kEsc)) {
                state_ = State::StringEsc;
            } else if ((apc_ && string_.size() < 64) || (osc_ && string_.size() < kMaxOsc)) {
                string_.push_back(static_cast<char>(b));
            }
            return;
        case State::StringEsc:
            if (b == '\\') {
                endString(out);
            } else {
                state_ = State::Escape;  // the ESC began a new sequence
                byte(b, out);
            }
            return;
        case State::MouseX10:
            if (--mouseLeft_ == 0) state_ = State::Ground;
            return;
    }
}

void KeyDecoder::ground(std::uint8_t b, std::vector<DecodedInput>& out) {
    const bool afterCr = lastWasCr_;
    lastWasCr_ = b == 0x0D;
    if (b == static_cast<std::uint8_t>(kEsc)) {
        state_ = State::Escape;
        return;
    }
    if (b == 0x0A && afterCr) return;
    if (b < 0x80) {
        asciiKey(b, out);
        return;
    }
    if (glyphs_.kind() != Charset::Utf8) {
        // One byte, one character. A terminal in an ASCII locale that still sends 8-bit
        // characters sends Latin-1; 0x80-0x9F are C1 controls either way.
        const char32_t c =
            b < 0xA0 || glyphs_.kind() == Charset::Ascii ? char32_t{b} : glyphs_.upper(b);
        if (c != 0) codePoint(c, out);
        return;
    }
    utf8Alt_ = false;
    if (b >= 0xC2 && b <= 0xDF) {
        utf8Need_ = 1, utf8Value_ = b & 0x1F, utf8Min_ = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        utf8Need_ = 2, utf8Value_ = b & 0x0F, utf8Min_ = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        utf8Need_ = 3, utf8Value_ = b & 0x07, utf8Min_ = 0x10000;
    }
    // Anything else (a stray continuation byte, 0xC0, 0xC1, 0xF5-0xFF) is dropped.
}

void KeyDecoder::codePoint(char32_t c, std::vector<DecodedInput>& out) {
    // C1 controls sent as characters start the same sequences as their ESC forms.
    switch (c) {
        case 0x9B:
            startCsi();
            return;
        case 0x8F:
            state_ = State::Ss3;
            params_.clear();
            return;
        case 0x90:
        case 0x98:
        case 0x9D:
        case 0x9E:
        case 0x9F:
            state_ = State::String;
            apc_ = c == 0x9F;
            osc_ = c == 0x9D;
            string_.clear();
            return;
        default:
            break;
    }
    const int b = unicodeToCp437(c);
    if (b >= 0x80) out.push_back(key(std::string(1, static_cast<char>(b))));
}

void KeyDecoder::startCsi() {
    state_ = State::Csi;
    params_.clear();
    intermediates_ = false;
    intermediate_ = 0;
    overlong_ = false;
}

// The kitty graphics answer: APC G <keys> ; OK (or an error text) ST. xterm's font: OSC 50 ;
// <name> BEL or ST (a longer name is cut, and so is no answer).
void KeyDecoder::endString(std::vector<DecodedInput>& out) {
    state_ = State::Ground;
    if (osc_ && string_.size() > 3 && string_.size() < kMaxOsc && string_.starts_with("50;")) {
        out.push_back({DecodedInput::Kind::FontName, string_.substr(3)});
        return;
    }
    if (!apc_ || string_.empty() || string_[0] != 'G') return;
    const std::size_t semi = string_.find(';');
    if (semi == std::string::npos) return;
    DecodedInput in{DecodedInput::Kind::GraphicsAnswer, {}};
    in.value = string_.compare(semi + 1, 2, "OK") == 0 ? 1 : 0;
    out.push_back(in);
}

void KeyDecoder::escape(std::uint8_t b, std::vector<DecodedInput>& out) {
    state_ = State::Ground;
    switch (b) {
        case '[':
            startCsi();
            return;
        case 'O':
            state_ = State::Ss3;
            params_.clear();
            return;
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X':
            state_ = State::String;
            apc_ = b == '_';
            osc_ = b == ']';
            string_.clear();
            return;
        case static_cast<std::uint8_t>(kEsc):
            // Esc pressed twice: the first is a key, the second may start a sequence.
            out.push_back(key("\x1b"));
            state_ = State::Escape;
            return;
        default:
            break;
    }
    if (b < 0x20) {
        // Esc, then a control key typed at once.
        out.push_back(key("\x1b"));
        ground(b, out);
        return;
    }
    if (b >= 0x80) {
        // Alt and a non-ASCII character: consumed whole, dropped.
        if (glyphs_.kind() != Charset::Utf8) return;
        ground(b, out);
        utf8Alt_ = true;
        return;
    }
    if (const std::uint8_t code = altKeyScanCode(b)) out.push_back(key(extendedKey(code)));
    // Alt with other printable characters gives nothing.
}

void KeyDecoder::csi(std::uint8_t b, std::vector<DecodedInput>& out) {
    if (params_.empty() && !intermediates_ && !overlong_) {
        if (b == '[') {
            state_ = State::CsiLinux;
            return;
        }
        if (b == 'M') {  // X10 mouse report: three raw bytes follow
            state_ = State::MouseX10;
            mouseLeft_ = 3;
            return;
        }
    }
    if (b >= 0x30 && b <= 0x3F) {
        if (intermediates_) overlong_ = true;  // malformed: consumed, then dropped
        if (params_.size() < kMaxParams)
            params_.push_back(static_cast<char>(b));
        else
            overlong_ = true;
        return;
    }
    if (b == '$' && !intermediates_ && !params_.empty() &&
        params_.find_first_not_of("0123456789") == std::string::npos) {
        // rxvt ends Shift and an editing key with '$' (ESC [ 2 $).
        dispatchCsi(b, out);
        return;
    }
    if (b >= 0x20 && b <= 0x2F) {
        intermediates_ = true;
        intermediate_ = static_cast<char>(b);
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        dispatchCsi(b, out);
        return;
    }
    // A control or non-ASCII byte cannot be part of the sequence: drop what was collected
    // and take the byte as typed.
    state_ = State::Ground;
    if (b == 0x18 || b == 0x1A) return;  // CAN and SUB cancel a sequence
    byte(b, out);
}

// The kitty keyboard protocol's own key codes (private use characters) that the game reads:
// the keypad, sent as the characters and keys on it, and the modifier keys alone.
bool kittyKey(int code, std::vector<DecodedInput>& out) {
    constexpr int kKeypad0 = 57399, kKeypadBegin = 57427;
    constexpr int kLeftShift = 57441, kRightMeta = 57452, kLevel3Shift = 57453;
    if (code < 57344 || code > 63743) return false;
    if (code >= kKeypad0 && code <= kKeypadBegin) {
        static constexpr std::string_view kChars = "0123456789./*-+\r=,";
        static constexpr std::uint8_t kKeys[] = {
            scan::kLeft,     scan::kRight, scan::kUp,  scan::kDown,   scan::kPageUp,
            scan::kPageDown, scan::kHome,  scan::kEnd, scan::kInsert, scan::kDelete};
        const int i = code - kKeypad0;
        if (i < static_cast<int>(kChars.size()))
            asciiKey(static_cast<std::uint8_t>(kChars[static_cast<std::size_t>(i)]), out);
        else if (i - static_cast<int>(kChars.size()) < static_cast<int>(std::size(kKeys)))
            out.push_back(key(extendedKey(kKeys[i - kChars.size()])));
        return true;
    }
    // Shift, Ctrl and Alt (and AltGr), left or right; Super, Hyper and Meta are not the PC's.
    const int side = (code - kLeftShift) % 6;
    if ((code >= kLeftShift && code <= kRightMeta && side <= 2) || code == kLevel3Shift)
        out.push_back({DecodedInput::Kind::Modifier, {}});
    return true;  // other keys of its own (media, lock keys) are no keys of the game
}

// A key reported by its character code and modifiers (modifyOtherKeys, CSI u), with the text
// it types where the terminal says (the kitty protocol's third field; 0 when absent).
void KeyDecoder::modifiedKey(int code, int modifiers, int text, std::vector<DecodedInput>& out) {
    if (kittyKey(code, out)) return;
    const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    const bool plain = !(modifiers & (2 | 4));  // neither Alt nor Ctrl
    if (plain && text >= 0x20) {
        modifiedKey(text, 0, 0, out);  // Shift or Caps Lock: the character typed
        return;
    }
    if (plain && (modifiers & 1) && code >= 'a' && code <= 'z') code -= 'a' - 'A';
    if (plain && (modifiers & 1) && code == '\t') {
        out.push_back(key(extendedKey(scan::kShiftTab)));
        return;
    }
    if ((modifiers & 4) && letter) {
        asciiKey(static_cast<std::uint8_t>(code & 0x1F), out);
    } else if ((modifiers & 2) && code > 0 && code < 0x80 &&
               altKeyScanCode(static_cast<std::uint8_t>(code)) != 0) {
        out.push_back(key(extendedKey(altKeyScanCode(static_cast<std::uint8_t>(code)))));
    } else if (code > 0 && code < 0x80) {
        asciiKey(static_cast<std::uint8_t>(code), out);
    } else if (code >= 0x80 && code <= 0x10FFFF) {
        codePoint(static_cast<char32_t>(code), out);
    }
}

void KeyDecoder::dispatchCsi(std::uint8_t final, std::vector<DecodedInput>& out) {
    state_ = State::Ground;
    if (overlong_) return;
    if (!params_.empty() && params_[0] == '?') {
        privateReply(final, out);
        return;
    }
    if (intermediates_) return;
    if (!params_.empty() && (params_[0] < '0' || params_[0] > ';')) return;  // other replies
    const std::vector<int> n = numbers(params_);
    // Modifiers are reported as 1 + (1 Shift, 2 Alt, 4 Ctrl); the key stays the same key.
    const int modifiers = n.size() >= 2 && n[1] > 0 ? n[1] - 1 : 0;
    switch (final) {
        case '~':
        case '$':
        case '^':
        case '@': {
            if (final == '~' && n[0] == 27 && n.size() >= 3) {  // xterm modifyOtherKeys
                modifiedKey(n[2], n[1] > 0 ? n[1] - 1 : 0, 0, out);
                return;
            }
            const int code = tildeScanCode(n[0]);
            if (code >= 0) out.push_back(key(extendedKey(static_cast<std::uint8_t>(code))));
            return;
        }
        case 'u':
            modifiedKey(n[0], modifiers, n.size() >= 3 ? n[2] : 0, out);
            return;  // CSI code ; modifiers u
        case 'Z':
            out.push_back(key(extendedKey(scan::kShiftTab)));
            return;
        default: {
            const int code = cursorScanCode(final);
            if (code >= 0) out.push_back(key(extendedKey(static_cast<std::uint8_t>(code))));
            return;  // focus reports, mouse reports and other replies are dropped
        }
    }
}

// The answers that start with '?': DECRQM, the kitty keyboard flags, DA1, XTSMGRAPHICS.
void KeyDecoder::privateReply(std::uint8_t final, std::vector<DecodedInput>& out) {
    const std::vector<int> n = numbers(std::string_view(params_).substr(1));
    DecodedInput in{DecodedInput::Kind::Key, {}};
    if (final == 'y' && intermediate_ == '$' && n.size() >= 2 && n[0] == 2026) {
        in.kind = DecodedInput::Kind::SyncMode;
        in.value = n[1] == 1 || n[1] == 2 ? n[1] : 0;
    } else if (final == 'u' && !intermediates_) {
        in.kind = DecodedInput::Kind::KeyboardFlags;
        in.value = n[0];
    } else if (final == 'c' && !intermediates_) {
        in.kind = DecodedInput::Kind::Attributes;
        for (std::size_t i = 1; i < n.size(); ++i)
            if (n[i] == 4) in.value |= kSixelAttribute;
    } else if (final == 'S' && !intermediates_ && n.size() >= 4 && n[0] == 2 && n[1] == 0) {
        in.kind = DecodedInput::Kind::SixelGeometry;
        in.value = n[2];
        in.value2 = n[3];
    } else {
        return;
    }
    out.push_back(in);
}

void KeyDecoder::ss3(std::uint8_t b, std::vector<DecodedInput>& out) {
    if ((b >= '0' && b <= '9') || b == ';') {
        if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(b));
        return;
    }
    state_ = State::Ground;
    if (b < 0x20 || b > 0x7E) {
        byte(b, out);
        return;
    }
    const int code = cursorScanCode(b);
    if (code >= 0) {
        out.push_back(key(extendedKey(static_cast<std::uint8_t>(code))));
        return;
    }
    // The numeric keypad in application mode sends the characters on its keys.
    static constexpr std::string_view kKeypad = "*+,-./0123456789";  // 'j' to 'y'
    if (b >= 'j' && b <= 'y') {
        asciiKey(static_cast<std::uint8_t>(kKeypad[b - 'j']), out);
    } else if (b == 'M') {
        asciiKey('\r', out);
    } else if (b == 'X') {
        asciiKey('=', out);
    } else if (b == 'I') {
        asciiKey('\t', out);
    }
}

}  // namespace kr
