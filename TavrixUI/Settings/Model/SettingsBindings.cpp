#include "TavrixUI/Settings/Model/SettingsBindings.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <cmath>
#include <optional>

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

namespace {

Published<bool>& field(EQStore& store, SettingsSwitch which) {
    switch (which) {
    case SettingsSwitch::launchAtLogin: return store.launchAtLoginEnabled;
    case SettingsSwitch::showEQMenuIcon: return store.showEQMenuIcon;
    case SettingsSwitch::menuBarScroll: return store.menuBarScrollEnabled;
    case SettingsSwitch::menuBarScrollInverted: return store.menuBarScrollInverted;
    case SettingsSwitch::autoDucking: return store.autoDuckingEnabled;
    case SettingsSwitch::warmDucking: return store.warmDuckingEnabled;
    case SettingsSwitch::autoExcludeDAWVoIP: return store.autoExcludeDAWVoIP;
    case SettingsSwitch::keepBuiltInMicForBT: return store.keepBuiltInMicForBT;
    case SettingsSwitch::softwareMasterVolume: return store.softwareMasterVolumeEnabled;
    case SettingsSwitch::autoDeviceProfiles: return store.autoDeviceProfiles;
    case SettingsSwitch::autoHeadphoneCrossfeed: return store.autoHeadphoneCrossfeed;
    case SettingsSwitch::autoAppScenes: return store.autoAppScenesEnabled;
    }
    return store.autoAppScenesEnabled;
}

/// The payload-less toggle of a flipping switch; none for the switches that store the value.
std::optional<UICommand> flipCommand(SettingsSwitch which) {
    switch (which) {
    case SettingsSwitch::menuBarScroll: return UICommand::ToggleMenuBarScroll{};
    case SettingsSwitch::menuBarScrollInverted: return UICommand::ToggleMenuBarScrollInverted{};
    case SettingsSwitch::autoDucking: return UICommand::ToggleAutoDucking{};
    case SettingsSwitch::warmDucking: return UICommand::ToggleWarmDucking{};
    case SettingsSwitch::autoExcludeDAWVoIP: return UICommand::ToggleAutoExcludeDAWVoIP{};
    case SettingsSwitch::keepBuiltInMicForBT: return UICommand::ToggleKeepBuiltInMicForBT{};
    case SettingsSwitch::softwareMasterVolume: return UICommand::ToggleSoftwareMasterVolume{};
    case SettingsSwitch::autoDeviceProfiles: return UICommand::ToggleAutoDeviceProfiles{};
    case SettingsSwitch::autoHeadphoneCrossfeed: return UICommand::ToggleAutoHeadphoneCrossfeed{};
    case SettingsSwitch::launchAtLogin:
    case SettingsSwitch::showEQMenuIcon:
    case SettingsSwitch::autoAppScenes: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

bool settingsSwitchValue(const EQStore& store, SettingsSwitch which) {
    return field(const_cast<EQStore&>(store), which)();
}

void changeSettingsSwitch(EQStore& store, SettingsSwitch which, bool newValue) {
    if (auto command = flipCommand(which)) return store.toggleFlagAndSend(field(store, which), std::move(*command), false);
    switch (which) {
    case SettingsSwitch::launchAtLogin:
        store.setFlagAndSend<UICommand::SetLaunchAtLogin>(store.launchAtLoginEnabled, newValue);
        return;
    case SettingsSwitch::showEQMenuIcon:
        store.setFlagAndSend<UICommand::SetShowEQMenuIcon>(store.showEQMenuIcon, newValue);
        return;
    case SettingsSwitch::autoAppScenes: store.setAutoAppScenesEnabled(newValue); return;
    default: return;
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
