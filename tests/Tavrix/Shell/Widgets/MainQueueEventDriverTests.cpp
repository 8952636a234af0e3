/*
 * Runs the real Qt event loop with a MainQueueEventDriver alive and checks that work queued before
 * the driver existed, from another thread and with a delay runs in that order.
 */
#include "Tavrix/Shell/Widgets/MainQueueEventDriver.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "WidgetsTestApplication.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tavrix {
namespace {

TEST(MainQueueEventDriver, WorkQueuedBeforeItExistedFromOtherThreadsAndAfterADelayRunsInTheEventLoopInOrder) {
    test::ensureWidgetsApplication();
    std::vector<std::string> ran;
    dispatch::Queue::main().async([&] { ran.push_back("early"); });
    MainQueueEventDriver driver;
    // Joining before going on puts the thread's work in the queue ahead of the delayed work, so
    // the expected order is fixed.
    std::thread([&] { dispatch::Queue::main().async([&] { ran.push_back("thread"); }); }).join();
    const double start = dispatch::uptime();
    double delayedAt = 0;
    dispatch::Queue::main().asyncAfter(0.08, [&] {
        ran.push_back("delayed");
        delayedAt = dispatch::uptime();
        QCoreApplication::exit(0);
    });
    // A broken driver fails the test instead of hanging it.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    ASSERT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "thread", "delayed"}));
    EXPECT_GE(delayedAt - start, 0.08);
}

} // namespace
} // namespace tavrix
