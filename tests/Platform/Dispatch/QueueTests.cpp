/*
 * Tests serial queues, delayed work, cancellation, blocking sync and semaphores, first on a fake
 * clock and then on real threads. With a ManualDispatch alive, work runs only when the test
 * advances time, drains the queues or blocks in a sync or wait, so order and timestamps can be
 * checked exactly. Misuse that would deadlock is run in death tests. The last tests create no
 * ManualDispatch and use real worker threads and a main loop.
 */
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/Semaphore.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tavrix::dispatch;

namespace {

// One executed block: its name and the uptime at which it ran.
struct Ran {
    std::string what;
    double at;
    bool operator==(const Ran&) const = default;
};

struct ManualQueues : ::testing::Test {
    // Declared before the queues, so it is constructed before them and destroyed after them. The
    // clock starts at 1000 s.
    ManualDispatch manual{1000.0};
    Queue main = Queue::main();
    Queue lifecycle{"com.tavrix.audio.lifecycle", QoS::userInitiated};
    Queue halEvents{"com.tavrix.audio.hal-events", QoS::userInitiated};
    std::vector<Ran> log;

    // Returns a block that reads the clock when it runs, not when it is made. It captures the
    // fixture, so it must not outlive the test.
    std::function<void()> note(std::string what) {
        return [this, what] { log.push_back({what, uptime()}); };
    }
};

} // namespace

TEST_F(ManualQueues, WorkRunsInDeadlineOrderAcrossQueuesIncludingWorkScheduledByWork) {
    struct Case {
        Queue* queue;
        double delay;
        const char* name;
    };
    // Listed out of deadline order on purpose. Two share 0.10 on different queues, and the one
    // submitted first is expected to run first.
    const Case cases[] = {
        {&lifecycle, 0.30, "lifecycle 0.30"}, {&main, 0.10, "main 0.10"},   {&halEvents, 0.20, "hal 0.20"},
        {&main, 0.00, "main now"},            {&lifecycle, 0.10, "lifecycle 0.10"},
    };
    for (const Case& c : cases) c.queue->asyncAfter(c.delay, note(c.name));
    // A hop: HAL event at 0.05 posts to main, which debounces 0.1 onto the lifecycle queue.
    halEvents.asyncAfter(0.05, [this] {
        note("hal 0.05")();
        main.async([this] { lifecycle.asyncAfter(0.10, note("lifecycle 0.15 from hop")); });
    });

    // Six logged blocks plus the unlogged hop on the main queue make seven. The block due at 0.30
    // stays pending.
    EXPECT_EQ(manual.advance(0.25), 7);
    const std::vector<Ran> expected = {
        {"main now", 1000.0},        {"hal 0.05", 1000.05}, {"main 0.10", 1000.10}, {"lifecycle 0.10", 1000.10},
        {"lifecycle 0.15 from hop", 1000.15}, {"hal 0.20", 1000.20},
    };
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log[i].what, expected[i].what) << i;
        // Deadlines are sums of doubles, so times are compared with a tolerance.
        EXPECT_NEAR(log[i].at, expected[i].at, 1e-9) << i;
    }
    EXPECT_DOUBLE_EQ(manual.now(), 1000.25);
    ASSERT_TRUE(manual.nextDeadline().has_value());
    EXPECT_NEAR(*manual.nextDeadline(), 1000.30, 1e-9);
    manual.advance(1);
    EXPECT_EQ(log.back().what, "lifecycle 0.30");
}

TEST_F(ManualQueues, ADebounceFiresAtItsDelayAndNotBefore) {
    lifecycle.asyncAfter(0.15, note("debounced"));
    manual.advance(0.149);
    EXPECT_TRUE(log.empty());
    manual.advance(0.002);
    ASSERT_EQ(log.size(), 1u);
    // The advance went on to 0.151, yet the block saw 0.15: the clock stops at each deadline on
    // the way.
    EXPECT_NEAR(log[0].at, 1000.15, 1e-9);
}

