/*
 * Tests a timer source for cadence, leeway, rescheduling, suspension and cancellation. Most tests
 * share a fixture whose fake clock starts at 500 s and whose handler records when it ran and how
 * many ticks that call stood for. Advancing the clock past a deadline runs the handler, so times
 * can be compared almost exactly. The last test uses a real queue and checks only that no tick
 * comes early.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/Semaphore.hpp"
#include "Platform/Dispatch/TimerSource.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrix::dispatch;

namespace {

struct Tick {
    double at;
    // The number of cadence points this one call stands for, more than 1 when some were missed.
    uint64_t ticks;
};

struct TimerFixture : ::testing::Test {
    ManualDispatch manual{500.0};
    std::shared_ptr<TimerSource> timer = TimerSource::create(Queue::main());
    std::vector<Tick> fired;

    void SetUp() override {
        timer->setEventHandler([this] { fired.push_back({uptime(), timer->data()}); });
    }
};

} // namespace

TEST_F(TimerFixture, ARepeatingTimerFiresWithinItsLeewayOnItsOwnCadence) {
    struct Case {
        double interval, leeway;
    };
    const Case cases[] = {{0.25, 0.060}, {1.0 / 60, 0.004}, {1.5, 0.25}, {0.04, 0.010}};
    for (const Case& c : cases) {
        fired.clear();
        const double start = manual.now();
        timer->schedule(c.interval, c.interval, c.leeway);
        timer->resume();
        EXPECT_DOUBLE_EQ(timer->leeway(), c.leeway);
        manual.advance(c.interval * 0.99);
        EXPECT_TRUE(fired.empty()) << c.interval;
        manual.advanceTo(start + c.interval + c.leeway);
        ASSERT_EQ(fired.size(), 1u) << c.interval;
        EXPECT_GE(fired[0].at, start + c.interval);
        EXPECT_LE(fired[0].at, start + c.interval + c.leeway);

        // Ten intervals plus the leeway take in the tenth tick but not the eleventh, since each
        // leeway here is shorter than its interval.
        manual.advanceTo(start + 10 * c.interval + c.leeway);
        ASSERT_EQ(fired.size(), 10u) << c.interval;
        for (size_t i = 0; i < fired.size(); ++i) {
            // Measured from the start, not from the previous tick, so drift would add up and show.
            EXPECT_NEAR(fired[i].at, start + double(i + 1) * c.interval, 1e-9) << c.interval << " tick " << i;
            EXPECT_EQ(fired[i].ticks, 1u);
        }
        // Pairs with the resume in the next pass and keeps the old cadence from firing before the
        // new schedule is set.
        timer->suspend();
    }
}

TEST_F(TimerFixture, RescheduleReplacesTheOldCadenceAndDisarmStopsIt) {
    timer->schedule(1.0, 1.0);
    timer->resume();
    manual.advance(0.9);
    timer->schedule(5.0, 5.0); // the idle timer slowing down in standby
    // The clock reaches 504.9, well past the old deadline of 501.0 but short of the new one, 500.9
    // + 5.0 = 505.9.
    manual.advance(4.0);
    EXPECT_TRUE(fired.empty());
    manual.advance(1.0);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].at, 505.9, 1e-9);
    timer->disarm();
    manual.advance(20);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_FALSE(timer->nextDeadline().has_value());
}

TEST_F(TimerFixture, ASuspendedTimerFiresOnceOnResumeForTheTicksItMissed) {
    timer->schedule(0.5, 0.5);
    timer->resume();
    timer->suspend();
    manual.advance(2.2);
    EXPECT_TRUE(fired.empty());
    timer->resume();
    manual.runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].ticks, 4u); // 0.5, 1.0, 1.5, 2.0
    // The late delivery at 502.2 does not shift the cadence: the next tick is still at 2.5 after
    // the start.
    manual.advanceTo(502.5);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[1].at, 502.5, 1e-9);
}

TEST_F(TimerFixture, AOneShotFiresOnceAndCancelRunsTheCancelHandlerAfterIt) {
    int cancelled = 0;
    timer->setCancelHandler([&] {
        // The one-shot must already have fired, and the schedule set just before cancel must add
        // no tick.
        EXPECT_EQ(fired.size(), 1u);
        ++cancelled;
    });
    timer->schedule(0.12);
    timer->resume();
    manual.advance(10);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].at, 500.12, 1e-9);
    timer->schedule(0.1, 0.1);
    timer->cancel();
    timer.reset(); // the cancel handler still runs
    manual.advance(1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(fired.size(), 1u);
}

TEST(RealTimer, FiresOnARealQueueNoEarlierThanItsDeadline) {
    Queue q("com.tavrix.test.timer");
    auto timer = TimerSource::create(q);
    Semaphore fired;
    std::vector<double> at;
    timer->setEventHandler([&] {
        at.push_back(uptime());
        // Disarming inside the handler, on the timer's own queue, leaves no gap in which a fourth
        // tick could be recorded.
        if (at.size() == 3) timer->disarm();
        fired.signal();
    });
    const double start = uptime();
    timer->schedule(0.01, 0.01, 0.005);
    timer->resume();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(fired.waitFor(30.0));
    // Reads the vector on the queue that writes it.
    ASSERT_EQ(q.sync([&] { return at.size(); }), 3u);
    // Only the lower bound is checked, because a real thread may run late by any amount. The 1e-9
    // allows for rounding.
    for (size_t i = 0; i < 3; ++i) EXPECT_GE(at[i], start + 0.01 * double(i + 1) - 1e-9);
    timer->cancel();
}
