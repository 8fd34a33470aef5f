// With no display to show a window on, opening the window fails at once with one line, and
// leaves nothing of SDL running behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "frontends/window/window.h"

// SDL's start keeps a D-Bus connection that it never frees; under the leak checker that is
// SDL's, not the game's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace kr {
namespace {

// Sets or unsets a variable for the test's length.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

long threads() {
    long n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST(WindowWithoutDisplay, FailsWithOneLineAndLeavesNoThread) {
    const struct {
        const char* name;
        const char* display;  // null: unset
    } cases[] = {
        {"no DISPLAY", nullptr},
        {"DISPLAY naming no server", ":4093"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvVar display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", nullptr),
            driver("SDL_VIDEODRIVER", nullptr);
        const long before = threads();
        std::string error, warning;
        EXPECT_EQ(openWindowPlatform(WindowOptions{}, error, warning), nullptr);
        EXPECT_NE(error.find("no display"), std::string::npos) << error;
        EXPECT_NE(error.find("DISPLAY"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(threads(), before);
    }
}

}  // namespace
}  // namespace kr
