// Writes the font fuzzer's seeds: fonts made up by psf_fixtures.h, never copied ones.
//   kr_font_seeds fuzz/corpus/font_fuzz
#include <cstdio>
#include <fstream>
#include <string>

#include "raster/psf_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr_font_seeds DIR\n");
        return 2;
    }
    using kr::test::PsfRecipe;
    // Gives each of the 256 code page characters to one glyph, so glyphs must be at least 256.
    // Reversed with 512 glyphs, byte 0 goes to glyph 511 and byte 255 to glyph 256, which leaves
    // glyphs 0 to 255 without characters.
    const auto table = [](int glyphs, bool reversed) {
        std::vector<std::vector<char32_t>> t(static_cast<std::size_t>(glyphs));
        for (int b = 0; b < 256; ++b)
            t[static_cast<std::size_t>(reversed ? glyphs - 1 - b : b)].push_back(
                kr::kCp437ToUnicode[static_cast<std::size_t>(b)]);
        return t;
    };
    std::vector<std::vector<char32_t>> sequences(512);
    // In the reversed table glyph 7 has no character of its own, so its entry holds only this
    // sequence.
    sequences[7] = {U'A', U'\u0301'};
    const struct {
        const char* name;
        PsfRecipe recipe;
    } seeds[] = {
        {"psf1-256", {1, 256, 8, 16, {}, {}}},
        {"psf1-512-table", {1, 512, 8, 16, table(512, true), sequences}},
        {"psf2-256", {2, 256, 8, 16, {}, {}}},
        {"psf2-512-table", {2, 512, 8, 16, table(512, true), sequences}},
        {"psf2-256-table", {2, 256, 8, 16, table(256, false), {}}},
        {"psf2-8x8", {2, 256, 8, 8, {}, {}}},
    };
    for (const auto& s : seeds) {
        // The stream does not create DIR, which must exist already.
        std::ofstream(std::string(argv[1]) + "/" + s.name, std::ios::binary)
            << kr::test::makePsf(s.recipe);
    }
    return 0;
}
