#pragma once
// Runs the core's main queue from the Qt event loop: a wake (from any thread) posts one event,
// whose handler on the main thread runs the due main work and arms a single-shot timer at the
// next deadline. Create it on the main thread once the application object exists.

#include "Platform/Dispatch/MainQueue.hpp"

#include <QObject>
#include <QTimer>

#include <atomic>

namespace tavrix {

class MainQueueEventDriver final : public QObject, public dispatch::MainQueueDriver {
public:
    /// Binds the main queue to the calling thread and installs itself as its driver.
    MainQueueEventDriver();
    /// Uninstalls itself.
    ~MainQueueEventDriver() override;

    void wake() noexcept override;

protected:
    bool event(QEvent* e) override;

private:
    void runDueAndRearm();

    QTimer nextDeadline_;
    std::atomic<bool> posted_{false};
};

} // namespace tavrix
