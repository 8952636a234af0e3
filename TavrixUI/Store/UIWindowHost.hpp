#pragma once
// What the application controller needs of the mixer panel and the windows: the toolkit side
// implements it and owns every window and the view models that live with them. Main thread only.

#include "TavrixShared/Policies/DiagnosticsReport.hpp"
#include "TavrixShared/Protocol/IPCAnchorRect.hpp"
#include "TavrixShared/Protocol/SettingsTab.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix {

enum class UIWindowKind { editor, diagnostics, settings, onboarding, about };

/// An opaque window handle handed to the store's sheet code.
using UIWindowRef = const void*;

class UIWindowHost {
public:
    virtual ~UIWindowHost() = default;

    // The mixer panel.
    virtual bool mixerPanelExists() const = 0;
    /// Visible and not miniaturised.
    virtual bool isMixerPanelVisible() const = 0;
    /// A menu of the panel is being tracked.
    virtual bool isMixerMenuPresenting() const = 0;
    /// Builds the panel for an anchor without showing it.
    virtual void showMixerPanel(const IPCAnchorRect& anchor) = 0;
    /// Themes, sizes, places, shows and activates an existing panel at the anchor.
    virtual void presentMixerPanel(const IPCAnchorRect& anchor) = 0;
    /// Hides the panel (and re-arms the idle exit); nothing when there is none.
    virtual void closeMixerPanel() = 0;
    virtual void updatePopoverMetrics(const IPCAnchorRect& anchor) = 0;
    virtual void setNeedsMixerRefit() = 0;
    virtual void removeMixerMonitors() = 0;
    /// Orders out, closes and releases the panel (teardown).
    virtual void destroyMixerPanel() = 0;

    // The windows.
    virtual bool windowExists(UIWindowKind kind) const = 0;
    virtual bool isWindowVisibleOrMiniaturized(UIWindowKind kind) const = 0;
    /// The editor window is visible, not miniaturised and on the active space.
    virtual bool isEditorShownOnActiveSpace() const = 0;
    virtual bool isEditorKeyWindow() const = 0;
    /// The window when it exists and is visible.
    virtual UIWindowRef visibleWindow(UIWindowKind kind) const = 0;
    virtual void showEQWindow() = 0;
    /// Remembers and saves the editor's frame and closes it.
    virtual void closeEQWindow() = 0;
    virtual void showSettingsWindow(SettingsTab tab, std::optional<std::string> scrollAnchor,
                                    bool refreshLoginItemStatus) = 0;
    virtual void showOnboardingWindow(int64_t initialStep, bool isRecovery) = 0;
    virtual void showDiagnosticsWindow() = 0;
    virtual void showAboutWindow() = 0;
    /// Remembers and saves the frame under the window's autosave name, releases the view models
    /// that live with it (stopping their timers and recordings) and closes it; nothing when the
    /// window does not exist. Re-arms nothing.
    virtual void closeWindow(UIWindowKind kind) = 0;
    virtual void setWindowTitle(UIWindowKind kind, const std::string& title) = 0;
    virtual bool isOnboardingRecoveryMode() const = 0;
    virtual void onboardingDidBecomeActive() = 0;
    /// Hands a report to an open diagnostics window.
    virtual void updateDiagnosticsReport(const DiagnosticsReport& report) = 0;
    virtual void cancelDiagnosticsRefresh() = 0;
    /// A copied report was just written to the clipboard.
    virtual void diagnosticsReportCopied() {}
    /// Ends hot-key recording and clears the conflict warning of an open settings window.
    virtual void stopHotKeyRecording() = 0;
    virtual void applyEQWindowPinning(bool pinned) = 0;
    virtual void applyThemeToAllWindows() = 0;

    // The application menu and the keyboard commands.
    virtual void buildAppMenu(AppLanguage language) = 0;
    virtual void installKeyboardCommands() = 0;
    virtual void removeKeyboardCommands() = 0;
};

} // namespace tavrix
