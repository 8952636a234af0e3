#pragma once
// What every mixer row derives about one application from the store, worked out anew on each
// rebuild: solo, focus and pin state, the volume shown and the row's opacity. Main thread only.

#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

bool isAppSoloed(const EQStore& store, const AudioAppInfo& app);
/// Never while some application is soloed.
bool isAppFocused(const EQStore& store, const AudioAppInfo& app);
bool isAppSilencedBySolo(const EQStore& store, const AudioAppInfo& app);
/// Only by a stored rule that pins it; never the system group.
bool isAppPinned(const EQStore& store, const AudioAppInfo& app);

/// In direct mode only through the automatic exclusion of known workstation and call apps.
bool isAppAutoExcluded(const EQStore& store, const AudioAppInfo& app);
/// Turned down by another application's focus or by the core's automatic ducking.
bool isAppDucked(const EQStore& store, const AudioAppInfo& app);

struct AppRowValues {
    AppMixerRule rule;
    bool isExcluded = false;
    /// 0...2; a non-finite stored volume counts as unity.
    double displayVolume = 1;
    bool isSilenced = false;
    bool isSoloed = false;
    bool isFocused = false;
    bool isSilencedBySolo = false;
    bool isPinned = false;
    bool isBehindFocus = false;
    int volumePercent = 100;
    double rowOpacity = 1;
};

AppRowValues appRowValues(const EQStore& store, const AudioAppInfo& app);

/// The row's reset: unmutes first when the rule the row was built with is muted, then unity.
void resetAppVolume(EQStore& store, const AudioAppInfo& app, const AppMixerRule& capturedRule);

} // namespace tavrix
