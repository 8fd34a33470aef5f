// The draws behind the dealers' offers.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace kr {

// An index into a list of `count` entries, 1 to count from the next random number (and 1
// for an empty list).
std::int16_t drawIndex(Console& con, std::int16_t count);

// An entry can be offered unless it is "" or " ".
bool isUsable(std::string_view entry);

}  // namespace kr
