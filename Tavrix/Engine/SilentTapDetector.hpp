#pragma once
// The engine's memory of whether captured audio has ever been heard, used to suspect a missing
// recording permission when the taps deliver only exact zeros. A value on the main thread,
// evaluated once per idle tick from the render's counters; the two resets are what switching
// processing on and off, the shutdown and the standbys apply.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavrix {

/// The main processor's input counters as one tick reads them; all 0 without a live main tap.
struct TapSignalCounters {
    std::uint64_t totalCallbacks = 0;
    std::uint64_t nonZeroCallbacks = 0;
    std::uint64_t exactZeroCallbacks = 0;
    float maxPeak = 0;
};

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
    /// Forgets every measurement and the session's verification and dismissal, as when the
    /// permission may have changed; the verdict and `hasVerifiedLiveAudioSinceLaunch` stay.
    /// `awaitingVerification`: the next verification follows a visit to the privacy settings.
    void clearEvidence(bool awaitingVerification);

    /// One tick. `routeNonZeroCallbacks` sums the live routes; the holder arguments describe the
    /// applications running output into the main tap that are audible under the mixer. A
    /// counter below its baseline is a restarted pipeline, never a negative delta.
    State evaluate(bool mainLive, const TapSignalCounters& counters, std::uint64_t routeNonZeroCallbacks,
                   bool audibleHolderActive, const std::set<std::string>& audibleHolderKeys, double now);

    bool operator==(const SilentTapDetector&) const = default;
};

/// Whether an application playing silence says anything about the permission: the system group
/// and the families that keep silent streams open do not.
bool isSilentTapEvidenceKey(std::string_view appKey);

} // namespace tavrix
