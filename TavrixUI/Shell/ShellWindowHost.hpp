#pragma once
// The program's five windows: each is a titled top-level over a themed surface, sized and placed
// on its target screen, levelled beside a pinned editor, keeping its frame under its autosave
// name and moving the idle exit as it opens and closes. The mixer panel has a host of its own
// (`MixerPanelHost`), the editor's menu and the Ctrl-key commands theirs (`ApplicationMenu`);
// this host is the one face the controller and the tests see. What each window shows comes from
// the window families' registered root views. Main thread only.

#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/WindowContentRegistry.hpp"
#include "TavrixUI/Shell/ApplicationMenu.hpp"
#include "TavrixUI/Shell/MixerPanelHost.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixUI/Store/UIWindowHost.hpp"
#include "TavrixUI/Shell/Model/WindowFrameStore.hpp"
#include "TavrixUI/Shell/Model/WindowGeometry.hpp"

#include "Platform/Dispatch/TimerSource.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMainWindow;

namespace tavrix {

class UIShellCore;
class WindowSurface;

class ShellWindowHost final : public QObject, public UIWindowHost, public MixerPanelLink {
    Q_OBJECT

public:
    /// `assumedTitleBarHeight` is the room kept for a title bar until the window manager has
    /// framed one of the windows; by default a usual bar's, none where windows have no
    /// decoration (offscreen).
    explicit ShellWindowHost(WindowFrameStore& frames,
                             std::optional<double> assumedTitleBarHeight = std::nullopt);
    ~ShellWindowHost() override;

    /// The controller whose store the windows show and whose idle exit they move, kept alive
    /// while the windows read its store. Before anything is shown; installs the panel's link for
    /// the pill menus and the program-wide event filter.
    void attach(const std::shared_ptr<UIShellCore>& shell);

    /// A window's root view is recording a new global shortcut: the Ctrl-key commands stand aside.
    bool isRecordingHotKey() const;

    bool mixerPanelExists() const override { return panel_.panel() != nullptr; }
    bool isMixerPanelVisible() const override { return panel_.isVisible(); }
    bool isMixerMenuPresenting() const override { return MixerPanelHost::isMenuPresenting(); }
    void showMixerPanel(const IPCAnchorRect& anchor) override { panel_.show(anchor); }
    void presentMixerPanel(const IPCAnchorRect& anchor) override { panel_.present(anchor); }
    void closeMixerPanel() override { panel_.close(); }
    void updatePopoverMetrics(const IPCAnchorRect& anchor) override { panel_.updateMetrics(anchor); }
    void setNeedsMixerRefit() override { panel_.setNeedsRefit(); }
    void removeMixerMonitors() override {}
    void destroyMixerPanel() override { panel_.destroy(); }

    bool windowExists(UIWindowKind kind) const override;
    bool isWindowVisibleOrMiniaturized(UIWindowKind kind) const override;
    bool isEditorShownOnActiveSpace() const override;
    bool isEditorKeyWindow() const override;
    UIWindowRef visibleWindow(UIWindowKind kind) const override;
    void showEQWindow() override;
    void closeEQWindow() override;
    void showSettingsWindow(SettingsTab tab, std::optional<std::string> scrollAnchor,
                            bool refreshLoginItemStatus) override;
    void showOnboardingWindow(int64_t initialStep, bool isRecovery) override;
    void showDiagnosticsWindow() override;
    void showAboutWindow() override;
    void closeWindow(UIWindowKind kind) override;
    void setWindowTitle(UIWindowKind kind, const std::string& title) override;
    bool isOnboardingRecoveryMode() const override { return onboardingRecovery_; }
    void onboardingDidBecomeActive() override { broadcast({WindowNotice::ApplicationBecameActive{}}); }
    void updateDiagnosticsReport(const DiagnosticsReport& report) override;
    void cancelDiagnosticsRefresh() override { broadcast({WindowNotice::StopRefreshing{}}); }
    void diagnosticsReportCopied() override { broadcast({WindowNotice::DiagnosticsReportCopied{}}); }
    /// Tells every window's root view to end its recording.
    void stopHotKeyRecording() override;
    void applyEQWindowPinning(bool pinned) override;
    void applyThemeToAllWindows() override;
    void buildAppMenu(AppLanguage language) override;
    void installKeyboardCommands() override { menu_.setKeyboardCommandsInstalled(true); }
    void removeKeyboardCommands() override { menu_.setKeyboardCommandsInstalled(false); }

    // MixerPanelLink.
    QWidget* activeMixerPanel() const override;

    /// Runs a keyboard command as a Ctrl-key press would; true when it was consumed.
    bool handleKeyboardCommand(KeyboardCommand command) { return menu_.handleKeyboardCommand(command); }
    /// Runs a menu item's action.
    void performMenuAction(const AppMenuItem& item) { menu_.performAction(item); }
    /// Every window of the program minimised, as hiding the program does.
    void minimizeWindows();

    /// The root views the windows and the panel are built with; a registration takes effect for
    /// windows made after it.
    WindowContentRegistry& contents() { return contents_; }
    QWidget* window(UIWindowKind kind) const;
    QWidget* mixerPanel() const { return panel_.panel(); }
    WindowSurface* surface(QWidget* window) const;
    int menuBuildCount() const { return menu_.buildCount(); }
    /// The tab the settings window shows, else the one last asked for.
    SettingsTab settingsTab() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow* make(UIWindowKind kind, const ScreenRect& visible);
    void prologue();
    void present(QWidget* window, const ScreenRect& visible);
    /// Every root view of the windows and the panel.
    void broadcast(const WindowNotice& notice);
    void windowEvent(UIWindowKind kind, QEvent* event);
    void userClosed(UIWindowKind kind);
    void forget(UIWindowKind kind);
    void applyWindowLevels();
    void applyWindowTheme(QWidget* window, double radius);
    void setEditorOpen(bool open);
    void setEditorOccluded(bool occluded);
    std::string titleOf(UIWindowKind kind) const;
    // A root view with sections (tabs) takes requests as `OpenSection` notices and names the
    // section on screen.
    WindowRootView* rootView(UIWindowKind kind) const;
    void requestSection(UIWindowKind kind, std::string_view section, const std::optional<std::string>& anchor);
    std::optional<std::string> shownSection(UIWindowKind kind) const;
    /// The height of the desktop's title bar over a window's content, as last seen on one of ours.
    double titleBarHeight(const QWidget& window);

    /// The screens the placement rules read: the toolkit's.
    const std::function<ScreenSet()> screens_;
    const double assumedTitleBarHeight_;
    EQStore* store_ = nullptr;
    WindowFrameStore& frames_;
    std::shared_ptr<UIShellCore> shell_;
    std::map<UIWindowKind, QPointer<QMainWindow>> windows_;
    std::vector<QPointer<QWidget>> closing_;
    std::map<UIWindowKind, ScreenRect> savedFrames_;
    WindowContentRegistry contents_;
    bool onboardingRecovery_ = false;
    bool filtering_ = false;
    /// Asks the X display now and then whether a compositing manager came or went.
    std::shared_ptr<dispatch::TimerSource> compositorWatch_;
    SettingsTab settingsTab_ = SettingsTab::general;
    std::optional<DiagnosticsReport> lastDiagnostics_;
    /// What the latest show request of each window asked for, handed to its root view.
    std::map<UIWindowKind, WindowNotice::Shown> showRequests_;
    std::optional<double> measuredTitleBar_;
    MixerPanelHost panel_;
    ApplicationMenu menu_;
};

} // namespace tavrix
