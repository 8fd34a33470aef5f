#include "console/console.h"
#include "platform/raster/raster.h"

namespace kr {

Image gameIcon() {
    TextGrid grid{};
    cellAt(grid, 1, 1) = {'K', 10};
    cellAt(grid, 1, 2) = {'R', 12};
    const Palette palette = standardPalette();
    const Surface surface{};
    const Frame frame{DisplayMode::Text, grid, palette, surface, 1, 1, false};
    Image screen;
    rasterize(frame, fallbackFont(), false, screen);

    Image icon{kIconPixels, kIconPixels, std::vector<std::uint8_t>(kIconPixels * kIconPixels * 4)};
    // The set's letters fill the cells' top 14 rows: turned one row down (the blank bottom row
    // on top), they sit in the middle.
    for (int y = 0; y < kIconPixels; ++y)
        for (int x = 0; x < kIconPixels; ++x) {
            const int sx = (x / 8) * kCellPixelWidth + x % 8;
            const int sy = (y + kIconPixels - 1) % kIconPixels;
            for (int c = 0; c < 4; ++c)
                icon.rgba[(y * kIconPixels + x) * 4 + c] =
                    screen.rgba[(sy * screen.width + sx) * 4 + c];
        }
    return icon;
}

}  // namespace kr
