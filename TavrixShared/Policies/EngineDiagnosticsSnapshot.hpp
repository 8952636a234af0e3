/*
 * Holds one reading of the engine's state as a plain value, which `DiagnosticsReport` embeds as
 * its `engine` member. The codec declared beside it carries the value through JSON, using a field
 * list kept in the implementation file. A new member must be added to that list too, since
 * equality picks it up by itself but the JSON form does not.
 */
#pragma once
// The engine's figures for the diagnostics report. The member defaults are the neutral values
// shown before the engine has answered.

#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix {

struct EngineDiagnosticsSnapshot {
    uint32_t actualBufferFrames = 0;
    std::optional<uint32_t> adaptiveBufferOverride;
    int64_t activeMainTapCount = 0;
    int64_t activeRouteCount = 0;
    int64_t activeRouteTapCount = 0;
    int64_t totalActiveTaps = 0;
    int64_t driftCompensatedTaps = 0;
    int64_t totalOverloadCount = 0;
    std::string mainTapMode = "standby";
    std::string inputFormatSummary = "\u2014";
    std::string outputFormatSummary = "\u2014";
    int64_t inputBufferOffset = 0;
    double sampleRate = 48000;
    double lookaheadLatencyMs = 0;
    double totalLatencyMs = 0;
    double limiterGRdB = 0;
    bool clipped = false;
    double outPeakDB = -60;
    bool isMainPipelineRunning = false;
    uint64_t nonZeroInputCallbacks = 0;
    uint64_t exactZeroInputCallbacks = 0;
    bool isSilentTapPermissionSuspected = false;
    std::optional<double> lastWakeToStartMs;
    bool isActivityAssertionActive = false;
    bool isDisplayAsleep = false;
    bool isAwaitingFullWake = false;
    bool rtWorkgroupJoined = false;
    std::string rtWorkgroupSummary = "standby (HAL IO workgroup)";
    bool overloadMaxBufferWarning = false;
    std::optional<int32_t> hogModeOwnerPID;
    int64_t surroundChannelCount = 2;
    // The escape takes exactly four hex digits, so this reads as 1, an en dash and 2.
    std::string preferredStereoChannels = "1\u20132";
    std::string surroundPolicySummary = "Auto-Bypass (>2ch)";
    std::string powerStateSummary = "awake";
    std::string focusBubbleSummary = "Off";

    // Not all zeros: the member defaults apply, for example a sample rate of 48000 and a peak of
    // -60.
    static EngineDiagnosticsSnapshot empty() { return {}; }

    // Compares every member, so a NaN in one of the doubles makes a snapshot unequal even to its
    // own copy.
    bool operator==(const EngineDiagnosticsSnapshot&) const = default;
};

template <> struct json::Codec<EngineDiagnosticsSnapshot> {
    static EngineDiagnosticsSnapshot decode(const Value& v, const Path& p);
    static Value encode(const EngineDiagnosticsSnapshot& s, const Path& p);
};

} // namespace tavrix
