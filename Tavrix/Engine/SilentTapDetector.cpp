/*
 * Turns each tick's counters into one of three verdicts. evaluate first repairs baselines after a
 * counter restart, then lets fresh non-zero audio win, then holds a standing suspicion or a
 * dismissal, and last runs one of two silence windows. The first window serves until audio has
 * been verified since launch; the mid-session window serves afterwards and asks for stronger
 * evidence. Both need elapsed time and a number of exact-zero callbacks together, and the order of
 * these steps decides the result.
 */
#include "Tavrix/Engine/SilentTapDetector.hpp"

#include "Tavrix/Engine/TapDescriptions.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"

#include <algorithm>

namespace tavrix {

namespace {

struct Thresholds {
    double seconds;
    std::uint64_t zeroCycles;
};

// Both pairs work out at 40 zero callbacks per second (160 / 4 and 240 / 6): awaiting shortens the
// wait but does not lower the rate.
Thresholds thresholds(bool awaiting) { return awaiting ? Thresholds{4.0, 160} : Thresholds{6.0, 240}; }

} // namespace

void SilentTapDetector::timerReset() {
    continuousActiveStartUptime.reset();
    lastZeroCheckUptime.reset();
    midSessionZeroStartUptime.reset();
    consecutiveZeroCheckIntervals = 0;
    preVerifiedBaselineExactZero = 0;
    lastObservedNonZeroCallbacks = 0;
    midSessionBaselineExactZero = 0;
    midSessionBaselineNonZero = 0;
}

// hasVerifiedLiveAudioSinceLaunch survives, so once audio has been heard evaluate still takes its
// mid-session branch after this call.
void SilentTapDetector::clearEvidence(bool awaitingVerification) {
    timerReset();
    lastObservedRouteNonZeroCallbacks = 0;
    midSessionBaselineRouteNonZero = 0;
    sessionVerifiedNonZeroSignal = false;
    awaitingPostPrivacySettingsVerification = awaitingVerification;
    isHeuristicDismissedForSession = false;
}

SilentTapDetector::State SilentTapDetector::evaluate(bool mainLive, const TapSignalCounters& counters,
                                                      std::uint64_t routeNonZero, bool audibleHolderActive,
                                                      const std::set<std::string>& audibleHolderKeys, double now) {
    const std::uint64_t nonZero = counters.nonZeroCallbacks;
    const std::uint64_t exactZero = counters.exactZeroCallbacks;
    const auto closeMidSession = [this] {
        midSessionZeroStartUptime.reset();
        midSessionBaselineExactZero = 0;
        midSessionBaselineNonZero = 0;
    };
    const auto closeFirstWindow = [this] {
        continuousActiveStartUptime.reset();
        consecutiveZeroCheckIntervals = 0;
        lastZeroCheckUptime.reset();
    };

    if (nonZero < lastObservedNonZeroCallbacks) {
        // Zero makes any count of the restarted pipeline look like growth: with 900 remembered and
        // 3 read, 3 > 0 verifies audio on this same tick.
        lastObservedNonZeroCallbacks = 0;
        closeMidSession();
    } else if (exactZero < midSessionBaselineExactZero) {
        // Subtracting a larger baseline from the unsigned count would wrap to a huge number of
        // zeros and meet the limit at once.
        closeMidSession();
    }
    if (exactZero < preVerifiedBaselineExactZero) preVerifiedBaselineExactZero = 0;
    if (routeNonZero < lastObservedRouteNonZeroCallbacks) {
        lastObservedRouteNonZeroCallbacks = 0;
        midSessionBaselineRouteNonZero = 0;
    }

    // A count that is merely not zero is old audio once a suspicion stands: only a count that
    // grew ends it, or a suspicion would be withdrawn on the tick after it was raised.
    const bool unverifiedCount = !sessionVerifiedNonZeroSignal && state != State::permissionSuspectedSilentTap &&
                                 (nonZero != 0 || routeNonZero != 0);
    if (nonZero > lastObservedNonZeroCallbacks || routeNonZero > lastObservedRouteNonZeroCallbacks || unverifiedCount) {
        isHeuristicDismissedForSession = false;
        lastObservedNonZeroCallbacks = nonZero;
        lastObservedRouteNonZeroCallbacks = routeNonZero;
        closeFirstWindow();
        preVerifiedBaselineExactZero = 0;
        midSessionZeroStartUptime.reset();
        state = State::verifiedAudio;
        hasVerifiedLiveAudioSinceLaunch = true;
        sessionVerifiedNonZeroSignal = true;
        awaitingPostPrivacySettingsVerification = false;
        return state;
    }

    // Time and zeros are not measured while the suspicion stands; within this function only the
    // growth tested above lifts it.
    if (state == State::permissionSuspectedSilentTap) return state;

    // The dismissal is looked at after the standing suspicion, so setting the flag alone changes
    // nothing while state is still permissionSuspectedSilentTap; whoever sets it has to move state
    // too.
    if (isHeuristicDismissedForSession) {
        closeFirstWindow();
        preVerifiedBaselineExactZero = 0;
        midSessionZeroStartUptime.reset();
        state = hasVerifiedLiveAudioSinceLaunch ? State::verifiedAudio : State::monitoring;
        return state;
    }

    const auto evidence = std::count_if(audibleHolderKeys.begin(), audibleHolderKeys.end(),
                                        [](const std::string& k) { return isSilentTapEvidenceKey(k); });
    const bool awaiting = awaitingPostPrivacySettingsVerification;
    const Thresholds limit = thresholds(awaiting);

    if (hasVerifiedLiveAudioSinceLaunch) {
        // After verified audio one silent application is not enough: two different evidence keys
        // must be present, or a check after the privacy settings must be pending.
        if (!(mainLive && audibleHolderActive && (evidence >= 2 || awaiting))) {
            midSessionZeroStartUptime.reset();
            state = State::verifiedAudio;
            return state;
        }
        // The opening tick measures 0 seconds, so it cannot raise the suspicion. Opened at 100.0
        // with 1000 exact zeros and the longer limits, the window needs a tick at 106.0 or later
        // that reads at least 1240.
        if (!midSessionZeroStartUptime) {
            midSessionZeroStartUptime = now;
            midSessionBaselineExactZero = exactZero;
            midSessionBaselineNonZero = nonZero;
            midSessionBaselineRouteNonZero = routeNonZero;
        }
        const double elapsed = std::max(0.0, now - *midSessionZeroStartUptime);
        const std::uint64_t zeros = exactZero - midSessionBaselineExactZero;
        if (nonZero != midSessionBaselineNonZero || routeNonZero != midSessionBaselineRouteNonZero ||
            !(elapsed >= limit.seconds) || zeros < limit.zeroCycles) {
            // The start time stays set here, so the next tick continues the same window.
            state = State::verifiedAudio;
            return state;
        }
        sessionVerifiedNonZeroSignal = false;
        awaitingPostPrivacySettingsVerification = false;
        midSessionZeroStartUptime.reset();
        state = State::permissionSuspectedSilentTap;
        return state;
    }

    if (!(mainLive && audibleHolderActive)) {
        closeFirstWindow();
        return state;
    }
    // Silence from holders that prove nothing must not count later, so the baseline moves up to
    // the present count. An empty key set does not take this path and lets the window run.
    if (!awaiting && !audibleHolderKeys.empty() && evidence == 0) {
        closeFirstWindow();
        preVerifiedBaselineExactZero = exactZero;
        return state;
    }
    if (!continuousActiveStartUptime) {
        continuousActiveStartUptime = now;
        consecutiveZeroCheckIntervals = 1;
        lastZeroCheckUptime = now;
    } else if (lastZeroCheckUptime && now > *lastZeroCheckUptime) {
        ++consecutiveZeroCheckIntervals;
        lastZeroCheckUptime = now;
    }
    // The clamp turns a clock that stepped backwards into 0 seconds.
    const double elapsed = std::max(0.0, now - *continuousActiveStartUptime);
    const std::uint64_t zeros = exactZero - preVerifiedBaselineExactZero;
    if (nonZero != 0 || routeNonZero != 0) return state;
    // The peak must be exactly 0 as well, a test the mid-session window does not make.
    if (elapsed >= limit.seconds && zeros >= limit.zeroCycles && counters.maxPeak == 0.0f) {
        awaitingPostPrivacySettingsVerification = false;
        state = State::permissionSuspectedSilentTap;
    }
    return state;
}

// The system key is compared as it stands, while the family test trims and lowercases its own
// copy.
bool isSilentTapEvidenceKey(std::string_view appKey) {
    return appKey != AudioAppInfo::systemGroupKey && !isMultiProcessAppFamily(appKey);
}

} // namespace tavrix
