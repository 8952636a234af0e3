/*
 * Runs a RunLoop on a worker thread while the test thread hands it blocks, injects events into a
 * simulated tap and finally stops it. The stop is itself a handed block, so the blocks queued
 * before it still run first. Joining the worker makes its plain, unlocked writes visible to the
 * checks that follow.
 */
#include "Platform/EventTap/RunLoop.hpp"
#include "Platform/EventTap/SimulatedEventTap.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tavrix::eventtap {
namespace {

TEST(RunLoop, RunsHandedBlocksInOrderUntilOneStopsItAndDropsLaterOnes) {
    RunLoop loop;
    std::vector<int> ran;
    std::thread thread([&] { loop.run(); });
    // The worker may not have entered run() yet, so blocks handed over early have to wait for it.
    loop.perform([&] { ran.push_back(1); });
    loop.perform([&] { ran.push_back(2); });
    loop.perform([&] { loop.stop(); });
    thread.join();
    loop.perform([&] { ran.push_back(3); });
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(SimulatedEventTap, NothingIsInjectedWithoutAnAttachedEnabledTap) {
    auto backend = std::make_shared<SimulatedEventTap>();
    EXPECT_EQ(backend->inject(Event::mediaKey(MediaKey::soundUp, true)), std::nullopt);
    EXPECT_FALSE(backend->disableByTimeout());

    RunLoop loop;
    std::thread thread([&] {
        auto port = backend->createTap([](const Event&, void*) { return Answer::swallow; }, nullptr);
        ASSERT_TRUE(port && port->attach(loop));
        loop.perform([&] { port->setEnabled(true); });
        loop.run();
        port->invalidate();
    });
    // Enabling happens inside the loop, so an injection before this wait ends could still find no
    // enabled tap.
    while (!backend->isTapEnabled())
        std::this_thread::yield();
    EXPECT_EQ(backend->inject(Event::mediaKey(MediaKey::soundUp, true)), Answer::swallow);
    EXPECT_TRUE(backend->disableByTimeout());
    EXPECT_EQ(backend->inject(Event::mediaKey(MediaKey::soundUp, true)), std::nullopt) << "a disabled tap hears nothing";
    loop.perform([&] { loop.stop(); });
    thread.join();
    EXPECT_EQ(backend->liveTaps(), 0);
}

} // namespace
} // namespace tavrix::eventtap
