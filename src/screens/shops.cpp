// Not built yet: leads back to the hub.
#include "screens/screens.h"

namespace kr {

ScreenId weaponShop(GameState&, Console&) { return ScreenId::Hub; }
ScreenId carShop(GameState&, Console&) { return ScreenId::Hub; }

}  // namespace kr
