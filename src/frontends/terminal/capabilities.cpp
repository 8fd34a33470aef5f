// What the terminal can do, from its terminfo entry (libtinfo) rather than from guesses about
// the name in TERM. Only COLORTERM adds to it: terminfo has no common way to say that a
// 256-colour terminal also takes 24-bit colour.
#include "frontends/terminal/capabilities.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontends/terminal/terminal.h"
#include "platform/os/os.h"
#include "platform/vt/key_decoder.h"

// Last: term.h defines macros with common names (bell, lines, columns).
#include <curses.h>
#include <term.h>

namespace kr {

namespace {

// A string capability without its padding ("$<5>"); "" when the entry lacks it.
std::string stringCap(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
}

bool flagCap(const char* name) {
    return tigetflag(const_cast<char*>(name)) > 0;
}

}  // namespace

GlyphSet glyphSetOf(const std::string& codeset) {
    return glyphSetNamed(codeset, os::upperHalfOf);
}

GlyphSet localeGlyphSet() {
    return glyphSetOf(os::localeCodeset());
}

GlyphSet terminalGlyphs() {
    return localeGlyphSet();
}

ColourDepth colourDepthFor(int colours, bool rgbFlag, const char* colorterm) {
    const std::string ct = colorterm ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit") return ColourDepth::Direct;
    if (rgbFlag || colours >= 0x1000000) return ColourDepth::Direct;
    if (colours >= 256) return ColourDepth::Palette256;
    if (colours >= 16) return ColourDepth::Ansi16;
    if (colours >= 8) return ColourDepth::Ansi8;
    return ColourDepth::None;
}

void chooseQuestions(TermCaps& caps, std::string_view term, bool multiplexer, bool xterm) {
    const bool st = term == "st" || term.starts_with("st-");
    // tmux and GNU screen name themselves in TERM even where their variables are not passed
    // on (over SSH), and neither passes an APC string on to the terminal.
    const bool between = multiplexer || term.starts_with("screen") || term.starts_with("tmux");
    caps.askModes = !st;
    caps.askGraphics = !st && !between;
    // A multiplexer keeps the question to itself; other terminals may take OSC 50 for a font
    // to set.
    caps.askFont = !between && (xterm || term.starts_with("rxvt"));
}

bool isCoreXFont(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.starts_with("-")) return true;
    if (name == "fixed" || name == "variable") return true;
    // The misc-fixed aliases: WxH, then a weight or slant such as "bold" or "ko".
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
        return i > from;
    };
    if (!digits() || i >= name.size() || name[i] != 'x') return false;
    ++i;
    if (!digits()) return false;
    for (; i < name.size(); ++i)
        if (name[i] < 'a' || name[i] > 'z') return false;
    return true;
}

namespace {

bool readEntry(TermCaps& caps, std::string& error) {
    const char* term = std::getenv("TERM");
    int status = 0;
    if (term == nullptr || *term == '\0' || setupterm(term, -1, &status) != OK) {
        // No entry: assume the common ground of today's terminals, without the extras.
        caps = TermCaps{};
        caps.depth = colourDepthFor(16, false, std::getenv("COLORTERM"));
        return true;
    }
    TERMINAL* entry = cur_term;
    const bool canMove = !stringCap("cup").empty();
    caps.depth = colourDepthFor(tigetnum(const_cast<char*>("colors")), flagCap("RGB"),
                                std::getenv("COLORTERM"));
    caps.bce = flagCap("bce");
    caps.ech = !stringCap("ech").empty();
    caps.enterScreen = stringCap("smcup");
    caps.leaveScreen = stringCap("rmcup");
    if (const std::string s = stringCap("civis"); !s.empty()) caps.hideCursor = s;
    if (const std::string s = stringCap("cnorm"); !s.empty()) caps.showCursor = s;
    caps.wrapOff = stringCap("rmam");
    caps.wrapOn = stringCap("smam");
    if (const std::string s = stringCap("sgr0"); !s.empty()) caps.resetAttributes = s;
    caps.bottomRightScrolls = flagCap("am") && !flagCap("xenl") && caps.wrapOff.empty();
    del_curterm(entry);
    if (!canMove) {
        error = std::string("the terminal type \"") + term +
                "\" cannot place the cursor; set TERM to the type of your terminal";
        return false;
    }
    return true;
}

}  // namespace

bool readTerminalCaps(TermCaps& caps, std::string& error) {
    const bool remote =
        std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
    const double escapeSeconds = escapeTimeoutSeconds(std::getenv("ESCDELAY"), remote);
    const bool read = readEntry(caps, error);
    caps.escapeSeconds = escapeSeconds;
    caps.glyphs = localeGlyphSet();
    // Over a slow link the answers take a round trip or more; later ones are still taken.
    caps.askSeconds = remote ? 0.5 : 0.1;
    const char* term = std::getenv("TERM");
    chooseQuestions(caps, term ? term : "",
                    std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr,
                    std::getenv("XTERM_VERSION") != nullptr);
    return read;
}

}  // namespace kr
