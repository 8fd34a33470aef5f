// Not built yet: leads back to the hub.
#include "screens/screens.h"

namespace kr {

ScreenId retirement(GameState&, Console&) { return ScreenId::Hub; }

}  // namespace kr
