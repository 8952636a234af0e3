#pragma once
// Drives the main queue of Platform/Dispatch from the Qt event loop. A wake from any thread sets
// a flag and posts one event to the driver; on the main thread the event runs the due main work
// and re-arms a single precise timer at the next deadline. A wake from a block the drain is
// running posts nothing: that re-arm already covers it. Every delay and timer of the UI
// therefore runs on the main queue, and tests drive the same code with ManualDispatch instead.

#include "Platform/Dispatch/MainQueue.hpp"

#include <QObject>
#include <QTimer>

#include <atomic>

namespace tavrix {

class QtMainQueueDriver final : public QObject, public dispatch::MainQueueDriver {
    Q_OBJECT

public:
    /// Main thread, after the application object exists: binds the main queue to this thread
    /// and installs the driver.
    explicit QtMainQueueDriver(QObject* parent = nullptr);
    /// Uninstalls the driver.
    ~QtMainQueueDriver() override;

    /// Any thread.
    void wake() noexcept override;

protected:
    bool event(QEvent* e) override;

private:
    void drain();

    QTimer deadlineTimer_;
    std::atomic<bool> wakePosted_{false};
    // Main thread only: the event-loop depth of the drain running now, -1 outside one.
    int drainLoopLevel_ = -1;
};

} // namespace tavrix
