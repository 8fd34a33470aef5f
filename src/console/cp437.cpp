/*
 * Converts text between UTF-8 and code page 437, one character at a time. Each direction passes
 * through a Unicode code point: decodeUtf8 and unicodeToCp437 going in, kCp437ToUnicode and
 * appendUtf8 coming out.
 */
#include "console/cp437.h"

namespace kr {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9 becomes 0xC3 (0xE9 >> 6 is 3) and 0xA9 (its low six bits are 0x29).
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8ToCp437(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // The loop has no step of its own, so its end depends on decodeUtf8 moving i.
        const int b = unicodeToCp437(detail::decodeUtf8(utf8.data(), utf8.size(), i));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::string cp437ToUtf8(std::string_view bytes) {
    std::string out;
    // Where char is signed, bytes from 0x80 up would index below the table without the cast.
    for (char c : bytes) appendUtf8(out, kCp437ToUnicode[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace kr
