// Console fonts made up on the spot, for the loader's tests and the fuzzer's seeds: every
// glyph's rows say which glyph it is, so a test can tell which one landed on a byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace kr::test {

inline std::uint8_t fixtureRow(int glyph, int y) {
    if (y == 0) return static_cast<std::uint8_t>(glyph);
    if (y == 1) return static_cast<std::uint8_t>(glyph >> 8);
    return static_cast<std::uint8_t>(glyph * 37 + y * 11);
}

struct PsfRecipe {
    int version = 2;  // 1 or 2
    int glyphs = 256;
    int width = 8, height = 16;  // PSF1 is always 8 wide
    // PSF1: the mode bits that say a table follows (0x02, or 0x04: a table with sequences).
    int psf1TableMode = 0x02;
    int psf2HeaderSize = 32;  // PSF2: a longer header ends in zeros
    // Per glyph, the characters it shows; empty for no table at all.
    std::vector<std::vector<char32_t>> table;
    // Per glyph, one sequence it also shows (skipped by the loader), when not empty.
    std::vector<std::vector<char32_t>> sequences;
};

inline void putLe(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string makePsf(const PsfRecipe& recipe) {
    std::string out;
    const bool table = !recipe.table.empty();
    const int rowBytes = (recipe.width + 7) / 8;
    if (recipe.version == 1) {
        out += "\x36\x04";
        out.push_back(
            static_cast<char>((recipe.glyphs == 512 ? 1 : 0) | (table ? recipe.psf1TableMode : 0)));
        out.push_back(static_cast<char>(recipe.height));
    } else {
        out += "\x72\xB5\x4A\x86";
        putLe(out, 0, 4);
        putLe(out, static_cast<std::uint32_t>(recipe.psf2HeaderSize), 4);
        putLe(out, table ? 1 : 0, 4);
        putLe(out, static_cast<std::uint32_t>(recipe.glyphs), 4);
        putLe(out, static_cast<std::uint32_t>(recipe.height * rowBytes), 4);
        putLe(out, static_cast<std::uint32_t>(recipe.height), 4);
        putLe(out, static_cast<std::uint32_t>(recipe.width), 4);
        out.resize(static_cast<std::size_t>(recipe.psf2HeaderSize), '\0');
    }
    for (int g = 0; g < recipe.glyphs; ++g)
        for (int y = 0; y < recipe.height; ++y)
            for (int b = 0; b < rowBytes; ++b)
                out.push_back(static_cast<char>(b == 0 ? fixtureRow(g, y) : 0));
    if (!table) return out;
    for (std::size_t g = 0; g < static_cast<std::size_t>(recipe.glyphs); ++g) {
        const std::vector<char32_t> none;
        const auto& chars = g < recipe.table.size() ? recipe.table[g] : none;
        const auto& seq = g < recipe.sequences.size() ? recipe.sequences[g] : none;
        if (recipe.version == 1) {
            for (char32_t c : chars) putLe(out, c, 2);
            if (!seq.empty()) {
                putLe(out, 0xFFFE, 2);
                for (char32_t c : seq) putLe(out, c, 2);
            }
            putLe(out, 0xFFFF, 2);
        } else {
            for (char32_t c : chars) appendUtf8(out, c);
            if (!seq.empty()) {
                out.push_back('\xFE');
                for (char32_t c : seq) appendUtf8(out, c);
            }
            out.push_back('\xFF');
        }
    }
    return out;
}

}  // namespace kr::test
