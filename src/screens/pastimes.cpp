// Not built yet: leads back to the hub.
#include "screens/screens.h"

namespace kr {

ScreenId bar(GameState&, Console&) { return ScreenId::Hub; }
ScreenId drugDen(GameState&, Console&) { return ScreenId::Hub; }

}  // namespace kr
