#pragma once
// The engine's memory of whether captured audio has ever been heard, used to suspect a missing
// recording permission when the taps deliver only exact zeros. A value on the main thread. The
// two resets are what switching processing on and off and the shutdown apply; the evaluation
// that moves the state joins them with the idle evaluation.

#include <cstdint>
#include <optional>

namespace tavrix {

struct SilentTapDetector {
    enum class State { monitoring, verifiedAudio, permissionSuspectedSilentTap };

    State state = State::monitoring;
    bool hasVerifiedLiveAudioSinceLaunch = false;
    bool sessionVerifiedNonZeroSignal = false;
    bool awaitingPostPrivacySettingsVerification = false;
    bool isHeuristicDismissedForSession = false;
    std::optional<double> continuousActiveStartUptime;
    std::uint64_t consecutiveZeroCheckIntervals = 0;
    std::optional<double> lastZeroCheckUptime;
    std::uint64_t preVerifiedBaselineExactZero = 0;
    std::uint64_t lastObservedNonZeroCallbacks = 0;
    std::uint64_t lastObservedRouteNonZeroCallbacks = 0;
    std::optional<double> midSessionZeroStartUptime;
    std::uint64_t midSessionBaselineExactZero = 0;
    std::uint64_t midSessionBaselineNonZero = 0;
    std::uint64_t midSessionBaselineRouteNonZero = 0;

    /// Back to the state at launch.
    void fullReset() { *this = SilentTapDetector{}; }
    /// Forgets the running windows and the main counters; the verdict, its four flags and the
    /// route baselines stay.
    void timerReset();

    bool operator==(const SilentTapDetector&) const = default;
};

} // namespace tavrix
