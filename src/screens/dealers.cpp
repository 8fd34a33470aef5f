// Not built yet: leads back to the hub.
#include "screens/screens.h"

namespace kr {

ScreenId dealers(GameState&, Console&) { return ScreenId::Hub; }
ScreenId easyOffer(GameState&, Console&) { return ScreenId::Hub; }
ScreenId mediumOffer(GameState&, Console&) { return ScreenId::Hub; }
ScreenId hardOffer(GameState&, Console&) { return ScreenId::Hub; }

}  // namespace kr
