// The draws behind the dealers' offers.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace kr {

// An index into a list of `count` entries: INT(rnd() * count) + 1, so 1 for an empty list.
std::int16_t drawIndex(Console& con, std::int16_t count);

// An entry can be offered unless it is "" or " ".
bool isUsable(std::string_view entry);

}  // namespace kr
