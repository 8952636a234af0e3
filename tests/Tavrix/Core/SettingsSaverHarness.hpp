#pragma once
// Settings persistence wired to plain values that stand in for the controller's fields, with
// a count of how often each document was built (once per save that ran).

#include "SettingsTestHome.hpp"

#include "Tavrix/Core/SettingsDocuments.hpp"
#include "Tavrix/Core/SettingsPersistence.hpp"

namespace tavrix::testing {

struct SettingsSaverHarness {
    explicit SettingsSaverHarness(const SettingsTestHome& t)
        : persistence(t.home,
                      {[this] {
                           ++mixerBuilds;
                           return makeMixerConfig(mixer);
                       },
                       [this] {
                           ++presetBuilds;
                           return makePresetLibrary(presets);
                       }},
                      t.log(), SettingsTestHome::clock()) {}

    MixerSettings mixer;
    PresetSettings presets = PresetSettings::freshInstall();
    int mixerBuilds = 0;
    int presetBuilds = 0;
    SettingsPersistence persistence;
};

} // namespace tavrix::testing
