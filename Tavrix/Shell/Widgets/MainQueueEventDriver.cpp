#include "Tavrix/Shell/Widgets/MainQueueEventDriver.hpp"

#include "Platform/Dispatch/Clock.hpp"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {
const QEvent::Type wakeEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
// Whole milliseconds; a deadline beyond an hour is re-armed by the next wake long before.
constexpr double longestWaitSeconds = 3600;
} // namespace

MainQueueEventDriver::MainQueueEventDriver() {
    nextDeadline_.setSingleShot(true);
    nextDeadline_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&nextDeadline_, &QTimer::timeout, this, [this] { runDueAndRearm(); });
    dispatch::MainQueue::bindToCurrentThread();
    dispatch::MainQueue::setDriver(this);
    // Work queued before the driver existed is due now.
    wake();
}

MainQueueEventDriver::~MainQueueEventDriver() { dispatch::MainQueue::setDriver(nullptr); }

void MainQueueEventDriver::wake() noexcept {
    if (!posted_.exchange(true, std::memory_order_acq_rel))
        QCoreApplication::postEvent(this, new QEvent(wakeEventType));
}

bool MainQueueEventDriver::event(QEvent* e) {
    if (e->type() != wakeEventType) return QObject::event(e);
    posted_.store(false, std::memory_order_release);
    runDueAndRearm();
    return true;
}

void MainQueueEventDriver::runDueAndRearm() {
    dispatch::MainQueue::runDue();
    const auto deadline = dispatch::MainQueue::nextDeadline();
    if (!deadline || !std::isfinite(*deadline)) {
        nextDeadline_.stop();
        return;
    }
    const double wait = std::clamp(*deadline - dispatch::uptime(), 0.0, longestWaitSeconds);
    // Rounded up, so the timer never fires before the work is due.
    nextDeadline_.start(static_cast<int>(std::ceil(wait * 1000.0)));
}

} // namespace tavrix
