#pragma once
// What each switch of the General and Audio tabs shows and does: the store field it reads and
// the store operation a change calls. Flipping switches ignore the reported value and invert
// the stored flag, so one press is one toggle command. A plain setting's switch is described
// with the setting (PlainSettings.hpp). Main thread only.

#include "TavrixShared/Localization/L10nKey.hpp"
#include "TavrixShared/Model/PlainSettings.hpp"

#include <array>

namespace tavrix {

class EQStore;

/// The switches of the settings that are not plain, then one per plain setting with a switch,
/// named as the setting.
enum class SettingsSwitch {
    launchAtLogin,
    autoDeviceProfiles,
    autoAppScenes,
#define TAVRIX_SWITCH_NAME(type, name, initial, kind, Command, hasSwitch, label)                             \
    TAVRIX_IF_SWITCH_##hasSwitch(name, )
    TAVRIX_PLAIN_SETTINGS(TAVRIX_SWITCH_NAME)
#undef TAVRIX_SWITCH_NAME
};

inline constexpr std::array allSettingsSwitches = {
    SettingsSwitch::launchAtLogin, SettingsSwitch::autoDeviceProfiles, SettingsSwitch::autoAppScenes,
#define TAVRIX_SWITCH_ENTRY(type, name, initial, kind, Command, hasSwitch, label)                            \
    TAVRIX_IF_SWITCH_##hasSwitch(SettingsSwitch::name, )
    TAVRIX_PLAIN_SETTINGS(TAVRIX_SWITCH_ENTRY)
#undef TAVRIX_SWITCH_ENTRY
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
