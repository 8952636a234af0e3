/*
 * Runs a real Qt event loop and checks that blocks on the dispatch main queue are carried out in
 * it while a QtMainQueueDriver exists. The work itself ends the loop with exit code 0 and a guard
 * timer ends it with 1, so the exit code tells whether the work ran. The cases differ in where the
 * work is queued from: before the loop starts, from a block the driver is running, from another
 * thread at that same moment, or inside a nested loop.
 */
#include "TavrixUI/Shell/QtMainQueueDriver.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/Queue.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace tavrix;

namespace {

// Counts the wake events delivered to the driver (the only custom events it receives).
class WakeCounter final : public QObject {
public:
    // Returning false from the filter lets the driver still receive the event.
    explicit WakeCounter(QObject& driver) { driver.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Custom event types begin at QEvent::User, so Qt's own timer events are not counted.
        if (e->type() >= QEvent::User) ++count;
        return false;
    }
};

// Runs the event loop until a block exits it; a broken driver fails on the guard instead of hanging.
int runLoop() {
    // A local timer, so it is gone when the loop returns and cannot end the loop of a later call.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    return QCoreApplication::exec();
}

} // namespace

TEST(QtMainQueueDriver, WorkQueuedFromAnotherThreadAndDelayedWorkBothRunInsideTheEventLoop) {
    QtMainQueueDriver driver;
    bool fromThreadRan = false;
    bool delayedRan = false;
    double delayedAt = 0;
    // Taken before the work is submitted, so the 0.05 s lower bound holds however slowly the loop
    // starts.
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

TEST(QtMainQueueDriver, WorkQueuedByADrainedBlockPostsNoWakeAndRunsAtItsDeadlineAndOnTheNextTurn) {
    QtMainQueueDriver driver;
    WakeCounter wakes(driver);
    constexpr int kFrames = 5;
    constexpr double kFrame = 0.01;
    int frames = 0;
    double submittedAt = 0;
    bool lateFrame = false;
    bool dueNowRan = false;
    bool dueNowRanInsideItsDrain = false;
    int wakesAtFirstFrame = -1;
    std::function<void()> frame = [&] {
        // Measured from just before the submission, so a frame that ran ahead of its deadline is
        // caught. The first frame has no such time and is skipped.
        if (frames > 0 && dispatch::uptime() - submittedAt < kFrame) lateFrame = true;
        // The baseline: queuing the first frame from outside the loop may post a wake. Frames 2 to
        // 5 and the closing block are queued from running blocks and must add none.
        if (++frames == 1) wakesAtFirstFrame = wakes.count;
        if (frames == kFrames) {
            // Due now, with a far deadline pending: it must not wait for that one.
            dispatch::Queue::main().asyncAfter(3600, [] {});
            dispatch::Queue::main().async([&] {
                dueNowRan = true;
                QCoreApplication::exit(0);
            });
            // Read straight after async returns: true would mean the block ran inside the call
            // instead of being queued.
            dueNowRanInsideItsDrain = dueNowRan;
            return;
        }
        submittedAt = dispatch::uptime();
        dispatch::Queue::main().asyncAfter(kFrame, frame);
    };
    dispatch::Queue::main().asyncAfter(kFrame, frame);
    EXPECT_EQ(runLoop(), 0);
    // Delivers a wake that was posted but not yet handled when the loop ended, so that it is
    // counted below.
    QCoreApplication::sendPostedEvents(&driver);
    EXPECT_EQ(frames, kFrames);
    EXPECT_FALSE(lateFrame);
    EXPECT_TRUE(dueNowRan);
    EXPECT_FALSE(dueNowRanInsideItsDrain);
    EXPECT_EQ(wakes.count, wakesAtFirstFrame);
}

TEST(QtMainQueueDriver, WorkQueuedFromAnotherThreadWhileADrainRunsIsRun) {
    QtMainQueueDriver driver;
    constexpr int kRounds = 1200;
    int lost = 0;
    const auto spin = [](int steps) {
        std::atomic<int> n{0};
        while (n.fetch_add(1) < steps) {
        }
    };
    for (int round = 0; round < kRounds && lost == 0; ++round) {
        std::atomic<int> arrived{0};
        std::atomic<bool> ran{false};
        // Both sides meet inside a drained block; then one of them waits a little longer each
        // round, so the submit lands anywhere from inside runDue to after the timer is re-armed.
        const int blockSpins = round % 2 == 0 ? (round / 2 % 30) * 100 : 0;
        const int otherSpins = round % 2 == 1 ? (round / 2 % 300) * 2 : 0;
        // Each side waits for the other, so the thread goes on only once the main queue is really
        // running the block.
        const auto meet = [&] {
            arrived.fetch_add(1);
            while (arrived.load() < 2) {
            }
        };
        std::thread other([&] {
            meet();
            spin(otherSpins);
            dispatch::Queue::main().async([&] {
                ran = true;
                QCoreApplication::exit(0);
            });
        });
        dispatch::Queue::main().async([&] {
            meet();
            spin(blockSpins);
        });
        if (runLoop() != 0 || !ran) ++lost;
        // The thread uses this round's locals by reference, so it is joined before they go.
        other.join();
        // Clears leftover wakes, so one from this round cannot help the next.
        QCoreApplication::sendPostedEvents(&driver);
    }
    EXPECT_EQ(lost, 0);
}

TEST(QtMainQueueDriver, WorkQueuedInsideANestedEventLoopOfABlockRunsBeforeTheBlockReturns) {
    QtMainQueueDriver driver;
    bool ranInsideNestedLoop = false;
    dispatch::Queue::main().async([&] {
        QEventLoop nested;
        // Fires once the nested loop is running, so the block is queued while the outer block is
        // still on the stack. A driver that waited for the outer block to return would leave it to
        // the 5 s fallback.
        QTimer::singleShot(0, [&] {
            dispatch::Queue::main().async([&] {
                ranInsideNestedLoop = true;
                nested.quit();
            });
        });
        QTimer::singleShot(5000, &nested, [&] { nested.quit(); });
        nested.exec();
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(runLoop(), 0);
    EXPECT_TRUE(ranInsideNestedLoop);
}
