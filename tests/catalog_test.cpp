// The message catalogs: the .mo reader against msgfmt's own files and damaged ones, the
// choice of language, and the English catalog's completeness and fit.
#include "console/catalog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "core/language.h"
#include "core/word_lists.h"
#include "temp_files.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// The entries of a .po or .pot file (UTF-8) in file order, the header left out; a fuzzy
// entry's msgstr reads as empty, as msgfmt leaves it out.
std::vector<std::pair<std::string, std::string>> readPo(const fs::path& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::ifstream in(path);
    std::string line, id, str, *into = nullptr;
    bool fuzzy = false;
    auto flush = [&] {
        if (!id.empty()) entries.emplace_back(id, fuzzy ? "" : str);
        id.clear();
        str.clear();
        fuzzy = false;
        into = nullptr;
    };
    auto unquote = [](std::string_view q) {
        std::string out;
        for (std::size_t i = q.find('"') + 1; i + 1 < q.size(); ++i) {
            if (q[i] == '\\') {
                ++i;
                out += q[i] == 'n' ? '\n' : q[i];
            } else {
                out += q[i];
            }
        }
        return out;
    };
    while (std::getline(in, line)) {
        if (line.starts_with("#,") && line.find("fuzzy") != std::string::npos) fuzzy = true;
        if (line.starts_with("msgid ")) {
            flush();
            id = unquote(line);
            into = &id;
            if (line.starts_with("#,")) fuzzy = true;
        } else if (line.starts_with("msgstr ")) {
            str = unquote(line);
            into = &str;
        } else if (line.starts_with("\"") && into) {
            *into += unquote(line);
        } else if (line.empty()) {
            if (!id.empty()) flush();
        }
    }
    flush();
    return entries;
}

const fs::path kPo = fs::path(KR_SOURCE_DIR) / "po";

Catalog builtCatalog() {
    Catalog catalog;
    EXPECT_EQ(loadCatalog("en", catalogDirs(KR_BINARY), catalog), "");
    return catalog;
}

// msgfmt's little-endian file as the build made it, and a big-endian one made here from the
// same source: both give every translation of po/en.po, keyed on the code page 437 text.
TEST(Catalog, ReadsMsgfmtFilesOfBothByteOrders) {
    const fs::path big = fs::temp_directory_path() / "kr_catalog_test_big.mo";
    const std::string command = "sh '" + (kPo / "compile.sh").string() + "' '" +
                                (kPo / "en.po").string() + "' '" + big.string() +
                                "' --endianness=big";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Catalog little = builtCatalog();
    const Catalog bigEndian(readFile(big));
    const auto entries = readPo(kPo / "en.po");
    ASSERT_GT(entries.size(), 100u);
    EXPECT_EQ(little.size(), entries.size() + 1);  // and the header
    for (const Catalog* catalog : {&little, &bigEndian}) {
        for (const auto& [id, str] : entries)
            EXPECT_EQ(catalog->find(utf8ToCp437(id)), utf8ToCp437(str)) << id;
        EXPECT_EQ(catalog->find(""), std::nullopt) << "the header is no translation";
        EXPECT_EQ(catalog->find("(P) Poist"), std::nullopt);
        EXPECT_EQ(catalog->find("(P) Poistu!"), std::nullopt);
        EXPECT_EQ(translate(catalog, "Ei tässä"), "Ei tässä");
    }
    EXPECT_EQ(translate(nullptr, "(P) Poistu"), "(P) Poistu");
    fs::remove(big);
    fs::remove(big.string() + ".cp437.po");
    fs::remove(big.string() + ".log");
}

// A .mo made by hand: magic, revision, n, originals' table, translations' table, no hash.
std::string moFile(const std::vector<std::pair<std::string, std::string>>& entries,
                   bool bigEndian = false) {
    std::string out;
    auto word = [&](std::uint32_t w) {
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>(w >> (bigEndian ? 8 * (3 - k) : 8 * k));
    };
    const auto n = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t tables = 28, strings = tables + 16 * n;
    word(0x950412de);
    word(0);
    word(n);
    word(tables);
    word(tables + 8 * n);
    word(0);
    word(0);
    std::string pool;
    std::vector<std::uint32_t> cells;
    for (int side = 0; side < 2; ++side)
        for (const auto& entry : entries) {
            const std::string& s = side == 0 ? entry.first : entry.second;
            cells.push_back(static_cast<std::uint32_t>(s.size()));
            cells.push_back(strings + static_cast<std::uint32_t>(pool.size()));
            pool += s;
            pool += '\0';
        }
    for (std::uint32_t c : cells) word(c);
    return out + pool;
}

TEST(Catalog, AHandMadeFileReadsInEitherByteOrder) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "header"}, {"a", "A"}, {"b", std::string("B\0Bs", 4)}, {"c", ""}};
    for (bool big : {false, true}) {
        const Catalog catalog(moFile(entries, big));
        EXPECT_EQ(catalog.find("a"), "A");
        EXPECT_EQ(catalog.find("b"), "B") << "the first plural form";
        EXPECT_EQ(catalog.find("c"), "");
        EXPECT_EQ(catalog.find("d"), std::nullopt);
    }
}

