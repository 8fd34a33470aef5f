// Not built yet: the program ends.
#include "screens/screens.h"

namespace kr {

ScreenId exitScreen(GameState&, Console&) { return ScreenId::End; }

}  // namespace kr
