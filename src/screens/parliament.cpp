// Not built yet: leads back to the hub.
#include "screens/screens.h"

namespace kr {

ScreenId parliament(GameState&, Console&) { return ScreenId::Hub; }

}  // namespace kr