// Each damage is refused with a message that says what is wrong, never read past the end.
TEST(Catalog, DamagedFilesAreRefusedWithTheReason) {
    const std::string good = moFile({{"", "h"}, {"a", "A"}, {"b", "B"}});
    auto patched = [&](std::size_t at, std::uint32_t w) {
        std::string s = good;
        for (int k = 0; k < 4; ++k)
            s[at + static_cast<std::size_t>(k)] = static_cast<char>(w >> (8 * k));
        return s;
    };
    std::string noNul = good;
    noNul.back() = 'x';
    const struct {
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"", "shorter than its header"},
        {good.substr(0, 19), "shorter than its header"},
        {patched(0, 0x12345678), "no .mo magic number"},
        {patched(4, 0x10000), "major revision 1"},
        {patched(8, 1000), "run past its end"},
        {patched(12, 0xFFFFFFF0), "run past its end"},
        {patched(16, static_cast<std::uint32_t>(good.size())), "run past its end"},
        // a table of three entries that ends one byte past the file's end
        {patched(12, static_cast<std::uint32_t>(good.size() - 3 * 8 + 1)), "run past its end"},
        {patched(16, static_cast<std::uint32_t>(good.size() - 3 * 8 + 1)), "run past its end"},
        {patched(28 + 8, 0xFFFFFFFF), "entry 1 lies outside the file"},
        {patched(28 + 12, static_cast<std::uint32_t>(good.size())), "entry 1 lies outside"},
        {noNul, "entry 2 lies outside the file or lacks its NUL"},
        // cut just after the last string's bytes: its NUL would be the one past the end
        {good.substr(0, good.size() - 1), "entry 2 lies outside the file or lacks its NUL"},
        {moFile({{"", "h"}, {"b", "B"}, {"a", "A"}}), "entry 2 is out of order"},
        {moFile({{"", "h"}, {"a", "A"}, {"a", "B"}}), "entry 2 is out of order"},
        {moFile({{"b", "B"}, {"a", "A"}}), "entry 1 is out of order"},
    };
    for (const auto& c : cases) {
        try {
            Catalog catalog(c.bytes);
            ADD_FAILURE() << "accepted, expected: " << c.reason;
        } catch (const CatalogError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << e.what() << " / expected: " << c.reason;
        }
    }
}

TEST(Catalog, AMissingOrDamagedFileIsReportedByName) {
    const fs::path dir = fs::temp_directory_path() / "kr_catalog_test_dir";
    fs::create_directories(dir / "en/LC_MESSAGES");
    Catalog catalog;
    std::string failure = loadCatalog("sv", {dir}, catalog);
    EXPECT_NE(failure.find("no catalog for the language \"sv\""), std::string::npos) << failure;
    EXPECT_NE(failure.find(dir.string()), std::string::npos) << failure;
    std::ofstream(dir / "en/LC_MESSAGES/kalmaritari.mo") << "not a catalog at all";
    failure = loadCatalog("en", {dir}, catalog);
    EXPECT_NE(failure.find("kalmaritari.mo: not a usable message catalog"), std::string::npos)
        << failure;
    fs::remove_all(dir);
}

