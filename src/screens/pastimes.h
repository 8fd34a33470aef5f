// The bar and the drug den are one screen over two constant descriptions.
#pragma once

#include <array>
#include <string_view>

#include "screens/screens.h"

namespace kr {

struct PastimeOutcome {
    float amount;  // the drawn amount, 0 to 9, that selects the row
    std::string_view message;
    float moraleChange;
};

struct Pastime {
    std::string_view leadText;
    float shownFactor;  // the number shown is the amount times this
    std::string_view tailText;
    float pricePerUnit;
    std::array<PastimeOutcome, 10> outcomes;
};

extern const Pastime kBar;
extern const Pastime kDrugDen;

ScreenId runPastime(const Pastime& pastime, GameState& state, Console& con);

}  // namespace kr
