// The hub: the month's status and the action menu every action starts from and returns to.
#include <array>
#include <string_view>

#include "screens/menu.h"

namespace kr {

namespace {

// P is the one row without a screen of its own: its AskQuit action sends hub() on to confirmQuit.
constexpr std::array<MenuChoice, 8> kMenu = {
    goTo('D', "(D) Diilerit"_cp, ScreenId::Dealers),
    goTo('A', "(A) Asekauppa"_cp, ScreenId::WeaponShop),
    goTo('E', "(E) Eduskunta"_cp, ScreenId::Parliament),
    goTo('U', "(U) Autokauppa"_cp, ScreenId::CarShop),
    goTo('B', "(B) Baari"_cp, ScreenId::Bar),
    goTo('H', "(H) Huumeet"_cp, ScreenId::DrugDen),
    askQuit('P', "(P) Poistu"_cp),
    goTo('S', "(S) Seuraava Kuukausi"_cp, ScreenId::MonthEnd),
};

void printStatus(Console& con, std::string_view label, float value) {
    printText(con, tr(con, label));
    printNumber(con, value);
    newLine(con);
}

// Returns true when the player confirms.
bool confirmQuit(Console& con) {
    clearScreen(con);  // the flash runs over a blank screen; resetDisplay then blanks it anew
    flash(con);
    resetDisplay(con);
    printLine(con, tr(con, "Oletko varma?"_cp));
    const std::string answer = upperCase(readTypedLine(con));
    // The whole typed line must be one letter, in either case; an empty line or a longer word
    // counts as no.
    return answer == "K" || answer == "Y";
}

}  // namespace

ScreenId hub(GameState& state, Console& con) {
    clearScreen(con);
    // Runs before the status is drawn, so the message stands above it, and later contract outcomes
    // are judged against 25.
    if (state.riskLevel <= 0) {
        printLine(con,
                  tr(con, "Sinulla on niin paljon tavaraa, että päätät myydä osan niistä!"_cp));
        state.riskLevel = 25;
    }
    // Outcomes add to morale unchecked and rely on this clamp: a car success at 9 gives 11, shown
    // and kept as 10.
    if (state.morale < 0)
        state.morale = 0;
    else if (state.morale > 10)
        state.morale = 10;
    // The month end tests age before it adds prison years, so 98 plus a 3-year sentence arrives
    // here as 101.
    if (state.age >= 100) return ScreenId::Retirement;

    newLine(con);
    newLine(con);
    setColour(con, 14);
    printStatus(con, "|Moraali: "_cp, state.morale);
    printStatus(con, "|Ikä:"_cp, state.age);
    printStatus(con, "|Vuosi:"_cp, state.year);
    printStatus(con, "|Kuukausi:"_cp, state.month);
    printStatus(con, "|raha:"_cp, state.money);
    newLine(con);
    setColour(con, 2);
    printLine(con, std::string(80, '-'));
    newLine(con);
    setColour(con, 12);
    for (const MenuChoice& choice : kMenu) printLine(con, tr(con, choice.line));

    // A key left queued by the previous screen's waitForKey is read first, so it can choose a row
    // at once.
    const MenuChoice& picked = readChoice(con, kMenu);
    if (picked.action == MenuAction::GoTo) return picked.next;
    if (confirmQuit(con)) return ScreenId::ExitScreen;
    flash(con);
    resetDisplay(con);
    return ScreenId::Hub;
}

}  // namespace kr
