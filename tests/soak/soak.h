// The soak: whole careers played by a random player on a headless platform, with the rules'
// invariants checked after every screen. A career is reproduced by its seed, and its recording
// replays to the same failure.
#pragma once

#include <cstdint>
#include <string>

#include "core/game_state.h"
#include "platform/record/record.h"

namespace kr::soak {

struct Options {
    long keyBudget = 100000;  // a career that has not ended by then is a failure
    // Test only: a failure made on purpose when the money first goes above this (0: never).
    float injectFailureAboveMoney = 0;
};

struct CareerResult {
    bool ok = true;
    std::string failure;  // what was wrong, where
    std::string ending;   // how the career ended: retirement, bankruptcy, quit
    long keys = 0;        // keys the player pressed
    long screens = 0;
    std::string recording;
};

// The word lists a career is played with: the shipped ones, or for some seeds small lists
// with empty and blank entries, so that the dealers' fallbacks are soaked too.
void careerLists(std::uint64_t seed, const GameState& shipped, GameState& out);

CareerResult playCareer(std::uint64_t seed, const GameState& shipped, const Options& options);
// The same checks on a recording; its header names the seed (and so the lists).
CareerResult replayCareer(const Recording& recording, const GameState& shipped,
                          const Options& options);

// Human-readable line for a failed career.
std::string describeFailure(std::uint64_t seed, const CareerResult& result,
                            const std::string& replayFile);

}  // namespace kr::soak
