// The headless front end: no screen and no keyboard, for tests. A test that scripts keys and
// the clock, or reads the frames back, uses the class in headless_platform.h.
#pragma once

#include <memory>

#include "console/platform.h"

namespace kr {

// A platform with nothing scripted: a wait with a time limit runs out and moves the clock by
// it, a wait without one reports input closed.
std::unique_ptr<Platform> makeHeadlessPlatform();

}  // namespace kr
