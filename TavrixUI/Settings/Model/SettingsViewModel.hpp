#pragma once
// The settings window's own state: the tab on screen, a section to scroll to once, the flags of
// its confirmations and sheet, and the short-lived copied flag of the update command. Settings
// themselves live in the store. Kept by the window's root view for as long as the window
// exists, so a reopened window keeps its tab. Main thread only.

#include "TavrixShared/Protocol/SettingsTab.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrix {

class EQStore;

class SettingsViewModel {
public:
    static constexpr double copiedUpdateCommandSeconds = 2.0;
    /// The identifier of the app-scenes card of the Audio tab.
    static constexpr std::string_view autoScenesAnchor = "audio_auto_scenes";

    SettingsViewModel(SettingsTab selectedTab, std::optional<std::string> pendingScrollAnchor);
    SettingsViewModel(const SettingsViewModel&) = delete;
    SettingsViewModel& operator=(const SettingsViewModel&) = delete;

    ChangeNotifier notifier;
    Published<SettingsTab> selectedTab;
    Published<std::optional<std::string>> pendingScrollAnchor;
    Published<bool> showResetConfirm{notifier, false};
    Published<bool> showUninstallStep1{notifier, false};
    Published<bool> showUninstallStep2{notifier, false};
    Published<bool> showLegalSheet{notifier, false};
    Published<bool> copiedUpdateCommand{notifier, false};

    /// The window is asked for again: the tab, and the anchor when one is given.
    void open(SettingsTab tab, const std::optional<std::string>& anchor);
    /// The anchor waiting to be scrolled to, which is cleared: each request is served once.
    std::optional<std::string> takePendingScrollAnchor();

    /// How a confirmation closed; either way its flag goes back to false.
    void resolveResetConfirm(bool confirmed, EQStore& store);
    void resolveUninstallStep1(bool confirmed);
    void resolveUninstallStep2(bool confirmed, EQStore& store);

    /// Puts the one-line update command on the clipboard and shows the copied look for 2 s
    /// after this press; an earlier press's end is not moved.
    void copyUpdateCommand(const std::function<void(const std::string&)>& setClipboardText);

    /// Applies the next snapshot in full, asks the core for the defaults and says so.
    static void performResetAll(EQStore& store);

private:
    std::shared_ptr<SettingsViewModel*> lifetime_ = std::make_shared<SettingsViewModel*>(this);
};

} // namespace tavrix
