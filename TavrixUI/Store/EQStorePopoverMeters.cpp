// The popover's meters: a timer that runs while the popover is open, taking the per-slot peaks
// of the main and sidecar taps, the stereo meter (only while the editor tick does not run) and
// the route peaks, and turning them into falling meter levels for the mixer meter model.

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr float silentPeak = 0.0001f;
constexpr double fallPerSecond = 2.1;
constexpr double firstFallStep = 0.07;
constexpr float keptLevel = 0.005f;
constexpr float masterRepublishDistance = 0.008f;
constexpr double routePeakRequestInterval = 1.0 / 30;

// -54 dBFS and below read 0, 0 dBFS reads 1.
float levelOfDB(double db) { return static_cast<float>(std::clamp((db + 54) / 54, 0.0, 1.0)); }
float levelOfPeak(float p) { return p > silentPeak ? levelOfDB(20 * std::log10(double(p))) : 0.0f; }

void keepLouder(std::map<std::string, float>& raw, const std::string& key, float peak) {
    auto [it, inserted] = raw.try_emplace(key, peak);
    if (!inserted) it->second = std::max(it->second, peak);
}

} // namespace

void EQStore::setPopoverOpen(bool open) {
    const bool changed = isPopoverOpen != open;
    isPopoverOpen = open;
    if (changed) sendVisibility();
    if (!open) {
        stopPopoverMeters(true);
        mixerHover.hoveredAppKey.set(std::nullopt);
        expandedToneAppKey.set(std::nullopt);
        if (serviceHooks.clearAppIconCache) serviceHooks.clearAppIconCache();
        return;
    }
    if (!isEngineRunning(engineState()) && !hasSidecarMeterApps() && mixerMeters.wasAllZero) return;
    startPopoverMeterTimer();
}

void EQStore::startPopoverMeterTimer() {
    if (!isPopoverOpen || popoverMeterTimer) return;
    popoverMeterTimer = makeMainTimer([](EQStore& store) { store.popoverMeterTick(); });
    popoverMeterTimerMode = MeterTimerMode::popoverActive;
    lastPopoverMeterTickUptime = 0;
    scheduleTimer(*popoverMeterTimer, popoverMeterTimerMode);
    popoverMeterTimer->resume();
}

void EQStore::stopPopoverMeters(bool resetFrame) {
    cancelTimer(popoverMeterTimer);
    popoverMeterTimerMode = MeterTimerMode::stopped;
    lastPopoverMeterTickUptime = 0;
    latestRoutePeaks.clear();
    if (!resetFrame) return;
    mixerMeters.resetToSilence();
    clearLivePeaks();
}

void EQStore::runPopoverMetersActive() {
    if (!popoverMeterTimer) return startPopoverMeterTimer();
    if (popoverMeterTimerMode == MeterTimerMode::popoverActive) return;
    popoverMeterTimerMode = MeterTimerMode::popoverActive;
    scheduleTimer(*popoverMeterTimer, popoverMeterTimerMode);
}

void EQStore::quietPopoverMeters() {
    if (!mixerMeters.wasAllZero) return;
    clearLivePeaks();
    if (popoverMeterTimer) stopPopoverMeters(false);
}

void EQStore::clearLivePeaks() {
    if (!peakVisibilityHysteresis.reset()) return;
    hasLiveSystemGroupAudio.set(false);
    livePeakingAppKeys.set({});
    if (popoverMode() == PopoverLayoutMode::compact && onMixerLayoutChanged) onMixerLayoutChanged();
}

