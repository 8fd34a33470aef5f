// A frame a front end keeps, so it can draw it again when the model is not presenting (an
// expose, a resize, the cursor's blink). Frame itself only refers to the console's data.
#pragma once

#include "console/console.h"
#include "console/frame.h"

namespace kr {

// It starts as the console does: a blank text screen in the standard palette.
struct FrameCopy {
    DisplayMode mode = DisplayMode::Text;
    TextGrid grid{};
    Palette palette = standardPalette();
    Surface surface{};  // only kept in graphics mode
    int cursorRow = 1, cursorCol = 1;
    bool cursorVisible = false;
    Focus focus;
    int clears = 0;

    // Takes the frame; true when it differs from what was kept.
    bool take(const Frame& f) {
        focus = f.focus;    // where a reader looks, and whether a new screen began: no change
        clears = f.clears;  // to the picture
        const bool same =
            mode == f.mode && cursorVisible == f.cursorVisible &&
            (!cursorVisible || (cursorRow == f.cursorRow && cursorCol == f.cursorCol)) &&
            palette == f.palette &&
            (f.mode == DisplayMode::Text ? grid == f.grid : surface.pixels == f.surface.pixels);
        if (same) return false;
        mode = f.mode;
        palette = f.palette;
        cursorRow = f.cursorRow;
        cursorCol = f.cursorCol;
        cursorVisible = f.cursorVisible;
        if (f.mode == DisplayMode::Text)
            grid = f.grid;
        else
            surface = f.surface;
        return true;
    }
    // All of `from` but its surface: what a picture drawn from it needs to redraw only the
    // text cells that change.
    void takeAllButSurface(const FrameCopy& from) {
        mode = from.mode;
        grid = from.grid;
        palette = from.palette;
        cursorRow = from.cursorRow;
        cursorCol = from.cursorCol;
        cursorVisible = from.cursorVisible;
        focus = from.focus;
        clears = from.clears;
    }
    Frame frame() const {
        return {mode, grid, palette, surface, cursorRow, cursorCol, cursorVisible, focus, clears};
    }
    // The typed line's cursor is showing, and so blinks.
    bool blinking() const { return mode == DisplayMode::Text && cursorVisible; }
};

}  // namespace kr
