#pragma once
// The state behind the diagnostics window: the latest report the core built, a poll for a fresh
// one every 0.5 s while the window is on screen, copy requests and their confirmation, and the
// switch that lets application and device names into the report. It never builds a report: the
// core does, and the controller adds the UI's own memory before handing it here. The "copied"
// confirmation starts when the clipboard is actually written (the controller tells it), so a
// request that never left or was never answered does not claim a copy. One model per window;
// the window stops its timer before it lets go of it. Main thread only.

#include "Platform/Dispatch/TimerSource.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "TavrixShared/Policies/DiagnosticsReport.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <memory>

namespace tavrix {

class EQStore;

class DiagnosticsViewModel {
public:
    static constexpr double refreshInterval = 0.5;
    static constexpr double refreshLeeway = 0.05;
    static constexpr double copiedFeedbackSeconds = 2.0;

    /// Sends nothing.
    explicit DiagnosticsViewModel(EQStore& store);
    ~DiagnosticsViewModel();
    DiagnosticsViewModel(const DiagnosticsViewModel&) = delete;
    DiagnosticsViewModel& operator=(const DiagnosticsViewModel&) = delete;

    ChangeNotifier notifier;
    /// Replaced only by a report that differs.
    Published<DiagnosticsReport> report{notifier, DiagnosticsReport::placeholder()};
    Published<bool> copiedFeedback{notifier, false};
    /// Sent with every request; off redacts application and device names.
    Published<bool> includeAppAndDeviceNames{notifier, false};

    /// Requests a report at once, then starts the one timer unless it runs.
    void startAutoRefresh();
    void stopAutoRefresh();
    void requestRefresh();
    /// Asks for a report for the clipboard; the confirmation waits for the clipboard write.
    void copyReport();
    /// The controller wrote a copied report to the clipboard: confirmed for 2.0 s from now (a
    /// second write restarts the 2.0 s).
    void noteReportCopied();
    void updateReport(const DiagnosticsReport& report);
    /// Stores the value and requests at once, also when it did not change.
    void setIncludeAppAndDeviceNames(bool include);

private:
    EQStore& store_;
    std::shared_ptr<dispatch::TimerSource> timer_;
    dispatch::WorkItem copiedResetWorkItem_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavrix
