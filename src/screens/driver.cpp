/*
 * Each screen function returns the next screen's id, looping until End; closed input ends the run
 * with its own status.
 */
#include "screens/driver.h"

namespace kr {

int runGame(GameState& state, Console& con, ScreenId first) {
    try {
        for (ScreenId id = first; id != ScreenId::End;) id = screenFunction(id)(state, con);
    } catch (const InputClosed& closed) {
        return closed.exitStatus;
    }
    con.platform->finish(currentFrame(con));
    return 0;
}

}  // namespace kr
