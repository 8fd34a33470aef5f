/*
 * Turns the id that one screen returns into the function that runs the next, so that a caller can
 * step through the program without knowing the screens themselves.
 */
#include "screens/screens.h"

namespace kr {

ScreenFn screenFunction(ScreenId id) {
    switch (id) {
        case ScreenId::Title:
            return title;
        case ScreenId::Info:
            return info;
        case ScreenId::NewGame:
            return newGame;
        case ScreenId::ExitScreen:
            return exitScreen;
        case ScreenId::Hub:
            return hub;
        case ScreenId::Dealers:
            return dealers;
        case ScreenId::EasyOffer:
            return easyOffer;
        case ScreenId::MediumOffer:
            return mediumOffer;
        case ScreenId::HardOffer:
            return hardOffer;
        case ScreenId::MonthEnd:
            return monthEnd;
        case ScreenId::Retirement:
            return retirement;
        case ScreenId::WeaponShop:
            return weaponShop;
        case ScreenId::CarShop:
            return carShop;
        case ScreenId::Bar:
            return bar;
        case ScreenId::DrugDen:
            return drugDen;
        case ScreenId::Parliament:
            return parliament;
        case ScreenId::End:
            // End has no function, so it leaves the switch and gives null; a caller must test for
            // that before calling the result. With no default label, a compiler can warn of a
            // ScreenId that lacks a case.
            break;
    }
    return nullptr;
}

}  // namespace kr
