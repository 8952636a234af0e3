#include "Tavrix/Core/EQCoreController.hpp"

namespace tavrix {

void EQCoreController::checkForUpdatesManual() {
    // The flag stands for the task: cleared, its outcome is dropped when it comes back.
    if (activeUpdateTask) *activeUpdateTask = false;
    auto task = std::make_shared<bool>(true);
    activeUpdateTask = task;
    // The job keeps its queue and the checker alive, so a fetch still running at shutdown ends
    // on its own thread instead of holding up the quit.
    updateCheckQueue.async([queue = updateCheckQueue, checker = updateChecker, task, weak = weak_from_this()] {
        // Without a checker there is no feed to ask.
        UpdateCheckOutcome outcome = checker ? checker->checkForUpdates()
                                             : UpdateCheckOutcome{UpdateCheckOutcome::Unavailable{
                                                   UpdateUnavailableReason::InvalidFeedURL{}}};
        dispatch::Queue::main().async([task, weak, outcome = std::move(outcome)] {
            auto self = weak.lock();
            if (!self || !*task) return;
            self->activeUpdateTask.reset();
            if (self->onUpdateCheckResult) self->onUpdateCheckResult(outcome);
        });
    });
}

void EQCoreController::setAutomaticUpdateChecksEnabled(bool enabled) {
    if (enabled == automaticUpdateChecksEnabled) return;
    automaticUpdateChecksEnabled = enabled;
    if (updateChecker) updateChecker->setAutomaticChecksEnabled(enabled);
    saveMixerConfig(false);
    notifyStateChange();
}

} // namespace tavrix
