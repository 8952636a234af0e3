// The diagnostics report: the core's state in the report's texts, redacted unless names are
// wanted, and for the clipboard the recent log lines and the names the UI's text redacts.

#include "Tavrix/Core/EQCoreController.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace tavrix {

namespace {

// Upper bound for the log file read that feeds the clipboard report.
constexpr int64_t maxLogBytes = 2'097'152;
constexpr size_t recentLogLineCount = 30;
constexpr size_t namedExcludedApps = 4;

// Rounds to whole percent, so 0.456 gives "46"; callers add the percent sign.
std::string percent(float volume) { return std::to_string(static_cast<int>(std::lround(double(volume) * 100))); }

} // namespace

std::string EQCoreController::diagnosticsTransportText() const {
    const auto device = std::find_if(outputDevices.begin(), outputDevices.end(),
                                     [&](const AudioDeviceInfo& d) { return d.id == defaultOutputDeviceID; });
    // Without a list entry only the remembered Bluetooth flag is known, so the answer is coarser.
    if (device == outputDevices.end()) return currentDeviceIsBT ? "Bluetooth" : "CoreAudio";
    // The order decides when several traits apply: Bluetooth headphones are reported as Bluetooth,
    // and only headphones that are neither Bluetooth nor built-in count as wired.
    if (device->isBluetooth) return "Bluetooth";
    if (device->isBuiltIn) return "Built-in";
    if (device->isHeadphones) return "Wired Headphones";
    if (device->isDisplayAudio()) return "HDMI / DisplayPort";
    if (device->isUSB()) return "USB / Thunderbolt DAC";
    if (device->isVirtual()) return "Virtual Audio";
    return "External / Aggregate";
}

std::string EQCoreController::diagnosticsLoudnessText() const {
    if (!loudnessEnabled) return "Off";
    const double a = std::clamp(currentLoudnessAmount(), 0.0, 1.0);
    // Written as a negated comparison so that NaN, which passes through the clamp, also lands here
    // and is not printed as a boost.
    if (!(a > 0.01)) return "Armed (0.0 dB @ \u226560% vol)";
    char text[96];
    // Both boosts scale with the same amount: at 0.4 the text shows +2.2 dB bass and +1.0 dB air.
    std::snprintf(text, sizeof text, "Active (+%.1f dB bass / +%.1f dB air @ %d%% vol)", 5.5 * a, 2.4 * a,
                  static_cast<int>(std::lround(double(masterVolume) * 100)));
    return text;
}

std::string EQCoreController::diagnosticsExcludedAppsText(bool includeNames) const {
    const std::set<std::string> keys = excludedAppKeys();
    std::string text = std::to_string(keys.size());
    if (!keys.empty()) {
        if (includeNames) {
            std::vector<std::string> names;
            for (const std::string& key : keys) {
                // The set is sorted, so the names chosen are the first four by key and the text is
                // stable between reports. Six excluded apps give "6 (", four names, an ellipsis
                // and ")"; the count in front remains the full one.
                if (names.size() == namedExcludedApps) break;
                const auto app = std::find_if(audioApps.begin(), audioApps.end(),
                                              [&](const AudioAppInfo& a) { return a.appKey == key; });
                const auto rule = mixerRules.find(key);
                // A running app supplies its current name, a stored rule the name it was saved
                // with, and the bare key is the last resort.
                names.push_back(app != audioApps.end()   ? app->displayName
                                : rule != mixerRules.end() ? rule->second.displayName
                                                           : key);
            }
            text += " (";
            for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
            if (keys.size() > namedExcludedApps) text += "\u2026";
            text += ")";
        } else {
            text += " (<active-app> redacted)";
        }
    }
    if (autoExcludeDAWVoIP) text += " [Auto DAW/VoIP]";
    return text;
}

std::string EQCoreController::diagnosticsMasterVolumeText() const {
    // Hardware control is checked first, so it is what the report shows even if the software
    // volume setting is also on.
    if (canHardwareControlMasterVolume)
        return "Hardware (" + percent(masterVolume) + "%" + (masterMuted ? ", Muted" : "") + ")";
    if (softwareMasterVolumeEnabled && defaultOutputDeviceID != 0 && !currentDeviceUID.empty()) {
        if (masterMuted) return "Active SW (Muted)";
        if (isSoftwareMasterAttenuating()) return "Active SW (" + percent(masterVolume) + "%)";
        // Software volume is available here but has nothing to attenuate at the moment.
        return "Active SW (100%, 0-tap idle)";
    }
    return "Off (Fixed Hardware)";
}

