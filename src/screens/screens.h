// Every screen is a function of the game state and the console that returns the next screen.
#pragma once

#include "console/console.h"
#include "core/game_state.h"

namespace kr {

enum class ScreenId {
    Title,
    Info,
    NewGame,
    ExitScreen,
    Hub,
    Dealers,
    EasyOffer,
    MediumOffer,
    HardOffer,
    MonthEnd,
    Retirement,
    WeaponShop,
    CarShop,
    Bar,
    DrugDen,
    Parliament,
    End,  // the program ends
};

using ScreenFn = ScreenId (*)(GameState&, Console&);

ScreenId title(GameState& state, Console& con);
ScreenId info(GameState& state, Console& con);
ScreenId newGame(GameState& state, Console& con);
ScreenId exitScreen(GameState& state, Console& con);
ScreenId hub(GameState& state, Console& con);
ScreenId dealers(GameState& state, Console& con);
ScreenId easyOffer(GameState& state, Console& con);
ScreenId mediumOffer(GameState& state, Console& con);
ScreenId hardOffer(GameState& state, Console& con);
ScreenId monthEnd(GameState& state, Console& con);
ScreenId retirement(GameState& state, Console& con);
ScreenId weaponShop(GameState& state, Console& con);
ScreenId carShop(GameState& state, Console& con);
ScreenId bar(GameState& state, Console& con);
ScreenId drugDen(GameState& state, Console& con);
ScreenId parliament(GameState& state, Console& con);

// The function that runs a screen.
ScreenFn screenFunction(ScreenId id);

}  // namespace kr
