// The dealers' menu and the three offers: a person to kill, a car to destroy, a gang to attack.
#include "screens/dealers.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "screens/menu.h"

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

// One list an offer draws from with the pick that records the draw, and the text that refills
// the slot when the draws keep failing.
struct OfferDraw {
    PickedSlot slot;
    std::string_view fallback;
};

// contractOdds on acceptance: top - INT(rnd() * span + inner) + outer
struct OddsFormula {
    float top, span, inner, outer;
};

struct Offer {
    bool restartsCount;  // the easy dealer clears the failed-draw count when it opens
    std::size_t drawCount;
    std::array<OfferDraw, 3> draws;          // in drawing order
    std::array<std::string_view, 4> pieces;  // pieces[i] stands before draw i; the last one ends
    OddsFormula odds;
};

constexpr int kTriesBeforeFallback = 10;

enum OfferIndex { kEasy, kMedium, kHard };

constexpr std::array<Offer, 3> kOffers = {{
    {.restartsCount = true,
     .drawCount = 3,
     .draws = {{{kFirstNameSlot, "Reino "_cp},
                {kLastNameSlot, "Tiirikainen"_cp},
                {kPersonReasonSlot, ", koska mä en tykkää siitä jätkästä!"_cp}}},
     .pieces = {"Tapa "_cp, " "_cp, ", "_cp, ""_cp},
     .odds = {100, 25, 0, 5}},
    {.restartsCount = false,
     .drawCount = 2,
     .draws = {{{kCarSlot, "Lada "_cp}, {kCarReasonSlot, " koska mä en tykkää siitä autosta!"_cp}}},
     .pieces = {"Tuhoa "_cp, ", "_cp, ""_cp},
     .odds = {70, 25, 0, 5}},
    {.restartsCount = false,
     .drawCount = 1,
     .draws = {{{kGangSlot, "KettuPoikien"_cp}}},
     .pieces = {"Hyökkää "_cp, " kimppuun."_cp},
     .odds = {60, 35, 5, 0}},
}};

std::string& drawnEntry(GameState& state, const OfferDraw& draw) {
    return pickedEntry(state, draw.slot);
}

// Draws until every entry of the offer is usable. Ten failed draws in a row (counted across
// offers unless the easy dealer restarted the count) refill the slots drawn last.
void drawOffer(const Offer& offer, GameState& state, Console& con) {
    for (;;) {
        if (state.drawTries >= kTriesBeforeFallback) {
            for (std::size_t i = 0; i < offer.drawCount; ++i)
                drawnEntry(state, offer.draws[i]) = std::string(offer.draws[i].fallback);
            state.drawTries = 0;
            continue;
        }
        for (std::size_t i = 0; i < offer.drawCount; ++i) {
            const OfferDraw& draw = offer.draws[i];
            reseed(con);
            state.*draw.slot.pick = drawIndex(con, (state.*draw.slot.list).count);
        }
        bool usable = true;
        for (std::size_t i = 0; i < offer.drawCount && usable; ++i)
            usable = isUsable(drawnEntry(state, offer.draws[i]));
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

    std::string line(offer.pieces[0]);
    for (std::size_t i = 0; i < offer.drawCount; ++i) {
        line += drawnEntry(state, offer.draws[i]);
        line += offer.pieces[i + 1];
    }
    printLine(con, line);
    printLine(con, "(K/E)"_cp);

    // Every look at the keyboard that finds neither K nor E, an empty queue included, drops
    // the odds: only an E typed before the offer appeared keeps a contract taken earlier.
    for (;;) {
        const std::string key = readKey(con);
        if (keyLetter(key) == 'K') {
            const OddsFormula& f = offer.odds;
            state.contractOdds = f.top - std::floor(rnd(con) * f.span + f.inner) + f.outer;
            return ScreenId::Hub;
        }
        if (keyLetter(key) == 'E') return ScreenId::Dealers;
        state.contractOdds = 0;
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
    for (const MenuChoice& choice : kMenu) printLine(con, choice.line);

    const MenuChoice& choice = readChoice(con, kMenu);
    if (choice.key == kFreeMonthKey) state.contractOdds = 1;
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
