/*
 * Ties each settings switch to its label, its stored value and the store call that changes it,
 * through three parallel switch statements. Three settings are written out by hand; the other
 * cases expand from the plain-settings list, so a plain setting added there with a switch gets its
 * case in all three.
 */
#include "TavrixUI/Settings/Model/SettingsBindings.hpp"

#include "TavrixUI/Store/EQStore.hpp"

#include <cmath>

namespace tavrix {

L10nKey settingsSwitchLabel(SettingsSwitch which) {
    switch (which) {
    case SettingsSwitch::launchAtLogin:
        return L10nKey::launchAtLoginItem;
    case SettingsSwitch::autoDeviceProfiles:
        return L10nKey::autoProfilesItem;
    case SettingsSwitch::autoAppScenes: return L10nKey::appSceneEnableToggle;
// The hasSwitch column is pasted into the macro's name, which keeps the case for settings with a
// switch and drops it for the rest.
#define TAVRIX_SWITCH_LABEL(type, name, initial, kind, Command, hasSwitch, label)                            \
    TAVRIX_IF_SWITCH_##hasSwitch(case SettingsSwitch::name : return L10nKey::label;)
        TAVRIX_PLAIN_SETTINGS(TAVRIX_SWITCH_LABEL)
#undef TAVRIX_SWITCH_LABEL
    }
    // Reached only by a value that is not one of the enumerators.
    return L10nKey::appSceneEnableToggle;
}

bool settingsSwitchValue(const EQStore& store, SettingsSwitch which) {
    switch (which) {
    case SettingsSwitch::launchAtLogin:
        return store.launchAtLoginEnabled();
    case SettingsSwitch::autoDeviceProfiles:
        return store.autoDeviceProfiles();
    case SettingsSwitch::autoAppScenes: return store.autoAppScenesEnabled();
#define TAVRIX_SWITCH_VALUE(type, name, initial, kind, Command, hasSwitch, label)                            \
    TAVRIX_IF_SWITCH_##hasSwitch(case SettingsSwitch::name : return store.name();)
        TAVRIX_PLAIN_SETTINGS(TAVRIX_SWITCH_VALUE)
#undef TAVRIX_SWITCH_VALUE
    }
    return false;
}

void changeSettingsSwitch(EQStore& store, SettingsSwitch which, bool newValue) {
    switch (which) {
    case SettingsSwitch::launchAtLogin:
        return store.setLaunchAtLoginEnabled(newValue);
    case SettingsSwitch::autoDeviceProfiles:
        return store.toggleAutoDeviceProfiles();
    case SettingsSwitch::autoAppScenes: return store.setAutoAppScenesEnabled(newValue);
// The setting's getter is the template argument, so one store template serves all plain switches.
#define TAVRIX_SWITCH_PRESS(type, name, initial, kind, Command, hasSwitch, label)                            \
    TAVRIX_IF_SWITCH_##hasSwitch(case SettingsSwitch::name                                                   \
                                 : return store.pressPlainSwitch<&EQStore::name>(newValue);)
        TAVRIX_PLAIN_SETTINGS(TAVRIX_SWITCH_PRESS)
#undef TAVRIX_SWITCH_PRESS
    }
}

bool isSettingsSwitchEnabled(const EQStore& store, SettingsSwitch which) {
    return which != SettingsSwitch::menuBarScrollInverted || store.menuBarScrollEnabled();
}

// The strict comparison keeps the earlier choice on a tie: 8 is 2 away from both 6 and 10 and
// gives 6. Depths outside the range go to the nearest end, so 30 gives 18.
double selectedDuckingDepth(double d) {
    double current = duckingDepthChoices[0];
    for (size_t i = 1; i < duckingDepthChoices.size(); ++i)
        if (std::abs(duckingDepthChoices[i] - d) < std::abs(current - d)) current = duckingDepthChoices[i];
    return current;
}

} // namespace tavrix
