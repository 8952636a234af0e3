#include "TavrixUI/Settings/Model/SettingsBindings.hpp"

#include "TavrixUI/Store/EQStore.hpp"

#include <cmath>

namespace tavrix {

L10nKey settingsSwitchLabel(SettingsSwitch which) {
    switch (which) {
    case SettingsSwitch::launchAtLogin: return L10nKey::launchAtLoginItem;
    case SettingsSwitch::showEQMenuIcon: return L10nKey::showEQIconItem;
    case SettingsSwitch::menuBarScroll: return L10nKey::menuBarScrollItem;
    case SettingsSwitch::menuBarScrollInverted: return L10nKey::menuBarScrollInvertItem;
    case SettingsSwitch::autoDucking: return L10nKey::autoDuckingItem;
    case SettingsSwitch::warmDucking: return L10nKey::warmDuckingMenuItem;
    case SettingsSwitch::autoExcludeDAWVoIP: return L10nKey::autoExcludeDAWVoIPItem;
    case SettingsSwitch::keepBuiltInMicForBT: return L10nKey::btMacMenuItem;
    case SettingsSwitch::softwareMasterVolume: return L10nKey::softwareMasterVolumeItem;
    case SettingsSwitch::autoDeviceProfiles: return L10nKey::autoProfilesItem;
    case SettingsSwitch::autoHeadphoneCrossfeed: return L10nKey::autoHeadphoneCrossfeedItem;
    case SettingsSwitch::autoAppScenes: return L10nKey::appSceneEnableToggle;
    }
    return L10nKey::appSceneEnableToggle;
}

bool settingsSwitchValue(const EQStore& store, SettingsSwitch which) {
    switch (which) {
    case SettingsSwitch::launchAtLogin: return store.launchAtLoginEnabled();
    case SettingsSwitch::showEQMenuIcon: return store.showEQMenuIcon();
    case SettingsSwitch::menuBarScroll: return store.menuBarScrollEnabled();
    case SettingsSwitch::menuBarScrollInverted: return store.menuBarScrollInverted();
    case SettingsSwitch::autoDucking: return store.autoDuckingEnabled();
    case SettingsSwitch::warmDucking: return store.warmDuckingEnabled();
    case SettingsSwitch::autoExcludeDAWVoIP: return store.autoExcludeDAWVoIP();
    case SettingsSwitch::keepBuiltInMicForBT: return store.keepBuiltInMicForBT();
    case SettingsSwitch::softwareMasterVolume: return store.softwareMasterVolumeEnabled();
    case SettingsSwitch::autoDeviceProfiles: return store.autoDeviceProfiles();
    case SettingsSwitch::autoHeadphoneCrossfeed: return store.autoHeadphoneCrossfeed();
    case SettingsSwitch::autoAppScenes: return store.autoAppScenesEnabled();
    }
    return false;
}

void changeSettingsSwitch(EQStore& store, SettingsSwitch which, bool newValue) {
    switch (which) {
    case SettingsSwitch::launchAtLogin: return store.setLaunchAtLoginEnabled(newValue);
    case SettingsSwitch::showEQMenuIcon: return store.setShowEQMenuIcon(newValue);
    case SettingsSwitch::menuBarScroll: return store.toggleMenuBarScroll();
    case SettingsSwitch::menuBarScrollInverted: return store.toggleMenuBarScrollInverted();
    case SettingsSwitch::autoDucking: return store.toggleAutoDucking();
    case SettingsSwitch::warmDucking: return store.toggleWarmDucking();
    case SettingsSwitch::autoExcludeDAWVoIP: return store.toggleAutoExcludeDAWVoIP();
    case SettingsSwitch::keepBuiltInMicForBT: return store.toggleKeepBuiltInMicForBT();
    case SettingsSwitch::softwareMasterVolume: return store.toggleSoftwareMasterVolume();
    case SettingsSwitch::autoDeviceProfiles: return store.toggleAutoDeviceProfiles();
    case SettingsSwitch::autoHeadphoneCrossfeed: return store.toggleAutoHeadphoneCrossfeed();
    case SettingsSwitch::autoAppScenes: return store.setAutoAppScenesEnabled(newValue);
    }
}

bool isSettingsSwitchEnabled(const EQStore& store, SettingsSwitch which) {
    return which != SettingsSwitch::menuBarScrollInverted || store.menuBarScrollEnabled();
}

double selectedDuckingDepth(double d) {
    double current = duckingDepthChoices[0];
    for (size_t i = 1; i < duckingDepthChoices.size(); ++i)
        if (std::abs(duckingDepthChoices[i] - d) < std::abs(current - d)) current = duckingDepthChoices[i];
    return current;
}

} // namespace tavrix
