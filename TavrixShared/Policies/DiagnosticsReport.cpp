/*
 * Gathers facts about the system and this process, and renders a diagnostics report as aligned
 * text or JSON. System facts come from uname, the os-release file and /proc/self/status, and a
 * source that cannot be read yields an empty or zero value instead of an error. The text report
 * reads the stored fields and the engine snapshot; it measures nothing itself, so the caller fills
 * in the memory figures beforehand. Small helpers format single values, and redaction runs last
 * over the joined text.
 */
#include "TavrixShared/Policies/DiagnosticsReport.hpp"

#include "TavrixShared/Model/EQDSPConstants.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"
#include "TavrixShared/Support/JsonFields.hpp"
#include "TavrixShared/Support/NumberText.hpp"

#include <cmath>
#include <fstream>
#include <string_view>
#include <sys/utsname.h>

namespace tavrix {

namespace {
// Both codec directions walk this list, so a new report field must be added here to reach the
// JSON. The strings are the stored keys; renaming one changes the format.
constexpr auto reportFields = [](auto& d, auto&& f) {
    f("appVersion", d.appVersion);
    f("architecture", d.architecture);
    f("macOSVersion", d.macOSVersion);
    f("deviceName", d.deviceName);
    f("deviceTransport", d.deviceTransport);
    f("engineStatusText", d.engineStatusText);
    f("eqEnabled", d.eqEnabled);
    f("mixerEnabled", d.mixerEnabled);
    f("loudnessEnabled", d.loudnessEnabled);
    f("loudnessBoostText", d.loudnessBoostText);
    f("autoDuckingEnabled", d.autoDuckingEnabled);
    f("autoDuckingActive", d.autoDuckingActive);
    f("duckingDepthDB", d.duckingDepthDB, EQDSPConstants::defaultDuckingDepthDB);
    f("micLocked", d.micLocked);
    f("micLockSummary", d.micLockSummary);
    f("micLockHasUncontrollable", d.micLockHasUncontrollable);
    f("soloAppName", d.soloAppName);
    f("activePresetName", d.activePresetName);
    f("excludedAppsCount", d.excludedAppsCount);
    f("excludedAppsSummary", d.excludedAppsSummary);
    f("softwareMasterSummary", d.softwareMasterSummary);
    f("isUsingSoftwareMaster", d.isUsingSoftwareMaster);
    f("autoCrossfeedPaused", d.autoCrossfeedPaused);
    f("physFootprintMB", d.physFootprintMB);
    f("rssMB", d.rssMB);
    f("uiHelperFootprintMB", d.uiHelperFootprintMB);
    f("uiGraphDrawing", d.uiGraphDrawing);
    f("engine", d.engine);
};
} // namespace

DiagnosticsReport json::Codec<DiagnosticsReport>::decode(const Value& v, const Path& p) {
    return decodeFields<DiagnosticsReport>(v, p, reportFields);
}

json::Value json::Codec<DiagnosticsReport>::encode(const DiagnosticsReport& d, const Path& p) {
    return encodeFields(d, p, reportFields);
}

std::string currentProcessorArchitecture() {
    utsname u{};
    // A failed call gives an empty string, which the report then prints as a blank value.
    return ::uname(&u) == 0 ? std::string(u.machine) : std::string();
}

namespace {

// One value of /etc/os-release, without its quotes.
std::string osReleaseValue(std::string_view key) {
    // The second path is tried only when the first cannot be opened. A file that opens but lacks
    // the key ends the search with an empty string.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        if (!in) continue;
        for (std::string line; std::getline(in, line);) {
            // Requiring '=' right after the key keeps "VERSION" from matching a "VERSION_ID="
            // line, whose next character is '_'. The size test has to precede the index.
            if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
            std::string value = line.substr(key.size() + 1);
            // Only a matching pair is removed. The minimum length of 2 stops a lone quote from
            // counting as both ends, which would make the substr length wrap around. Escapes
            // inside the value stay as written.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
        return {};
    }
    return {};
}

} // namespace

std::string currentOperatingSystemVersion() {
    std::string name = osReleaseValue("PRETTY_NAME");
    // The composed name is only a fallback for a missing or empty PRETTY_NAME.
    if (name.empty()) {
        name = osReleaseValue("NAME");
        if (const std::string version = osReleaseValue("VERSION"); !version.empty()) name += " " + version;
    }
    utsname u{};
    const std::string kernel = ::uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : std::string();
    // Either half may be missing, and the comma appears only when both exist: "Name 1" and "Linux
    // 6.1" give "Name 1, Linux 6.1".
    if (name.empty()) return kernel;
    return kernel.empty() ? name : name + ", " + kernel;
}

const DiagnosticsReport& DiagnosticsReport::placeholder() {
    // Built once, on the first call, and shared by reference from then on, so the system facts in
    // it are not refreshed. To vary it, take a copy, as the with... methods do.
    static const DiagnosticsReport report = [] {
        DiagnosticsReport r;
        r.appVersion = AppIdentity::version();
        r.architecture = currentProcessorArchitecture();
        // Despite its name the field takes the text composed above from os-release and the kernel;
        // the report prints it under "OS".
        r.macOSVersion = currentOperatingSystemVersion();
        r.deviceName = "Output";
        r.deviceTransport = "CoreAudio";
        r.engineStatusText = "Standby";
        r.eqEnabled = true;
        r.mixerEnabled = true;
        r.loudnessBoostText = "Off";
        r.micLockSummary = "Off";
        r.activePresetName = "MacBook Balanced";
        r.excludedAppsSummary = "0";
        r.softwareMasterSummary = "Hardware";
        r.engine = EngineDiagnosticsSnapshot::empty();
        return r;
    }();
    return report;
}

DiagnosticsReport DiagnosticsReport::withUIHelperFootprintMB(std::optional<double> footprintMB) const {
    // Works on a copy, so it can be called on the shared placeholder without altering it.
    DiagnosticsReport copy = *this;
    copy.uiHelperFootprintMB = footprintMB;
    return copy;
}

DiagnosticsReport DiagnosticsReport::withUIGraphDrawing(std::optional<std::string> drawing) const {
    DiagnosticsReport copy = *this;
    copy.uiGraphDrawing = std::move(drawing);
    return copy;
}

namespace {

constexpr double kBytesPerMiB = 1048576;

// A "<key>: <n> kB" line of /proc/self/status, in bytes.
std::optional<double> statusBytes(const std::string& status, std::string_view key) {
    // The newline before the key and the colon after it tie the match to a whole label at the
    // start of a line. The caller must therefore put a newline ahead of the first line.
    const size_t at = status.find("\n" + std::string(key) + ":");
    if (at == std::string::npos) return std::nullopt;
    // The 2 skips the newline and the colon; strtod then skips the blanks before the number.
    const char* digits = status.c_str() + at + key.size() + 2;
    char* end = nullptr;
    const double kB = std::strtod(digits, &end);
    // No digits were consumed, so the value is reported as absent, not as 0.
    if (end == digits) return std::nullopt;
    // The kernel's kB are units of 1024 bytes: "2048 kB" gives 2097152, which the caller turns
    // into 2 MiB.
    return kB * 1024;
}

} // namespace

DiagnosticsReport::MemoryFigures DiagnosticsReport::currentProcessMemoryMB() {
    std::ifstream in("/proc/self/status");
    // The added newline lets statusBytes find a label on the first line too. If the file cannot be
    // opened, the text is just this newline and the lookups below find nothing.
    const std::string status = "\n" + std::string(std::istreambuf_iterator<char>(in), {});
    MemoryFigures figures;
    // Private resident memory is what this process costs the machine, as a footprint means.
    const auto anonymous = statusBytes(status, "RssAnon");
    // Without RssAnon the footprint keeps its default and swap is not looked at, since swap alone
    // would pass for a total. Missing swap merely adds 0.
    if (anonymous)
        figures.physFootprintMB = (*anonymous + statusBytes(status, "VmSwap").value_or(0)) / kBytesPerMiB;
    figures.rssMB = statusBytes(status, "VmRSS").value_or(0) / kBytesPerMiB;
    return figures;
}

namespace {

// Captions are padded to 16 characters, so every value starts in column 20.
std::string line(std::string_view caption, std::string_view value) {
    std::string out(caption);
    // Besides padding, resize cuts a longer caption off at 16 characters. Several captions, such
    // as "Overload Counter", already use the full width.
    out.resize(16, ' ');
    return out.append(" : ").append(value);
}

const char* yesNo(bool v) {
    return v ? "YES" : "No";
}
const char* lowerYesNo(bool v) {
    return v ? "yes" : "no";
}

std::string bufferText(const EngineDiagnosticsSnapshot& e) {
    // A frame count of 0 is taken as idle, and an adaptive override is then not shown even if one
    // is set.
    if (e.actualBufferFrames == 0) return "0 (standby / idle)";
    std::string out = std::to_string(e.actualBufferFrames) + " frames";
    if (e.adaptiveBufferOverride)
        out += " (adaptive override: " + std::to_string(*e.adaptiveBufferOverride) + ")";
    return out;
}

std::string latencyText(const EngineDiagnosticsSnapshot& e) {
    // Latency figures left in the snapshot are ignored while the main pipeline is not running.
    if (!e.isMainPipelineRunning) return "0.00 ms (bypass/standby)";
    return fixedText(e.totalLatencyMs, 2) + " ms (buffer + " + fixedText(e.lookaheadLatencyMs, 1) +
           " ms lookahead)";
}

// Whole depths without a fraction ("-12 dB"), others to a tenth ("-9.5 dB").
std::string depthText(double depthDB) {
    // Rounding comes before the whole-number test, so 9.96 becomes 10 and prints as "-10 dB"
    // instead of "-10.0 dB". The depth is a positive number here; the sign is added as text.
    const double tenths = std::round(EQDSPConstants::clampDuckingDepthDB(depthDB) * 10) / 10;
    return "-" + fixedText(tenths, tenths == std::floor(tenths) ? 0 : 1) + " dB";
}

std::string duckingText(const DiagnosticsReport& r) {
    // The enabled flag wins: a report with ducking active but disabled still says "Off".
    if (!r.autoDuckingEnabled) return "Off";
    return r.autoDuckingActive ? "Active (" + depthText(r.duckingDepthDB) + ")" : "Armed";
}

std::string driftText(const EngineDiagnosticsSnapshot& e) {
    if (e.totalActiveTaps < 1) return "0/0 (no active taps)";
    return integerText(e.driftCompensatedTaps) + "/" + integerText(e.totalActiveTaps) + " taps";
}

std::string limiterText(double grDB) {
    // Gain reduction is negative. Values from -0.05 up print as zero, so -0.04 gives "0.00 dB" and
    // -0.06 gives "-0.06 dB". A NaN fails the comparison and also prints as zero.
    return grDB < -0.05 ? fixedText(grDB, 2) + " dB" : "0.00 dB";
}

} // namespace

std::string DiagnosticsReport::formattedTextReport(const std::vector<std::string>& recentLogLines,
                                                   const std::vector<std::string>& knownDeviceNames,
                                                   const std::vector<std::string>& knownAppNames,
                                                   bool includeAppAndDeviceNames) const {
    // Lines are collected in display order and joined only at the end, so a new entry is one more
    // push_back through line(), which keeps the columns aligned.
    const EngineDiagnosticsSnapshot& e = engine;
    std::vector<std::string> lines;
    lines.emplace_back("=== Tavrix Audio Diagnostics Report ===");
    lines.push_back(line("App Version", appVersion));
    lines.push_back(line("Architecture", architecture));
    lines.push_back(line("OS", macOSVersion));
    lines.push_back(line("Output Device", deviceName + " [" + deviceTransport + "]"));
    // The rate is stored in Hz: 48000 prints as "48.0 kHz".
    lines.push_back(line("Sample Rate", fixedText(e.sampleRate / 1000, 1) + " kHz"));
    lines.push_back(line("Buffer Size", bufferText(e)));
    lines.push_back(line("Est. Latency", latencyText(e)));
    lines.push_back(line("Engine Status", engineStatusText));
    lines.push_back(line("RT Workgroup", e.rtWorkgroupSummary));
    // The loudness text is used only while loudness is enabled, and the crossfeed note is added
    // only when it was paused automatically. The other modules are listed in both states.
    lines.push_back(
        line("Active Modules", std::string("EQ=") + (eqEnabled ? "On" : "Off") +
                                   ", Mixer=" + (mixerEnabled ? "On" : "Paused") +
                                   ", Loudness=" + (loudnessEnabled ? loudnessBoostText : "Off") +
                                   ", Ducking=" + duckingText(*this) + ", MicLock=" + micLockSummary +
                                   (autoCrossfeedPaused ? ", Crossfeed=Auto-Off(Speakers)" : "")));
    lines.push_back(line("Active Preset", activePresetName));
    lines.push_back(line("App Solo", soloAppName.value_or("None")));
    lines.push_back(line("Excluded Apps", excludedAppsSummary));
    lines.push_back(line("SW Master Volume", softwareMasterSummary));
    lines.push_back(line("Active Taps", integerText(e.totalActiveTaps) +
                                            " (Main: " + integerText(e.activeMainTapCount) +
                                            ", Routes: " + integerText(e.activeRouteCount) + " / " +
                                            integerText(e.activeRouteTapCount) + " taps)"));
    lines.push_back(line("Tap Mode", e.mainTapMode));
    lines.push_back(line("Drift Comp.", driftText(e)));
    lines.push_back(
        line("Input Format", e.inputFormatSummary + " (offset=" + integerText(e.inputBufferOffset) + ")"));
    lines.push_back(line("Output Format", e.outputFormatSummary +
                                              " (channels=" + integerText(e.surroundChannelCount) +
                                              ", stereoPair=" + e.preferredStereoChannels + ")"));
    lines.push_back(line("Surround/Spatial", e.surroundPolicySummary));
    lines.push_back(
        line("Exclusive/Hog", e.hogModeOwnerPID
                                  ? "Owned by PID " + integerText(*e.hogModeOwnerPID) + " (Auto-Yielded)"
                                  : std::string("Free")));
    lines.push_back(line("Focus Bubble", e.focusBubbleSummary));
    lines.push_back(
        line("TCC Signal Check", "nonZero=" + std::to_string(e.nonZeroInputCallbacks) +
                                     ", exactZero=" + std::to_string(e.exactZeroInputCallbacks) +
                                     ", silentTapSuspected=" + yesNo(e.isSilentTapPermissionSuspected)));
    // A dash stands for a wake-to-start time that has not been recorded, which keeps it distinct
    // from a measured 0.0 ms.
    lines.push_back(line("Wake / Power",
                         "state=" + e.powerStateSummary + ", lastWake=" +
                             (e.lastWakeToStartMs ? fixedText(*e.lastWakeToStartMs, 1) + " ms" : "\u2014") +
                             ", appNapGuard=" + (e.isActivityAssertionActive ? "active" : "released") +
                             ", displayAsleep=" + lowerYesNo(e.isDisplayAsleep) +
                             ", darkWakeDeferred=" + lowerYesNo(e.isAwaitingFullWake)));
    lines.push_back(
        line("Overload Counter",
             integerText(e.totalOverloadCount) +
                 (e.overloadMaxBufferWarning ? " [WARNING: max 1024-frame buffer reached]" : "")));
    lines.push_back(line("Limiter GR", limiterText(e.limiterGRdB)));
    lines.push_back(line("Clipping Flag", yesNo(e.clipped)));
    // The helper part appears only when a figure was supplied, for instance through
    // withUIHelperFootprintMB; a supplied 0 is still printed.
    lines.push_back(line(
        "Memory Footprint",
        "Core " + fixedText(physFootprintMB, 1) + " MB phys_footprint (" + fixedText(rssMB, 1) + " MB RSS)" +
            (uiHelperFootprintMB
                 ? " | UI Helper: " + fixedText(*uiHelperFootprintMB, 1) + " MB (auto-exits on idle)"
                 : "")));
    // This line is optional, so code reading the report should look for captions and not count
    // lines.
    if (uiGraphDrawing) lines.push_back(line("Graph Drawing", *uiGraphDrawing));
    lines.emplace_back();
    lines.push_back("--- Recent Log (last " + std::to_string(recentLogLines.size()) +
                    " lines, redacted) ---");
    // The heading is written even for an empty log, with a count of 0, and this line then stands
    // in for the entries.
    if (recentLogLines.empty()) lines.emplace_back("(no log entries)");
    for (const std::string& l : recentLogLines)
        lines.push_back(l);

    std::string text;
    for (const std::string& l : lines)
        text.append(l).append("\n");
    // Redaction must come after joining, so that it covers names in the report fields as well as
    // in the log lines. Log lines are added above unchanged, although their heading already says
    // "redacted"; returning the text before this call would make that heading untrue.
    return PrivacyRedactor::redact(text, knownDeviceNames, knownAppNames, includeAppAndDeviceNames);
}

} // namespace tavrix
