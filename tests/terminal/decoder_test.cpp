/*
 * Checks how KeyDecoder turns the bytes a terminal sends into DecodedInput values: keys as code
 * page 437 bytes or scan codes, Ctrl-C and Ctrl-Z, lone modifiers, and the terminal's answers to
 * queries. Tables pair input bytes with the inputs expected, built with the short helpers below.
 * One test runs all the tables through decode() and compares the results as text made by show().
 * The remaining tests call the decoder or escapeTimeoutSeconds() directly, for what a table cannot
 * express: when a sequence counts as open, what the Esc timeout changes, how long it is, and what
 * shape keys have for arbitrary bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vt/key_decoder.h"

namespace kr::test {
namespace {

using Kind = DecodedInput::Kind;

DecodedInput k(std::string key) {
    return {Kind::Key, std::move(key)};
}
// A key without a character, which takes two bytes: 0, then the scan code. x(0x3B), the F1 of the
// tables, shows as "[0 59]".
DecodedInput x(std::uint8_t scanCode) {
    return k(extendedKey(scanCode));
}
// A key of one byte, already in code page 437: b(0x84) is ä, however the terminal encoded it. The
// parameter is unsigned so that values above 0x7F can be written without a narrowing error at the
// call.
DecodedInput b(unsigned char byte) {
    return k(std::string(1, static_cast<char>(byte)));
}
// For these three only the kind counts: show() prints no key or value for them, so the empty key
// is not compared.
const DecodedInput kInterrupt{Kind::Interrupt, {}};
const DecodedInput kSuspend{Kind::Suspend, {}};
const DecodedInput kModifier{Kind::Modifier, {}};
// An answer from the terminal. What `value` holds depends on the kind: the mode's state for
// SyncMode, the flags for KeyboardFlags, 1 or 0 for a graphics OK or error, kSixelAttribute or 0
// for Attributes. Only SixelGeometry uses `value2`, as the height.
DecodedInput reply(Kind kind, int value, int value2 = 0) {
    return {kind, {}, value, value2};
}

// A font name travels in the `key` field, so code that reads `key` must look at the kind first.
DecodedInput font(const std::string& name) {
    return {Kind::FontName, name};
}

// Both sides of a comparison go through this text, so what it leaves out is not tested. A new kind
// needs a line here: without one it would print as nothing and match an input that is absent. For
// example {b('a'), kInterrupt, x(0x3B)} gives "[97][Ctrl-C][0 59]".
std::string show(const std::vector<DecodedInput>& keys) {
    std::string s;
    for (const DecodedInput& d : keys) {
        const std::string v = std::to_string(d.value);
        if (d.kind == Kind::Interrupt) s += "[Ctrl-C]";
        if (d.kind == Kind::Suspend) s += "[Ctrl-Z]";
        if (d.kind == Kind::Modifier) s += "[modifier]";
        if (d.kind == Kind::SyncMode) s += "[2026 " + v + "]";
        if (d.kind == Kind::KeyboardFlags) s += "[keyboard " + v + "]";
        if (d.kind == Kind::GraphicsAnswer) s += "[graphics " + v + "]";
        if (d.kind == Kind::Attributes) s += "[DA1 " + v + "]";
        if (d.kind == Kind::SixelGeometry)
            s += "[sixel " + v + "x" + std::to_string(d.value2) + "]";
        if (d.kind == Kind::FontName) s += "[font " + d.key + "]";
        // The other kinds have been printed above; only keys have their bytes listed.
        if (d.kind != Kind::Key) continue;
        s += "[";
        // The cast to unsigned char matters where char is signed: byte 0x84 would otherwise print
        // as -124 instead of 132.
        for (std::size_t i = 0; i < d.key.size(); ++i)
            s += (i ? " " : "") + std::to_string(static_cast<unsigned char>(d.key[i]));
        s += "]";
    }
    return s;
}

// Decodes the chunks one after the other, then lets the Esc timeout pass.
std::vector<DecodedInput> decode(const std::vector<std::string>& chunks,
                                 const GlyphSet& glyphs = {}) {
    // A new decoder for each call, so that nothing left open by one case can reach the next. The
    // character set is given before the first byte, as it decides how bytes from 0x80 up are read.
    KeyDecoder d;
    d.setGlyphs(glyphs);
    std::vector<DecodedInput> out;
    for (const std::string& c : chunks) d.feed(c, out);
    // The end of input leaves a lone Esc or a half-read sequence open; this settles it. Esc alone
    // then becomes key 27, while "\x1b[1;" comes to nothing.
    d.expire(out);
    // Holds for all inputs in the tables: after the timeout nothing may stay open, however the
    // bytes were cut.
    EXPECT_FALSE(d.pending());
    return out;
}

struct Case {
    // Not owned: it must point to a literal or to a string that outlives the row, as the static
    // names in unterminatedStrings() do.
    const char* what;
    // A std::string, not a C string, because one row holds a zero byte, which would end a C
    // string.
    std::string bytes;
    std::vector<DecodedInput> keys;
};

const std::string E = "\x1b";

// CAN, SUB and Ctrl-C inside every kind of string that never got its end: each ends it, and
// Ctrl-C then acts.
std::vector<Case> unterminatedStrings() {
    // Static because the rows keep only c_str() pointers into these strings. The vector is
    // complete before the first pointer is taken and never changes afterwards, so the pointers
    // stay valid. The names are built in the order the loops below run: starts outside, enders
    // inside, 15 in all.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const char* start : {"OSC", "DCS", "APC", "PM", "SOS"})
            for (const char* end : {"Ctrl-C", "CAN", "SUB"})
                n.push_back(std::string(end) + " in an unterminated " + start);
        return n;
    }();
    std::vector<Case> out;
    std::size_t i = 0;
    for (const char* start : {"]", "P", "_", "^", "X"})
        for (const char ender : {'\x03', '\x18', '\x1a'}) {
            std::vector<DecodedInput> keys;
            // Only Ctrl-C yields an input of its own. SUB is the same byte as Ctrl-Z, which
            // suspends when it comes outside a string, but here it just ends the string.
            if (ender == '\x03') keys.push_back(kInterrupt);
            // The "a" proves that the string has ended, since it would be swallowed otherwise, and
            // its standing alone proves that "11;x" did not leak out as keys.
            keys.push_back(b('a'));
            out.push_back({names[i++].c_str(), E + start + "11;x" + ender + "a", keys});
        }
    return out;
}

// The rows for a UTF-8 terminal. The expected list is complete: an empty one means that the bytes
// are consumed without a trace. In "\r\r\n\n" the middle CR LF counts once, so three Enters
// remain. In the kitty rows the modifier number is 1 plus a bit mask: 5 is Ctrl, so "[97;5u" gives
// byte 1 and "[99;5u" the interrupt, while "[97;2;65u" gives the text it carries, 65, and not 97.
std::vector<Case> cases() {
    using namespace scan;
    // Some literals are cut in two after a hex escape. Such an escape takes in all the hex digits
    // that follow, so "\xC3" and "a" written together would be read as the single escape \xC3a.
    return {
        // Plain characters and control keys.
        {"letters and digits", "aZ1 ~", {b('a'), b('Z'), b('1'), b(' '), b('~')}},
        {"Enter as CR", "\r", {b(13)}},
        {"Enter as LF", "\n", {b(13)}},
        {"CR LF is one Enter", "\r\n", {b(13)}},
        {"two Enters", "\r\r\n\n", {b(13), b(13), b(13)}},
        {"Backspace as DEL and BS", "\x7f\x08", {b(8), b(8)}},
        {"Tab", "\t", {b(9)}},
        {"Ctrl-letters keep their codes", "\x01\x13\x11", {b(1), b(19), b(17)}},
        {"NUL is Ctrl-2", std::string(1, '\0'), {x(kCtrlAt)}},
        {"Ctrl-C",
         "a\x03"
         "b",
         {b('a'), kInterrupt, b('b')}},
        {"Ctrl-Z", "\x1a", {kSuspend}},

        // UTF-8 into code page 437.
        {"Finnish letters", "äöåÄÖÅ", {b(0x84), b(0x94), b(0x86), b(0x8E), b(0x99), b(0x8F)}},
        {"other code page letters", "éüñß½", {b(0x82), b(0x81), b(0xA4), b(0xE1), b(0xAB)}},
        {"no-break space", "\u00A0", {b(0xFF)}},
        {"characters the code page lacks", "€a☺😀", {b('a')}},
        {"stray continuation bytes",
         "\x80\xBF"
         "a",
         {b('a')}},
        {"a broken character gives way",
         "\xC3"
         "a",
         {b('a')}},
        {"overlong and out-of-range forms", "\xC0\xAF\xE0\x80\xAF\xF5\x80\x80\x80\xFF", {}},
        {"overlong forms of a code page letter (ä in three and four bytes)",
         "\xE0\x83\xA4\xF0\x80\x83\xA4",
         {}},
        {"an encoded surrogate", "\xED\xA0\x80", {}},
        {"a character cut short", "\xE2\x82", {}},

        // Esc.
        {"Esc alone", E, {b(27)}},
        {"Esc twice", E + E, {b(27), b(27)}},
        {"Esc then Enter", E + "\r", {b(27), b(13)}},
        {"Alt and letters or digits",
         E + "x" + E + "Q" + E + "1" + E + "0",
         {x(0x2D), x(0x10), x(0x78), x(0x81)}},
        {"Alt and other characters", E + "!" + E + "ä" + "a", {b('a')}},

        // Cursor keys in the xterm, VT220, rxvt and Linux console forms.
        {"arrows",
         E + "[A" + E + "[B" + E + "[C" + E + "[D",
         {x(kUp), x(kDown), x(kRight), x(kLeft)}},
        {"arrows in application mode",
         E + "OA" + E + "OB" + E + "OC" + E + "OD",
         {x(kUp), x(kDown), x(kRight), x(kLeft)}},
        {"arrows with modifiers",
         E + "[1;5A" + E + "[1;2D" + E + "[a" + E + "Ob",
         {x(kUp), x(kLeft), x(kUp), x(kDown)}},
        {"Home",
         E + "[H" + E + "OH" + E + "[1~" + E + "[7~" + E + "[1;5H",
         {x(kHome), x(kHome), x(kHome), x(kHome), x(kHome)}},
        {"End", E + "[F" + E + "OF" + E + "[4~" + E + "[8~", {x(kEnd), x(kEnd), x(kEnd), x(kEnd)}},
        {"PgUp PgDn Ins Del",
         E + "[5~" + E + "[6~" + E + "[2~" + E + "[3~",
         {x(kPageUp), x(kPageDown), x(kInsert), x(kDelete)}},
        {"editing keys with modifiers",
         E + "[5;5~" + E + "[2$" + E + "[3^" + E + "[6@",
         {x(kPageUp), x(kInsert), x(kDelete), x(kPageDown)}},
        {"F1-F4", E + "OP" + E + "OQ" + E + "OR" + E + "OS", {x(0x3B), x(0x3C), x(0x3D), x(0x3E)}},
        {"F1-F4 in the ~ form",
         E + "[11~" + E + "[12~" + E + "[13~" + E + "[14~",
         {x(0x3B), x(0x3C), x(0x3D), x(0x3E)}},
        {"F1-F4 with modifiers",
         E + "[1;2P" + E + "[1;5S" + E + "O2Q",
         {x(0x3B), x(0x3E), x(0x3C)}},
        {"F1-F5 of the Linux console",
         E + "[[A" + E + "[[B" + E + "[[C" + E + "[[D" + E + "[[E",
         {x(0x3B), x(0x3C), x(0x3D), x(0x3E), x(0x3F)}},
        {"F5-F12",
         E + "[15~" + E + "[17~" + E + "[18~" + E + "[19~" + E + "[20~" + E + "[21~" + E + "[23~" +
             E + "[24~",
         {x(0x3F), x(0x40), x(0x41), x(0x42), x(0x43), x(0x44), x(kF11), x(kF12)}},
        {"Shift-Tab", E + "[Z", {x(kShiftTab)}},
        {"keypad in application mode",
         E + "Op" + E + "Oy" + E + "Ok" + E + "OM",
         {b('0'), b('9'), b('+'), b(13)}},
        {"CSI as a C1 character",
         "\xC2\x9B"
         "A",
         {x(kUp)}},
        {"keys reported with their codes",
         E + "[97;5u" + E + "[228u" + E + "[27;1;104~" + E + "[27;5;99~",
         {b(1), b(0x84), b('h'), kInterrupt}},

        // What is not a key is consumed whole, never leaked as letters.
        {"unknown final bytes", E + "[99z" + E + "[E" + E + "[G" + E + "Oz" + E + "[[Z", {}},
        {"device replies",
         E + "[?1;2c" + E + "[>41;354;0c" + E + "[?2026;2$y" + E + "[12;40t",
         {reply(Kind::Attributes, 0), reply(Kind::SyncMode, 2)}},

        // The answers to the start-up questions: never keys.
        {"DECRQM of mode 2026",
         E + "[?2026;1$y" + E + "[?2026;0$y" + E + "[?2026;4$y" + E + "[?25;1$y",
         {reply(Kind::SyncMode, 1), reply(Kind::SyncMode, 0), reply(Kind::SyncMode, 0)}},
        {"kitty keyboard flags",
         E + "[?0u" + E + "[?31u",
         {reply(Kind::KeyboardFlags, 0), reply(Kind::KeyboardFlags, 31)}},
        {"kitty graphics answers",
         E + "_Gi=31;OK" + E + "\\" + E + "_Gi=31;ENOENT:no such" + E + "\\" +
             "\xC2\x9FGi=31;OK\x07",
         {reply(Kind::GraphicsAnswer, 1), reply(Kind::GraphicsAnswer, 0),
          reply(Kind::GraphicsAnswer, 1)}},
        // The first number is the terminal's class (4: a VT132), not an attribute.
        {"DA1 with and without sixel",
         E + "[?63;1;2;4;6;9;15;22c" + E + "[?62;4c" + E + "[?6c" + E + "[?1;2c" + E + "[?4;6c" +
             E + "[?4c",
         {reply(Kind::Attributes, kSixelAttribute), reply(Kind::Attributes, kSixelAttribute),
          reply(Kind::Attributes, 0), reply(Kind::Attributes, 0), reply(Kind::Attributes, 0),
          reply(Kind::Attributes, 0)}},
        // xterm's answer to OSC 50 ; ?, ended by BEL or ST, or in C1; other OSC answers (a
        // colour) and a name too long to be one are dropped.
        {"font names",
         E + "]50;9x15\x07" + E + "]50;-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1" +
             E + "\\" + "\xC2\x9D" + "50;DejaVu Sans Mono:size=11\x07" + E +
             "]11;rgb:0000/0000/0000\x07" + E + "]50;" + std::string(300, 'x') + "\x07" + E +
             "]50;\x07" + "a",
         {font("9x15"), font("-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1"),
          font("DejaVu Sans Mono:size=11"), b('a')}},
        {"sixel geometry",
         E + "[?2;0;1000;1000S" + E + "[?2;3;0S" + E + "[?1;0;256S" + E + "[?2;0;640S",
         {reply(Kind::SixelGeometry, 1000, 1000)}},
        {"answers among keys",
         "a" + E + "[?2026;2$y" + "b" + E + "[?62;4c" + "\r",
         {b('a'), reply(Kind::SyncMode, 2), b('b'), reply(Kind::Attributes, kSixelAttribute),
          b(13)}},

        // Keys in the kitty keyboard protocol (every key as an escape code, with its text).
        {"kitty: letters with their text",
         E + "[97u" + E + "[97;2;65u" + E + "[97;65;65u" + E + "[228;;228u" + E + "[228;2;196u",
         {b('a'), b('A'), b('A'), b(0x84), b(0x8E)}},
        {"kitty: Enter, Tab, Backspace, Esc",
         E + "[13u" + E + "[9u" + E + "[127u" + E + "[27u" + E + "[9;2u",
         {b(13), b(9), b(8), b(27), x(kShiftTab)}},
        {"kitty: Ctrl and Alt",
         E + "[99;5u" + E + "[122;5u" + E + "[120;3u" + E + "[97;5;97u",
         {kInterrupt, kSuspend, x(0x2D), b(1)}},
        {"kitty: Shift, Ctrl and Alt alone, left and right",
         E + "[57441;2u" + E + "[57442;5u" + E + "[57443;3u" + E + "[57447u" + E + "[57448u" + E +
             "[57449u" + E + "[57453u",
         {kModifier, kModifier, kModifier, kModifier, kModifier, kModifier, kModifier}},
        {"kitty: Super, Caps Lock and media keys are no keys",
         E + "[57444;9u" + E + "[57358u" + E + "[57428u" + E + "[57450u",
         {}},
        {"kitty: the keypad",
         E + "[57399u" + E + "[57408u" + E + "[57413u" + E + "[57414u" + E + "[57419u" + E +
             "[57426u",
         {b('0'), b('9'), b('+'), b(13), x(kUp), x(kDelete)}},
        {"kitty: arrows and function keys as before",
         E + "[A" + E + "[1;2B" + E + "[13~" + E + "[P",
         {x(kUp), x(kDown), x(0x3D), x(0x3B)}},
        {"focus reports", E + "[I" + E + "[O", {}},
        {"SGR mouse reports", E + "[<0;10;5M" + E + "[<0;10;5m", {}},
        {"X10 mouse report",
         E + "[M !!" + E + "[M" +
             "\x7f\xc3\xa4"
             "a",
         {b('a')}},
        {"bracketed paste keeps the text", E + "[200~hi" + E + "[201~", {b('h'), b('i')}},
        {"OSC replies",
         E + "]11;rgb:0000/0000/0000" + E + "\\" + E +
             "]0;title\x07"
             "a",
         {b('a')}},
        {"DCS and APC strings",
         E + "P1$r0m" + E + "\\" + E + "_Gi=1;OK" + E + "\\" + E + "_other" + E + "\\",
         {reply(Kind::GraphicsAnswer, 1)}},
        {"a string ended by a new sequence", E + "]11;rg" + E + "[A", {x(kUp)}},
        {"intermediate bytes", E + "[1 q" + E + "[!p", {}},
        {"a parameter string too long", E + "[" + std::string(200, '1') + "A" + "b", {b('b')}},
        {"a sequence broken by a control", E + "[1\r" + E + "[5" + E + "[B", {b(13), x(kDown)}},
        {"a sequence cancelled",
         E + "[1\x18"
             "a",
         {b('a')}},
        {"a sequence cut short", E + "[1;", {}},
        {"mixed", "a" + E + "[Bb" + E + "OPä", {b('a'), x(kDown), b('b'), x(0x3B), b(0x84)}},
    };
}

// Typed characters in 8-bit sets: one byte each, read through the set's table.
GlyphSet latin1() {
    // The table is indexed by the byte minus 0x80. Latin-1 bytes equal their code points, so each
    // entry is its own byte value: 0xE4 is index 0x64, holds U+00E4 (ä) and comes out as key 0x84.
    std::array<char32_t, 128> upper{};
    for (int i = 0; i < 128; ++i)
        upper[static_cast<std::size_t>(i)] = static_cast<char32_t>(0x80 + i);
    return GlyphSet::eightBit(upper);
}
GlyphSet latin9() {
    std::array<char32_t, 128> upper{};
    for (int i = 0; i < 128; ++i)
        upper[static_cast<std::size_t>(i)] = static_cast<char32_t>(0x80 + i);
    // Byte 0xA4 minus 0x80 is index 0x24, and 0xA6 is index 0x26. The remaining entries stay as in
    // latin1().
    upper[0x24] = U'€';
    upper[0x26] = U'Š';
    return GlyphSet::eightBit(upper);
}

// A Case with the character set the terminal uses. The table test turns all rows into this form,
// so that one loop serves them.
struct CharsetCase {
    const char* what;
    GlyphSet glyphs;
    std::string bytes;
    std::vector<DecodedInput> keys;
};

// The same bytes mean different things by set. 0x9B starts a CSI sequence in Latin-1, and 0xC3
// 0xA4, which is ä in UTF-8, is there two characters that the code page lacks, so no key comes. In
// the last row a lone 0xE4 is the start of a UTF-8 character cut short and is dropped.
std::vector<CharsetCase> charsetCases() {
    using namespace scan;
    return {
        {"Latin-1 letters",
         latin1(),
         "\xE4\xF6\xE5\xC4\xD6\xC5",
         {b(0x84), b(0x94), b(0x86), b(0x8E), b(0x99), b(0x8F)}},
        {"Latin-1 among ASCII and arrows",
         latin1(),
         "a\xE4" + E + "[A\r",
         {b('a'), b(0x84), x(kUp), b(13)}},
        {"8-bit CSI and SS3",
         latin1(),
         "\x9B"
         "A\x8F"
         "P",
         {x(kUp), x(0x3B)}},
        {"other C1 controls and what the code page lacks",
         latin1(),
         "\x85\xA4\xFE"
         "a",
         {b('a')}},
        {"Alt and an 8-bit letter",
         latin1(),
         E + "\xE4"
             "b",
         {b('b')}},
        {"UTF-8 bytes are Latin-1 characters here", latin1(), "\xC3\xA4", {}},
        {"Ctrl-C ends an 8-bit DCS, OSC or APC and acts",
         latin1(),
         "\x90"
         "1\x03\x9D"
         "0;t\x03\x9F"
         "G\x03"
         "a",
         {kInterrupt, kInterrupt, kInterrupt, b('a')}},
        {"Latin-9 has the euro where Latin-1 has the currency sign",
         latin9(),
         "\xA4\xE4",
         {b(0x84)}},
        {"an ASCII locale reads 8-bit characters as Latin-1",
         GlyphSet::ascii(),
         "\xE4"
         "a",
         {b(0x84), b('a')}},
        {"UTF-8 unchanged", GlyphSet{}, "ä\xE4", {b(0x84)}},
    };
}

TEST(KeyDecoder, TableWholeSplitAndByteByByte) {
    std::vector<CharsetCase> all;
    // A default GlyphSet reads UTF-8, which is what the rows without a set of their own are
    // written for.
    for (const Case& c : cases()) all.push_back({c.what, GlyphSet{}, c.bytes, c.keys});
    for (const Case& c : unterminatedStrings())
        all.push_back({c.what, GlyphSet{}, c.bytes, c.keys});
    for (const CharsetCase& c : charsetCases()) all.push_back(c);
    for (const CharsetCase& c : all) {
        const std::string want = show(c.keys);
        EXPECT_EQ(show(decode({c.bytes}, c.glyphs)), want) << c.what;
        // Reads from a terminal may end anywhere, so the decoder has to carry its state from one
        // feed() to the next. For "\r\n" the cut at 1 puts the LF in a later chunk, where it must
        // still not make a second Enter. Starting at 1 and stopping before the size keeps both
        // chunks non-empty.
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
            EXPECT_EQ(show(decode({c.bytes.substr(0, cut), c.bytes.substr(cut)}, c.glyphs)), want)
                << c.what << ", split after byte " << cut;
        std::vector<std::string> bytes;
        for (char ch : c.bytes) bytes.emplace_back(1, ch);
        EXPECT_EQ(show(decode(bytes, c.glyphs)), want) << c.what << ", byte by byte";
    }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceOnlyWhileOneIsOpen) {
    KeyDecoder d;
    std::vector<DecodedInput> out;
    // All elements must have one type for the list to be deduced, hence the explicit std::string
    // around the lone UTF-8 lead byte.
    for (const std::string& open :
         {E, E + "[", E + "[1;", E + "O", std::string("\xC3"), E + "]1"}) {
        d.feed(open, out);
        EXPECT_TRUE(d.pending()) << show(out);
        // Closes what this round opened, so that the next round starts from nothing with the same
        // decoder.
        d.expire(out);
        EXPECT_FALSE(d.pending());
    }
    // A plain key, a finished arrow sequence and an Enter leave nothing open, so pending() is
    // false here without a call to expire().
    d.feed("a" + E + "[A\r", out);
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, AKeyAfterTheEscTimeoutIsAKeyOfItsOwn) {
    KeyDecoder d;
    std::vector<DecodedInput> out;
    d.feed(E, out);
    // An Esc cannot be reported at once, since it may be the first byte of a sequence.
    EXPECT_TRUE(out.empty());
    d.expire(out);
    // Fed before the timeout these two bytes would have completed the Up arrow; after it they are
    // the plain keys "[" and "A".
    d.feed("[A", out);
    EXPECT_EQ(show(out), show({b(27), b('['), b('A')}));
}

TEST(KeyDecoder, TheEscTimeoutFromESCDELAYOrTheSession) {
    struct Row {
        const char* escdelay;
        bool remote;
        double seconds;
    };
    // The variable counts in milliseconds: "250" gives 0.25 s, locally and remotely alike. Unset,
    // empty, negative or with letters after the number, it gives way to the default, 0.045 s
    // locally and 0.4 s in a remote session. "0" is accepted as no wait, and a huge value is held
    // to 10 s.
    const Row rows[] = {
        {nullptr, false, 0.045}, {nullptr, true, 0.4},   {"", true, 0.4},
        {"250", false, 0.25},    {"250", true, 0.25},    {"0", false, 0.0},
        {"99999999", false, 10}, {"12ms", false, 0.045}, {"-5", true, 0.4},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(escapeTimeoutSeconds(r.escdelay, r.remote), r.seconds)
            << (r.escdelay ? r.escdelay : "(unset)") << (r.remote ? " remote" : " local");
}

TEST(KeyDecoder, EveryKeyIsOneByteOrCodeZeroAndAScanCode) {
    // Whatever arrives, keys keep the game's shape: one byte (never 0), or 0 and one byte.
    std::string junk;
    // A fixed formula, so that a failure can be repeated. The i / 13 term shifts the pattern
    // slowly; without it the low byte would repeat every 256 steps. The product stays near 32
    // million at most, well within an int.
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919 + i / 13) & 0xFF));
    KeyDecoder d;
    std::vector<DecodedInput> out;
    d.feed(junk, out);
    d.expire(out);
    // Without any output the loop below would check nothing and pass.
    EXPECT_FALSE(out.empty());
    for (const DecodedInput& in : out) {
        // Other kinds are not keys of the game and need not have this shape: a font name has any
        // length.
        if (in.kind != Kind::Key) continue;
        ASSERT_TRUE(in.key.size() == 1 || in.key.size() == 2);
        if (in.key.size() == 1) {
            // A leading 0 announces a scan code, so a single 0 would be a key with its second half
            // absent. That is why the NUL byte is expected as x(kCtrlAt).
            EXPECT_NE(in.key[0], '\0');
        } else {
            EXPECT_EQ(in.key[0], '\0');
        }
    }
}

}  // namespace
}  // namespace kr::test
