#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"

#include "TavrixUI/Mixer/Model/StandardColors.hpp"
#include "TavrixShared/Services/L10n.hpp"
#include "TavrixShared/Support/Rounding.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::MixerPopoverModel {

PaletteColor statusDotColor(const EngineState& s, const ThemePalette& palette) {
    if (s.is<EngineState::Active>()) return palette.accentGreen();
    if (s.is<EngineState::Standby>()) return palette.accentBlue().opacity(0.85);
    if (s.is<EngineState::ExclusiveBypass>() || s.is<EngineState::SurroundBypass>()) return palette.accentBlue();
    if (s.is<EngineState::Error>()) return StandardColors::red;
    if (s.is<EngineState::Off>()) return StandardColors::grey;
    return palette.accentOrange();
}

double compactListHeight(size_t appCount, double h) {
    const double rows = double(std::max<size_t>(appCount, 1)) * 52 + 2;
    const double cap = std::max(std::min(0.24 * h, 260.0), 108.0);
    return std::min(std::max(rows, 50.0), cap);
}

double expandedListHeight(const EQStore& store, double h) {
    const double tone = store.expandedToneAppKey() ? 124 : 0;
    const double mic = !store.isMicLocked() && store.activeInputApps().empty() ? 44 : 0;
    const bool eqActive = store.isOn() && !store.isBypassed();
    const bool quickOpen = eqActive && store.isQuickEQExpanded();
    const double fraction = quickOpen ? 0.25 : eqActive ? 0.32 : 0.38;
    const double ceiling = quickOpen ? 305 : eqActive ? 428 : 470;
    const double budget = std::max(std::min(mic + h * fraction, ceiling), 130.0);
    const double rows = double(std::max<size_t>(store.audioApps().size(), 1)) * 67 + tone + 2;
    return std::min(std::max(rows, 66.0), tone > 0 ? budget + 70 : budget);
}

std::vector<AudioAppInfo> compactVisibleApps(const EQStore& store) {
    std::vector<AudioAppInfo> kept;
    for (const AudioAppInfo& app : store.audioApps()) {
        const AppMixerRule rule = store.mixerRule(app);
        const bool held = rule.hasActiveAudioRule() || store.soloAppKey() == app.appKey || store.focusAppKey() == app.appKey;
        const bool keep = app.isSystemGroup
                              ? store.hasLiveSystemGroupAudio() || held
                              : app.isRunningOutput || app.isRecentlyActive || store.livePeakingAppKeys().count(app.appKey) ||
                                    rule.isPinned == true || held || store.isAppExcluded(app);
        if (keep) kept.push_back(app);
    }
    return kept;
}

int masterPercentage(const EQStore& store) {
    if (store.masterMuted()) return 0;
    const double v = std::isfinite(store.masterVolume()) ? double(store.masterVolume()) : 1.0;
    return static_cast<int>(roundHalfAwayFromZero(v * 100));
}

std::string masterVolumeIcon(const EQStore& store) {
    const float v = store.masterVolume();
    if (store.masterMuted() || v <= 0.005f) return "speaker.slash.fill";
    if (v < 0.33f) return "speaker.wave.1.fill";
    if (v < 0.66f) return "speaker.wave.2.fill";
    return "speaker.wave.3.fill";
}

MasterReadout masterReadout(const EQStore& store, int percentage, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    MasterReadout r;
    r.showsSoftwareBadge = store.isSoftwareMasterVolumeActive();
    r.text = store.canControlMasterVolume() ? std::to_string(percentage) + "%" : L10n::tr(L10nKey::fixedVolumeLabel, lang);
    r.ink = store.masterMuted() ? StandardColors::red : palette.adaptiveInk(0.06, 0.075, 0.105);
    if (store.isSoftwareMasterVolumeActive())
        r.tooltip = L10n::tr(L10nKey::swVolumeBadgeTooltip, lang);
    else if (!store.canControlMasterVolume())
        r.tooltip = L10n::tr(L10nKey::fixedVolumeTooltip, lang);
    else
        r.tooltip = std::to_string(percentage) + "%";
    return r;
}

std::string masterTrackTooltip(const EQStore& store) {
    const AppLanguage lang = store.language();
    if (store.isSoftwareMasterVolumeActive()) return L10n::tr(L10nKey::swVolumeBadgeTooltip, lang);
    if (store.canControlMasterVolume()) return L10n::tr(L10nKey::masterScrollTooltip, lang);
    return L10n::tr(L10nKey::fixedVolumeTooltip, lang);
}

void toggleMasterMute(EQStore& store) { store.toggleFlagAndSend(store.masterMuted, UICommand::ToggleMasterMute{}, true); }

void resetMasterVolume(EQStore& store) {
    if (store.masterMuted()) toggleMasterMute(store);
    if (store.isSoftwareMasterVolumeActive()) store.setMasterVolume(1.0f);
}

} // namespace tavrix::MixerPopoverModel
