// The browser front end: frames go to the page's canvas, keys come from the page's key
// handler, and the model's two blocking points unwind to the browser's event loop.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "platform/raster/raster.h"

namespace kr {

// The platform for one run, drawing in `font` (which must outlive it).
std::unique_ptr<Platform> makeWebPlatform(const Font8x16& font);

// The page's input lives across runs, so that keys typed before a run starts are its
// type-ahead.
// A key press from the page (KeyboardEvent's key, code and flags); false when it is not the
// game's and the browser keeps it.
bool webPress(std::string_view key, std::string_view code, unsigned modifiers);
// No more input will come: the run ends as when a terminal hangs up.
void webCloseInput();
// Before a run: drops the keys left from the run before and opens the input again.
void webOpenInput();

// What the picture on the page says, its 25 rows in UTF-8 each ended by a newline (empty
// between runs), so that a tap can find the option under it.
std::string webScreenText();
// The screen that waits, for the page's text view: a first line "KIND MODE ROW COL KEYS" (KIND
// N, L for a typed line, M for a letter menu, K for any key; MODE T for text, G for a
// picture; the focus's row and column; the menu's letters); a line of the 16 text colours as
// rrggbb; the 25 rows in UTF-8; and each row's colours, one hex digit a column. Empty between runs.
std::string webScreenView();
// A typed line is being read (its cursor shows): a tap then raises the soft keyboard.
bool webLineOpen();

}  // namespace kr
