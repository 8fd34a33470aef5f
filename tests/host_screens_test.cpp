// The host's names: the one text a player writes that others see.
#include "screens/host_screens.h"

#include <gtest/gtest.h>

#include <string>

namespace kr {
namespace {

TEST(HostName, OnlyPrintableGlyphsWithinTheLength) {
    struct Case {
        std::string typed, clean;
    };
    const Case cases[] = {
        {"Aino", "Aino"},
        {"  Aino  ", "Aino"},
        {"J\x84rvi", "J\x84rvi"},  // an accented letter of the code page
        {"", ""},
        {"   ", ""},
        {"a\x1b[2J", ""},   // a control byte
        {"a\x7f", ""},      // DEL
        {"a\xdb\xdb", ""},  // block glyphs
        {std::string(kHostNameMax, 'x'), std::string(kHostNameMax, 'x')},
        {std::string(kHostNameMax + 1, 'x'), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanHostName(c.typed), c.clean) << c.typed;
}

}  // namespace
}  // namespace kr
