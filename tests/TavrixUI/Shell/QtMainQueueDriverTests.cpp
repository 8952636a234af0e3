#include "TavrixUI/Shell/QtMainQueueDriver.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/Queue.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace tavrix;

TEST(QtMainQueueDriver, WorkQueuedFromAnotherThreadAndDelayedWorkBothRunInsideTheEventLoop) {
    QtMainQueueDriver driver;
    bool fromThreadRan = false;
    bool delayedRan = false;
    double delayedAt = 0;
    const double start = dispatch::uptime();
    std::thread other([&] { dispatch::Queue::main().async([&] { fromThreadRan = true; }); });
    other.join();
    dispatch::Queue::main().asyncAfter(0.05, [&] {
        delayedRan = true;
        delayedAt = dispatch::uptime();
        QCoreApplication::exit(0);
    });
    // A guard so a broken driver fails the test instead of hanging it.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(fromThreadRan);
    EXPECT_TRUE(delayedRan);
    EXPECT_GE(delayedAt - start, 0.05);
}
