// The key decoder on arbitrary terminal input: it never crashes, every key has the game's
// shape, and how the bytes are split into reads changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/vt/key_decoder.h"

namespace {

void check(const std::vector<kr::DecodedInput>& inputs) {
    for (const kr::DecodedInput& in : inputs) {
        // xterm's answer to the font query carries the font's name, kept to an OSC string's
        // bound; the other answers, signals and modifiers carry no text.
        if (in.kind == kr::DecodedInput::Kind::FontName) {
            if (in.key.size() > 256) std::abort();
            continue;
        }
        if (in.kind != kr::DecodedInput::Kind::Key) {
            if (!in.key.empty()) std::abort();
            continue;
        }
        if (in.key.size() == 1 && in.key[0] != '\0') continue;
        if (in.key.size() == 2 && in.key[0] == '\0') continue;
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets how the rest is cut into reads, and the terminal's character set.
    const std::size_t step = 1 + data[0] % 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    static const kr::GlyphSet kSets[3] = {kr::GlyphSet{}, kr::GlyphSet::ascii(), [] {
                                              std::array<char32_t, 128> latin1{};
                                              for (int i = 0; i < 128; ++i)
                                                  latin1[static_cast<std::size_t>(i)] =
                                                      static_cast<char32_t>(0x80 + i);
                                              return kr::GlyphSet::eightBit(latin1);
                                          }()};
    const kr::GlyphSet& glyphs = kSets[(data[0] >> 4) % 3];

    kr::KeyDecoder whole;
    whole.setGlyphs(glyphs);
    std::vector<kr::DecodedInput> a;
    whole.feed(bytes, a);
    whole.expire(a);
    check(a);

    kr::KeyDecoder pieces;
    pieces.setGlyphs(glyphs);
    std::vector<kr::DecodedInput> b;
    for (std::size_t at = 0; at < bytes.size(); at += step) pieces.feed(bytes.substr(at, step), b);
    pieces.expire(b);
    if (a != b || pieces.pending()) std::abort();

    // A pause (the Esc timeout) anywhere still leaves well-formed keys and an idle decoder.
    kr::KeyDecoder paused;
    paused.setGlyphs(glyphs);
    std::vector<kr::DecodedInput> c;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        paused.feed(bytes.substr(at, step), c);
        if ((at / step) % 3 == 2) paused.expire(c);
    }
    paused.expire(c);
    check(c);
    if (paused.pending()) std::abort();
    return 0;
}
