// Everything that lives from screen to screen: one record per run, owned by the driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kr {

inline constexpr int kWordListCapacity = 1000;

// Up to 1000 code page 437 texts numbered from 1; entries above the count are "".
struct WordList {
    std::array<std::string, kWordListCapacity + 1> entries;  // [0] is never used
    std::int16_t count = 0;
};

// An entry by its 1-based number. Picks only ever hold 1 to 1000.
inline std::string& entry(WordList& list, std::int16_t index) {
    return list.entries[static_cast<std::size_t>(index)];
}

// What a holding flag holds: a weapon or a car is sold once per game, and a member of
// parliament drops off the list for good once attacked with success.
inline constexpr float kNotOwned = 0, kOwned = 1;
inline constexpr float kMemberStanding = 1, kMemberDone = 2;

// contractOdds at the month end: kNoContract sends the player back to the dealers, anything
// above it is a month with a contract taken. The dealers' "no contracts this month" sets
// kFreeMonthOdds, the smallest that passes; with no target picked the month then ends quietly.
inline constexpr float kNoContract = 0;
inline constexpr float kFreeMonthOdds = 1;

struct GameState {
    WordList firstNames, lastNames, gangs, carNames, personReasons, carReasons;

    std::int16_t pickFirst = 0, pickLast = 0, pickGang = 0, pickCar = 0, pickCarReason = 0,
                 pickPersonReason = 0;

    std::string playerName;

    // Holding flags, kOwned or kNotOwned; a member kMemberStanding or kMemberDone. Element
    // order is fixed, as listed: the shop and parliament tables name elements by it.
    std::array<float, 7> weapons{};  // pistol, shotgun, Uzi, bazooka, assault rifle, sniper, rifle
    std::array<float, 8>
        ownedCars{};  // Werrari, Fada, Gopel, Fissan, Konda, Sercedes, Borsche, Wambo
    std::array<float, 10> members{};  // by parliament key: A L R S V D H I E U

    float money = 0, age = 0, year = 0, month = 0, riskLevel = 0, contractOdds = 0, morale = 0,
          drawTries = 0;
};

// One word list: the file it is loaded from, where it lives in the state, and the pick that
// names one of its entries. An offer draws the picks of its own lists; a resolved contract
// empties the entries at all six.
struct WordListSlot {
    std::string_view file;
    WordList GameState::*list;
    std::int16_t GameState::*pick;
};

inline constexpr WordListSlot kFirstNameSlot{"Nimet.txt", &GameState::firstNames,
                                             &GameState::pickFirst};
inline constexpr WordListSlot kLastNameSlot{"Nimet2.txt", &GameState::lastNames,
                                            &GameState::pickLast};
inline constexpr WordListSlot kGangSlot{"jengit.txt", &GameState::gangs, &GameState::pickGang};
inline constexpr WordListSlot kCarSlot{"autot.txt", &GameState::carNames, &GameState::pickCar};
inline constexpr WordListSlot kPersonReasonSlot{"Syy1.txt", &GameState::personReasons,
                                                &GameState::pickPersonReason};
inline constexpr WordListSlot kCarReasonSlot{"Syy2.txt", &GameState::carReasons,
                                             &GameState::pickCarReason};
// The six lists in the order they are loaded.
inline constexpr std::array<WordListSlot, 6> kWordListSlots = {
    kFirstNameSlot, kLastNameSlot, kGangSlot, kCarSlot, kPersonReasonSlot, kCarReasonSlot};

inline std::string& pickedEntry(GameState& state, const WordListSlot& slot) {
    return entry(state.*slot.list, state.*slot.pick);
}

// The starting values of a game; morale and drawTries are left as they are.
void startNewGame(GameState& state, std::string_view name);

// Holdings are numbered from 1, as the shops and the parliament name them.
inline float& holding(std::array<float, 7>& list, int element) {
    return list[static_cast<std::size_t>(element - 1)];
}
inline float& holding(std::array<float, 8>& list, int element) {
    return list[static_cast<std::size_t>(element - 1)];
}
inline float& holding(std::array<float, 10>& list, int element) {
    return list[static_cast<std::size_t>(element - 1)];
}

}  // namespace kr
