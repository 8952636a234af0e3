/*
 * Turns an engine snapshot into JSON and back from a single table of key and member pairs. Both
 * codec functions hand that same table to the shared field helpers, so the written and the read
 * form cannot drift apart. A member added to the struct travels only once it has an entry here.
 */
#include "TavrixShared/Policies/EngineDiagnosticsSnapshot.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

namespace tavrix {

namespace {
// Generic in both parameters, so one list serves the const snapshot being encoded as well as the
// one being filled. The quoted strings are the JSON keys: a member can be renamed freely, but a
// changed key no longer matches what the other side sends. Many neighbours share a type, so
// crossing two of them, such as `activeRouteCount` and `activeRouteTapCount`, still compiles, and
// a round trip hides it because both directions cross alike.
constexpr auto engineFields = [](auto& s, auto&& f) {
    f("actualBufferFrames", s.actualBufferFrames);
    f("adaptiveBufferOverride", s.adaptiveBufferOverride);
    f("activeMainTapCount", s.activeMainTapCount);
    f("activeRouteCount", s.activeRouteCount);
    f("activeRouteTapCount", s.activeRouteTapCount);
    f("totalActiveTaps", s.totalActiveTaps);
    f("driftCompensatedTaps", s.driftCompensatedTaps);
    f("totalOverloadCount", s.totalOverloadCount);
    f("mainTapMode", s.mainTapMode);
    f("inputFormatSummary", s.inputFormatSummary);
    f("outputFormatSummary", s.outputFormatSummary);
    f("inputBufferOffset", s.inputBufferOffset);
    f("sampleRate", s.sampleRate);
    f("lookaheadLatencyMs", s.lookaheadLatencyMs);
    f("totalLatencyMs", s.totalLatencyMs);
    f("limiterGRdB", s.limiterGRdB);
    f("clipped", s.clipped);
    f("outPeakDB", s.outPeakDB);
    f("isMainPipelineRunning", s.isMainPipelineRunning);
    f("nonZeroInputCallbacks", s.nonZeroInputCallbacks);
    f("exactZeroInputCallbacks", s.exactZeroInputCallbacks);
    f("isSilentTapPermissionSuspected", s.isSilentTapPermissionSuspected);
    f("lastWakeToStartMs", s.lastWakeToStartMs);
    f("isActivityAssertionActive", s.isActivityAssertionActive);
    f("isDisplayAsleep", s.isDisplayAsleep);
    f("isAwaitingFullWake", s.isAwaitingFullWake);
    f("rtWorkgroupJoined", s.rtWorkgroupJoined);
    f("rtWorkgroupSummary", s.rtWorkgroupSummary);
    f("overloadMaxBufferWarning", s.overloadMaxBufferWarning);
    f("hogModeOwnerPID", s.hogModeOwnerPID);
    f("surroundChannelCount", s.surroundChannelCount);
    f("preferredStereoChannels", s.preferredStereoChannels);
    f("surroundPolicySummary", s.surroundPolicySummary);
    f("powerStateSummary", s.powerStateSummary);
    f("focusBubbleSummary", s.focusBubbleSummary);
};
} // namespace

EngineDiagnosticsSnapshot json::Codec<EngineDiagnosticsSnapshot>::decode(const Value& v, const Path& p) {
    return decodeFields<EngineDiagnosticsSnapshot>(v, p, engineFields);
}

json::Value json::Codec<EngineDiagnosticsSnapshot>::encode(const EngineDiagnosticsSnapshot& s, const Path& p) {
    return encodeFields(s, p, engineFields);
}

} // namespace tavrix
