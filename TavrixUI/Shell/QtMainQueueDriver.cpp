#include "TavrixUI/Shell/QtMainQueueDriver.hpp"

#include "Platform/Dispatch/Clock.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// QTimer counts in whole milliseconds; a deadline further than a day away re-arms on wake anyway.
constexpr double kMaxTimerSeconds = 86400;
} // namespace

QtMainQueueDriver::QtMainQueueDriver(QObject* parent) : QObject(parent) {
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&deadlineTimer_, &QTimer::timeout, this, [this] { drain(); });
    dispatch::MainQueue::bindToCurrentThread();
    dispatch::MainQueue::setDriver(this);
}

QtMainQueueDriver::~QtMainQueueDriver() { dispatch::MainQueue::setDriver(nullptr); }

void QtMainQueueDriver::wake() noexcept {
    // The drain's re-arm covers what its own blocks queue; a nested event loop inside a block
    // is not covered, so its wakes still post.
    if (dispatch::MainQueue::isMainThread() && drainLoopLevel_ >= 0 &&
        QThread::currentThread()->loopLevel() == drainLoopLevel_)
        return;
    if (wakePosted_.exchange(true, std::memory_order_acq_rel)) return;
    QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

bool QtMainQueueDriver::event(QEvent* e) {
    if (e->type() != kWakeEvent) return QObject::event(e);
    wakePosted_.store(false, std::memory_order_release);
    drain();
    return true;
}

void QtMainQueueDriver::drain() {
    const int outerLevel = drainLoopLevel_;
    drainLoopLevel_ = QThread::currentThread()->loopLevel();
    dispatch::MainQueue::runDue();
    // Restored before the deadline is read, so whatever the blocks queued is seen by the read.
    drainLoopLevel_ = outerLevel;
    const auto next = dispatch::MainQueue::nextDeadline();
    if (!next || std::isinf(*next)) {
        deadlineTimer_.stop();
        return;
    }
    const double wait = std::clamp(*next - dispatch::uptime(), 0.0, kMaxTimerSeconds);
    // Rounded up, so the timer never fires before the work is due.
    deadlineTimer_.start(static_cast<int>(std::ceil(wait * 1000.0)));
}

} // namespace tavrix
