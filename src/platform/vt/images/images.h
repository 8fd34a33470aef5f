// The exit picture as a terminal image, for terminals that can show pixels: the 640 x 200
// surface with its rows doubled (as on the PC's screen, where each of its pixels is twice as
// tall as wide), over the 80 x 25 cells. Pure: the bytes to send, and which cells changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/frame.h"
#include "platform/vt/term_caps.h"

namespace kr {

// A rectangle of the 80 x 25 cells, 0-based.
struct CellBox {
    int col = 0, row = 0, cols = 0, rows = 0;
    bool empty() const { return cols <= 0 || rows <= 0; }
    bool operator==(const CellBox&) const = default;
};

inline constexpr CellBox kAllCells{0, 0, kCols, kRows};

// The smallest box of cells that holds every pixel in which `a` and `b` differ.
CellBox changedCells(const Surface& a, const Surface& b);
// Boxes of cells that together hold every changed pixel, one for each patch of change (two
// blocks of a melt far apart are two boxes, not the box around both).
std::vector<CellBox> changedBoxes(const Surface& a, const Surface& b);

// DEC sixel of the cells `box` of the picture, with cells of cellWidth x cellHeight pixels
// (the surface scaled to them; 8 x 16 is pixel for pixel), drawn from the cursor, which the
// caller puts at the box's top-left cell. With padLeft and padTop the box's pixels start
// that far into the image instead, and the pixels before them are left as they are, or drawn
// in the picture's background with padOpaque: how a picture is placed from the screen's corner
// (sixel display mode).
std::string sixelPicture(const Surface& surface, const CellBox& box, int cellWidth, int cellHeight,
                         int padLeft = 0, int padTop = 0, bool padOpaque = false);

// The whole picture in the kitty graphics protocol, compressed, placed over the 80 x 25 cells
// from the cursor without moving it; a picture shown before is removed first.
std::string kittyPicture(const Surface& surface);
// The cells `box` of the picture shown by kittyPicture, changed in place (the protocol's
// editing of an image's frame), so a melt step sends only the block that moved.
std::string kittyPicturePart(const Surface& surface, const CellBox& box);
// Removes every picture: on the way out.
inline constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";

// The terminal the picture goes to: its size in cells, a cell's size in pixels (where the
// terminal tells it; a sixel picture is scaled to it) and how it shows images.
struct PictureTarget {
    int rows = kRows, cols = kCols;
    int cellWidth = 8, cellHeight = 16;
    ImageProtocol protocol = ImageProtocol::None;
};

// The bytes that show `surface` over the 80 x 25 cells, centred as the text is: the whole
// picture when `shown` is null, otherwise only the cells in which it differs from `shown`
// ("" when none do). Where the cursor is left afterwards is not agreed on by terminals.
std::string paintPicture(const Surface& surface, const Surface* shown, const PictureTarget& target);

}  // namespace kr
