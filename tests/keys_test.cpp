#include "console/keys.h"

#include <gtest/gtest.h>

namespace kr::test {
namespace {

// Every front end reads Alt and Ctrl through these: the PC's codes, written out as it sent them.
TEST(PcKeyboard, AltAndCtrlWithACharacterKey) {
    const std::string kNul = extendedKey(scan::kCtrlAt);
    const struct {
        char c;
        int alt;  // 0: Alt gives nothing
        std::string ctrl;
    } cases[] = {
        {'q', 0x10, "\x11"}, {'p', 0x19, "\x10"}, {'a', 0x1E, "\x01"}, {'l', 0x26, "\x0C"},
        {'z', 0x2C, "\x1A"}, {'m', 0x32, "\x0D"}, {'Q', 0x10, "\x11"}, {'M', 0x32, "\x0D"},
        {'1', 0x78, ""},     {'2', 0x79, kNul},   {'9', 0x80, ""},     {'0', 0x81, ""},
        {'-', 0x82, ""},     {'=', 0x83, ""},     {'@', 0, kNul},      {';', 0, ""},
        {'[', 0, ""},        {',', 0, ""},        {' ', 0, ""},        {'\0', 0, ""},
        {'!', 0, ""},        {'\x7F', 0, ""},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(altScanCode(k.c), k.alt) << int(k.c);
        EXPECT_EQ(ctrlKey(k.c), k.ctrl) << int(k.c);
    }
    static_assert(altScanCode('w') == 0x11 && altScanCode('n') == 0x31);
}

}  // namespace
}  // namespace kr::test
