// The retirement verdict: the career judged by the money saved.
#include <array>
#include <limits>
#include <string_view>

#include "screens/screens.h"

namespace kr {

namespace {

// A verdict for money up to `limit` (the limit itself only when `includesLimit`), above the
// band before it.
struct Band {
    float limit;
    bool includesLimit;
    std::string_view message;
};

// The small-house verdict was said for up to 15000 Mk and nothing for more than that up to
// 20000; its band runs on to 20000, as the smaller of the two neighbouring houses fits the
// smaller sum.
constexpr std::array<Band, 10> kBands = {{
    {1000, true,
     "Olet täysi luuseri! Elämäsi on kulunut hukkaan! Olet ansainnut niin vähän, että joudut "
     "elämään lopun elämäsi kadulla! Ja se on oikein sinulle!                   Yritä uudestaan "
     "seuraavassa elämässä!"_cp},
    {5000, true,
     "Etkö tuon parempaan pystynyt? Sait vain muutaman tonnin! Varaudu köyhään elämään! "
     "Eläkkeesi tulee olemaan kamala..."_cp},
    {10000, true,
     "Rahoilla saat jonkun pikku rotan loukun jostain slummista. Eläkkeestäsi tulee varmaan "
     "aika tylsää..."_cp},
    {20000, true,
     "Ihan kohtuullinen suoritus. Rahoillasi voit ostaa pikku talon eläkettäsi varten."_cp},
    {30000, true,
     "Ihan hyvä... Saat ostettua perus talon eläkettäsi varten. Tehtäväsi kostaa ihmiskunnalle "
     "ei onnistunut täysin."_cp},
    {50000, true,
     "Hyvä! Sait kokoon aika paljon rahaa! Tehtäväsi kostaa ihmiskunnalle oli lähellä "
     "onnistua."_cp},
    {100000, true,
     "Hyvä suoritus! Sait kokoon paljon rahaa! Tehtäväsi kostaa ihmiskunnalle oli hyvin lähellä "
     "onnistua!"_cp},
    {500000, true,
     "U-P-E-A-A-! Mikä suoritus! Siat niin paljon rahaa että voit viettää hyvän eläkkeen! "
     "Tehtäväsi kostaa ihmiskunnalle oli ihan hiuskarvan varassa onnistua!"_cp},
    {1000000, false,
     "OLET SUPER MURHAAJA! Sait karseat määrät rahaa! Eläkkeesi tulee olemaan U-P-E-A! "
     "Tehtäväsi kostaa ihmiskunnalle oli menestys!"_cp},
    {std::numeric_limits<float>::infinity(), true,
     "IHAN USKOMATON SUORITUS! KUKAAN EI KOSKAAN TULE VARMASTI YLITTÄMÄÄN SUORITUSTASI! "
     "TEHTÄVÄSI KOSTAA IHMISKUNNALLE ONNISTUI TÄYDELLISESTI!"_cp},
}};
// It fills its row exactly and leaves no blank row behind.
static_assert(kBands[3].message.size() == 80);

const Band& bandOf(float money) {
    for (const Band& band : kBands)
        if (money < band.limit || (band.includesLimit && money == band.limit)) return band;
    return kBands.back();
}

}  // namespace

ScreenId retirement(GameState& state, Console& con) {
    clearScreen(con);
    setColour(con, 1);
    printLine(con, tr(con, bandOf(state.money).message));
    bell(con);
    waitForKey(con);
    return ScreenId::ExitScreen;
}

}  // namespace kr
