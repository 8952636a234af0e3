#include "TavrixShared/Policies/DiagnosticsReport.hpp"

namespace tavrix {

DiagnosticsReport json::Codec<DiagnosticsReport>::decode(const Value& v, const Path& p) {
    const ObjectReader r(v, p);
    DiagnosticsReport d;
    d.appVersion = r.required<std::string>("appVersion");
    d.architecture = r.required<std::string>("architecture");
    d.macOSVersion = r.required<std::string>("macOSVersion");
    d.deviceName = r.required<std::string>("deviceName");
    d.deviceTransport = r.required<std::string>("deviceTransport");
    d.engineStatusText = r.required<std::string>("engineStatusText");
    d.eqEnabled = r.required<bool>("eqEnabled");
    d.mixerEnabled = r.required<bool>("mixerEnabled");
    d.loudnessEnabled = r.required<bool>("loudnessEnabled");
    d.loudnessBoostText = r.required<std::string>("loudnessBoostText");
    d.autoDuckingEnabled = r.required<bool>("autoDuckingEnabled");
    d.autoDuckingActive = r.required<bool>("autoDuckingActive");
    d.micLocked = r.required<bool>("micLocked");
    d.micLockSummary = r.required<std::string>("micLockSummary");
    d.micLockHasUncontrollable = r.required<bool>("micLockHasUncontrollable");
    d.soloAppName = r.optional<std::string>("soloAppName");
    d.activePresetName = r.required<std::string>("activePresetName");
    d.excludedAppsCount = r.required<int64_t>("excludedAppsCount");
    d.excludedAppsSummary = r.required<std::string>("excludedAppsSummary");
    d.softwareMasterSummary = r.required<std::string>("softwareMasterSummary");
    d.isUsingSoftwareMaster = r.required<bool>("isUsingSoftwareMaster");
    d.autoCrossfeedPaused = r.required<bool>("autoCrossfeedPaused");
    d.physFootprintMB = r.required<double>("physFootprintMB");
    d.rssMB = r.required<double>("rssMB");
    d.uiHelperFootprintMB = r.optional<double>("uiHelperFootprintMB");
    d.engine = r.required<EngineDiagnosticsSnapshot>("engine");
    return d;
}

json::Value json::Codec<DiagnosticsReport>::encode(const DiagnosticsReport& d, const Path& p) {
    ObjectWriter w(p);
    w.set("appVersion", d.appVersion).set("architecture", d.architecture).set("macOSVersion", d.macOSVersion);
    w.set("deviceName", d.deviceName).set("deviceTransport", d.deviceTransport);
    w.set("engineStatusText", d.engineStatusText).set("eqEnabled", d.eqEnabled).set("mixerEnabled", d.mixerEnabled);
    w.set("loudnessEnabled", d.loudnessEnabled).set("loudnessBoostText", d.loudnessBoostText);
    w.set("autoDuckingEnabled", d.autoDuckingEnabled).set("autoDuckingActive", d.autoDuckingActive);
    w.set("micLocked", d.micLocked).set("micLockSummary", d.micLockSummary);
    w.set("micLockHasUncontrollable", d.micLockHasUncontrollable).set("soloAppName", d.soloAppName);
    w.set("activePresetName", d.activePresetName).set("excludedAppsCount", d.excludedAppsCount);
    w.set("excludedAppsSummary", d.excludedAppsSummary).set("softwareMasterSummary", d.softwareMasterSummary);
    w.set("isUsingSoftwareMaster", d.isUsingSoftwareMaster).set("autoCrossfeedPaused", d.autoCrossfeedPaused);
    w.set("physFootprintMB", d.physFootprintMB).set("rssMB", d.rssMB);
    w.set("uiHelperFootprintMB", d.uiHelperFootprintMB).set("engine", d.engine);
    return w.take();
}

} // namespace tavrix
