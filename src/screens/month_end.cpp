// The month end: bankruptcy, the calendar, and the outcome of the month's contract.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screens/screens.h"
#include "screens/sentence.h"

namespace kr {

namespace {

// The target line of each kind of contract; a kind is recognised by a non-empty first entry.
// In order of precedence: a person outranks a car, a car a gang.
constexpr std::array<Sentence, 3> kTargets = {{
    {.entryCount = 2,
     .entries = {kFirstNameSlot, kLastNameSlot},
     .pieces = {""_cp, " "_cp, "."_cp}},
    {.entryCount = 1, .entries = {kCarSlot}, .pieces = {""_cp, "."_cp}},
    {.entryCount = 1, .entries = {kGangSlot}, .pieces = {"Hyökkää "_cp, " kimppuun."_cp}},
}};

struct Message {
    std::string_view headline, amountLabel, closing;  // closing "" prints nothing
};

constexpr Message kSuccess = {"Keikka onnistui!"_cp, "Sait "_cp, "Diileri kiittää sinua!"_cp};
constexpr Message kEscape = {
    "Keikka epäonnistui, mutta pääsit pakoon ilman että sinut saatiin kiinni!"_cp,
    "Diileri ottaa sinulta epäonnistumisen takia "_cp, ""_cp};
constexpr Message kCaught2 = {
    "Keikka epäonnistui täysin! Sinä jäit kiinni ja sait 2 vuotta vankeutta!"_cp,
    kEscape.amountLabel, ""_cp};
constexpr Message kCaught3 = {
    "Keikka epäonnistui täysin! Sinä jäit kiinni ja sait 3 vuotta vankeutta!"_cp,
    kEscape.amountLabel, ""_cp};

// One outcome of one kind. The amount is base plus a whole random amount below span, added
// to money with `sign` (+1 a reward, -1 a fine); morale becomes morale * moraleKeep +
// moraleAdd.
struct Result {
    const Message* message;
    float span, base, sign;
    float moraleKeep, moraleAdd;
    float prisonYears;
    bool keepsOdds;
};

enum Outcome { kSucceeded, kEscaped, kCaught };

// [kind][outcome]: message, span, base, sign, morale keep and add, prison years, odds kept
constexpr std::array<std::array<Result, 3>, 3> kResults = {{
    {{
        // person
        {&kSuccess, 8000, 2000, +1, 1, 1, 0, false},
        {&kEscape, 900, 100, -1, 1, 0, 0, false},
        {&kCaught2, 1400, 100, -1, 1, 0, 2, false},
    }},
    {{
        // car
        {&kSuccess, 15000, 5000, +1, 1, 2, 0, false},
        {&kEscape, 4900, 100, -1, 0, 0, 0, false},
        {&kCaught3, 2400, 100, -1, 0, 0, 3, false},
    }},
    {{
        // gang: a success keeps the odds, so the empty picks let the next months pass quietly
        {&kSuccess, 40000, 10000, +1, 0, 10, 0, true},
        {&kEscape, 4900, 100, -1, 0, 0, 0, false},
        {&kCaught3, 2400, 100, -1, 0, 0, 3, false},
    }},
}};

constexpr float kBankruptBelow = -1000;
// The game's year has eleven months: the counter runs 1 to 11 and the twelfth month starts the
// next year. Deliberate, and part of how fast a career ages; keep it.
constexpr float kMonthsInYear = 11;
constexpr float kRetirementAge = 100;

}  // namespace

ScreenId monthEnd(GameState& state, Console& con) {
    clearScreen(con);
    if (state.money < kBankruptBelow) {
        printLine(con, tr(con, "Fyrkka loppu. Harmi! THE END."_cp));
        return ScreenId::End;
    }

    state.month += 1;
    if (state.month == kMonthsInYear + 1) {
        state.month = 1;
        state.age += 1;
        state.year += 1;
    }
    if (state.age >= kRetirementAge) return ScreenId::Retirement;

    if (state.contractOdds <= kNoContract) {
        printLine(con, tr(con, "Et ole valinnut keikan kohdetta vielä!"_cp));
        printLine(con,
                  tr(con, "Jos et halua tehdä keikkoja, niin paina diilerit valikossa (E)"_cp));
        waitForKey(con);
        return ScreenId::Dealers;
    }

    std::size_t kind = 0;
    while (kind < kTargets.size() && pickedEntry(state, kTargets[kind].entries[0]).empty()) ++kind;
    if (kind == kTargets.size()) return ScreenId::Hub;  // a month without contracts

    printText(con, tr(con, "Keikan kohde: "_cp));
    printLine(con, compose(kTargets[kind], state, con));

    const Outcome outcome = state.contractOdds > state.riskLevel    ? kSucceeded
                            : state.contractOdds == state.riskLevel ? kEscaped
                                                                    : kCaught;
    const Result& result = kResults[kind][outcome];
    const float amount = std::floor(rnd(con) * result.span) + result.base;
    state.money += result.sign * amount;

    printLine(con, tr(con, result.message->headline));
    printText(con, tr(con, result.message->amountLabel));
    printNumber(con, amount);
    printLine(con, tr(con, "Mk"_cp));
    if (!result.message->closing.empty()) printLine(con, tr(con, result.message->closing));

    state.morale = state.morale * result.moraleKeep + result.moraleAdd;
    state.age += result.prisonYears;
    state.year += result.prisonYears;
    if (!result.keepsOdds) state.contractOdds = kNoContract;
    // Used targets, and the entries of offers declined earlier, drop out of later draws.
    for (const WordListSlot& slot : kWordListSlots) pickedEntry(state, slot).clear();

    waitForKey(con);
    return ScreenId::Hub;
}

}  // namespace kr
