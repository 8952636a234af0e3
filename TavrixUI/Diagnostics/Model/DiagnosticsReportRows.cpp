/*
 * Turns the core's report and the store's current state into finished text, with one colour for
 * each row. diagnosticsPanelContent() appends the rows in a fixed order and leaves values with
 * several cases to the helpers above it. Labels stay translation keys, while values are already in
 * the store's language. Nothing is kept between calls, so equal inputs give equal content. With
 * names switched off, the status and focus helpers hide names themselves, because they read the
 * store and not the report.
 */
#include "TavrixUI/Diagnostics/Model/DiagnosticsReportRows.hpp"

#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <cmath>
#include <map>

namespace tavrix {

namespace {

using Color = DiagnosticsValueColor;
using K = L10nKey;

// A key missing from the table comes back as its own text, so a gap in the translations stays
// visible.
std::string text(std::string_view key, AppLanguage lang) {
    return L10n::trRaw(key, lang).value_or(std::string(key));
}

/// A literal one-decimal format: no locale, always a decimal point.
std::string oneDecimal(double value, std::string_view unit) { return fixedText(value, 1) + " " + std::string(unit); }

// 0.756 gives 76, and 1.5 gives 150 since there is no upper limit. NaN and infinity become 0,
// because converting them to an integer is undefined.
int64_t roundedPercent(double fraction) {
    const double p = std::round(fraction * 100);
    return std::isfinite(p) ? int64_t(p) : 0;
}

// The report's English transport names serve as lookup keys. A name not in the table is shown
// untranslated.
std::string transportText(const std::string& transport, AppLanguage lang) {
    static const std::map<std::string, std::string_view> keys = {
        {"Bluetooth", "diagTransportBluetooth"},
        {"Built-in", "diagTransportBuiltIn"},
        {"Wired Headphones", "diagTransportWiredHeadphones"},
        {"HDMI / DisplayPort", "diagTransportHDMI"},
        {"USB / Thunderbolt DAC", "diagTransportUSB"},
        {"Virtual Audio", "diagTransportVirtual"},
        {"External / Aggregate", "diagTransportExternal"},
    };
    auto it = keys.find(transport);
    return it == keys.end() ? transport : text(it->second, lang);
}

// The order of the tests matters. Focus off comes first, then the engine's own summary when the
// store has no key. The system group is tested before the name switch because its label names no
// single application. Only then does the switch choose between the placeholder and the real name.
std::string focusText(const EQStore& store, const EngineDiagnosticsSnapshot& engine, bool includeNames,
                      AppLanguage lang) {
    if (!store.isFocusBubbleActive()) return text("diagOffShort", lang);
    const auto& key = store.focusAppKey();
    if (!key) return engine.focusBubbleSummary;
    if (*key == AudioAppInfo::systemGroupKey)
        return formatLocalized(K::focusBubbleActiveBanner, lang, text("systemAndOther", lang));
    if (!includeNames) return formatLocalized(K::focusBubbleActiveBanner, lang, std::string("<active-app>"));
    // Starts with the key, so an application that is not in the store's list still gets a label.
    std::string name = *key;
    for (const AudioAppInfo& app : store.audioApps())
        if (app.appKey == *key) {
            name = app.displayName;
            break;
        }
    return formatLocalized(K::focusBubbleActiveBanner, lang, name);
}

// The state names the output: hidden here as on the output device's line.
std::string engineStatusText(const EQStore& store, bool includeNames, AppLanguage lang) {
    // The label arrives as a finished sentence with the name inside it, so hiding the name means
    // handing over the names that could occur in it.
    const std::string label = store.engineState().localizedLabel(lang);
    if (includeNames) return label;
    // The current device is added by itself, so its name is covered even when neither device list
    // contains it.
    std::vector<std::string> devices{store.currentDeviceName()};
    for (const auto* list : {&store.outputDevices(), &store.inputDevices()})
        for (const AudioDeviceInfo& d : *list)
            devices.push_back(d.name);
    std::vector<std::string> apps;
    for (const AudioAppInfo& app : store.audioApps())
        apps.push_back(app.displayName);
    return PrivacyRedactor::redact(label, PrivacyRedactor::Context::current(devices, apps, false));
}

// The equaliser and mixer parts are always present, and the others appear only while they apply.
// With just the microphone lock on as well, the line has three parts and two bullets.
std::string moduleSummary(const DiagnosticsReport& r, const EQStore& store, AppLanguage lang) {
    std::vector<std::string> parts;
    parts.push_back(formatLocalized(K::diagModulesEQFormat, lang, text(r.eqEnabled ? "diagOnShort" : "diagOffShort", lang)));
    parts.push_back(
        formatLocalized(K::diagModulesMixerFormat, lang, text(r.mixerEnabled ? "diagOnShort" : "diagPausedShort", lang)));
    if (r.loudnessEnabled) parts.push_back(text("loudnessLabel", lang));
    if (r.autoDuckingEnabled) {
        if (r.autoDuckingActive) {
            // Shown in whole decibels: 11.6 gives 12. A depth that is not finite is shown as 0,
            // for the same reason as in roundedPercent().
            const double d = std::round(store.duckingDepthDB());
            parts.push_back(formatLocalized(K::diagModulesDuckActiveFormat, lang, std::isfinite(d) ? int64_t(d) : 0));
        } else {
            parts.push_back(text("diagModulesDuckArmed", lang));
        }
    }
    if (r.micLocked) parts.push_back(text("diagModulesMicLock", lang));
    if (r.soloAppName) parts.push_back(formatLocalized(K::diagModulesSoloFormat, lang, *r.soloAppName));
    if (r.autoCrossfeedPaused) parts.push_back(text("diagModulesCrossfeedAutoOff", lang));
    std::string joined;
    // The separator goes in front of a part only once there is text before it, so the line never
    // begins with a bullet.
    for (const std::string& p : parts) joined += (joined.empty() ? "" : " \u2022 ") + p;
    return joined;
}

// Hardware control is tested first and hides the software states. Under software control, mute
// wins over the percentage, and the percentage appears only while the volume is really being
// lowered. The last text remains for outputs where neither applies.
std::string softwareMasterText(const EQStore& store, AppLanguage lang) {
    const int64_t p = roundedPercent(store.masterVolume());
    if (store.canHardwareControlMasterVolume())
        return formatLocalized(store.masterMuted() ? K::diagSWMasterHardwareMutedFormat : K::diagSWMasterHardwareFormat,
                               lang, p);
    if (store.isSoftwareMasterVolumeActive()) {
        if (store.masterMuted()) return text("diagSWMasterActiveMuted", lang);
        if (store.isSoftwareMasterAttenuating()) return formatLocalized(K::diagSWMasterActivePctFormat, lang, p);
        return text("diagSWMasterActiveIdle", lang);
    }
    return text("diagSWMasterOffFixed", lang);
}

} // namespace

DiagnosticsPanelContent diagnosticsPanelContent(const DiagnosticsReport& r, const EQStore& store, bool includeNames) {
    const AppLanguage lang = store.language();
    const EngineDiagnosticsSnapshot& e = r.engine;
    DiagnosticsPanelContent out;
    // The label is stored as a key and the value as finished text. Rows that name no colour get
    // the primary one.
    auto row = [&](std::string_view label, std::string value, Color color = Color::primary) {
        out.rows.push_back({std::string(label), std::move(value), color});
    };

    row("diagArchLabel", r.architecture);
    row("diagMacOSLabel", r.macOSVersion);
    row("diagDeviceLabel", r.deviceName + " (" + transportText(r.deviceTransport, lang) + ")");
    // The rate arrives in hertz: 44100 becomes "44.1 kHz" and 48000 becomes "48.0 kHz".
    row("diagSampleRateLabel", oneDecimal(e.sampleRate / 1000, "kHz"));
    {
        std::string value;
        // Zero frames is shown as standby, and the adaptive suffix is then left out even if an
        // override is set.
        if (e.actualBufferFrames == 0) {
            value = text("diagStandbyValue", lang);
        } else {
            value = L10n::plural(K::diagFramesCount, int64_t(e.actualBufferFrames), lang);
            if (e.adaptiveBufferOverride)
                value += " (" + formatLocalized(K::diagAdaptiveSuffix, lang, int64_t(*e.adaptiveBufferOverride)) + ")";
        }
        // The cap warning outranks the adaptive override, so red wins when both apply. The colour
        // does not depend on the standby text.
        const Color color = e.overloadMaxBufferWarning ? Color::red
                            : e.adaptiveBufferOverride ? Color::orange
                                                       : Color::primary;
        row("diagBufferLabel", std::move(value), color);
    }
    out.showsOverloadCapWarning = e.overloadMaxBufferWarning;
    // Without a running main pipeline the row shows a fixed zero, whatever latency figures the
    // snapshot still holds.
    row("diagLatencyLabel", e.isMainPipelineRunning
                                ? formatLocalized(K::diagLatencyDetailFormat, lang, e.totalLatencyMs, e.lookaheadLatencyMs)
                                : std::string("0.00 ms"));
    row("diagStatusLabel", engineStatusText(store, includeNames, lang));
    {
        std::string value = text(store.surroundPolicy() == SurroundAudioPolicy::stereoEQPassThrough
                                     ? "surroundPolicyStereoEQ"
                                     : "surroundPolicyAutoBypass",
                                 lang);
        // Three channels are the least that count as surround. Six channels add the count in
        // brackets and turn the row violet, while two leave only the policy.
        const bool surround = e.surroundChannelCount >= 3;
        if (surround) value += " (" + formatLocalized(K::channelsShortFormat, lang, e.surroundChannelCount) + ")";
        row("diagSurroundLabel", std::move(value), surround ? Color::violet : Color::primary);
    }
    row("diagFocusBubbleLabel", focusText(store, e, includeNames, lang),
        store.isFocusBubbleActive() ? Color::violet : Color::primary);
    row("diagWorkgroupLabel", e.rtWorkgroupSummary, e.rtWorkgroupJoined ? Color::green : Color::primary);
    row("diagModulesLabel", moduleSummary(r, store, lang));
    row("diagExcludedLabel", r.excludedAppsSummary, r.excludedAppsCount >= 1 ? Color::green : Color::primary);
    row("diagSWMasterLabel", softwareMasterText(store, lang), r.isUsingSoftwareMaster ? Color::blue : Color::primary);
    // A microphone that cannot be controlled takes precedence: the row is orange then, even while
    // the lock is on, and red only for a lock without that problem.
    row("diagMicLockLabel", store.micLockStatus().localizedSummary(lang, includeNames),
        r.micLockHasUncontrollable ? Color::orange
        : r.micLocked              ? Color::red
                                   : Color::primary);
    {
        // The test is for presence, not for zero: a measured 0 reads "0.0 ms", and the dash means
        // there is no measurement.
        const std::string wake = e.lastWakeToStartMs ? oneDecimal(*e.lastWakeToStartMs, "ms") : std::string("\u2014");
        // Under suspicion only the count of all-zero callbacks is shown. Otherwise the non-zero
        // count comes first and the all-zero count second, in the order the format expects.
        const std::string permission =
            e.isSilentTapPermissionSuspected
                ? formatLocalized(K::diagTCCSilentTapValue, lang, int64_t(e.exactZeroInputCallbacks))
                : formatLocalized(K::diagTCCOkValue, lang, int64_t(e.nonZeroInputCallbacks),
                                  int64_t(e.exactZeroInputCallbacks));
        const std::string appNap = text(e.isActivityAssertionActive ? "diagAppNapGuarded" : "diagAppNapIdle", lang);
        row("diagWakeLatencyLabel", formatLocalized(K::diagWakeDetailFormat, lang, wake, permission, appNap),
            e.isSilentTapPermissionSuspected ? Color::orange : Color::primary);
    }
    // Any one of the three conditions is enough. The dismissal is checked here for the engine's
    // suspicion alone, so a missing capture permission shows the banner even after a dismissal.
    out.showsSilentTapBanner = store.isCapturePermissionMissing() || store.shouldShowSilentTapBanner() ||
                               (e.isSilentTapPermissionSuspected && !store.isSilentTapWarningDismissed());
    row("diagTapsLabel", formatLocalized(K::diagTapsDetailFormat, lang, e.totalActiveTaps, e.activeMainTapCount,
                                         e.activeRouteCount, e.mainTapMode));
    // Both branches add exactly one row, which keeps the number and position of the rows the same
    // with and without taps. With taps, green means that none of them needs drift compensation.
    if (e.totalActiveTaps < 1)
        row("diagDriftLabel", text("diagDriftZeroOverhead", lang));
    else
        row("diagDriftLabel",
            formatLocalized(K::diagDriftTapsFormat, lang, e.driftCompensatedTaps,
                            L10n::plural(K::diagTapsCount, e.totalActiveTaps, lang)),
            e.driftCompensatedTaps == 0 ? Color::green : Color::primary);
    row("diagFormatsLabel", formatLocalized(K::diagFormatsDetailFormat, lang, e.inputFormatSummary, e.outputFormatSummary));
    row("diagOverloadsLabel", std::to_string(e.totalOverloadCount),
        e.totalOverloadCount <= 0 ? Color::green : Color::orange);
    {
        // Gain reduction is negative. Values from -0.05 up to zero are shown as plain 0.0, which
        // also avoids a "-0.0". The colour has its own limit: -0.3 is displayed but stays green,
        // -0.7 is orange, and clipping is red at any value.
        const double g = e.limiterGRdB < -0.05 ? e.limiterGRdB : 0.0;
        const std::string value = formatLocalized(K::diagLimiterGRFormat, lang, g) + "  \u2022  " +
                                  text(e.clipped ? "diagClipYes" : "diagClipNo", lang);
        const Color color = e.clipped ? Color::red : e.limiterGRdB < -0.5 ? Color::orange : Color::green;
        row("diagLimiterLabel", value, color);
    }
    // With a figure for the helper process the row pairs the two footprints. Without one it pairs
    // this report's footprint with its resident size.
    row("diagMemoryLabel", r.uiHelperFootprintMB
                               ? formatLocalized(K::diagMemoryDualFormat, lang, r.physFootprintMB, *r.uiHelperFootprintMB)
                               : formatLocalized(K::diagMemorySingleFormat, lang, r.physFootprintMB, r.rssMB));
    return out;
}

std::string diagnosticsSubtitle(const DiagnosticsReport& r, const EQStore&) {
    return std::string(AppIdentity::appName) + " v" + r.appVersion + " \u2022 " + r.architecture;
}

std::string diagnosticsFooterHint(const EQStore& store) {
    return text("diagCopyReportHint", store.language()) + " \u2022 " + text("diagPrivacyRedactedHint", store.language());
}

} // namespace tavrix
