#pragma once
// What each switch of the General and Audio tabs shows and does: the store field it reads and
// the store operation a change calls. Flipping switches ignore the reported value and invert
// the stored flag, so one press is one toggle command. Main thread only.

#include "TavrixShared/Localization/L10nKey.hpp"

#include <array>

namespace tavrix {

class EQStore;

enum class SettingsSwitch {
    launchAtLogin,
    showEQMenuIcon,
    menuBarScroll,
    menuBarScrollInverted,
    autoDucking,
    warmDucking,
    autoExcludeDAWVoIP,
    keepBuiltInMicForBT,
    softwareMasterVolume,
    autoDeviceProfiles,
    autoHeadphoneCrossfeed,
    autoAppScenes,
};

inline constexpr std::array allSettingsSwitches = {
    SettingsSwitch::launchAtLogin,       SettingsSwitch::showEQMenuIcon,       SettingsSwitch::menuBarScroll,
    SettingsSwitch::menuBarScrollInverted, SettingsSwitch::autoDucking,        SettingsSwitch::warmDucking,
    SettingsSwitch::autoExcludeDAWVoIP,  SettingsSwitch::keepBuiltInMicForBT,  SettingsSwitch::softwareMasterVolume,
    SettingsSwitch::autoDeviceProfiles,  SettingsSwitch::autoHeadphoneCrossfeed, SettingsSwitch::autoAppScenes,
};

L10nKey settingsSwitchLabel(SettingsSwitch which);
bool settingsSwitchValue(const EQStore& store, SettingsSwitch which);
/// The control reported `newValue`; writes the store and sends the switch's command.
void changeSettingsSwitch(EQStore& store, SettingsSwitch which, bool newValue);
/// Only the invert checkbox depends on another setting: it needs menu-bar scrolling on.
bool isSettingsSwitchEnabled(const EQStore& store, SettingsSwitch which);

/// The ducking depth choices, in dB of attenuation, in order.
inline constexpr std::array<double, 4> duckingDepthChoices = {6, 10, 12, 18};
/// The choice nearest to the stored depth; a tie goes to the smaller one.
double selectedDuckingDepth(double depthDB);

} // namespace tavrix
