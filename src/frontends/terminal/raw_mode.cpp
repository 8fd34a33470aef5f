#include "frontends/terminal/raw_mode.h"

#include <cerrno>

#include "platform/vt/images/images.h"

namespace kr::term {

termios rawModes(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK    // a break reaches us (as NUL) rather than vanishing...
                               | BRKINT  // ...and does not send SIGINT behind the game's back
                               | PARMRK  // no 0xFF 0x00 marks before bytes with parity errors
                               | ISTRIP  // keep the eighth bit: UTF-8 and Alt need it
                               | INLCR   // a LF stays LF...
                               | IGNCR   // ...a CR is not dropped...
                               | ICRNL   // ...nor turned into LF: Enter is CR, as the game expects
                               | IXON);  // Ctrl-S and Ctrl-Q are keys, not flow control
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes go out as written: no LF -> CR LF
    raw.c_lflag &= ~static_cast<tcflag_t>(
        ECHO        // the game echoes what it wants echoed
        | ECHONL    // not even a LF
        | ICANON    // keys arrive at once, not a line at a time
        | ISIG      // Ctrl-C and Ctrl-Z arrive as bytes; the game acts on them itself
        | IEXTEN);  // no Ctrl-V literal-next or other extensions
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;   // eight data bits, no parity
    raw.c_cc[VMIN] = 1;   // a read returns as soon as one byte is there...
    raw.c_cc[VTIME] = 0;  // ...and has no timer: the waits keep their own deadlines
    return raw;
}

bool setModes(int fd, const termios& modes, int when) {
    for (;;) {
        if (::tcsetattr(fd, when, &modes) == 0) return true;
        if (errno != EINTR) return false;
    }
}

std::string questionBytes(const TermCaps& caps) {
    std::string s;
    if (caps.askModes) s += "\x1b[?2026$p\x1b[?u";
    if (caps.askGraphics) s += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (caps.askFont) s += "\x1b]50;?\x07";
    s += "\x1b[c";
    return s;
}

std::string enterScreenBytes(const TermCaps& caps) {
    std::string s = caps.enterScreen;
    s += caps.hideCursor;
    s += caps.wrapOff;
    s += kResetAttributes;
    if (caps.kittyKeyboard) s += kPushKeyboardFlags;
    return s;
}

std::string leaveScreenBytes(const TermCaps& caps, bool frameOpen) {
    std::string s;
    if (caps.kittyKeyboard) s += kPopKeyboardFlags;
    if (caps.images == ImageProtocol::Kitty) s += kKittyDeleteAll;
    if (caps.syncOutput && frameOpen) s += kSyncEnd;  // a whole frame ended its own
    s += caps.resetAttributes;
    // What the game drew goes, and the cursor starts a line: a terminal without an alternate
    // screen, or with it turned off (GNU screen's default), shows this to the shell.
    s += "\x1b[H\x1b[2J";
    s += caps.wrapOn;
    s += caps.showCursor;
    s += caps.leaveScreen;
    return s;
}

}  // namespace kr::term
