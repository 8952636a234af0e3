// The popover's meters: a timer that runs while the popover is open, taking the per-slot peaks
// of the main and sidecar taps, the stereo meter (only while the editor tick does not run) and
// the route peaks, and turning them into falling meter levels for the mixer meter model.

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixUI/Store/PopoverMeterBallistics.hpp"

#include <algorithm>

namespace tavrix {

namespace {

using Ballistics = PopoverMeterBallistics;

constexpr float silentPeak = 0.0001f;
constexpr double routePeakRequestInterval = 1.0 / 30;

// One app can appear in several slots or in both taps; the loudest peak wins instead of the last
// one read.
void keepLouder(std::map<std::string, float>& raw, const std::string& key, float peak) {
    auto [it, inserted] = raw.try_emplace(key, peak);
    if (!inserted) it->second = std::max(it->second, peak);
}

} // namespace

void EQStore::setPopoverOpen(bool open) {
    const bool changed = isPopoverOpen_ != open;
    isPopoverOpen_ = open;
    // Visibility is sent only on a real change, but closing again still repeats the cleanup below.
    if (changed) sendVisibility();
    if (!open) {
        stopPopoverMeters(true);
        mixerHover_.clear();
        expandedToneAppKey.set(std::nullopt);
        if (serviceHooks_.clearAppIconCache) serviceHooks_.clearAppIconCache();
        return;
    }
    // Without an engine or sidecar apps there is nothing to measure, yet levels still above zero
    // need the timer to fall.
    if (!isEngineRunning(engineState()) && !hasSidecarMeterApps() && mixerMeters_.wasAllZero) return;
    startPopoverMeterTimer();
}

void EQStore::startPopoverMeterTimer() {
    if (!isPopoverOpen_ || popoverMeterTimer_) return;
    popoverMeterTimer_ = makeMainTimer([](EQStore& store) { store.popoverMeterTick(); });
    popoverMeterTimerMode_ = MeterTimerMode::popoverActive;
    lastPopoverMeterTickUptime_ = 0;
    scheduleTimer(*popoverMeterTimer_, popoverMeterTimerMode_);
    popoverMeterTimer_->resume();
}

// Without resetFrame the shown levels stay, which suits callers that have already reached zero.
// The route peaks are dropped either way, so old ones cannot reappear when the timer restarts.
void EQStore::stopPopoverMeters(bool resetFrame) {
    cancelTimer(popoverMeterTimer_);
    popoverMeterTimerMode_ = MeterTimerMode::stopped;
    lastPopoverMeterTickUptime_ = 0;
    latestRoutePeaks_.clear();
    if (!resetFrame) return;
    mixerMeters_.resetToSilence();
    clearLivePeaks();
}

// Brings an idle timer back to 30 ticks a second, or starts one if none exists.
void EQStore::runPopoverMetersActive() {
    if (!popoverMeterTimer_) return startPopoverMeterTimer();
    if (popoverMeterTimerMode_ == MeterTimerMode::popoverActive) return;
    popoverMeterTimerMode_ = MeterTimerMode::popoverActive;
    scheduleTimer(*popoverMeterTimer_, popoverMeterTimerMode_);
}

// Does nothing while levels are still falling; the tick stops itself once they reach zero.
void EQStore::quietPopoverMeters() {
    if (!mixerMeters_.wasAllZero) return;
    clearLivePeaks();
    if (popoverMeterTimer_) stopPopoverMeters(false);
}

void EQStore::clearLivePeaks() {
    // A false result from reset ends the call here, so repeated calls do not set the observed
    // values or request a layout again.
    if (!peakVisibilityHysteresis_.reset()) return;
    hasLiveSystemGroupAudio.set(false);
    livePeakingAppKeys.set({});
    if (popoverMode() == PopoverLayoutMode::compact && onMixerLayoutChanged_) onMixerLayoutChanged_();
}

// Gathers raw peaks from the sidecar taps, main taps and routes into one map, lets the ballistics
// turn them into falling levels, and then picks the timer rate from the result. The sidecar goes
// first because its system-group slot decides whether the main tap's one is used.
void EQStore::popoverMeterTick() {
    const bool engineRunning = isEngineRunning(engineState());
    const bool live = engineRunning || hasSidecarMeterApps();
    if (!live && mixerMeters_.wasAllZero) {
        clearLivePeaks();
        stopPopoverMeters(false);
        return;
    }

    const double now = dispatch::uptime();
    const double step = Ballistics::fallStep(lastPopoverMeterTickUptime_ > 0
                                                 ? std::optional<double>(now - lastPopoverMeterTickUptime_)
                                                 : std::nullopt);
    lastPopoverMeterTickUptime_ = now;

    // Read in place: a copy of the shown frame cost a map of every app's level on each tick.
    const MixerMeterFrame& current = mixerMeters_.frame();
    std::map<std::string, float> raw;
    SharedTelemetryRegion* region = sharedTelemetry_.get();
    const std::string systemKey(AudioAppInfo::systemGroupKey);

    // A generation that moved during the take means the slot layout changed under it.
    float sidecarMax = 0;
    bool sidecarCarriesSystem = false;
    if (hasSidecarMeterApps() && region &&
        region->sidecarSlotTopologyGeneration() == sidecarSlotTopologyGeneration_) {
        const int count = int(std::min(sidecarMeterAppKeys_.size(), SharedTelemetryRegion::maxMixerSlots));
        const std::vector<float> peaks = region->readAndResetSidecarSlotPeaks(count);
        // Checked again after the read, because slot indexes map to app keys only under the layout
        // they were built for. On a mismatch the peaks are dropped rather than credited to the
        // wrong app.
        if (region->sidecarSlotTopologyGeneration() == sidecarSlotTopologyGeneration_) {
            for (std::size_t i = 0; i < peaks.size(); ++i) {
                const std::string& key = sidecarMeterAppKeys_[i];
                // Set even when the slot is silent: what matters is that the sidecar has the
                // system group, not that it is loud now.
                if (key == systemKey) sidecarCarriesSystem = true;
                if (peaks[i] > silentPeak) {
                    keepLouder(raw, key, peaks[i]);
                    sidecarMax = std::max(sidecarMax, peaks[i]);
                }
            }
        }
    }

    float targetLeft = 0, targetRight = 0;
    // With the master muted both targets stay zero, so the master bars fall while the app peaks
    // below are still collected.
    if (engineRunning && !masterMuted()) {
        const bool editorTickRunning = isEditorOpen_ && !isEditorOccludedOrHidden_ &&
                                       uiTimerMode_ != MeterTimerMode::stopped && uiTimerMode_ != MeterTimerMode::idle;
        if (editorTickRunning) {
            // The editor tick takes the stereo meter itself; each peak has one reader.
            targetLeft = Ballistics::levelOfDB(telemetry_.latestFrame().peakLeftDB);
            targetRight = Ballistics::levelOfDB(telemetry_.latestFrame().peakRightDB);
        } else if (region) {
            const auto meter = region->readAndResetStereoMeter();
            targetLeft = Ballistics::levelOfPeak(meter.outPeakLeft);
            targetRight = Ballistics::levelOfPeak(meter.outPeakRight);
            const bool signal =
                meter.outPeak > silentPeak || meter.outPeakLeft > silentPeak || meter.outPeakRight > silentPeak;
            // This read has just cleared the peaks that the editor's idle probe looks for, so the
            // probe could miss the sound. The popover therefore starts the editor tick itself.
            if (signal && isEditorOpen_ && !isEditorOccludedOrHidden_) {
                const EditorRefreshDriver driver = editorRefreshDriver();
                if (driver != EditorRefreshDriver::none) {
                    cancelTimer(uiIdleProbeTimer_);
                    startEditorTick(driver);
                }
            }
        }
    } else if (hasSidecarMeterApps() && !masterMuted()) {
        // There is no stereo reading without the engine, so the loudest sidecar slot drives both
        // sides.
        targetLeft = targetRight = Ballistics::levelOfPeak(sidecarMax);
    }

    // A stored generation of zero is refused even if the region also reports zero.
    if (engineRunning && region && !mainTapAppKeys_.empty() && mainSlotTopologyGeneration_ != 0 &&
        region->slotTopologyGeneration() == mainSlotTopologyGeneration_) {
        const int count = int(std::min(mainTapAppKeys_.size(), SharedTelemetryRegion::maxMixerSlots));
        const std::vector<float> peaks = region->readAndResetSlotPeaks(count);
        if (region->slotTopologyGeneration() == mainSlotTopologyGeneration_) {
            for (std::size_t i = 0; i < peaks.size(); ++i) {
                const std::string& key = mainTapAppKeys_[i];
                if (key == systemKey && sidecarCarriesSystem) continue;
                if (peaks[i] > silentPeak) keepLouder(raw, key, peaks[i]);
            }
        }
    }

    if (engineRunning && hasActiveRoutes_) {
        // Requests are limited to 30 a second. The loop below uses whatever latestRoutePeaks_
        // holds and does not wait for an answer.
        if (now - lastRoutePeakRequestUptime_ >= routePeakRequestInterval) {
            lastRoutePeakRequestUptime_ = now;
            if (onSendMessage_) onSendMessage_(UIToCoreMessage::RequestRoutePeaks{});
        }
        for (const auto& [key, peak] : latestRoutePeaks_) {
            const auto found = raw.find(key);
            // A route peak replaces a quieter tap peak, or adds the app if no tap reported it: 0.3
            // replaces 0.2, but 0.1 does not.
            if (found != raw.end() ? peak > found->second : peak > 0) raw[key] = peak;
        }
    }

    PopoverMeterLevels next = Ballistics::next(current, targetLeft, targetRight, std::move(raw), step);
    const float masterLeft = Ballistics::publishedMasterLevel(next.masterLeft, current.masterPeakLeft);
    const float masterRight = Ballistics::publishedMasterLevel(next.masterRight, current.masterPeakRight);
    std::map<std::string, float>& levels = next.appLevels;
    const bool allZero = next.allZero;

    if (live) {
        // Must run before levels is moved into the model at the end of the tick.
        if (peakVisibilityHysteresis_.update(levels, now)) {
            hasLiveSystemGroupAudio.set(peakVisibilityHysteresis_.hasLiveSystemGroupAudio());
            livePeakingAppKeys.set(peakVisibilityHysteresis_.livePeakingAppKeys());
            if (popoverMode() == PopoverLayoutMode::compact && onMixerLayoutChanged_) onMixerLayoutChanged_();
        }
    } else {
        clearLivePeaks();
    }

    // At rest a live source keeps the timer at 0.25 s, so returning sound is still noticed. With
    // no live source the timer stops.
    if (allZero) {
        if (!mixerMeters_.wasAllZero) mixerMeters_.resetToSilence();
        if (!live) {
            stopPopoverMeters(false);
        } else if (popoverMeterTimer_ && popoverMeterTimerMode_ != MeterTimerMode::idle) {
            popoverMeterTimerMode_ = MeterTimerMode::idle;
            scheduleTimer(*popoverMeterTimer_, popoverMeterTimerMode_);
        }
        return;
    }
    // Sound has returned during the idle rate, so the timer goes back to 30 ticks a second for a
    // smooth fall.
    if (popoverMeterTimer_ && popoverMeterTimerMode_ != MeterTimerMode::popoverActive) {
        popoverMeterTimerMode_ = MeterTimerMode::popoverActive;
        scheduleTimer(*popoverMeterTimer_, popoverMeterTimerMode_);
    }
    mixerMeters_.wasAllZero = false;
    mixerMeters_.update(std::move(levels), masterLeft, masterRight);
}

} // namespace tavrix
