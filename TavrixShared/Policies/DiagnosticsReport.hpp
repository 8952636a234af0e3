#pragma once
// The diagnostics report: the system's state as the core gathers it when the UI asks, with the
// engine's figures. Most texts arrive already formatted by the core. Immutable values and pure
// functions, except the memory figures read from the kernel; callers use the main thread.

#include "TavrixShared/Policies/EngineDiagnosticsSnapshot.hpp"

#include <optional>
#include <string>
#include <vector>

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
    /// The configured depth, shown while ducking is active. Older senders omit it: 12 dB.
    double duckingDepthDB = 12;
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
    /// Filled by the UI program: how it writes the live graph's pixels, directly or through the
    /// painter, and why.
    std::optional<std::string> uiGraphDrawing;
    EngineDiagnosticsSnapshot engine;

    /// Shown before the core has answered; built once, with the version, processor and
    /// operating system of that moment.
    static const DiagnosticsReport& placeholder();

    DiagnosticsReport withUIHelperFootprintMB(std::optional<double> footprintMB) const;
    DiagnosticsReport withUIGraphDrawing(std::optional<std::string> drawing) const;

    struct MemoryFigures {
        double physFootprintMB = 0;
        double rssMB = 0;
    };
    /// The calling process's private resident memory (anonymous pages plus swapped ones) and
    /// resident size, in MiB; a figure that cannot be read is 0.
    static MemoryFigures currentProcessMemoryMB();

    /// The plain-text report, every line (the log lines too) redacted for the current user; with
    /// `includeAppAndDeviceNames` false the known names are replaced as well. Ends in one LF.
    std::string formattedTextReport(const std::vector<std::string>& recentLogLines,
                                    const std::vector<std::string>& knownDeviceNames,
                                    const std::vector<std::string>& knownAppNames,
                                    bool includeAppAndDeviceNames) const;

    bool operator==(const DiagnosticsReport&) const = default;
};

/// The machine's processor architecture ("x86_64", "aarch64").
std::string currentProcessorArchitecture();
/// The operating system's name and version and the kernel's
/// ("Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64").
std::string currentOperatingSystemVersion();

template <> struct json::Codec<DiagnosticsReport> {
    static DiagnosticsReport decode(const Value& v, const Path& p);
    static Value encode(const DiagnosticsReport& d, const Path& p);
};

} // namespace tavrix
