#include "support.h"

namespace kr::test {
namespace {

std::size_t effectFrames(const HeadlessPlatform& p) {
    std::size_t n = 0;
    for (const auto& f : p.frames())
        if (f.pace.holdSeconds > 0) ++n;
    return n;
}

void expectCells(const Console& con, int row, int col, const char* utf8, int colour) {
    const std::string text = utf8ToCp437(utf8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Cell& cell = cellAt(con.grid, row, col + static_cast<int>(i));
        EXPECT_EQ(cell.ch, static_cast<std::uint8_t>(text[i]))
            << row << "," << col + static_cast<int>(i);
        EXPECT_EQ(cell.colour, colour) << row << "," << col + static_cast<int>(i);
    }
}

TEST(Title, ScreenCellByCell) {
    Rig rig;
    rig.platform.idle();
    rig.platform.press("x");
    rig.platform.press(ext(0x3B));
    rig.platform.press("u");
    const float clockAtStart = clockSeconds(rig.con);
    EXPECT_EQ(runOne(rig, ScreenId::Title), ScreenId::NewGame);
    const Console& con = rig.con;
    EXPECT_EQ(rowTrimmed(con, 1), "");
    EXPECT_EQ(rowTrimmed(con, 2), "");
    EXPECT_EQ(rowTrimmed(con, 3), std::string(31, ' ') + "KalmaRitari");
    expectCells(con, 3, 32, "KalmaRitari", 10);
    EXPECT_EQ(rowText(con, 4).substr(0, 32), std::string(32, ' '));
    EXPECT_NE(cellAt(con.grid, 4, 33).ch, ' ');
    EXPECT_EQ(cellAt(con.grid, 4, 33).colour, 10);
    for (int row = 5; row <= 9; ++row) EXPECT_EQ(rowTrimmed(con, row), "");
    expectCells(con, 10, 33, "(U) Uusi peli", 12);
    expectCells(con, 11, 33, "(I) Info", 12);
    expectCells(con, 12, 33, "(P) Poistu", 12);
    EXPECT_EQ(rowTrimmed(con, 10), std::string(32, ' ') + "(U) Uusi peli");
    for (int row = 13; row <= kRows; ++row) EXPECT_EQ(rowTrimmed(con, row), "");
    EXPECT_EQ(con.colour, 0);
    EXPECT_EQ(con.row, 13);
    EXPECT_EQ(con.col, 1);
    EXPECT_EQ(effectFrames(rig.platform), 192u);
    EXPECT_EQ(con.palette, standardPalette());
    // The title re-seeds from the clock once.
    EXPECT_EQ(con.rndState, reseededState(0x50000, clockAtStart));
}

TEST(Title, KeysTypedDuringTheWaitOrTheFlashReachTheMenu) {
    {
        Rig rig;
        rig.platform.press("I");  // ends the wait and stays queued
        EXPECT_EQ(runOne(rig, ScreenId::Title), ScreenId::Info);
    }
    {
        Rig rig;
        rig.platform.idle();
        rig.platform.pressAtFrame(100, "q");  // ignored by the menu
        rig.platform.pressAtFrame(150, "U");
        EXPECT_EQ(runOne(rig, ScreenId::Title), ScreenId::NewGame);
        EXPECT_EQ(rig.platform.scriptLeft(), 0u);
    }
}

TEST(Title, QuitQuestion) {
    const struct {
        const char* answer;
        ScreenId next;
    } cases[] = {
        {"k", ScreenId::ExitScreen},   {"K", ScreenId::ExitScreen}, {"y", ScreenId::ExitScreen},
        {" y ", ScreenId::ExitScreen}, {"N", ScreenId::Title},      {"kyllä", ScreenId::Title},
        {"yes", ScreenId::Title},      {"", ScreenId::Title},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.platform.idle();
        rig.platform.press("p");
        rig.platform.type(utf8ToCp437(c.answer));
        EXPECT_EQ(runOne(rig, ScreenId::Title), c.next) << c.answer;
        expectCells(rig.con, 14, 32, "Oletko Varma?(Y tai N. K tai E.)", 15);
        EXPECT_EQ(rowTrimmed(rig.con, 13), "");
        expectCells(rig.con, 15, 32, "? ", 15);
        EXPECT_EQ(rowText(rig.con, 15).substr(0, 31), std::string(31, ' '));
    }
}

TEST(Info, PageAndTheKeyThatClosesIt) {
    Rig rig;
    rig.platform.press("U");
    EXPECT_EQ(runOne(rig, ScreenId::Info), ScreenId::Title);
    const Console& con = rig.con;
    const struct {
        int row, colour;
        const char* text;
    } fixed[] = {
        {6, 5, "Tarina:"},
        {7, 6, "Olet suomalainen FBI:n erikoiskoulun käynyt agentti, joka on saanut potkut."},
        {8, 7, "Tämän seurauksena, sinä aloit kalmaritariksi, vannoen kostoa ihmiskunnalle."},
        {9, 8, "Apunasi aseet, huumeet ja diilerit, sinä taistelet ihmisiä vastaan!"},
        {11, 9, "Pelin toiminnot toimivat painamalla suluissa olevaa kirjainta."},
        {12, 10, "Tarkoituksena on toteuttaa diilerien sinulle tarjoamia hommia."},
        {13, 11,
         "Olet 15v,eläkkeelle jäät 100-vuotiaana. Saat aina palkkaa homman suorittamisesta"},
        {14, 12, "Rahalla voit sitten ostaa aseita, huumeita ja autoja, jotka parantavat"},
        {15, 13, "onnistumistasi!"},
    };
    for (const auto& f : fixed) {
        EXPECT_EQ(rowTrimmed(con, f.row), f.text) << f.row;
        expectCells(con, f.row, 1, f.text, f.colour);
    }
    for (int row = 1; row <= 4; ++row) {
        EXPECT_NE(rowTrimmed(con, row), "") << row;  // the credits
        EXPECT_EQ(cellAt(con.grid, row, 1).colour, row);
    }
    EXPECT_EQ(rowTrimmed(con, 1).back(), ':');
    EXPECT_EQ(rowTrimmed(con, 5), "");
    EXPECT_EQ(rowTrimmed(con, 10), "");
    EXPECT_EQ(rowTrimmed(con, 16), "");

    // The U that closed the page starts a game as soon as the title is back.
    rig.platform.clearFrames();
    EXPECT_EQ(runOne(rig, ScreenId::Title), ScreenId::NewGame);
    EXPECT_EQ(effectFrames(rig.platform), 192u);
}

TEST(Info, AKeyThatIsNoChoiceIsDroppedByTheTitle) {
    Rig rig;
    rig.platform.press("z");
    rig.platform.press("P");  // ends the title's wait; the menu reads z first and drops it
    rig.platform.type("n");
    EXPECT_EQ(runOne(rig, ScreenId::Info), ScreenId::Title);
    EXPECT_EQ(runOne(rig, ScreenId::Title), ScreenId::Title);
    expectCells(rig.con, 14, 32, "Oletko Varma?(Y tai N. K tai E.)", 15);
    EXPECT_EQ(rig.platform.scriptLeft(), 0u);
}

TEST(NewGame, NamePromptStartsTheGame) {
    Rig rig;
    rig.state.morale = 0;
    rig.platform.type("Matti, Teppo");
    rig.platform.type("");
    rig.platform.press("D");
    EXPECT_EQ(runOne(rig, ScreenId::NewGame), ScreenId::Hub);
    // The prompt as it stood while the second answer was typed.
    const FrameRecord* last = nullptr;
    for (const auto& f : rig.platform.frames())
        if (f.cursorVisible) last = &f;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(rowText(last->grid, 1).substr(0, 41), std::string(31, ' ') + "Anna nimi:");
    EXPECT_EQ(cellAt(last->grid, 1, 32).colour, 2);
    EXPECT_EQ(rowText(last->grid, 2).substr(31, 14), "? Matti, Teppo");
    EXPECT_EQ(cellAt(last->grid, 2, 34).colour, 1);
    EXPECT_EQ(rowTrimmed(last->grid, 3), "Redo from start");
    EXPECT_EQ(rowText(last->grid, 4).substr(0, 2), "? ");
    EXPECT_EQ(effectFrames(rig.platform), 384u);  // before and after the prompt

    EXPECT_EQ(rig.state.playerName, "");
    EXPECT_EQ(rig.state.money, 10000);
    EXPECT_EQ(rig.state.riskLevel, 100);
    EXPECT_EQ(runOne(rig, ScreenId::Hub), ScreenId::Dealers);
    EXPECT_EQ(rowTrimmed(rig.con, 3), "|Moraali:  0");
    EXPECT_EQ(rowTrimmed(rig.con, 4), "|Ikä: 15");
    EXPECT_EQ(rowTrimmed(rig.con, 5), "|Vuosi: 2000");
    EXPECT_EQ(rowTrimmed(rig.con, 6), "|Kuukausi: 1");
    EXPECT_EQ(rowTrimmed(rig.con, 7), "|raha: 10000");
}

TEST(NewGame, StartValuesLeaveMoraleAndDrawTries) {
    GameState state;
    state.morale = 3;
    state.drawTries = 7;
    state.weapons.fill(1);
    startNewGame(state, "Nimi");
    EXPECT_EQ(state.playerName, "Nimi");
    EXPECT_EQ(state.morale, 3);
    EXPECT_EQ(state.drawTries, 7);
    for (float w : state.weapons) EXPECT_EQ(w, 0);
    for (float m : state.members) EXPECT_EQ(m, 1);
    EXPECT_EQ(state.age, 15);
    EXPECT_EQ(state.year, 2000);
    EXPECT_EQ(state.month, 1);
    EXPECT_EQ(state.contractOdds, 0);
}

}  // namespace
}  // namespace kr::test
