/*
 * Holds the settings window's tab, scroll request and dialog flags, and turns confirmed dialogs
 * into store calls. A reset needs one confirmation; an uninstall needs two, the first of which
 * only opens the second.
 */
#include "TavrixUI/Settings/Model/SettingsViewModel.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

// The notifier is declared before the published members, so it already exists when they are built
// with it.
SettingsViewModel::SettingsViewModel(SettingsTab tab, std::optional<std::string> anchor)
    : selectedTab(notifier, tab), pendingScrollAnchor(notifier, std::move(anchor)) {}

void SettingsViewModel::open(SettingsTab tab, const std::optional<std::string>& anchor) {
    selectedTab.set(tab);
    // Without a new anchor, one that is still waiting stays pending.
    if (anchor) pendingScrollAnchor.set(anchor);
}

std::optional<std::string> SettingsViewModel::takePendingScrollAnchor() {
    std::optional<std::string> anchor = pendingScrollAnchor();
    if (anchor) pendingScrollAnchor.set(std::nullopt);
    return anchor;
}

void SettingsViewModel::resolveResetConfirm(bool confirmed, EQStore& store) {
    showResetConfirm.set(false);
    if (confirmed) performResetAll(store);
}

void SettingsViewModel::resolveUninstallStep1(bool confirmed) {
    showUninstallStep1.set(false);
    if (confirmed) showUninstallStep2.set(true);
}

void SettingsViewModel::resolveUninstallStep2(bool confirmed, EQStore& store) {
    showUninstallStep2.set(false);
    if (confirmed) store.prepareForCleanUninstall();
}

void SettingsViewModel::copyUpdateCommand(const std::function<void(const std::string&)>& setClipboardText) {
    if (setClipboardText) setClipboardText(std::string(AppIdentity::oneLineUpdateCommand));
    copiedUpdateCommand.set(true);
    std::weak_ptr<SettingsViewModel*> weak = lifetime_;
    dispatch::Queue::main().asyncAfter(copiedUpdateCommandSeconds, [weak] {
        // The weak handle turns this into a no-op if the model is destroyed within the delay.
        if (auto self = weak.lock()) (*self)->copiedUpdateCommand.set(false);
    });
}

void SettingsViewModel::performResetAll(EQStore& store) {
    // Comes first, so the protection is already lifted when the snapshot with the defaults
    // arrives.
    store.clearLocalEditProtection();
    store.resetAllSettingsToDefaults();
    store.showBackupStatus(L10n::tr(L10nKey::settingsResetSuccess, store.language()), false);
}

} // namespace tavrix