CoreToUIMessage::DiagnosticsReport EQCoreController::makeDiagnosticsReport(bool includeNames,
                                                                           bool copyToClipboard) const {
    // Names are collected even when they may be shown, because the redaction context takes them
    // together with includeNames and the clipboard message carries the lists. Sets remove the
    // duplicates between the lists.
    std::set<std::string> deviceNames;
    if (!currentDeviceName.empty()) deviceNames.insert(currentDeviceName);
    for (const auto* list : {&outputDevices, &inputDevices})
        for (const AudioDeviceInfo& d : *list)
            if (!d.name.empty()) deviceNames.insert(d.name);
    std::set<std::string> appNames;
    const auto addName = [&](const std::string& name) {
        if (!name.empty()) appNames.insert(name);
    };
    // Keys are added next to display names, since a log line may mention an app by either. The
    // system group is left out: it names no particular app, so there is nothing to hide.
    for (const auto* list : {&audioApps, &activeInputApps})
        for (const AudioAppInfo& a : *list)
            if (!a.isSystemGroup) {
                addName(a.displayName);
                addName(a.appKey);
            }
    const std::string systemKey{AudioAppInfo::systemGroupKey};
    // Saved rules can refer to apps that are not in the lists at the moment, and their names must
    // be known to the redactor too.
    for (const auto& [key, rule] : mixerRules)
        if (key != systemKey) {
            addName(key);
            addName(rule.displayName);
        }
    for (const auto& [key, presetID] : appSceneRules)
        if (key != systemKey) addName(key);
    if (activeAutoSceneAppName) addName(*activeAutoSceneAppName);

    std::vector<std::string> knownDevices(deviceNames.begin(), deviceNames.end());
    std::vector<std::string> knownApps(appNames.begin(), appNames.end());
    // One context serves the status texts and the log lines, so a name is treated alike wherever
    // it appears in them.
    const auto context = PrivacyRedactor::Context::current(knownDevices, knownApps, includeNames);
    const auto redacted = [&](std::string_view text) { return PrivacyRedactor::redact(text, context); };

    DiagnosticsReport r;
    r.appVersion = AppIdentity::version();
    r.architecture = currentProcessorArchitecture();
    r.macOSVersion = currentOperatingSystemVersion();
    r.deviceName = PrivacyRedactor::redactDeviceName(currentDeviceName, includeNames);
    r.deviceTransport = diagnosticsTransportText();
    // English regardless of the UI language, so that reports can be compared.
    r.engineStatusText = redacted(engineState.localizedLabel(AppLanguage::en));
    r.engine = engine->diagnosticsSummary();
    // Reports what is in effect, not the bare switch: a bypassed EQ counts as disabled, and the
    // mixer below counts only while processing is on.
    r.eqEnabled = isOn && !isBypassed;
    r.mixerEnabled = isOn && mixerEnabled;
    r.loudnessEnabled = loudnessEnabled;
    r.loudnessBoostText = diagnosticsLoudnessText();
    r.autoDuckingEnabled = autoDuckingEnabled;
    r.autoDuckingActive = isAutoDuckingActive;
    r.duckingDepthDB = duckingDepthDB;
    r.micLocked = isMicLocked;
    r.micLockSummary = redacted(micLockStatus.diagnosticsSummary());
    r.micLockHasUncontrollable = micLockStatus.hasUncontrollableInputs();
    // The system group is named in the UI language even in a redacted report, as it reveals no
    // app. Another app appears by name only with includeNames, by its key if it is not in
    // audioApps, and otherwise as a placeholder.
    if (soloAppKey) {
        if (*soloAppKey == systemKey) {
            r.soloAppName = L10n::tr(L10nKey::systemAndOther, language);
        } else if (includeNames) {
            const auto app = std::find_if(audioApps.begin(), audioApps.end(),
                                          [&](const AudioAppInfo& a) { return a.appKey == *soloAppKey; });
            r.soloAppName = app != audioApps.end() ? app->displayName : *soloAppKey;
        } else {
            r.soloAppName = "<active-app>";
        }
    }
    const auto active =
        std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == activePresetID; });
    // Built-in preset names are the same for everyone and are shown in both modes. A custom name
    // was typed by the user, so it needs includeNames.
    if (active != presets.end() && active->isBuiltIn) {
        r.activePresetName = L10n::localizedPresetName(active->id, active->name, language);
    } else if (includeNames) {
        const std::string name =
            active != presets.end() ? active->name : L10n::tr(L10nKey::defaultPresetName, language);
        // The name still goes through the redactor, with a context that allows known names.
        r.activePresetName =
            PrivacyRedactor::redact(name, PrivacyRedactor::Context::current(knownDevices, knownApps, true));
    } else {
        r.activePresetName = "<Custom Preset>";
    }
    r.excludedAppsCount = static_cast<int64_t>(excludedAppKeys().size());
    r.excludedAppsSummary = diagnosticsExcludedAppsText(includeNames);
    r.softwareMasterSummary = diagnosticsMasterVolumeText();
    r.isUsingSoftwareMaster = isSoftwareMasterVolumeActive();
    r.autoCrossfeedPaused = isAutoCrossfeedPaused();
    const auto memory = DiagnosticsReport::currentProcessMemoryMB();
    r.physFootprintMB = memory.physFootprintMB;
    r.rssMB = memory.rssMB;

    CoreToUIMessage::DiagnosticsReport message;
    message.includeNames = includeNames;
    message.copyToClipboard = copyToClipboard;
    if (copyToClipboard) {
        // If the log cannot be read within the limit, the report goes out without log lines and
        // the rest is unaffected.
        if (auto text = InputSanitizer::readBoundedTextFile(AppIdentity::logFileURL(home), maxLogBytes)) {
            // The views point into text, so they are valid only inside this block; what enters the
            // message is the redacted result.
            std::vector<std::string_view> lines;
            std::string_view rest = *text;
            while (!rest.empty()) {
                const size_t end = rest.find('\n');
                // For a last line without a newline, find returns npos and substr takes all that
                // is left; rest then becomes empty and ends the loop.
                const std::string_view line = rest.substr(0, end);
                // Blank lines are skipped before counting, so they do not use up places among the
                // recent ones.
                if (!line.empty()) lines.push_back(line);
                rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            }
            const size_t first = lines.size() > recentLogLineCount ? lines.size() - recentLogLineCount : 0;
            for (size_t i = first; i < lines.size(); ++i) message.recentLogLines.push_back(redacted(lines[i]));
        }
        // The lists are moved out only here, after the last redaction, because the preset name and
        // the log lines above still depend on them. The receiver uses them to redact its own text.
        message.knownDeviceNames = std::move(knownDevices);
        message.knownAppNames = std::move(knownApps);
    }
    message.report = std::move(r);
    return message;
}

} // namespace tavrix
