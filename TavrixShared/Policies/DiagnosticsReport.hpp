#pragma once
// The diagnostics report: the system's state as the core gathers it when the UI asks, with the
// engine's figures. Most texts arrive already formatted by the core.

#include "TavrixShared/Policies/EngineDiagnosticsSnapshot.hpp"

#include <optional>
#include <string>

namespace tavrix {

struct DiagnosticsReport {
    std::string appVersion;
    std::string architecture;
    std::string macOSVersion;
    std::string deviceName;
    std::string deviceTransport;
    std::string engineStatusText;
    bool eqEnabled = false;
    bool mixerEnabled = false;
    bool loudnessEnabled = false;
    std::string loudnessBoostText;
    bool autoDuckingEnabled = false;
    bool autoDuckingActive = false;
    bool micLocked = false;
    std::string micLockSummary;
    bool micLockHasUncontrollable = false;
    std::optional<std::string> soloAppName;
    std::string activePresetName;
    int64_t excludedAppsCount = 0;
    std::string excludedAppsSummary;
    std::string softwareMasterSummary;
    bool isUsingSoftwareMaster = false;
    bool autoCrossfeedPaused = false;
    /// MiB (bytes / 1,048,576).
    double physFootprintMB = 0;
    double rssMB = 0;
    /// Filled by the UI program with its own figure.
    std::optional<double> uiHelperFootprintMB;
    EngineDiagnosticsSnapshot engine;

    bool operator==(const DiagnosticsReport&) const = default;
};

template <> struct json::Codec<DiagnosticsReport> {
    static DiagnosticsReport decode(const Value& v, const Path& p);
    static Value encode(const DiagnosticsReport& d, const Path& p);
};

} // namespace tavrix
