// The frame and key plumbing the terminal, the Windows console and the page share.
#include "platform/pacer/paced_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/frame_copy.h"
#include "platform/takeover/taken_console.h"

namespace kr {
namespace {

// Counts what the shared present() asks of a front end.
class Recorder final : public PacedPlatform {
  public:
    // The interval is the least time between steps shown on the display; 0 lifts that limit, so no
    // step is dropped for coming too soon.
    explicit Recorder(Pacer::Time minInterval) : PacedPlatform(minInterval) {}

    InputEvent waitInput(double) override { return {}; }
    int clockHundredths() override { return 0; }
    void bell() override {}
    void finish(const Frame&) override {}

    bool ended = false;
    bool changes = true;  // what a draw says
    int draws = 0, kept = 0;
    // The times are noted instead of slept through, so the tests finish at once and can check what
    // was asked for.
    std::vector<Clock::time_point> holds;

  private:
    bool ending() override { return ended; }
    // Counted apart from draws because a dropped step is kept without being drawn.
    void keep(const Frame&) override { ++kept; }
    bool drawFrame(const Frame&) override {
        ++draws;
        return changes;
    }
    void holdUntil(Clock::time_point t) override { holds.push_back(t); }
};

// A quarter of a second, and droppable.
const Pace kStep{0.25, true};

TEST(PacedPlatform, DrawsAFrameAndHoldsOnlyAnEffectStep) {
    FrameCopy copy;
    Recorder r(Pacer::Time(0));
    r.present(copy.frame(), Pace{});
    EXPECT_EQ(r.draws, 1);
    EXPECT_TRUE(r.holds.empty()) << "a frame outside an effect returns at once";

    // present() reads the clock itself, so the exact end of the hold is unknown here. Readings
    // taken before and after the call enclose it: each plus 250 ms gives a bound.
    const auto before = Clock::now();
    r.present(copy.frame(), kStep);
    EXPECT_EQ(r.draws, 2);
    ASSERT_EQ(r.holds.size(), 1u);
    EXPECT_GE(r.holds[0], before + std::chrono::milliseconds(250));
    EXPECT_LE(r.holds[0], Clock::now() + std::chrono::milliseconds(250));
}

TEST(PacedPlatform, EndingNeitherDrawsNorHolds) {
    FrameCopy copy;
    Recorder r(Pacer::Time(0));
    r.ended = true;
    // The same step is drawn and held in the test above, so the zeros below come from `ended`
    // alone.
    r.present(copy.frame(), kStep);
    EXPECT_EQ(r.draws, 0);
    EXPECT_EQ(r.kept, 0);
    EXPECT_TRUE(r.holds.empty());
}

TEST(PacedPlatform, OnlyADrawThatChangedThePictureCountsAgainstTheDisplaysRate) {
    // A display far slower than the steps: a droppable step right after a shown one goes.
    for (const bool changes : {true, false}) {
        FrameCopy copy;
        Recorder r(std::chrono::hours(1));
        r.changes = changes;
        r.present(copy.frame(), Pace{});
        // With a changed picture the first draw starts the hour, and this 1 ms step falls inside
        // it: one draw. With an unchanged one nothing was counted, so the step is drawn as well:
        // two.
        r.present(copy.frame(), Pace{0.001, true});
        EXPECT_EQ(r.draws, changes ? 1 : 2) << (changes ? "changed" : "unchanged: free");
        EXPECT_EQ(r.kept, 2) << "a dropped step is still handed over";
    }
}

TEST(PendingKeys, HandsKeysAndModifiersOverInOrderAndBoundsAFlood) {
    PendingKeys keys;
    EXPECT_FALSE(keys.take());
    keys.push("a");
    keys.pushModifier();
    // The length is spelled out because the key begins with a NUL, where a plain literal would
    // end.
    keys.push(std::string("\0H", 2));
    const InputKind kinds[] = {InputKind::Key, InputKind::Modifier, InputKind::Key};
    const std::string texts[] = {"a", "", std::string("\0H", 2)};
    for (int i = 0; i < 3; ++i) {
        const auto ev = keys.take();
        ASSERT_TRUE(ev);
        EXPECT_EQ(ev->kind, kinds[i]);
        EXPECT_EQ(ev->key, texts[i]);
    }
    EXPECT_TRUE(keys.empty());

    // Five more than fit. Had the queue dropped its oldest keys instead, the first one taken would
    // be "5" and not "0".
    for (std::size_t i = 0; i < PendingKeys::kMax + 5; ++i) keys.push(std::to_string(i % 10));
    EXPECT_TRUE(keys.full());
    std::size_t taken = 0;
    while (const auto ev = keys.take()) {
        EXPECT_EQ(ev->key, std::to_string(taken % 10)) << "the first ones stay";
        ++taken;
    }
    EXPECT_EQ(taken, PendingKeys::kMax);
}

// A console whose system never brings anything: what waitInput() hands over is the queue's.
class QuietConsole final : public TakenConsole {
  public:
    void bell() override {}
    void finish(const Frame&) override {}
    void queue(std::string key) { keys_.push(std::move(key)); }

    // -1 means the run goes on; another value ends it and is passed on as the event's exitStatus.
    int status = -1;
    bool playable = true;
    int sleeps = 0;

  private:
    int closedStatus() override { return status; }
    bool keysPlayable() override { return playable; }
    // Returns at once and brings nothing, so a wait without a limit ends only on a queued key or a
    // closed status.
    void sleepFor(const Deadline&) override { ++sleeps; }
    bool drawFrame(const Frame&) override { return true; }
    void holdUntil(Clock::time_point) override {}
};

TEST(TakenConsole, KeysWaitWhileUnplayableAndTheEndComesFirst) {
    QuietConsole con;
    con.queue("a");
    con.playable = false;
    // The key is held back, not thrown away: the same "a" comes out below once `playable` is true
    // again.
    EXPECT_EQ(con.waitInput(0).kind, InputKind::Timeout) << "the game cannot be seen";
    EXPECT_EQ(con.sleeps, 1) << "a wait of 0 still looks once";
    con.playable = true;
    InputEvent ev = con.waitInput(0);
    EXPECT_EQ(ev.kind, InputKind::Key);
    EXPECT_EQ(ev.key, "a");

    con.queue("b");
    con.status = kExitHangUp;
    // Both a playable key and the end are there to be found, so the result shows which is looked
    // at first.
    ev = con.waitInput(-1);
    EXPECT_EQ(ev.kind, InputKind::Closed) << "keys left behind are not played";
    EXPECT_EQ(ev.exitStatus, kExitHangUp);
}

}  // namespace
}  // namespace kr
