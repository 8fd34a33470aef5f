// The dealers' menu and the three offers: a person to kill, a car to destroy, a gang to attack.
#include "screens/dealers.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "screens/menu.h"
#include "screens/sentence.h"

namespace kr {

namespace {

constexpr std::array<MenuChoice, 5> kMenu = {
    goTo('H', "(H) Helppojen keikkojen diilerit."_cp, ScreenId::EasyOffer),
    goTo('K', "(K) Keskitason keikkojen diilerit."_cp, ScreenId::MediumOffer),
    goTo('V', "(V) Vaikeitten keikkojen diilerit."_cp, ScreenId::HardOffer),
    goTo('E', "(E) Ei keikkoja tässä kuussa."_cp, ScreenId::Hub),
    goTo('P', "(P) Poistu"_cp, ScreenId::Hub),
};
constexpr char kFreeMonthKey = 'E';

// The odds a taken contract starts with: top - floor(rnd() * span + inner) + outer, so each
// dealer's odds fall in a band of its own.
struct OddsFormula {
    float top, span, inner, outer;
};

struct Offer {
    bool restartsCount;  // the easy dealer clears the failed-draw count when it opens
    Sentence line;       // its entries in drawing order
    // What refills each entry's slot when the draws keep failing.
    std::array<std::string_view, 3> fallbacks;
    OddsFormula odds;
};

constexpr int kTriesBeforeFallback = 10;

enum OfferIndex { kEasy, kMedium, kHard };

constexpr std::array<Offer, 3> kOffers = {{
    {.restartsCount = true,
     .line = {.entryCount = 3,
              .entries = {kFirstNameSlot, kLastNameSlot, kPersonReasonSlot},
              .pieces = {"Tapa "_cp, " "_cp, ", "_cp, ""_cp}},
     .fallbacks = {"Reino "_cp, "Tiirikainen"_cp, ", koska mä en tykkää siitä jätkästä!"_cp},
     .odds = {100, 25, 0, 5}},
    {.restartsCount = false,
     .line = {.entryCount = 2,
              .entries = {kCarSlot, kCarReasonSlot},
              .pieces = {"Tuhoa "_cp, ", "_cp, ""_cp}},
     .fallbacks = {"Lada "_cp, " koska mä en tykkää siitä autosta!"_cp},
     .odds = {70, 25, 0, 5}},
    {.restartsCount = false,
     .line = {.entryCount = 1, .entries = {kGangSlot}, .pieces = {"Hyökkää "_cp, " kimppuun."_cp}},
     .fallbacks = {"KettuPoikien"_cp},
     .odds = {60, 35, 5, 0}},
}};

// Draws until every entry of the offer is usable. Ten failed draws in a row (counted across
// offers unless the easy dealer restarted the count) refill the slots drawn last.
void drawOffer(const Offer& offer, GameState& state, Console& con) {
    const Sentence& line = offer.line;
    for (;;) {
        if (state.drawTries >= kTriesBeforeFallback) {
            for (std::size_t i = 0; i < line.entryCount; ++i)
                pickedEntry(state, line.entries[i]) = std::string(tr(con, offer.fallbacks[i]));
            state.drawTries = 0;
            continue;
        }
        for (std::size_t i = 0; i < line.entryCount; ++i) {
            const WordListSlot& slot = line.entries[i];
            reseed(con);
            state.*slot.pick = drawIndex(con, (state.*slot.list).count);
        }
        bool usable = true;
        for (std::size_t i = 0; i < line.entryCount && usable; ++i)
            usable = isUsable(pickedEntry(state, line.entries[i]));
        if (usable) return;
        state.drawTries += 1;
    }
}

ScreenId runOffer(const Offer& offer, GameState& state, Console& con) {
    if (offer.restartsCount) state.drawTries = 0;
    newLine(con);
    newLine(con);
    setColour(con, 1);
    drawOffer(offer, state, con);

    printLine(con, compose(offer.line, state, con));
    // Yes and no are the letters the question shows, "(K/E)" in Finnish.
    constexpr std::string_view kQuestion = "(K/E)"_cp;
    std::string_view question = tr(con, kQuestion);
    if (question.size() != kQuestion.size()) question = kQuestion;
    printLine(con, question);
    const char yes = upperCase(question.substr(1, 1))[0], no = upperCase(question.substr(3, 1))[0];
    // A reader is told the two letters as the choices they are.
    const MenuWait wait(con, std::string{yes, no},
                        std::string(1, yes) + " " + std::string(tr(con, "Kyllä"_cp)) + ", " + no +
                            " " + std::string(tr(con, "Ei"_cp)));

    // Every look at the keyboard that finds neither K nor E, an empty queue included, drops
    // the odds: only an E typed before the offer appeared keeps a contract taken earlier.
    for (;;) {
        const std::string key = readKey(con);
        if (keyLetter(key) == yes) {
            const OddsFormula& f = offer.odds;
            state.contractOdds = f.top - std::floor(rnd(con) * f.span + f.inner) + f.outer;
            return ScreenId::Hub;
        }
        if (keyLetter(key) == no) return ScreenId::Dealers;
        state.contractOdds = kNoContract;
        if (key.empty()) awaitInput(con);
    }
}

}  // namespace

std::int16_t drawIndex(Console& con, std::int16_t count) {
    return static_cast<std::int16_t>(std::floor(rnd(con) * static_cast<float>(count)) + 1.0f);
}

bool isUsable(std::string_view entry) {
    return entry != "" && entry != " ";
}

ScreenId dealers(GameState& state, Console& con) {
    clearScreen(con);
    newLine(con);
    newLine(con);
    setColour(con, 3);
    for (const MenuChoice& choice : kMenu) printLine(con, tr(con, choice.line));

    const MenuChoice& choice = readChoice(con, kMenu);
    if (choice.key == kFreeMonthKey) state.contractOdds = kFreeMonthOdds;
    return choice.next;
}

ScreenId easyOffer(GameState& state, Console& con) {
    return runOffer(kOffers[kEasy], state, con);
}
ScreenId mediumOffer(GameState& state, Console& con) {
    return runOffer(kOffers[kMedium], state, con);
}
ScreenId hardOffer(GameState& state, Console& con) {
    return runOffer(kOffers[kHard], state, con);
}

}  // namespace kr
