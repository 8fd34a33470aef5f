// Frames drawn by the console model itself, for the renderer and end-to-end tests.
#pragma once

#include <memory>

#include "console/console.h"
#include "console/frame_copy.h"
#include "core/game_state.h"
#include "frontends/headless/headless_platform.h"
#include "screens/screens.h"

namespace kr::test {

// What the console shows now, kept (large: on the heap).
inline std::unique_ptr<FrameCopy> keptFrame(const Console& con) {
    auto f = std::make_unique<FrameCopy>();
    f->take(currentFrame(con));
    return f;
}

// The first hub of a new game, as the model draws it.
inline std::unique_ptr<FrameCopy> firstHub() {
    auto state = std::make_unique<GameState>();  // large: not on the stack
    startNewGame(*state, "Testi");
    HeadlessPlatform platform;
    auto con = std::make_unique<Console>(platform);
    try {
        screenFunction(ScreenId::Hub)(*state, *con);  // draws, then waits for a key: none comes
    } catch (const InputClosed&) {
    }
    return keptFrame(*con);
}

}  // namespace kr::test
