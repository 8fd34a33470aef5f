#include <gtest/gtest.h>

#include "platform/record/record.h"

namespace kr {
namespace {}  // namespace
}  // namespace kr
