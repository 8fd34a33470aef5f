// Frames drawn by the console model itself, for the renderer and end-to-end tests.
#pragma once

#include <memory>

#include "console/console.h"
#include "core/game_state.h"
#include "frontends/headless/headless_platform.h"
#include "screens/screens.h"

namespace kr::test {

// A frame's data kept together (Frame itself only refers to it).
struct FrameData {
    DisplayMode mode = DisplayMode::Text;
    TextGrid grid{};
    Palette palette = standardPalette();
    Surface surface{};
    int cursorRow = 1, cursorCol = 1;
    bool cursorVisible = false;
    Frame frame() const {
        return Frame{mode, grid, palette, surface, cursorRow, cursorCol, cursorVisible};
    }
    static std::unique_ptr<FrameData> of(const Console& con) {
        auto f = std::make_unique<FrameData>();
        f->mode = con.mode;
        f->grid = con.grid;
        f->palette = con.palette;
        f->surface = con.surface;
        f->cursorRow = con.row;
        f->cursorCol = con.col;
        f->cursorVisible = con.cursorVisible;
        return f;
    }
};

// The first hub of a new game, as the model draws it.
inline std::unique_ptr<FrameData> firstHub() {
    auto state = std::make_unique<GameState>();  // large: not on the stack
    startNewGame(*state, "Testi");
    HeadlessPlatform platform;
    auto con = std::make_unique<Console>(platform);
    try {
        screenFunction(ScreenId::Hub)(*state, *con);  // draws, then waits for a key: none comes
    } catch (const InputClosed&) {
    }
    return FrameData::of(*con);
}

}  // namespace kr::test
