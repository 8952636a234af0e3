/*
 * Derives from the store what an application row shows. The small predicates share one precedence:
 * direct mode rules out solo, focus and ducking, and a solo anywhere rules out focus and ducking.
 * `appRowValues` collects most of them into one snapshot, where later fields build on earlier
 * ones.
 */
#include "TavrixUI/Mixer/Model/AppRowState.hpp"

#include "TavrixShared/Model/DirectExclusionCatalog.hpp"
#include "TavrixShared/Support/Rounding.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

bool isAppSoloed(const EQStore& store, const AudioAppInfo& app) {
    return !store.isAppExcluded(app) && store.soloAppKey() == app.appKey;
}

bool isAppFocused(const EQStore& store, const AudioAppInfo& app) {
    return !store.isAppExcluded(app) && !store.soloAppKey() && store.focusAppKey() == app.appKey;
}

bool isAppSilencedBySolo(const EQStore& store, const AudioAppInfo& app) {
    return !store.isAppExcluded(app) && store.soloAppKey() && *store.soloAppKey() != app.appKey;
}

bool isAppPinned(const EQStore& store, const AudioAppInfo& app) {
    if (app.isSystemGroup) return false;
    const auto found = store.mixerRules().find(app.appKey);
    return found != store.mixerRules().end() && found->second.isPinned == true;
}

// True only when the catalogue is the reason; an exclusion in the application's own rule returns
// false first.
bool isAppAutoExcluded(const EQStore& store, const AudioAppInfo& app) {
    if (app.isSystemGroup || !store.autoExcludeDAWVoIP()) return false;
    const auto found = store.mixerRules().find(app.appKey);
    if (found != store.mixerRules().end() && found->second.isExcludedFromProcessing) return false;
    return DirectExclusionCatalog::isKnownDAWOrVoIP(app.appKey);
}

// Another application's focus ducks this one outright; the exempt keys count only for
// auto-ducking.
bool isAppDucked(const EQStore& store, const AudioAppInfo& app) {
    if (store.isAppExcluded(app) || store.soloAppKey()) return false;
    if (store.focusAppKey() && *store.focusAppKey() != app.appKey) return true;
    return store.isAutoDuckingActive() && !store.duckingExemptKeys().count(app.appKey);
}

AppRowValues appRowValues(const EQStore& store, const AudioAppInfo& app) {
    AppRowValues v;
    v.rule = store.mixerRule(app);
    v.isExcluded = store.isAppExcluded(app);
    // NaN and infinity read as 1.0, full volume, instead of reaching the clamp.
    v.displayVolume = std::isfinite(v.rule.volume) ? std::clamp(v.rule.volume, 0.0, 2.0) : 1.0;
    v.isSilenced = v.displayVolume <= 0.005 || v.rule.isMuted;
    v.isSoloed = isAppSoloed(store, app);
    v.isFocused = isAppFocused(store, app);
    v.isSilencedBySolo = isAppSilencedBySolo(store, app);
    v.isPinned = isAppPinned(store, app);
    v.isBehindFocus = !store.soloAppKey() && store.focusAppKey() && !v.isFocused && !v.isExcluded;
    v.volumePercent = static_cast<int>(roundHalfAwayFromZero(v.displayVolume * 100));

    // Only a recently active application that is neither playing nor pinned fades to 0.84.
    const double base = (!app.isRecentlyActive || app.isRunningOutput || v.isPinned) ? 1.0 : 0.84;
    if (store.isOn() && store.mixerEnabled())
        v.rowOpacity = v.isSilencedBySolo ? 0.45 : v.isBehindFocus ? 0.62 : base;
    else
        v.rowOpacity = v.isExcluded ? base : 0.62;
    return v;
}

// The store offers a toggle here, so `capturedRule` has to be current: a stale muted flag would
// mute the application instead.
void resetAppVolume(EQStore& store, const AudioAppInfo& app, const AppMixerRule& capturedRule) {
    if (capturedRule.isMuted) store.toggleAppMute(app);
    store.setAppVolume(1.0, app);
}

} // namespace tavrix