TEST(Language, OptionThenLanguageThenTheLocaleAsGettextReadsThem) {
    const std::string_view built[] = {"en"};
    const struct {
        const char* option;
        LanguageEnvironment env;
        const char* chosen;
    } cases[] = {
        {"", {}, "fi"},
        {"en", {}, "en"},
        {"fi", {"en", "en_GB.UTF-8", nullptr, "en_US"}, "fi"},
        {"", {nullptr, nullptr, nullptr, "en_GB.UTF-8"}, "en"},
        {"", {nullptr, nullptr, nullptr, "fi_FI.UTF-8"}, "fi"},
        {"", {nullptr, nullptr, nullptr, "C.UTF-8"}, "fi"},
        {"", {nullptr, nullptr, nullptr, "de_DE"}, "fi"},
        {"", {nullptr, nullptr, "en_US", "fi_FI"}, "en"},
        {"", {nullptr, "fi_FI", "en_US", "en_US"}, "fi"},
        {"", {nullptr, "", "en@quot", "fi_FI"}, "en"},
        {"", {"de:en_AU:fi", nullptr, nullptr, "fi_FI"}, "en"},
        {"", {"sv:de", nullptr, nullptr, "en_IE"}, "en"},
        {"", {"fi", nullptr, nullptr, "en_GB.UTF-8"}, "fi"},
        {"", {"en", nullptr, nullptr, "C.UTF-8"}, "fi"},
        {"", {"en", "POSIX", nullptr, "fi_FI"}, "fi"},
        {"", {"en", nullptr, nullptr, nullptr}, "fi"},
        // Windows' display language, where the environment says nothing.
        {"", {nullptr, nullptr, nullptr, nullptr, "en"}, "en"},
        {"", {nullptr, nullptr, nullptr, nullptr, "fi"}, "fi"},
        {"", {nullptr, nullptr, nullptr, nullptr, "de"}, "fi"},
        {"", {nullptr, nullptr, nullptr, "fi_FI", "en"}, "fi"},
        {"", {nullptr, "", "", "", "en"}, "en"},
        {"", {"fi", nullptr, nullptr, nullptr, "en"}, "fi"},
        {"fi", {nullptr, nullptr, nullptr, nullptr, "en"}, "fi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseLanguage(c.option, c.env, built), c.chosen)
            << c.option << " / " << (c.env.language ? c.env.language : "-") << " / "
            << (c.env.lang ? c.env.lang : "-");
}

// Whether a text is names only, which a translation may keep: after a menu letter, every word
// starts with a capital or a digit ("(A) Tauno Pölhö", "(F) Fada: 10000", "Mk").
bool onlyNames(std::string_view text) {
    if (text.size() > 4 && text[0] == '(' && text[2] == ')') text.remove_prefix(4);
    std::istringstream words{std::string(text)};
    for (std::string word; words >> word;)
        if (!std::isupper(static_cast<unsigned char>(word[0])) &&
            !std::isdigit(static_cast<unsigned char>(word[0])))
            return false;
    return true;
}

// The catalog template is what the sources say; every one of its texts has an English
// translation (the same text only where it is names), and po/en.po holds nothing else.
TEST(EnglishCatalog, IsComplete) {
    const auto pot = readPo(kPo / "kalmaritari.pot");
    const auto en = readPo(kPo / "en.po");
    std::map<std::string, std::string> translated(en.begin(), en.end());
    ASSERT_GT(pot.size(), 100u);
    for (const auto& [id, empty] : pot) {
        const auto it = translated.find(id);
        if (it == translated.end())
            ADD_FAILURE() << "not in po/en.po: " << id;
        else if (it->second.empty())
            ADD_FAILURE() << "untranslated (or fuzzy): " << id;
        else if (it->second == id && !onlyNames(id))
            ADD_FAILURE() << "the Finnish kept as it is (only names may be): " << id;
    }
    EXPECT_EQ(en.size(), pot.size()) << "po/en.po holds texts the game no longer shows";
}

// A translation stands where its Finnish stands: a text of one row stays within 80 columns
// (and one that filled its row may fill it), a longer one takes no more rows, the blanks
// that line it up under another or start a row's text are kept, and a menu line "(X) ..."
// stays one with a letter.
TEST(EnglishCatalog, EveryTranslationFitsWhereTheFinnishStands) {
    auto rows = [](std::size_t n) { return (n + 79) / 80; };
    for (const auto& [idUtf8, strUtf8] : readPo(kPo / "en.po")) {
        const std::string id = utf8ToCp437(idUtf8), str = utf8ToCp437(strUtf8);
        SCOPED_TRACE(idUtf8 + " -> " + strUtf8);
        EXPECT_EQ(cp437ToUtf8(str), strUtf8) << "a character code page 437 lacks";
        if (id.size() <= 80) {
            EXPECT_LE(str.size(), 80u);
        } else {
            EXPECT_LE(rows(str.size()), rows(id.size()));
        }
        const auto lead = [](const std::string& s) { return s.find_first_not_of(' '); };
        // Blanks inside that start the rest on a row's column keep it on that column.
        const auto afterPadding = [](const std::string& s) {
            const std::size_t run = s.find("   ", s.find_first_not_of(' '));
            return run == std::string::npos ? run : s.find_first_not_of(' ', run) % 80;
        };
        EXPECT_EQ(afterPadding(str), afterPadding(id)) << "the padding's column";
        if (lead(id) > 1) {
            EXPECT_GT(lead(str), 1u);
        }
        EXPECT_EQ(id.ends_with(' '), str.ends_with(' ')) << "a piece joined to what follows";
        // A question's two letters stay two different letters in the same form, "(K/E)".
        const auto question = [](const std::string& s) {
            return s.size() == 5 && s[0] == '(' && s[2] == '/' && s[4] == ')' &&
                   std::isupper(static_cast<unsigned char>(s[1])) &&
                   std::isupper(static_cast<unsigned char>(s[3])) && s[1] != s[3];
        };
        if (question(id)) {
            EXPECT_TRUE(question(str));
        }
        const bool menu = id.size() > 3 && id[0] == '(' && id[2] == ')';
        if (menu) {
            ASSERT_GT(str.size(), 3u);
            EXPECT_TRUE(str[0] == '(' && str[2] == ')' &&
                        std::isupper(static_cast<unsigned char>(str[1])));
        }
    }
}

}  // namespace
}  // namespace kr::test
