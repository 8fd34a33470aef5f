#include "platform/pacer/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/pacer/clock.h"

namespace kr {
namespace {

using Time = Pacer::Time;
using std::chrono::milliseconds;

// Holds that are whole nanoseconds both as a double of seconds and back.
constexpr Time kHold512 = Time(1953125);  // 1/512 s
constexpr Time kHold256 = Time(3906250);  // 1/256 s
constexpr Time kHold128 = Time(7812500);  // 1/128 s
constexpr Time kHold64 = Time(15625000);  // 1/64 s

Pace step(Time hold, bool droppable) {
    return Pace{std::chrono::duration<double>(hold).count(), droppable};
}

// A front end on a clock of its own, as the terminal runs it: a step the pacer shows takes
// `drawCost` to draw, then the front end holds until the time the pacer gave.
struct Display {
    explicit Display(Pacer p, Time cost = Time(0)) : pacer(p), drawCost(cost) {}

    Pacer pacer;
    Time drawCost;
    Time now{0};
    std::string marks;  // one per step: x shown, . dropped
    std::vector<Time> shownAt;

    void present(Pace pace) {
        const Pacer::Decision d = pacer.plan(now, pace);
        if (d.show) {
            now += drawCost;
            pacer.shown(now);
            shownAt.push_back(now);
        }
        marks += d.show ? 'x' : '.';
        now = std::max(now, d.holdUntil);
    }
    // An effect as a fade runs one: `steps` steps, every one but the last droppable.
    void effect(int steps, Time hold) {
        for (int i = 0; i < steps; ++i) present(step(hold, i != steps - 1));
    }
};

TEST(Pacer, StepsShownAndDroppedForASchedule) {
    const struct {
        const char* what;
        Time minInterval, hold, drawCost;
        int steps;
        const char* marks;
        Time end;  // when the effect's last hold ends
    } cases[] = {
        {"on schedule: every step, each held its time", Pacer::kDefaultMinInterval, kHold128,
         milliseconds(1), 10, "xxxxxxxxxx", 10 * kHold128},
        // At 512 steps a second only every third step is at least 1/240 s after the one shown
        // before it; the last step is shown all the same.
        {"faster than the display", Pacer::kDefaultMinInterval, kHold512, Time(0), 12,
         "x..x..x..x.x", 12 * kHold512},
        // Drawing takes longer than a step: steps already due are skipped so the effect keeps
        // to its schedule, and only the last draw runs over it.
        {"behind", Time(0), kHold256, milliseconds(10), 8, "x.x..x.x", milliseconds(40)},
        {"the last step behind", Time(0), kHold256, milliseconds(10), 2, "xx", milliseconds(20)},
        {"a single step", Pacer::kDefaultMinInterval, kHold64, Time(0), 1, "x", kHold64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Display d(Pacer(c.minInterval), c.drawCost);
        d.effect(c.steps, c.hold);
        EXPECT_EQ(d.marks, c.marks);
        EXPECT_EQ(d.now, c.end);
    }
}

TEST(Pacer, NoMoreThan240StepsASecond) {
    Display d{Pacer{}};
    d.effect(512, kHold512);  // one second asked at 512 steps a second
    EXPECT_EQ(d.now, std::chrono::seconds(1));
    EXPECT_EQ(d.shownAt.size(), 172u);  // every third step, and the last
    for (std::size_t i = 1; i + 1 < d.shownAt.size(); ++i)
        EXPECT_GE(d.shownAt[i] - d.shownAt[i - 1], Pacer::kDefaultMinInterval) << i;
}

TEST(Pacer, AFrameOutsideAnEffectIsShownAndNotHeld) {
    Pacer pacer;
    pacer.shown(Time(0));
    for (const Time now : {Time(0), Time(1), Time(milliseconds(500))}) {
        const Pacer::Decision d = pacer.plan(now, Pace{});
        EXPECT_TRUE(d.show);
        EXPECT_EQ(d.holdUntil, now);
    }
}

// After an effect of two steps that ended at 2/64 s, the next droppable step comes `gap` later.
// Within the slack it still belongs to the run (and is far behind); a longer pause, a frame
// outside an effect or restart() begins a new run that is shown and held from now.
TEST(Pacer, WhenTheNextStepStartsANewRun) {
    enum Between { kNothing, kPlainFrame, kRestart };
    const struct {
        const char* what;
        Time gap;
        Between between;
        bool newRun;
    } cases[] = {
        {"within the slack", milliseconds(200), kNothing, false},
        {"at the slack", Pacer::kScheduleSlack, kNothing, false},
        {"beyond the slack", Pacer::kScheduleSlack + Time(1), kNothing, true},
        {"a plain frame between", milliseconds(1), kPlainFrame, true},
        {"restarted", milliseconds(1), kRestart, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pacer pacer(Time(0));
        Time now{0};
        for (int i = 0; i < 2; ++i) now = pacer.plan(now, step(kHold64, true)).holdUntil;
        ASSERT_EQ(now, 2 * kHold64);
        now += c.gap;
        if (c.between == kPlainFrame) pacer.plan(now, Pace{});
        if (c.between == kRestart) pacer.restart();
        const Pacer::Decision d = pacer.plan(now, step(kHold64, true));
        EXPECT_EQ(d.show, c.newRun);
        EXPECT_EQ(d.holdUntil, c.newRun ? now + kHold64 : 3 * kHold64);
    }
}

// The front ends' shared wait, on a system whose sleeps return at once: what it returns and
// how often it looked at the system before.
TEST(WaitForInput, EndsOnWhatComesOrOnceTheTimeIsUp) {
    const struct {
        const char* what;
        double timeout;
        int keyAfterSleeps;  // the sleep that brings a key; -1: none comes
        bool closes;         // the run ends instead of a key coming
        InputKind want;
        int sleeps;
    } cases[] = {
        {"a key already there", 0, 0, false, InputKind::Key, 0},
        {"no wait still looks once", 0, 1, false, InputKind::Key, 1},
        {"no wait, nothing there", 0, -1, false, InputKind::Timeout, 1},
        {"no limit: until it comes", -1, 5, false, InputKind::Key, 5},
        {"the end of the run", -1, 3, true, InputKind::Closed, 3},
        {"within the time", 60, 2, false, InputKind::Key, 2},
    };
    for (const auto& c : cases) {
        int sleeps = 0;
        const InputEvent ev = waitForInput(
            c.timeout,
            [&]() -> std::optional<InputEvent> {
                if (sleeps != c.keyAfterSleeps) return std::nullopt;
                return InputEvent{c.closes ? InputKind::Closed : InputKind::Key, "k", 3};
            },
            [&](const Deadline& d) {
                EXPECT_EQ(d.limited, c.timeout >= 0) << c.what;
                ++sleeps;
            });
        EXPECT_EQ(ev.kind, c.want) << c.what;
        EXPECT_EQ(sleeps, c.sleeps) << c.what;
    }
    // A deadline in the future is slept toward, and the wait times out once it has passed.
    int sleeps = 0;
    const auto start = Clock::now();
    const InputEvent ev = waitForInput(
        0.02, [] { return std::optional<InputEvent>{}; },
        [&](const Deadline& d) {
            ++sleeps;
            // Windows' sleeps may end up to a tick short of the time asked for.
            while (Clock::now() < d.at) std::this_thread::sleep_until(d.at);
        });
    EXPECT_EQ(ev.kind, InputKind::Timeout);
    EXPECT_GE(Clock::now() - start, fromSeconds(0.02));
    EXPECT_EQ(sleeps, 1);
}

}  // namespace
}  // namespace kr
