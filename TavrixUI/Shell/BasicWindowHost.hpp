#pragma once
// The program's windows in their plain form: each window is a titled top-level widget that
// shows the store's main state, keeps its frame under its autosave name and moves the idle
// exit as it opens and closes; the mixer panel is a frameless tool window placed under the
// status item's anchor. Main thread only.

#include "TavrixUI/Shell/Model/EQStore.hpp"
#include "TavrixUI/Shell/Model/UIWindowHost.hpp"
#include "TavrixUI/Shell/Model/WindowFrameStore.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace tavrix {

class EQStoreBridge;
class UIShellCore;

class BasicWindowHost final : public UIWindowHost {
public:
    explicit BasicWindowHost(WindowFrameStore& frames);
    ~BasicWindowHost() override;

    /// The controller whose store the windows show and whose idle exit they move, kept alive
    /// while the windows read its store. Before anything is shown.
    void attach(const std::shared_ptr<UIShellCore>& shell);

    bool mixerPanelExists() const override { return !mixerPanel_.isNull(); }
    bool isMixerPanelVisible() const override;
    bool isMixerMenuPresenting() const override { return false; }
    void showMixerPanel(const IPCAnchorRect& anchor) override;
    void presentMixerPanel(const IPCAnchorRect& anchor) override;
    void closeMixerPanel() override;
    void updatePopoverMetrics(const IPCAnchorRect& anchor) override;
    void setNeedsMixerRefit() override {}
    void removeMixerMonitors() override {}
    void destroyMixerPanel() override;

    bool windowExists(UIWindowKind kind) const override;
    bool isWindowVisibleOrMiniaturized(UIWindowKind kind) const override;
    bool isEditorShownOnActiveSpace() const override;
    bool isEditorKeyWindow() const override;
    UIWindowRef visibleWindow(UIWindowKind kind) const override;
    void showEQWindow() override { show(UIWindowKind::editor); }
    void closeEQWindow() override;
    void showSettingsWindow(SettingsTab tab, std::optional<std::string> scrollAnchor,
                            bool refreshLoginItemStatus) override;
    void showOnboardingWindow(int64_t initialStep, bool isRecovery) override;
    void showDiagnosticsWindow() override { show(UIWindowKind::diagnostics); }
    void showAboutWindow() override { show(UIWindowKind::about); }
    void closeWindow(UIWindowKind kind) override;
    void setWindowTitle(UIWindowKind kind, const std::string& title) override;
    bool isOnboardingRecoveryMode() const override { return onboardingRecovery_; }
    void onboardingDidBecomeActive() override {}
    void updateDiagnosticsReport(const DiagnosticsReport& report) override { lastDiagnostics_ = report; }
    void cancelDiagnosticsRefresh() override {}
    void stopHotKeyRecording() override {}
    void applyEQWindowPinning(bool pinned) override;
    void applyThemeToAllWindows() override {}
    void buildAppMenu(AppLanguage) override {}
    void installKeyboardCommands() override {}
    void removeKeyboardCommands() override {}

    QWidget* window(UIWindowKind kind) const;
    QWidget* mixerPanel() const { return mixerPanel_; }

private:
    void show(UIWindowKind kind);
    QWidget* make(UIWindowKind kind);
    void refreshContents();
    std::string titleOf(UIWindowKind kind) const;

    EQStore* store_ = nullptr;
    WindowFrameStore& frames_;
    std::shared_ptr<UIShellCore> shell_;
    std::map<UIWindowKind, QPointer<QWidget>> windows_;
    QPointer<QWidget> mixerPanel_;
    std::unique_ptr<EQStoreBridge> bridge_;
    bool onboardingRecovery_ = false;
    std::optional<DiagnosticsReport> lastDiagnostics_;
};

} // namespace tavrix
