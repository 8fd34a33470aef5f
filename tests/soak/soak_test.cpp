/*
 * Plays careers from consecutive seeds and expects each to keep the rules, then checks that a
 * failure can be reproduced. For that, the second test forces a failure through the options, plays
 * its seed again, replays its recording and compares the results. Both tests share one set of word
 * lists.
 */
#include "soak.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "core/word_lists.h"

namespace kr::soak {
namespace {

// The static is set up once, so a load error is reported in whichever test calls this first.
const GameState& shipped() {
    static const std::unique_ptr<GameState> lists = [] {
        auto s = std::make_unique<GameState>();
        EXPECT_EQ(loadWordLists(*s, {{std::filesystem::path(KR_SOURCE_DIR) / "data"}}), "");
        return s;
    }();
    return *lists;
}

// The environment variable overrides the built-in count. A count too small to reach all three
// endings fails the test even when no career breaks a rule.
long careersToRun() {
    const char* n = std::getenv("KR_SOAK_CAREERS");
    return n ? std::atol(n) : KR_SOAK_CAREERS;
}

TEST(Soak, CareersOfRandomKeysKeepTheRules) {
    const Options options;
    long keys = 0, failed = 0;
    std::map<std::string, long> endings;
    const long careers = careersToRun();
    for (long i = 0; i < careers; ++i) {
        const std::uint64_t seed = 1000 + static_cast<std::uint64_t>(i);
        const CareerResult r = playCareer(seed, shipped(), options);
        keys += r.keys;
        if (r.ok) {
            ++endings[r.ending];
            continue;
        }
        const std::string file = ::testing::TempDir() + "soak-" + std::to_string(seed) + ".rec";
        std::ofstream(file, std::ios::binary) << r.recording;
        ADD_FAILURE() << describeFailure(seed, r, file);
        if (++failed == 5) break;
    }
    std::printf("%ld careers, %ld keys; retirement %ld, bankruptcy %ld, quit %ld\n", careers, keys,
                endings["retirement"], endings["bankruptcy"], endings["quit"]);
    // Every way a career can end was reached, so the checks saw each of them.
    EXPECT_GT(endings["retirement"], 0);
    EXPECT_GT(endings["bankruptcy"], 0);
    EXPECT_GT(endings["quit"], 0);
}

// A failure made on purpose: its seed and its recording each give the same failure again.
TEST(Soak, AFailingCareersRecordingReplaysToTheSameFailure) {
    Options options;
    options.injectFailureAboveMoney = 15000;
    std::uint64_t seed = 1;
    CareerResult failed;
    // The loop leaves seed at the first career that fails, for the second play below.
    for (; seed < 200; ++seed) {
        failed = playCareer(seed, shipped(), options);
        if (!failed.ok) break;
    }
    ASSERT_FALSE(failed.ok) << "no career went above the money injected";
    // Makes sure the injected limit tripped, not a real broken rule met earlier.
    EXPECT_NE(failed.failure.find("injected: money"), std::string::npos) << failed.failure;

    const CareerResult again = playCareer(seed, shipped(), options);
    EXPECT_EQ(again.failure, failed.failure);
    EXPECT_EQ(again.recording, failed.recording);

    std::istringstream in(failed.recording);
    Recording recording;
    std::string error;
    ASSERT_TRUE(parseRecording(in, recording, error)) << error;
    const CareerResult replayed = replayCareer(recording, shipped(), options);
    EXPECT_FALSE(replayed.ok);
    EXPECT_EQ(replayed.failure, failed.failure);
    // Equal key counts show that the replay failed at the same point, not just with the same
    // message.
    EXPECT_EQ(replayed.keys, failed.keys);
}

}  // namespace
}  // namespace kr::soak
