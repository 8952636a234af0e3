/*
 * Builds one snapshot of the engine's state as numbers and ready-made text, reading the main
 * pipeline, the routes, the mixer inputs and the shared meters. Nearly everything about the main
 * pipeline hangs on a single flag worked out first: while it is false, counts and formats fall
 * back to zero or a dash and the meters to their resting values. Routes are counted separately, so
 * they show up even while the main pipeline is down. The method is const, and its meter read is a
 * peek, so taking a snapshot does not use up readings.
 */
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace tavrix {

namespace {

// The minus sign is part of the format, so the depth is passed as a positive magnitude: 12.0 gives
// "-12 dB". Fractions are rounded to whole decibels.
std::string depthText(double depthDB) {
    char text[32];
    std::snprintf(text, sizeof text, "-%.0f dB", depthDB);
    return text;
}

} // namespace

EngineDiagnosticsSnapshot ProcessTapEngine::diagnosticsSummary() const {
    EngineDiagnosticsSnapshot s;
    // An aggregate ID alone is not enough: in auto-start standby the aggregate still exists while
    // its I/O is stopped, so that phase is ruled out as well.
    const bool running = mainPipeline.aggID != coreaudio::noObject && !mainIsAutoStartStandby();

    std::int64_t liveRoutes = 0, routeTaps = 0, driftTaps = running ? mainPipeline.driftTapCount : 0;
    for (const auto& [uid, route] : routePipelines) {
        // A route stays in the map without an aggregate, for example while asleep; such an entry
        // adds nothing to the counts.
        if (route->aggID == coreaudio::noObject) continue;
        ++liveRoutes;
        routeTaps += std::int64_t(route->tapIDs.size());
        driftTaps += route->driftTapCount;
    }

    s.actualBufferFrames = running ? mainPipeline.actualBufferFrames : 0;
    s.adaptiveBufferOverride = mainPipeline.adaptiveBufferOverride;
    s.activeMainTapCount = running ? std::int64_t(mainPipeline.tapIDs.size()) : 0;
    s.activeRouteCount = liveRoutes;
    s.activeRouteTapCount = routeTaps;
    s.totalActiveTaps = s.activeMainTapCount + routeTaps;
    s.driftCompensatedTaps = driftTaps;
    s.totalOverloadCount = totalOverloadCount;
    // The order matters: a running pipeline reports its own tap mode, and the phase names serve
    // only when it is not running.
    s.mainTapMode = running                   ? mainPipeline.tapMode
                    : mainIsStarting() ? "starting"
                    : mainIsAutoStartStandby()  ? "autoStartStandby"
                                              : "standby";
    s.inputFormatSummary = running ? mainPipeline.inputFormatSummary : "\u2014";
    s.outputFormatSummary = running ? mainPipeline.outputFormatSummary : "\u2014";
    s.inputBufferOffset = running ? mainPipeline.inputBufferOffset : 0;
    // The floor of 8000 also keeps the buffer-time division below away from zero when no rate has
    // been recorded yet.
    s.sampleRate = std::max(mainPipeline.sampleRate, 8000.0);

    // Resting values for a pipeline that is not running; the block below overwrites them.
    s.lookaheadLatencyMs = 0;
    s.totalLatencyMs = 0;
    s.limiterGRdB = 0;
    s.clipped = false;
    s.outPeakDB = -60;
    s.nonZeroInputCallbacks = 0;
    s.exactZeroInputCallbacks = 0;
    if (running) {
        s.lookaheadLatencyMs = dsp->lookaheadLatencyMs();
        // One buffer's duration in milliseconds: 512 frames at 48000 Hz are about 10.7 ms, to
        // which the limiter's lookahead is added.
        const double bufferMs = s.actualBufferFrames == 0 ? 0 : s.actualBufferFrames / s.sampleRate * 1000.0;
        s.totalLatencyMs = bufferMs + s.lookaheadLatencyMs;
        // The main processor writes its meters into the shared region; a peek resets nothing.
        const SharedTelemetryRegion::MeterReading meter =
            sharedTelemetry ? sharedTelemetry->peekMeterSnapshot() : SharedTelemetryRegion::MeterReading{};
        const double g = meter.minGain;
        // A gain of 0.5 reads as about -6 dB. From 0.999 upwards the reduction counts as none, and
        // the floor of 0.05 ends the scale near -26 dB.
        s.limiterGRdB = g < 0.999 ? 20 * std::log10(std::max(g, 0.05)) : 0;
        s.clipped = meter.clipped;
        const double p = meter.outPeak;
        // The logarithm is never taken of zero: peaks up to 0.0001 read as -60 directly, and
        // slightly larger ones, such as 0.0005 (about -66 dB), are clamped to the same floor.
        s.outPeakDB = p > 0.0001 ? std::max(20 * std::log10(p), -60.0) : -60;
        s.nonZeroInputCallbacks = dsp->nonZeroInputCallbacks();
        s.exactZeroInputCallbacks = dsp->exactZeroInputCallbacks();
    }
    s.isMainPipelineRunning = running;
    s.isSilentTapPermissionSuspected = silentTapDetector.state == SilentTapDetector::State::permissionSuspectedSilentTap;
    s.lastWakeToStartMs = lastWakeToStartMs;
    s.isActivityAssertionActive = activityAssertion.token.has_value();
    s.isDisplayAsleep = isDisplayAsleep;
    s.isAwaitingFullWake = wakeStateMachine.state.is<PowerState::DarkWakeDeferred>();
    s.rtWorkgroupJoined = running && mainPipeline.rtWorkgroupJoined;
    s.rtWorkgroupSummary = running ? (mainPipeline.rtWorkgroupJoined ? "Active (HAL IO os_workgroup_t, inline C-IOProc)"
                                                            : "Inline HAL IO thread (no workgroup attr)")
                           : mainIsAutoStartStandby() ? "Standby (TapAutoStart armed, 0 active RT threads)"
                                                    : "Standby (0 active RT threads)";
    s.overloadMaxBufferWarning = mainPipeline.overloadMaxBufferWarning;
    s.hogModeOwnerPID = mainPipeline.hogModeOwnerPID;
    s.surroundChannelCount = mainPipeline.surroundChannelCount;
    // The channel pair is stored counting from zero and shown counting from one, so 0 and 1 become
    // "1–2".
    s.preferredStereoChannels = std::to_string(mainPipeline.preferredStereoChannels.first + 1) + "\u2013" +
                                std::to_string(mainPipeline.preferredStereoChannels.second + 1);

    if (mainPipeline.isSurroundBypassed) {
        s.surroundPolicySummary =
            "Auto-Bypassed (" + std::to_string(mainPipeline.surroundChannelCount) + "ch Surround/Spatial intact)";
    } else if (mainPipeline.surroundChannelCount < 3 || mainPipeline.isStackedMultiOutput) {
        s.surroundPolicySummary = inputs.surroundPolicy == SurroundAudioPolicy::stereoEQPassThrough
                                      ? "Stereo EQ + Passthrough (>2ch)"
                                      : "Auto-Bypass (>2ch)";
    } else {
        // Reached with at least three channels, so the remainder is at least one: six channels
        // leave "4ch" after the stereo pair.
        s.surroundPolicySummary = "Stereo EQ (ch " + s.preferredStereoChannels + ") + Passthrough remaining " +
                                  std::to_string(mainPipeline.surroundChannelCount - 2) + "ch";
    }
    s.powerStateSummary = wakeStateMachine.state.description();

    // Solo also reads as "Off" because ducking has no effect under it; audibleAppKeys likewise
    // applies no ducking gain while an application is soloed.
    if (!inputs.mixer.mixerEnabled || inputs.mixer.soloAppKey) {
        s.focusBubbleSummary = "Off";
    } else {
        const std::string filter = inputs.mixer.warmDuckingEnabled ? " + 800 Hz Warm LPF" : " (Linear)";
        const std::string depth = depthText(inputs.mixer.duckingDepthDB);
        if (inputs.mixer.focusAppKey) {
            const auto app = std::find_if(inputs.mixer.apps.begin(), inputs.mixer.apps.end(),
                                          [&](const AudioAppInfo& a) { return a.appKey == *inputs.mixer.focusAppKey; });
            // A focused application that is missing from the list is shown by its key.
            const std::string name = app != inputs.mixer.apps.end() ? app->displayName : *inputs.mixer.focusAppKey;
            s.focusBubbleSummary = "Manual Focus: " + name + " (" + depth + filter + ")";
        } else if (inputs.mixer.duckingActive) {
            s.focusBubbleSummary = "Auto-Ducking Call Active (" + depth + filter + ")";
        } else {
            s.focusBubbleSummary = inputs.mixer.warmDuckingEnabled ? "Armed (Warm 800 Hz LPF)" : "Armed (Linear)";
        }
    }
    return s;
}

} // namespace tavrix
