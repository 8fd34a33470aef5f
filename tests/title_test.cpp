/*
 * Runs the title, info and new-game screens one at a time on a scripted headless platform and
 * compares the text and colours each leaves with an expected copy. A test queues its keys first
 * and then calls runOne, which plays one screen and returns the one to go to next. A second runOne
 * on the same rig goes on with the keys still unread, which the Info tests rely on: the key that
 * closes the page is read again by the title. The last test calls startNewGame directly, without a
 * platform.
 */
#include "support.h"

namespace kr::test {
namespace {

const std::string kTitleScreen = screen(R"(


                               KalmaRitari
                                KalmaRitari-projektin tuotantoa





                                (U) Uusi peli
                                (I) Info
                                (P) Poistu
)");
// One character per cell of kTitleScreen, giving its colour. The indent before the words is
// coloured too, so each run starts in the first column and the two blocks must be changed
// together.
const std::string kTitleColours = screen(R"(


AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA
AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA





CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC
CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC
CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC
)");

// The title with the quit question under the menu and the answer typed, all in white from
// the first column on.
struct Asked {
    std::string text, colours;
};
Asked askedScreen(const std::string& answer) {
    const std::string question = std::string(31, ' ') + "Oletko Varma?(Y tai N. K tai E.)";
    std::string answerRow = std::string(31, ' ') + "? " + answer;
    // With an empty answer the row would end in the space after the question mark. That mark
    // stands at index 31, so the erase starts at 32 and keeps it. Since the mark is always there,
    // find_last_not_of cannot come back with npos.
    answerRow.erase(answerRow.find_last_not_of(' ') + 1);
    // The title's last row already ends in a newline, so the extra one makes row 13 blank and puts
    // the question on row 14 and the answer on row 15.
    return {kTitleScreen + "\n" + question + "\n" + answerRow + "\n",
            kTitleColours + "\n" + painted(question, 15) + "\n" + painted(answerRow, 15) + "\n"};
}

TEST(Title, ScreenCellByCell) {
    Rig rig;
    // The idle entry stands for the title's opening wait, so the keys after it are left for the
    // menu. It passes over x and F1 (0x3B) and acts on u, in lower case here.
    rig.platform.idle();
    rig.platform.press("x");
    rig.platform.press(ext(0x3B));
    rig.platform.press("u");
    // Read before the run, because the expected seed is worked out from the time at which the
    // title started.
    const float clockAtStart = clockSeconds(rig.con);
    EXPECT_EQ(runOne(rig, ScreenId::Title), ScreenId::NewGame);
    const Console& con = rig.con;
    EXPECT_EQ(screenText(con), kTitleScreen);
    EXPECT_EQ(screenColours(con), kTitleColours);
    EXPECT_EQ(con.colour, 0);
    // The menu's last line is on row 12, so the cursor rests at the start of the row below it.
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
        // Frames 100 and 150 both lie within the 192 frames of the flash, so these keys arrive
        // before the menu is there to read them.
        rig.platform.pressAtFrame(100, "q");  // ignored by the menu
        rig.platform.pressAtFrame(150, "U");
        EXPECT_EQ(runOne(rig, ScreenId::Title), ScreenId::NewGame);
        EXPECT_EQ(rig.platform.scriptLeft(), 0u);
    }
}

TEST(Title, QuitQuestion) {
    for (const QuitAnswer& a : kQuitAnswers) {
        const ScreenId next = a.quits ? ScreenId::ExitScreen : ScreenId::Title;
        // A fresh rig for each answer, so neither the screen nor unread keys carry over from the
        // one before.
        Rig rig;
        rig.platform.idle();
        rig.platform.press("p");
        // The keys go in as code page 437 bytes, while the expected screen is built from the same
        // answer in UTF-8.
        rig.platform.type(utf8ToCp437(a.answer));
        // An answer that does not quit leads back to the title as the next screen. runOne stops
        // before that one is drawn, so the question can still be compared below.
        EXPECT_EQ(runOne(rig, ScreenId::Title), next) << a.answer;
        EXPECT_EQ(screenText(rig.con), askedScreen(a.answer).text);
        EXPECT_EQ(screenColours(rig.con), askedScreen(a.answer).colours);
    }
}

TEST(Info, PageAndTheKeyThatClosesIt) {
    Rig rig;
    rig.platform.press("U");
    EXPECT_EQ(runOne(rig, ScreenId::Info), ScreenId::Title);
    const struct {
        int colour;
        const char* text;
    } page[] = {
        {1, "KalmaRitari-projekti:"},
        {2, "Ohjelmointi, grafiikka ja sanalistat: KalmaRitari-projektin tekijät"},
        {3, "Tekijät luetellaan projektin versiohistoriassa."},
        {4, "Lisenssi: MIT (LICENSE). Saat kopioida, muuttaa ja jakaa peliä vapaasti."},
        {5, ""},
        {5, "Tarina:"},
        {6, "Olet suomalainen FBI:n erikoiskoulun käynyt agentti, joka on saanut potkut."},
        {7, "Tämän seurauksena, sinä aloit kalmaritariksi, vannoen kostoa ihmiskunnalle."},
        {8, "Apunasi aseet, huumeet ja diilerit, sinä taistelet ihmisiä vastaan!"},
        {9, ""},
        {9, "Pelin toiminnot toimivat painamalla suluissa olevaa kirjainta."},
        {10, "Tarkoituksena on toteuttaa diilerien sinulle tarjoamia hommia."},
        // It fills its row, so the next line follows with no blank row between.
        {11, "Olet 15v,eläkkeelle jäät 100-vuotiaana. Saat aina palkkaa homman suorittamisesta"},
        {12, "Rahalla voit sitten ostaa aseita, huumeita ja autoja, jotka parantavat"},
        {13, "onnistumistasi!"},
    };
    // Every line adds a newline, the empty ones too, so a blank line still takes up a row in both
    // strings.
    std::string text, colours;
    for (const auto& line : page) {
        text += std::string(line.text) + '\n';
        colours += painted(line.text, line.colour) + '\n';
    }
    EXPECT_EQ(screenText(rig.con), text);
    EXPECT_EQ(screenColours(rig.con), colours);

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
    // The title comes back as its own next screen because n declines to quit, which shows that P
    // did reach the question after z was dropped.
    EXPECT_EQ(runOne(rig, ScreenId::Title), ScreenId::Title);
    EXPECT_EQ(screenText(rig.con), askedScreen("n").text);
    EXPECT_EQ(screenColours(rig.con), askedScreen("n").colours);
    EXPECT_EQ(rig.platform.scriptLeft(), 0u);
}

TEST(NewGame, NamePromptStartsTheGame) {
    Rig rig;
    // startNewGame does not touch the morale, so it is set here for the hub's line checked at the
    // end.
    rig.state.morale = 0;
    // The comma makes the prompt refuse this answer with "Redo from start" and ask again. The
    // empty answer after it is accepted, and D is left for the hub.
    rig.platform.type("Matti, Teppo");
    rig.platform.type("");
    rig.platform.press("D");
    EXPECT_EQ(runOne(rig, ScreenId::NewGame), ScreenId::Hub);
    // The prompt as it stood while the second answer was typed.
    const FrameRecord* last = nullptr;
    for (const auto& f : rig.platform.frames())
        if (f.cursorVisible) last = &f;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(screenText(last->grid), screen(R"(
                               Anna nimi:
                               ? Matti, Teppo
Redo from start
?
)"));
    EXPECT_EQ(screenColours(last->grid), screen(R"(
22222222222222222222222222222222222222222
111111111111111111111111111111111111111111111
111111111111111
1
)"));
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
    auto stateOnHeap = std::make_unique<GameState>();
    GameState& state = *stateOnHeap;
    state.morale = 3;
    state.drawTries = 7;
    // Set to something other than the start value, so that the zeros below prove a reset. The
    // morale and the draw tries are set for the opposite reason: they must survive.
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
