// The last screen of a run: the farewell in the graphics mode, then the melt, in which
// 3000 randomly placed 50 x 50 blocks each slide one pixel down.
#include <array>
#include <cmath>
#include <string_view>

#include "console/graphics.h"
#include "screens/screens.h"

namespace kr {

namespace {

struct FarewellRow {
    int column;  // rows starting further in are tabbed to
    std::string_view text;
};

constexpr std::array<FarewellRow, 11> kFarewell = {{
    {10, "Kiitos kun pelasit Ridoziverave!"_cp},
    {10, "Tämä peli on vapaa ohjelma: saat kopioida, muuttaa ja jakaa sitä."_cp},
    {10, "Ehdot ovat pelin mukana tulevassa MIT-lisenssissä (LICENSE)."_cp},
    {1, "- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -"},
    {1, "KalmaRitari-projekti: ohjelmointi, grafiikka ja sanalistat"_cp},
    {1, "                      tekijät luetellaan projektin versiohistoriassa"_cp},
    {1, ""},
    {1, ""},
    {1, "Ending..."},
    {1, "Press a key..."},
    {1, ""},
}};
static_assert(kFarewell[3].text.size() == 79);

// Where the name after the maker's colon starts, and where a line's first non-blank is.
constexpr std::size_t nameStart(std::string_view credit) {
    std::size_t i = 0;
    while (i < credit.size() && credit[i] != ':') ++i;
    return i + 2;
}
constexpr std::size_t indent(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    return i;
}
// The second credit stands under the name of the first.
static_assert(indent(kFarewell[5].text) == nameStart(kFarewell[4].text));

constexpr int kMeltPasses = 3000;
constexpr int kBlockSize = 50;
// A block's top left corner: x below 571, so the right-most 20 pixel columns never melt (that
// strip is meant to stay standing), and y below 150, so a block slid down one pixel still
// ends on the screen's last row.
constexpr float kMeltLeftSpan = 571;
constexpr float kMeltTopSpan = 150;
// The passes themselves take no time; held this long each, the melt runs about 4.5 s.
constexpr double kPassHold = 0.0015;

}  // namespace

ScreenId exitScreen(GameState&, Console& con) {
    flash(con);
    resetDisplay(con);
    setGraphicsMode(con);
    for (const FarewellRow& row : kFarewell) {
        if (row.column > 1) tabTo(con, row.column);
        printLine(con, tr(con, row.text));
    }
    waitForKey(con);  // its key stays queued: the melt's first read takes it

    for (int pass = 1; pass <= kMeltPasses; ++pass) {
        reseed(con);
        const float x = std::floor(rnd(con) * kMeltLeftSpan);
        reseed(con);
        const float y = std::floor(rnd(con) * kMeltTopSpan);
        const int left = static_cast<int>(x), top = static_cast<int>(y);
        const PixelBlock block =
            copyBlock(con, left, top, left + kBlockSize - 1, top + kBlockSize - 1);
        drawBlock(con, block, left, top + 1);
        present(con, Pace{kPassHold, pass != kMeltPasses});
        if (keyLetter(readKey(con)) == kEsc) return ScreenId::End;
    }

    waitForKey(con);
    return ScreenId::End;
}

}  // namespace kr
