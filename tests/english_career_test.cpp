// A career played in English through every kind of screen: no Finnish of the game's own shows
// on any frame, every menu letter of the English menus does what its line says, and the
// sentences built from the lists read in English order.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/language.h"
#include "core/word_lists.h"
#include "support.h"

namespace kr::test {
namespace {

// The Finnish texts of the catalog that English replaces (names it keeps are left out), in
// code page 437, at least four letters long so that no English word matches by chance.
std::set<std::string> finnishTexts(const Catalog& catalog) {
    std::set<std::string> texts;
    for (std::uint32_t i = 0; i < catalog.size(); ++i) {
        std::string fi(catalog.original(i));
        if (fi == catalog.translation(i)) continue;
        fi.erase(0, fi.find_first_not_of(" ,|"));
        while (!fi.empty() && (fi.back() == ' ' || fi.back() == '.')) fi.pop_back();
        if (fi.size() >= 4) texts.insert(fi);
    }
    return texts;
}

struct EnglishRig : Rig {
    Catalog catalog;
    std::set<std::string> finnish;
    EnglishRig() {
        EXPECT_EQ(loadCatalog("en", catalogDirs(KR_BINARY), catalog), "");
        con.catalog = &catalog;
        finnish = finnishTexts(catalog);
        EXPECT_GT(finnish.size(), 80u);
        for (const WordListSlot& slot : kWordListSlots) state.*slot.pick = 1000;
        parseWordList("John\r\nMary\r\n", state.firstNames);
        parseWordList("Smith\r\nJones\r\n", state.lastNames);
        parseWordList("because he owes me money!\r\n", state.personReasons);
        parseWordList("Volvo\r\nRover\r\n", state.carNames);
        parseWordList("because it blocks my drive!\r\n", state.carReasons);
        parseWordList("Night Owls\r\n", state.gangs);
    }
    // Every frame shown so far in the text mode, with nothing Finnish on it.
    void expectNoFinnish() {
        for (const FrameRecord& f : platform.frames()) {
            if (f.mode != DisplayMode::Text) continue;
            const std::string shown = cp437ToUtf8(screenText(f.grid));
            for (const std::string& fi : finnish)
                EXPECT_EQ(shown.find(cp437ToUtf8(fi)), std::string::npos)
                    << "\"" << cp437ToUtf8(fi) << "\" on\n"
                    << shown;
        }
        platform.clearFrames();
    }
    ScreenId run(ScreenId id) {
        try {
            return runOne(*this, id);
        } catch (const InputClosed&) {
            ADD_FAILURE() << "the script ran out on screen " << static_cast<int>(id);
            return ScreenId::End;
        }
    }
    ScreenId step(ScreenId id, std::string key) {
        platform.press(std::move(key));
        return run(id);
    }
    // Whether a row of the screen, or of a frame shown since the last check, read `line`
    // (trailing blanks aside).
    bool shows(std::string_view line) const {
        for (int r = 1; r <= kRows; ++r)
            if (rowTrimmed(con, r) == line) return true;
        for (const FrameRecord& f : platform.frames())
            for (int r = 1; r <= kRows; ++r)
                if (rowTrimmed(f.grid, r) == line) return true;
        return false;
    }
};

TEST(EnglishCareer, EveryScreenSpeaksEnglishAndEveryLetterWorks) {
    auto rig = std::make_unique<EnglishRig>();
    GameState& s = rig->state;
    rig->platform.setClock(9 * 3600 + 15 * 60 + 2.5);

    EXPECT_EQ(rig->step(ScreenId::Title, "I"), ScreenId::Info);
    EXPECT_TRUE(rig->shows(std::string(32, ' ') + "(N) New game"));
    EXPECT_EQ(rig->step(ScreenId::Info, " "), ScreenId::Title);
    EXPECT_TRUE(rig->shows("The story:"));
    EXPECT_EQ(rig->step(ScreenId::Title, "n"), ScreenId::NewGame);
    rig->platform.type("Tester");
    EXPECT_EQ(rig->run(ScreenId::NewGame), ScreenId::Hub);
    rig->expectNoFinnish();

    // The hub's letters, each to its screen and back.
    EXPECT_EQ(rig->step(ScreenId::Hub, "D"), ScreenId::Dealers);
    EXPECT_TRUE(rig->shows("(N) Next Month"));
    EXPECT_EQ(rig->step(ScreenId::Dealers, "Q"), ScreenId::Hub);
    EXPECT_TRUE(rig->shows("(E) Dealers of easy jobs."));
    EXPECT_EQ(rig->step(ScreenId::Hub, "W"), ScreenId::WeaponShop);
    EXPECT_EQ(rig->step(ScreenId::WeaponShop, "Q"), ScreenId::Hub);
    EXPECT_TRUE(rig->shows("(N) Sniper rifle: 37500"));
    EXPECT_EQ(rig->step(ScreenId::Hub, "C"), ScreenId::CarShop);
    EXPECT_EQ(rig->step(ScreenId::CarShop, "Q"), ScreenId::Hub);
    EXPECT_EQ(rig->step(ScreenId::Hub, "P"), ScreenId::Parliament);
    EXPECT_EQ(rig->step(ScreenId::Parliament, "Q"), ScreenId::Hub);
    EXPECT_TRUE(rig->shows("Welcome to the House of Parliament!"));
    EXPECT_EQ(rig->step(ScreenId::Hub, "B"), ScreenId::Bar);
    EXPECT_EQ(rig->step(ScreenId::Bar, "H"), ScreenId::Hub);  // the key stays for the hub
    EXPECT_EQ(rig->run(ScreenId::Hub), ScreenId::DrugDen);
    EXPECT_EQ(rig->step(ScreenId::DrugDen, "X"), ScreenId::Hub);  // X is no letter of the hub
    EXPECT_EQ(rig->step(ScreenId::Hub, "N"), ScreenId::MonthEnd);
    EXPECT_EQ(rig->step(ScreenId::MonthEnd, " "), ScreenId::Dealers) << "no contract taken";
    EXPECT_TRUE(rig->shows("If you want no jobs, press (N) in the dealers' menu"));
    EXPECT_EQ(rig->step(ScreenId::Dealers, "N"), ScreenId::Hub);
    EXPECT_EQ(s.contractOdds, kFreeMonthOdds);
    rig->expectNoFinnish();

    // The three offers: declined with N, then the easy one taken with Y.
    EXPECT_EQ(rig->step(ScreenId::Dealers, "M"), ScreenId::MediumOffer);
    EXPECT_EQ(rig->step(ScreenId::MediumOffer, "N"), ScreenId::Dealers);
    EXPECT_TRUE(rig->shows("(Y/N)"));
    const std::string car = entry(s.carNames, s.pickCar);
    EXPECT_TRUE(rig->shows("Destroy the " + car + ", because it blocks my drive!"));
    EXPECT_EQ(rig->step(ScreenId::Dealers, "H"), ScreenId::HardOffer);
    EXPECT_EQ(rig->step(ScreenId::HardOffer, "N"), ScreenId::Dealers);
    EXPECT_TRUE(rig->shows("Attack the Night Owls."));
    EXPECT_EQ(rig->step(ScreenId::Dealers, "E"), ScreenId::EasyOffer);
    EXPECT_EQ(rig->step(ScreenId::EasyOffer, "Y"), ScreenId::Hub);
    const std::string person =
        entry(s.firstNames, s.pickFirst) + " " + entry(s.lastNames, s.pickLast);
    EXPECT_TRUE(rig->shows("Kill " + person + ", because he owes me money!"));
    rig->expectNoFinnish();

    // A pistol, a car too dear, a parliament member, and the month end pays.
    const float money = s.money;
    EXPECT_EQ(rig->step(ScreenId::Hub, "W"), ScreenId::WeaponShop);
    EXPECT_EQ(rig->step(ScreenId::WeaponShop, "P"), ScreenId::Hub);
    EXPECT_EQ(s.money, money - 3500);
    EXPECT_EQ(rig->step(ScreenId::Hub, "C"), ScreenId::CarShop);
    rig->platform.press("E");  // Werrari: 500000
    rig->platform.press(" ");
    rig->platform.press("Q");
    EXPECT_EQ(rig->run(ScreenId::CarShop), ScreenId::Hub);
    EXPECT_TRUE(rig->shows("You cannot afford it!"));
    EXPECT_EQ(rig->step(ScreenId::Hub, "P"), ScreenId::Parliament);
    rig->platform.press("A");
    const ScreenId afterAttack = rig->step(ScreenId::Parliament, " ");
    EXPECT_TRUE(rig->shows("Mission accomplished!") ||
                rig->shows("Mission failed! You are locked up for a year for attempted murder!"));
    if (afterAttack == ScreenId::Parliament) {
        EXPECT_EQ(rig->step(ScreenId::Parliament, "Q"), ScreenId::Hub);
    }
    rig->expectNoFinnish();
    EXPECT_EQ(rig->step(ScreenId::Hub, "N"), ScreenId::MonthEnd);
    EXPECT_EQ(rig->step(ScreenId::MonthEnd, " "), ScreenId::Hub);
    EXPECT_TRUE(rig->shows("Target of the job: " + person + "."));
    rig->expectNoFinnish();

    // Quitting asks in English and takes Y.
    rig->platform.press("Q");
    rig->platform.type("y");
    EXPECT_EQ(rig->run(ScreenId::Hub), ScreenId::ExitScreen);
    EXPECT_TRUE(rig->shows("Are you sure?"));
    rig->platform.press("Q");
    rig->platform.type("Y");
    EXPECT_EQ(rig->run(ScreenId::Title), ScreenId::ExitScreen);
    EXPECT_TRUE(rig->shows(std::string(31, ' ') + "Are you sure?(Y or N.)"));
    rig->expectNoFinnish();

    // The verdict at a hundred, and the farewell.
    s.age = 100;
    s.money = 15000;
    EXPECT_EQ(rig->run(ScreenId::Hub), ScreenId::Retirement);
    EXPECT_EQ(rig->step(ScreenId::Retirement, " "), ScreenId::ExitScreen);
    EXPECT_TRUE(
        rig->shows("A fair performance. With your money you can buy a little house to retire in."));
    rig->expectNoFinnish();
    EXPECT_EQ(rig->step(ScreenId::ExitScreen, "\x1b"), ScreenId::End);
    const std::string farewell = cp437ToUtf8(screenText(currentFrame(rig->con), BlankRows::Keep));
    EXPECT_NE(farewell.find("Thank you for playing"), std::string::npos) << farewell;
    for (const std::string& fi : rig->finnish)
        EXPECT_EQ(farewell.find(cp437ToUtf8(fi)), std::string::npos) << cp437ToUtf8(fi);
}

// Every letter menu's frame tells the letters the game takes, in the language shown: each is
// on the screen in parentheses, and the focus stands on the "(" of an option. The plain
// mode's options line, the page's live region, speech and the cursor all read them there.
void expectMenusTellTheirLetters(const HeadlessPlatform& platform, int& menus) {
    for (const FrameRecord& f : platform.frames()) {
        if (f.focus.kind != FocusKind::Menu || f.mode != DisplayMode::Text) continue;
        ++menus;
        const std::string shown = screenText(f.grid);
        for (char k : f.focus.menuKeys) {
            const bool told = shown.find(std::string("(") + k + ")") != std::string::npos ||
                              shown.find(std::string("(") + k + "/") != std::string::npos ||
                              shown.find(std::string("/") + k + ")") != std::string::npos;
            EXPECT_TRUE(told) << "letter " << k << " of \"" << f.focus.menuKeys << "\" is not on\n"
                              << cp437ToUtf8(shown);
        }
        const std::string at = rowBytes(textFrame(f.grid), f.focus.row);
        const auto col = static_cast<std::size_t>(f.focus.col - 1);
        if (shown.find("/") == std::string::npos || at.find('(') != std::string::npos) {
            ASSERT_LT(col + 1, at.size()) << cp437ToUtf8(shown);
            EXPECT_EQ(at[col], '(') << cp437ToUtf8(shown);
            EXPECT_NE(f.focus.menuKeys.find(at[col + 1]), std::string::npos) << cp437ToUtf8(shown);
        }
    }
}

TEST(EnglishCareer, EveryMenuTellsTheLettersItTakes) {
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "Finnish");
        auto rig = std::make_unique<EnglishRig>();
        if (!english) rig->con.catalog = nullptr;
        int menus = 0;
        auto step = [&](ScreenId id, std::string key, ScreenId next) {
            EXPECT_EQ(rig->step(id, std::move(key)), next);
            expectMenusTellTheirLetters(rig->platform, menus);
            rig->platform.clearFrames();
        };
        step(ScreenId::Title, english ? "N" : "U", ScreenId::NewGame);
        rig->platform.type("Tester");
        EXPECT_EQ(rig->run(ScreenId::NewGame), ScreenId::Hub);
        const std::string leave = english ? "Q" : "P";
        step(ScreenId::Hub, "D", ScreenId::Dealers);
        step(ScreenId::Dealers, english ? "E" : "H", ScreenId::EasyOffer);
        step(ScreenId::EasyOffer, english ? "N" : "E", ScreenId::Dealers);
        step(ScreenId::Dealers, leave, ScreenId::Hub);
        step(ScreenId::Hub, english ? "W" : "A", ScreenId::WeaponShop);
        step(ScreenId::WeaponShop, english ? "Q" : "O", ScreenId::Hub);
        step(ScreenId::Hub, english ? "C" : "U", ScreenId::CarShop);
        step(ScreenId::CarShop, leave, ScreenId::Hub);
        step(ScreenId::Hub, english ? "P" : "E", ScreenId::Parliament);
        step(ScreenId::Parliament, leave, ScreenId::Hub);
        EXPECT_GE(menus, 7);
    }
}

}  // namespace
}  // namespace kr::test