void EQStore::popoverMeterTick() {
    const bool engineRunning = isEngineRunning(engineState());
    const bool live = engineRunning || hasSidecarMeterApps();
    if (!live && mixerMeters.wasAllZero) {
        clearLivePeaks();
        stopPopoverMeters(false);
        return;
    }

    const double now = dispatch::uptime();
    const double step = lastPopoverMeterTickUptime > 0
                            ? fallPerSecond * std::clamp(now - lastPopoverMeterTickUptime, 0.004, 0.25)
                            : firstFallStep;
    lastPopoverMeterTickUptime = now;

    const MixerMeterFrame current = mixerMeters.frame();
    std::map<std::string, float> raw;
    SharedTelemetryRegion* region = sharedTelemetry.get();
    const std::string systemKey(AudioAppInfo::systemGroupKey);

    // A generation that moved during the take means the slot layout changed under it.
    float sidecarMax = 0;
    bool sidecarCarriesSystem = false;
    if (hasSidecarMeterApps() && region && region->sidecarSlotTopologyGeneration() == sidecarSlotTopologyGeneration) {
        const int count = int(std::min(sidecarMeterAppKeys.size(), SharedTelemetryRegion::maxMixerSlots));
        const std::vector<float> peaks = region->readAndResetSidecarSlotPeaks(count);
        if (region->sidecarSlotTopologyGeneration() == sidecarSlotTopologyGeneration) {
            for (std::size_t i = 0; i < peaks.size(); ++i) {
                const std::string& key = sidecarMeterAppKeys[i];
                if (key == systemKey) sidecarCarriesSystem = true;
                if (peaks[i] > silentPeak) {
                    keepLouder(raw, key, peaks[i]);
                    sidecarMax = std::max(sidecarMax, peaks[i]);
                }
            }
        }
    }

    float targetLeft = 0, targetRight = 0;
    if (engineRunning && !masterMuted()) {
        const bool editorTickRunning = isEditorOpen && !isEditorOccludedOrHidden &&
                                       uiTimerMode != MeterTimerMode::stopped && uiTimerMode != MeterTimerMode::idle;
        if (editorTickRunning) {
            // The editor tick takes the stereo meter itself; each peak has one reader.
            targetLeft = levelOfDB(telemetry.latestFrame().peakLeftDB);
            targetRight = levelOfDB(telemetry.latestFrame().peakRightDB);
        } else if (region) {
            const auto meter = region->readAndResetStereoMeter();
            targetLeft = levelOfPeak(meter.outPeakLeft);
            targetRight = levelOfPeak(meter.outPeakRight);
            const bool signal =
                meter.outPeak > silentPeak || meter.outPeakLeft > silentPeak || meter.outPeakRight > silentPeak;
            if (signal && isEditorOpen && !isEditorOccludedOrHidden) {
                const EditorRefreshDriver driver = editorRefreshDriver();
                if (driver != EditorRefreshDriver::none) {
                    cancelTimer(uiIdleProbeTimer);
                    startEditorTick(driver);
                }
            }
        }
    } else if (hasSidecarMeterApps() && !masterMuted()) {
        targetLeft = targetRight = levelOfPeak(sidecarMax);
    }
    auto fallTo = [step](float target, float previous) {
        return target > previous ? target : std::max(float(previous - step), 0.0f);
    };
    const float masterLeft = fallTo(targetLeft, current.masterPeakLeft);
    const float masterRight = fallTo(targetRight, current.masterPeakRight);

    if (engineRunning && region && !mainTapAppKeys.empty() && mainSlotTopologyGeneration != 0 &&
        region->slotTopologyGeneration() == mainSlotTopologyGeneration) {
        const int count = int(std::min(mainTapAppKeys.size(), SharedTelemetryRegion::maxMixerSlots));
        const std::vector<float> peaks = region->readAndResetSlotPeaks(count);
        if (region->slotTopologyGeneration() == mainSlotTopologyGeneration) {
            for (std::size_t i = 0; i < peaks.size(); ++i) {
                const std::string& key = mainTapAppKeys[i];
                if (key == systemKey && sidecarCarriesSystem) continue;
                if (peaks[i] > silentPeak) keepLouder(raw, key, peaks[i]);
            }
        }
    }

    if (engineRunning && hasActiveRoutes) {
        if (now - lastRoutePeakRequestUptime >= routePeakRequestInterval) {
            lastRoutePeakRequestUptime = now;
            if (onSendMessage) onSendMessage(UIToCoreMessage::RequestRoutePeaks{});
        }
        for (const auto& [key, peak] : latestRoutePeaks) {
            const auto found = raw.find(key);
            if (found != raw.end() ? peak > found->second : peak > 0) raw[key] = peak;
        }
    }

    std::map<std::string, float> levels;
    bool allZero = masterLeft <= keptLevel && masterRight <= keptLevel;
    auto levelIn = [&current](const std::string& key) {
        const auto found = current.appPeaks.find(key);
        return found != current.appPeaks.end() ? found->second : 0.0f;
    };
    for (const auto& [key, peak] : raw) {
        const float c = levelIn(key);
        const float t = levelOfPeak(peak);
        const float value = t > c ? t : float(c - step);
        if (value > keptLevel) {
            levels[key] = value;
            allZero = false;
        }
    }
    for (const auto& [key, c] : current.appPeaks) {
        if (raw.count(key)) continue;
        const float value = std::max(float(c - step), 0.0f);
        if (value > keptLevel) {
            levels[key] = value;
            allZero = false;
        }
    }

    if (live) {
        if (peakVisibilityHysteresis.update(levels, now)) {
            hasLiveSystemGroupAudio.set(peakVisibilityHysteresis.hasLiveSystemGroupAudio());
            livePeakingAppKeys.set(peakVisibilityHysteresis.livePeakingAppKeys());
            if (popoverMode() == PopoverLayoutMode::compact && onMixerLayoutChanged) onMixerLayoutChanged();
        }
    } else {
        clearLivePeaks();
    }

    if (allZero) {
        if (!mixerMeters.wasAllZero) mixerMeters.resetToSilence();
        if (!live) {
            stopPopoverMeters(false);
        } else if (popoverMeterTimer && popoverMeterTimerMode != MeterTimerMode::idle) {
            popoverMeterTimerMode = MeterTimerMode::idle;
            scheduleTimer(*popoverMeterTimer, popoverMeterTimerMode);
        }
        return;
    }
    if (popoverMeterTimer && popoverMeterTimerMode != MeterTimerMode::popoverActive) {
        popoverMeterTimerMode = MeterTimerMode::popoverActive;
        scheduleTimer(*popoverMeterTimer, popoverMeterTimerMode);
    }
    mixerMeters.wasAllZero = false;
    auto published = [](float value, float previous) {
        if (value <= keptLevel) return 0.0f;
        return std::fabs(value - previous) > masterRepublishDistance ? value : previous;
    };
    mixerMeters.update(std::move(levels), published(masterLeft, current.masterPeakLeft),
                       published(masterRight, current.masterPeakRight));
}

} // namespace tavrix
