// The screens before a game: the title with its main menu, the info page and the name prompt.
#include <array>
#include <string_view>

#include "screens/menu.h"

namespace kr {

namespace {

constexpr std::string_view kByLine = "KalmaRitari-projektin tuotantoa"_cp;

// One row of the info page; info() sets the colour anew before it prints each row.
struct InfoLine {
    int colour;
    std::string_view text;
};

constexpr std::array<InfoLine, 15> kInfoPage = {{
    {1, "KalmaRitari-projekti:"_cp},
    {2, "Ohjelmointi, grafiikka ja sanalistat: KalmaRitari-projektin tekijät"_cp},
    {3, "Tekijät luetellaan projektin versiohistoriassa."_cp},
    {4, "Lisenssi: MIT (LICENSE). Saat kopioida, muuttaa ja jakaa peliä vapaasti."_cp},
    {5, ""},
    {5, "Tarina:"_cp},
    {6, "Olet suomalainen FBI:n erikoiskoulun käynyt agentti, joka on saanut potkut."_cp},
    {7, "Tämän seurauksena, sinä aloit kalmaritariksi, vannoen kostoa ihmiskunnalle."_cp},
    {8, "Apunasi aseet, huumeet ja diilerit, sinä taistelet ihmisiä vastaan!"_cp},
    {9, ""},
    {9, "Pelin toiminnot toimivat painamalla suluissa olevaa kirjainta."_cp},
    {10, "Tarkoituksena on toteuttaa diilerien sinulle tarjoamia hommia."_cp},
    {11, "Olet 15v,eläkkeelle jäät 100-vuotiaana. Saat aina palkkaa homman suorittamisesta"_cp},
    {12, "Rahalla voit sitten ostaa aseita, huumeita ja autoja, jotka parantavat"_cp},
    {13, "onnistumistasi!"_cp},
}};
// This line fills its row exactly, so the next one follows with no blank row between.
static_assert(kInfoPage[12].text.size() == 80);

// title() treats a choice whose action is not GoTo as the wish to quit, so an entry with another
// action would need its own branch there.
constexpr std::array<MenuChoice, 3> kMainMenu = {
    goTo('U', "(U) Uusi peli"_cp, ScreenId::NewGame),
    goTo('I', "(I) Info"_cp, ScreenId::Info),
    askQuit('P', "(P) Poistu"_cp),
};
constexpr int kMenuColumn = 33;

}  // namespace

// Leaves the game state alone. The wait and the flash run on each entry, so also after the info
// page or a quit that was not confirmed.
ScreenId title(GameState&, Console& con) {
    clearScreen(con);
    ensureTextMode(con);
    reseed(con);
    waitUpToOneSecond(con);
    flash(con);
    resetDisplay(con);

    setColour(con, 10);
    newLine(con);
    newLine(con);
    tabTo(con, 32);
    printLine(con, "KalmaRitari"_cp);
    tabTo(con, 33);
    printLine(con, tr(con, kByLine));
    for (int i = 0; i < 5; ++i) newLine(con);
    setColour(con, 12);
    for (const MenuChoice& choice : kMainMenu) {
        tabTo(con, kMenuColumn);
        printLine(con, tr(con, choice.line));
    }
    setColour(con, 0);

    const MenuChoice& picked = readChoice(con, kMainMenu);
    if (picked.action == MenuAction::GoTo) return picked.next;

    setColour(con, 15);
    newLine(con);
    tabTo(con, 32);
    printLine(con, tr(con, "Oletko Varma?(Y tai N. K tai E.)"_cp));
    tabTo(con, 32);
    // The answer is a whole typed line, not a single key as in the menu. Upper-casing lets "k" and
    // "y" count, but the match is exact: "yes" or an empty line leads back to the title.
    const std::string answer = upperCase(readTypedLine(con));
    // Both letters are accepted whatever the language, as the prompt names both.
    if (answer == "K" || answer == "Y") return ScreenId::ExitScreen;
    return ScreenId::Title;
}

ScreenId info(GameState&, Console& con) {
    clearScreen(con);  // the flash runs over a blank screen
    flash(con);
    resetDisplay(con);
    for (const InfoLine& line : kInfoPage) {
        setColour(con, line.colour);
        printLine(con, tr(con, line.text));
    }
    // The key is only waited for, not taken, so it is still queued when the title screen starts.
    waitForKey(con);
    return ScreenId::Title;
}

// The state is untouched until the name has been entered, as startNewGame() runs only once
// readTypedLine() has returned. The name is passed on as typed, with no check here for an empty
// one.
ScreenId newGame(GameState& state, Console& con) {
    clearScreen(con);  // the flash runs over a blank screen
    flash(con);
    resetDisplay(con);
    setColour(con, 2);
    tabTo(con, 32);
    printLine(con, tr(con, "Anna nimi:"_cp));
    setColour(con, 1);
    tabTo(con, 32);
    startNewGame(state, readTypedLine(con));
    // Flashes and resets a second time, so that the hub does not start with the colour set for
    // typing the name.
    flash(con);
    resetDisplay(con);
    return ScreenId::Hub;
}

}  // namespace kr
