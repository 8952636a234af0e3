#pragma once
// The two settings documents as the saves write them, built from the controller's values.
// Pure; the controller calls them on the main thread and hands the copies to the saves.

#include "Tavrix/Core/SettingsLoader.hpp"
#include "TavrixShared/Model/ABSlot.hpp"

namespace tavrix {

/// Every setting written out, `configVersion` current; `focusAppKey` absent when none and
/// `appSceneRules` absent when empty; the ducking depth as stored.
MixerConfig makeMixerConfig(const MixerSettings& settings);

/// The library with the current catalogue version; the Quick EQ offset absent when all three
/// components are within 0.05 dB of zero.
PresetLibrary makePresetLibrary(const PresetSettings& settings);

/// Writes the live curve into its home: the B slot while B is active; otherwise the A slot and
/// the library entry of the active preset (built-in entries alike), when it differs.
void commitLivePresetToLibrary(const EQPreset& live, ABSlot activeSlot, PresetSettings& settings,
                               EQPreset& slotAPreset);

} // namespace tavrix
