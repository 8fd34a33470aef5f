// The bar and the drug den: a random amount, charged per unit, that moves morale. Neither
// money nor morale is limited here; the hub and the month end catch what goes too far.
#include "screens/pastimes.h"

#include <algorithm>
#include <cmath>

namespace kr {

const Pastime kBar = {
    .leadText = "Olit Baarissa ja joit "_cp,
    .shownFactor = 1,
    .tailText = " tuopillista olutta."_cp,
    .pricePerUnit = 20,
    .outcomes = {{
        {0, "Sinua huvittanut juoda yhtään."_cp, 0},
        {1, "Se ei auttanut yhtään."_cp, 0},
        {2, "Se kohensi mielialaasi, mutta ei muuta."_cp, 0},
        {3, "Moraalisi nousi hiukan."_cp, +1},
        {4, "Moraalisi nousi hiukan."_cp, +1},
        {5, "Moraalisi nousi."_cp, +2},
        {6, "Moraalisi nousi."_cp, +2},
        {7, "Tulit känniin, moraalisi laski."_cp, -1},
        {8, "Tulit känniin, moraalisi laski."_cp, -1},
        {9, "Tulit umpikänniin, moraalisi laski."_cp, -2},
    }},
};

const Pastime kDrugDen = {
    .leadText = "Olit narkkarilla ja vedit "_cp,
    .shownFactor = 10,
    .tailText = " grammaa kamaa."_cp,
    .pricePerUnit = 200,
    .outcomes = {{
        {0, "Sinua huvittanut vetää yhtään."_cp, 0},
        {1, "Se ei auttanut yhtään."_cp, 0},
        {2, "Se kohensi mielialaasi, mutta ei muuta."_cp, 0},
        {3, "Moraalisi nousi hiukan."_cp, +1},
        {4, "Moraalisi nousi hiukan."_cp, +1},
        {5, "Moraalisi nousi."_cp, +2},
        {6, "Moraalisi nousi."_cp, +3},
        {7, "Jouduit pilveen, moraalisi laski."_cp, -1},
        {8, "Jouduit pilveen, moraalisi laski."_cp, -1},
        {9, "Jouduit pilveen, moraalisi laski."_cp, -2},
    }},
};

ScreenId runPastime(const Pastime& pastime, GameState& state, Console& con) {
    clearScreen(con);  // in the colour the hub left
    reseed(con);
    const float amount = std::floor(rnd(con) * 10.0f);
    printText(con, tr(con, pastime.leadText));
    printNumber(con, amount * pastime.shownFactor);
    printLine(con, tr(con, pastime.tailText));
    const PastimeOutcome& outcome =
        *std::find_if(pastime.outcomes.begin(), pastime.outcomes.end(),
                      [&](const PastimeOutcome& row) { return row.amount == amount; });
    printLine(con, tr(con, outcome.message));
    state.morale = state.morale + outcome.moraleChange;
    state.money = state.money - amount * pastime.pricePerUnit;
    waitForKey(con);  // the key stays queued: the hub reads it as its first choice
    return ScreenId::Hub;
}

ScreenId bar(GameState& state, Console& con) {
    return runPastime(kBar, state, con);
}
ScreenId drugDen(GameState& state, Console& con) {
    return runPastime(kDrugDen, state, con);
}

}  // namespace kr