TEST_F(ManualQueues, NothingRunsUntilTheTestDrivesTheQueues) {
    main.async(note("main"));
    lifecycle.async(note("lifecycle"));
    EXPECT_TRUE(log.empty());
    // Drains the lifecycle queue too, not just the main one.
    MainQueue::runUntilIdle();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ManualQueues, ACancelledWorkItemNeverRuns) {
    // The pattern of every debounced field: scheduling cancels the previous item.
    WorkItem pending;
    auto reschedule = [&](const char* name) {
        // On the first call this cancels a default-constructed item, which must be harmless.
        pending.cancel();
        pending = WorkItem(note(name));
        main.asyncAfter(0.25, pending);
    };
    reschedule("first");
    manual.advance(0.125);
    reschedule("second");
    // The first item was due at 0.25, the second at 0.125 + 0.25 = 0.375, and the clock is now at
    // 0.3125. These fractions are exact in binary, so the next advance lands right on the
    // deadline.
    manual.advance(0.1875); // past the first item's deadline
    EXPECT_TRUE(log.empty());
    manual.advance(0.0625);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].what, "second");

    // Cancelled by work that runs just before it at the same deadline.
    WorkItem late(note("cancelled at its deadline"));
    // Submitted before the item it cancels, because blocks with equal deadlines run in submission
    // order.
    main.asyncAfter(0.1, [&] { late.cancel(); });
    lifecycle.asyncAfter(0.1, late);
    // And cancelled before it was ever due.
    WorkItem early(note("cancelled early"));
    lifecycle.async(early);
    early.cancel();
    manual.advance(1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ManualQueues, SyncRunsAfterEarlierWorkAndReturnsItsResult) {
    lifecycle.async(note("earlier"));
    lifecycle.asyncAfter(1.0, note("not yet due"));
    const int value = lifecycle.sync([this] {
        EXPECT_TRUE(lifecycle.isCurrent());
        EXPECT_TRUE(main.isCurrent()); // blocked in the sync: syncing back would deadlock
        EXPECT_FALSE(halEvents.isCurrent());
        note("sync")();
        return 42;
    });
    EXPECT_EQ(value, 42);
    // Sync drains what is already due but does not move the clock to the block due in 1.0 s.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].what, "earlier");
    EXPECT_EQ(log[1].what, "sync");
    EXPECT_TRUE(main.isCurrent()); // the test thread is the main thread
}

TEST_F(ManualQueues, ASemaphoreWaitRunsOtherQueuesAndTimesOutOnTheFakeClock) {
    // The shutdown drain: queue a job that signals, wait at most 1.0 s.
    Semaphore done;
    lifecycle.asyncAfter(0.3, [&] { done.signal(); });
    // Waiting itself moves the fake clock, and only as far as the signal: 1000.3, not 1001.0.
    EXPECT_TRUE(done.waitFor(1.0));
    EXPECT_NEAR(manual.now(), 1000.3, 1e-9);

    // Main-queue work cannot run while the main thread waits; the wait times out exactly.
    main.async([&] { done.signal(); });
    EXPECT_FALSE(done.waitFor(1.0));
    EXPECT_NEAR(manual.now(), 1001.3, 1e-9);
    // The block signals a local semaphore by reference, so it has to run before the test returns.
    // The signal it leaves is what tryWait then takes.
    manual.runUntilIdle();
    EXPECT_TRUE(done.tryWait());
}

TEST(QueueMisuse, SyncOntoTheQueueItRunsOnStopsTheProcess) {
    // This style runs the death test in a freshly executed process instead of a plain fork, which
    // matters when threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> misuse;
    };
    const Case cases[] = {
        {"self", [] {
             ManualDispatch manual;
             Queue q("com.tavrix.test.self");
             q.async([q] { q.sync([] {}); });
             manual.runUntilIdle();
         }},
        {"chain", [] {
             ManualDispatch manual;
             Queue a("com.tavrix.test.a"), b("com.tavrix.test.b");
             // Queue a waits for b, whose block then waits for a. Neither could go on, so the
             // check has to follow the whole chain of waiting queues, not just the current one.
             a.async([a, b] { b.sync([a] { a.sync([] {}); }); });
             manual.runUntilIdle();
         }},
        {"main from the main thread", [] {
             ManualDispatch manual;
             Queue::main().sync([] {});
         }},
        {"chain across real threads", [] {
             // No ManualDispatch here, so the blocked chain has to be recognised across threads.
             Queue a("com.tavrix.test.real-a"), b("com.tavrix.test.real-b");
             a.sync([a, b] { b.sync([a] { a.sync([] {}); }); });
         }},
    };
    for (const Case& c : cases) EXPECT_DEATH(c.misuse(), "would deadlock") << c.name;
}

TEST(RealQueues, WorkRunsOnTheQueuesOwnThreadAndSyncWaitsForIt) {
    Queue q("com.tavrix.test.worker", QoS::utility);
    std::vector<int> order;
    // The vector needs no lock: one serial queue does the writing, and the test reads it only
    // after the sync below has waited for all 100 blocks.
    for (int i = 0; i < 100; ++i) q.async([&order, i] { order.push_back(i); });
    const auto worker = q.sync([&] { return std::this_thread::get_id(); });
    EXPECT_NE(worker, std::this_thread::get_id());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(q.label(), "com.tavrix.test.worker");
    EXPECT_STREQ(toString(q.qos()), "utility");
}

TEST(RealQueues, AMainLoopRunsMainWorkPostedFromAnotherQueue) {
    MainLoop loop;
    Queue worker("com.tavrix.test.hop");
    std::thread::id ranOn;
    bool wasCurrent = false;
    worker.asyncAfter(0.01, [&] {
        Queue::main().async([&] {
            ranOn = std::this_thread::get_id();
            wasCurrent = Queue::main().isCurrent();
            loop.stop();
        });
    });
    // Blocks until the main-queue block calls stop. That block runs on this thread, so the plain
    // locals it sets can be read afterwards.
    loop.run();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(wasCurrent);
}
