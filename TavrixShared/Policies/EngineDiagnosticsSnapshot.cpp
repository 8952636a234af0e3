#include "TavrixShared/Policies/EngineDiagnosticsSnapshot.hpp"

#include "TavrixShared/Support/Json.hpp"

namespace tavrix {

EngineDiagnosticsSnapshot json::Codec<EngineDiagnosticsSnapshot>::decode(const Value& v, const Path& p) {
    const ObjectReader r(v, p);
    EngineDiagnosticsSnapshot s;
    s.actualBufferFrames = r.required<uint32_t>("actualBufferFrames");
    s.adaptiveBufferOverride = r.optional<uint32_t>("adaptiveBufferOverride");
    s.activeMainTapCount = r.required<int64_t>("activeMainTapCount");
    s.activeRouteCount = r.required<int64_t>("activeRouteCount");
    s.activeRouteTapCount = r.required<int64_t>("activeRouteTapCount");
    s.totalActiveTaps = r.required<int64_t>("totalActiveTaps");
    s.driftCompensatedTaps = r.required<int64_t>("driftCompensatedTaps");
    s.totalOverloadCount = r.required<int64_t>("totalOverloadCount");
    s.mainTapMode = r.required<std::string>("mainTapMode");
    s.inputFormatSummary = r.required<std::string>("inputFormatSummary");
    s.outputFormatSummary = r.required<std::string>("outputFormatSummary");
    s.inputBufferOffset = r.required<int64_t>("inputBufferOffset");
    s.sampleRate = r.required<double>("sampleRate");
    s.lookaheadLatencyMs = r.required<double>("lookaheadLatencyMs");
    s.totalLatencyMs = r.required<double>("totalLatencyMs");
    s.limiterGRdB = r.required<double>("limiterGRdB");
    s.clipped = r.required<bool>("clipped");
    s.outPeakDB = r.required<double>("outPeakDB");
    s.isMainPipelineRunning = r.required<bool>("isMainPipelineRunning");
    s.nonZeroInputCallbacks = r.required<uint64_t>("nonZeroInputCallbacks");
    s.exactZeroInputCallbacks = r.required<uint64_t>("exactZeroInputCallbacks");
    s.isSilentTapPermissionSuspected = r.required<bool>("isSilentTapPermissionSuspected");
    s.lastWakeToStartMs = r.optional<double>("lastWakeToStartMs");
    s.isActivityAssertionActive = r.required<bool>("isActivityAssertionActive");
    s.isDisplayAsleep = r.required<bool>("isDisplayAsleep");
    s.isAwaitingFullWake = r.required<bool>("isAwaitingFullWake");
    s.rtWorkgroupJoined = r.required<bool>("rtWorkgroupJoined");
    s.rtWorkgroupSummary = r.required<std::string>("rtWorkgroupSummary");
    s.overloadMaxBufferWarning = r.required<bool>("overloadMaxBufferWarning");
    s.hogModeOwnerPID = r.optional<int32_t>("hogModeOwnerPID");
    s.surroundChannelCount = r.required<int64_t>("surroundChannelCount");
    s.preferredStereoChannels = r.required<std::string>("preferredStereoChannels");
    s.surroundPolicySummary = r.required<std::string>("surroundPolicySummary");
    s.powerStateSummary = r.required<std::string>("powerStateSummary");
    s.focusBubbleSummary = r.required<std::string>("focusBubbleSummary");
    return s;
}

json::Value json::Codec<EngineDiagnosticsSnapshot>::encode(const EngineDiagnosticsSnapshot& s, const Path& p) {
    ObjectWriter w(p);
    w.set("actualBufferFrames", s.actualBufferFrames).set("adaptiveBufferOverride", s.adaptiveBufferOverride);
    w.set("activeMainTapCount", s.activeMainTapCount).set("activeRouteCount", s.activeRouteCount);
    w.set("activeRouteTapCount", s.activeRouteTapCount).set("totalActiveTaps", s.totalActiveTaps);
    w.set("driftCompensatedTaps", s.driftCompensatedTaps).set("totalOverloadCount", s.totalOverloadCount);
    w.set("mainTapMode", s.mainTapMode).set("inputFormatSummary", s.inputFormatSummary);
    w.set("outputFormatSummary", s.outputFormatSummary).set("inputBufferOffset", s.inputBufferOffset);
    w.set("sampleRate", s.sampleRate).set("lookaheadLatencyMs", s.lookaheadLatencyMs);
    w.set("totalLatencyMs", s.totalLatencyMs).set("limiterGRdB", s.limiterGRdB).set("clipped", s.clipped);
    w.set("outPeakDB", s.outPeakDB).set("isMainPipelineRunning", s.isMainPipelineRunning);
    w.set("nonZeroInputCallbacks", s.nonZeroInputCallbacks).set("exactZeroInputCallbacks", s.exactZeroInputCallbacks);
    w.set("isSilentTapPermissionSuspected", s.isSilentTapPermissionSuspected);
    w.set("lastWakeToStartMs", s.lastWakeToStartMs).set("isActivityAssertionActive", s.isActivityAssertionActive);
    w.set("isDisplayAsleep", s.isDisplayAsleep).set("isAwaitingFullWake", s.isAwaitingFullWake);
    w.set("rtWorkgroupJoined", s.rtWorkgroupJoined).set("rtWorkgroupSummary", s.rtWorkgroupSummary);
    w.set("overloadMaxBufferWarning", s.overloadMaxBufferWarning).set("hogModeOwnerPID", s.hogModeOwnerPID);
    w.set("surroundChannelCount", s.surroundChannelCount).set("preferredStereoChannels", s.preferredStereoChannels);
    w.set("surroundPolicySummary", s.surroundPolicySummary).set("powerStateSummary", s.powerStateSummary);
    w.set("focusBubbleSummary", s.focusBubbleSummary);
    return w.take();
}

} // namespace tavrix
