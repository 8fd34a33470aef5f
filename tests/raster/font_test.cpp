/*
 * Checks the reading of console fonts at three levels: parsePsfFont on bytes in memory,
 * loadFontFile on files, and chooseFont and loadDefaultFont, which pick a font and word the
 * warning. The fonts come mostly from makePsf, and expectGlyph tells by their rows which glyph
 * ended up on a byte. fallbackFont is the yardstick for characters a font lacks and for fonts that
 * are refused. File tests build their inputs in a TempDir; the last two need the installed system
 * font and are skipped without it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console/cp437.h"
#include "platform/raster/font_file.h"
#include "platform/raster/raster.h"
#include "raster/psf_fixtures.h"

namespace kr::test {
namespace {

// For bytes that must parse. The checks are EXPECT because gtest's ASSERT returns without a value,
// which does not compile in a function that returns a font.
Font8x16 parsed(const std::string& bytes) {
    Font8x16 font;
    std::string error;
    EXPECT_TRUE(parsePsfFont(bytes, font, error)) << error;
    EXPECT_EQ(error, "");
    return font;
}

// Rows 0 and 1 of a fixture glyph hold the low and high byte of its number, so glyph 300 starts
// with 44 and 1 and cannot pass for glyph 44. ASSERT leaves only this helper at the first wrong
// row; a caller's loop goes on.
void expectGlyph(const Font8x16& font, int byte, int glyph) {
    for (int y = 0; y < 16; ++y)
        ASSERT_EQ(font.rows[static_cast<std::size_t>(byte)][static_cast<std::size_t>(y)],
                  fixtureRow(glyph, y))
            << "byte " << byte << " should show glyph " << glyph;
}

TEST(PsfFont, WithoutTableGlyphsAreInCodePageOrder) {
    for (int version : {1, 2})
        for (int glyphs : {256, 512}) {
            PsfRecipe recipe;
            recipe.version = version;
            recipe.glyphs = glyphs;
            const Font8x16 font = parsed(makePsf(recipe));
            for (int b = 0; b < 256; ++b) expectGlyph(font, b, b);
        }
}

// A font in its own order: the table, not the position, says which glyph a byte shows.
// A PSF1 font says it has a table by either mode bit; a PSF2 header may be longer than 32.
TEST(PsfFont, UnicodeTableMapsCodePageBytesToGlyphs) {
    const struct {
        int version, psf1TableMode, psf2HeaderSize;
    } kinds[] = {{1, 0x02, 32}, {1, 0x04, 32}, {1, 0x06, 32}, {2, 0x02, 32}, {2, 0x02, 48}};
    for (const auto& kind : kinds) {
        const int version = kind.version;
        SCOPED_TRACE("version " + std::to_string(version) + ", mode " +
                     std::to_string(kind.psf1TableMode) + ", header " +
                     std::to_string(kind.psf2HeaderSize));
        PsfRecipe recipe;
        recipe.version = version;
        recipe.psf1TableMode = kind.psf1TableMode;
        recipe.psf2HeaderSize = kind.psf2HeaderSize;
        recipe.glyphs = 512;
        recipe.table.resize(512);
        recipe.sequences.resize(512);
        // Character g goes to glyph 400 - g: 'A' (65) to 335, byte 0xFF to 145. The places lie on
        // both sides of 256, so a glyph number cut to eight bits would show.
        for (int g = 0; g < 256; ++g)
            recipe.table[static_cast<std::size_t>(300 - g + 100)].push_back(
                kCp437ToUnicode[static_cast<std::size_t>(g)]);
        // A second glyph for 'A' comes later and loses; 'B' appears only inside a sequence.
        recipe.table[450].push_back(U'A');
        const std::size_t glyphOfB = 400 - 'B';
        recipe.table[glyphOfB].clear();
        recipe.sequences[glyphOfB] = {U'B', U'\u0301'};
        // Ä is also shown by an earlier glyph next to another character.
        recipe.table[3] = {U'x', U'Ä'};
        const Font8x16 font = parsed(makePsf(recipe));
        for (int b = 0; b < 256; ++b) {
            if (b == 0 || b == 'B' || b == 0x8E || b == 'x' || b == ' ' || b == 0xFF) continue;
            expectGlyph(font, b, 400 - b);
        }
        // Glyph 3 comes before the characters' regular places, 280 for 'x' and 258 for Ä, and the
        // first glyph listed for a character wins.
        expectGlyph(font, 'x', 3);
        expectGlyph(font, 0x8E, 3);  // Ä
        // Byte 0 shows as a blank: the space's glyph. B is not in the table: the game's own.
        expectGlyph(font, 0, 400 - ' ');
        EXPECT_EQ(font.rows['B'], fallbackFont().rows['B']) << "version " << version;
    }
}

TEST(PsfFont, FontsThatDoNotFitAreRefusedWithAReason) {
    const auto psf = [](auto change) {
        PsfRecipe recipe;
        change(recipe);
        return makePsf(recipe);
    };
    std::string psf2 = psf([](PsfRecipe&) {});
    // Overwrites one four-byte header field, lowest byte first as putLe writes it, and leaves the
    // rest valid. Offset 8 holds the header size, 16 the glyph count and 20 the bytes per glyph.
    const auto patched = [&](std::size_t at, std::uint32_t v) {
        std::string s = psf2;
        for (int i = 0; i < 4; ++i)
            s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // Each reason is only a piece of the expected message. The PSF1 cut leaves 4084 of 4100 bytes,
    // one glyph short of 256; the PSF2 cuts stop one byte short of the header's end and of the
    // last glyph's.
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"", "not a PSF1 or PSF2 font"},
        {"hello world, not a font at all", "not a PSF1 or PSF2 font"},
        {"\x36\x04\x00", "cut short"},
        {psf([](PsfRecipe& s) {
             s.version = 1;
             s.height = 14;
         }),
         "14 rows high"},
        {psf([](PsfRecipe& s) { s.version = 1; }).substr(0, 4 + 255 * 16), "cut short"},
        {psf2.substr(0, 31), "cut short"},
        {psf([](PsfRecipe& s) { s.width = 9; }), "9x16"},
        {psf([](PsfRecipe& s) { s.height = 8; }), "8x8"},
        {psf([](PsfRecipe& s) { s.glyphs = 255; }), "fewer than 256"},
        {psf2.substr(0, psf2.size() - 1), "cut short"},
        {patched(20, 32), "32 bytes"},
        {patched(8, 16), "cut short"},
        {patched(8, 0xFFFFFFF0), "cut short"},
        {patched(16, 0xFFFFFFFF), "cut short"},  // glyph count times size past any file
    };
    for (const auto& c : cases) {
        // Starting from a filled font makes a partly written result visible in the last check.
        Font8x16 font = fallbackFont();
        std::string error;
        EXPECT_FALSE(parsePsfFont(c.bytes, font, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(font.rows, fallbackFont().rows) << "a refused font leaves the font as it was";
    }
}

TEST(PsfFont, TableCutShortStillLoads) {
    PsfRecipe recipe;
    recipe.table.resize(256);
    for (int g = 0; g < 256; ++g)
        recipe.table[static_cast<std::size_t>(g)].push_back(
            kCp437ToUnicode[static_cast<std::size_t>(g)]);
    const std::string full = makePsf(recipe);
    // Each of the 256 entries takes at least two bytes, a character and its end mark, so the table
    // is at least 512 bytes long and a cut of 300 leaves the glyphs whole. Characters whose
    // entries are gone get the game's own glyph.
    const Font8x16 font = parsed(full.substr(0, full.size() - 300));
    expectGlyph(font, 'A', 'A');
    EXPECT_EQ(font.rows[0xFE], fallbackFont().rows[0xFE]);  // its entry was cut off
}

// --- files ---

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // The process id keeps test programs running at the same time apart, and the test name
        // keeps tests in one program apart. current_test_info() is null outside a running test, so
        // a TempDir must be made inside one.
        path = std::filesystem::temp_directory_path() /
               ("kr_font_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    // Both branches finish the file before the path is returned: gzclose writes the remaining
    // compressed data and the trailer, and the unnamed ofstream closes at the end of its
    // statement.
    std::string write(const std::string& name, const std::string& bytes, bool gzip) const {
        const std::string p = (path / name).string();
        if (gzip) {
            gzFile f = gzopen(p.c_str(), "wb");
            gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
            gzclose(f);
        } else {
            std::ofstream(p, std::ios::binary) << bytes;
        }
        return p;
    }
};

TEST(FontFile, PlainAndGzippedFilesLoadAlike) {
    TempDir dir;
    PsfRecipe recipe;
    recipe.glyphs = 512;
    const std::string bytes = makePsf(recipe);
    for (bool gzip : {false, true}) {
        Font8x16 font;
        std::string error;
        ASSERT_TRUE(loadFontFile(dir.write(gzip ? "f.psf.gz" : "f.psf", bytes, gzip), font, error))
            << error;
        for (int b = 0; b < 256; ++b) expectGlyph(font, b, b);
    }
}

TEST(FontFile, UnusableFilesGiveOneLineNamingTheFile) {
    TempDir dir;
    // Keeps the first half of a good gzip file, so the stream starts properly and then breaks off.
    // It is written below with gzip off, since compressing it again would make a whole gzip file.
    const std::string truncatedGzip = [&] {
        const std::string p = dir.write("t.gz", makePsf({}), true);
        std::ifstream in(p, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), {});
        return s.substr(0, s.size() / 2);
    }();
    const std::string cases[] = {
        (dir.path / "missing.psf").string(),
        dir.path.string(),  // a directory
        dir.write("empty.psf", "", false),
        dir.write("short.gz", truncatedGzip, false),
        dir.write("big.psf", std::string(3 << 20, 'x'), false),
        dir.write("small.psf.gz",
                  makePsf({.version = 1, .height = 8, .table = {}, .sequences = {}}), true),
        // Opening a FIFO would hold the start until someone writes to it.
        [&] {
            const std::string p = (dir.path / "fifo.psf").string();
            EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
            return p;
        }(),
    };
    for (const std::string& path : cases) {
        Font8x16 font;
        std::string error;
        EXPECT_FALSE(loadFontFile(path, font, error)) << path;
        // rfind from position 0 matches only at the very start, so the message must begin with the
        // path.
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A --font that cannot be used gives way to the default font, and only where there is none
// to the game's own 8x8 set; the one-line warning names the file and what stands in.
TEST(FontFile, UnusableFontFallsBackToTheDefaultThenTheGamesOwnSet) {
    TempDir dir;
    PsfRecipe other;
    other.glyphs = 512;  // a font of its own, told apart by its glyph order
    const std::string defaultFont = dir.write("default.psf", makePsf(other), false);
    const std::string missing = (dir.path / "missing.psf").string();
    const std::string small = dir.write(
        "small.psf", makePsf({.version = 1, .height = 8, .table = {}, .sequences = {}}), false);
    const std::string notPsf = dir.write("text.psf", "not a font at all", false);
    // An empty option means that no font was asked for. The defaults are tried in order: in the
    // first case the missing one is passed over for defaultFont. A warning is due when the option
    // fails or no default can be used, so an empty option with a good default gives none.
    const struct {
        std::string option;
        std::vector<std::string> defaults;
        bool ownSet;
        std::string warned;  // in the warning: empty for none
    } cases[] = {
        {missing, {missing, defaultFont}, false, "using the default font " + defaultFont},
        {small, {defaultFont}, false, "using the default font"},
        {notPsf, {defaultFont}, false, "text.psf"},
        {missing, {}, true, "missing.psf"},
        {missing, {notPsf}, true, "using the game's own 8x8 characters"},
        {"", {missing}, true, "no console font found"},
        {"", {defaultFont}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option + " then " + std::to_string(c.defaults.size()) + " defaults");
        std::string warning;
        const Font8x16 font = chooseFont(c.option, c.defaults, warning);
        if (c.ownSet) {
            EXPECT_EQ(font.rows, fallbackFont().rows);
        } else {
            Font8x16 want;
            std::string error;
            ASSERT_TRUE(loadFontFile(defaultFont, want, error)) << error;
            EXPECT_EQ(font.rows, want.rows);
        }
        if (c.warned.empty())
            EXPECT_EQ(warning, "");
        else
            EXPECT_NE(warning.find(c.warned), std::string::npos) << warning;
        EXPECT_EQ(warning.find('\n'), std::string::npos);
    }

    std::string warning;
    const Font8x16 chosen = loadDefaultFont(dir.write("ok.psf", makePsf({}), false), warning);
    EXPECT_EQ(warning, "");
    expectGlyph(chosen, 'A', 'A');
}

// A console font that is there but cannot be opened (no descriptor left) is named with what
// failed, not taken for a missing package.
TEST(FontFile, AnInstalledFontThatCannotBeOpenedSaysWhy) {
    if (!std::filesystem::exists(kDefaultFontPaths[0]))
        GTEST_SKIP() << "console-data not installed";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The lowered limit has to stay in a child process, or later tests could not open files. The
    // child runs the loader, sends its warning back through the pipe and leaves by _exit, which
    // skips the rest of the test program.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // pipe() takes the lowest free numbers, so those below fds[1] are in use and a limit of
        // fds[1] + 1 leaves none for a new file. With the pipe on 3 and 4 the limit is 5.
        // Descriptors already open keep working, the pipe among them.
        const rlimit none{static_cast<rlim_t>(fds[1] + 1), static_cast<rlim_t>(fds[1] + 1)};
        ::setrlimit(RLIMIT_NOFILE, &none);
        std::string warning;
        loadDefaultFont("", warning);
        [[maybe_unused]] const ssize_t n = ::write(fds[1], warning.data(), warning.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent's own write end is closed first, since read reports the end only when no writer
    // is left. Reading before waitpid lets the child finish writing whatever the length of the
    // warning.
    std::string warning;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        warning.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(warning, std::string("console font ") + kDefaultFontPaths[0] +
                           ": Too many open files; using the game's own 8x8 characters");
}

TEST(FontFile, SystemConsoleFontIsFoundWhenInstalled) {
    if (!std::filesystem::exists(kDefaultFontPaths[0]))
        GTEST_SKIP() << "console-data not installed";
    std::string warning;
    const Font8x16 font = loadDefaultFont("", warning);
    EXPECT_EQ(warning, "");
    EXPECT_NE(font.rows['A'], fallbackFont().rows['A']);
    EXPECT_EQ(font.rows[' '], (std::array<std::uint8_t, 16>{}));
}

}  // namespace
}  // namespace kr::test
