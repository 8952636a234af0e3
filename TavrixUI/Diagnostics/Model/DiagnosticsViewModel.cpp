/*
 * Asks for reports through the store, on a timer or on demand, and publishes what comes back.
 * Requests and answers are separate: requestRefresh() and copyReport() return at once, and the
 * results arrive later through updateReport() and noteReportCopied(). Delayed callbacks hold a
 * weak reference to alive_, so one that runs after the model is gone does not touch it.
 */
#include "TavrixUI/Diagnostics/Model/DiagnosticsViewModel.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

DiagnosticsViewModel::DiagnosticsViewModel(EQStore& store) : store_(store) {}

DiagnosticsViewModel::~DiagnosticsViewModel() {
    stopAutoRefresh();
    copiedResetWorkItem_.cancel();
}

void DiagnosticsViewModel::startAutoRefresh() {
    requestRefresh();
    if (timer_) return;
    auto timer = dispatch::TimerSource::create(dispatch::Queue::main());
    timer->schedule(refreshInterval, refreshInterval, refreshLeeway);
    std::weak_ptr<bool> alive = alive_;
    timer->setEventHandler([this, alive] {
        if (!alive.expired()) requestRefresh();
    });
    timer->resume();
    timer_ = std::move(timer);
}

void DiagnosticsViewModel::stopAutoRefresh() {
    if (!timer_) return;
    timer_->cancel();
    timer_.reset();
}

void DiagnosticsViewModel::requestRefresh() { store_.requestDiagnostics(includeAppAndDeviceNames(), false); }

void DiagnosticsViewModel::copyReport() { store_.requestDiagnostics(includeAppAndDeviceNames(), true); }

void DiagnosticsViewModel::noteReportCopied() {
    copiedFeedback.set(true);
    // The earlier reset has to go first, or it would end the new confirmation early. Writes at 0 s
    // and 1.5 s keep the feedback until 3.5 s.
    copiedResetWorkItem_.cancel();
    std::weak_ptr<bool> alive = alive_;
    copiedResetWorkItem_ = dispatch::WorkItem([this, alive] {
        if (!alive.expired()) copiedFeedback.set(false);
    });
    dispatch::Queue::main().asyncAfter(copiedFeedbackSeconds, copiedResetWorkItem_);
}

void DiagnosticsViewModel::updateReport(const DiagnosticsReport& r) { report.set(r); }

void DiagnosticsViewModel::setIncludeAppAndDeviceNames(bool include) {
    includeAppAndDeviceNames.set(include);
    requestRefresh();
}

} // namespace tavrix
