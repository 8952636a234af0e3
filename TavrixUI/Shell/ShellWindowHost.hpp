#pragma once
// The program's mixer panel and five windows: each window is a titled top-level over a themed
// surface, sized and placed on its target screen, levelled beside a pinned editor, keeping its
// frame under its autosave name and moving the idle exit as it opens and closes; the panel is a
// frameless tool window built once, placed under the status item's anchor and hidden between
// showings. The editor carries the application menu; Ctrl-key commands are read from every key
// press of the program. What each window shows comes from the window families' registered root
// views. Main thread only.

#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/WindowContentRegistry.hpp"
#include "TavrixUI/Shell/Model/AppMenu.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixUI/Shell/Model/KeyboardCommand.hpp"
#include "TavrixUI/Shell/Model/MixerPanelGeometry.hpp"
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
#include <vector>

class QKeyEvent;
class QMainWindow;

namespace tavrix {

class UIShellCore;
class WindowSurface;

class ShellWindowHost final : public QObject, public UIWindowHost, public MixerPanelLink {
    Q_OBJECT

public:
    explicit ShellWindowHost(WindowFrameStore& frames);
    ~ShellWindowHost() override;

    /// The controller whose store the windows show and whose idle exit they move, kept alive
    /// while the windows read its store. Before anything is shown; installs the panel's link for
    /// the pill menus and the program-wide event filter.
    void attach(const std::shared_ptr<UIShellCore>& shell);

    /// The screens the placement rules read; the toolkit's screens by default.
    std::function<ScreenSet()> screens;
    /// The room kept for a title bar until the window manager has framed one of the windows: a
    /// usual bar's, none where windows have no decoration (offscreen).
    double assumedTitleBarHeight;
    /// A new global shortcut is being recorded: the Ctrl-key commands stand aside. By default:
    /// a window's root view says so.
    std::function<bool()> isRecordingHotKey;

    bool mixerPanelExists() const override { return !mixerPanel_.isNull(); }
    bool isMixerPanelVisible() const override;
    bool isMixerMenuPresenting() const override;
    void showMixerPanel(const IPCAnchorRect& anchor) override;
    void presentMixerPanel(const IPCAnchorRect& anchor) override;
    void closeMixerPanel() override;
    void updatePopoverMetrics(const IPCAnchorRect& anchor) override;
    void setNeedsMixerRefit() override;
    void removeMixerMonitors() override;
    void destroyMixerPanel() override;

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
    void installKeyboardCommands() override { keyboardCommandsInstalled_ = true; }
    void removeKeyboardCommands() override { keyboardCommandsInstalled_ = false; }

    // MixerPanelLink.
    QWidget* activeMixerPanel() const override;

    /// Runs a keyboard command as a Ctrl-key press would; true when it was consumed.
    bool handleKeyboardCommand(KeyboardCommand command);
    /// Runs a menu item's action.
    void performMenuAction(const AppMenuItem& item);

    /// The root views the windows and the panel are built with; a registration takes effect for
    /// windows made after it.
    WindowContentRegistry& contents() { return contents_; }
    QWidget* window(UIWindowKind kind) const;
    QWidget* mixerPanel() const { return mixerPanel_; }
    WindowSurface* surface(QWidget* window) const;
    int menuBuildCount() const { return menuBuildCount_; }
    /// The tab the settings window shows, else the one last asked for.
    SettingsTab settingsTab() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow* make(UIWindowKind kind, const ScreenRect& visible);
    void prologue();
    ScreenRect targetVisibleFrame() const;
    void present(QWidget* window, const ScreenRect& visible);
    WindowRootView* rootView(QWidget* window) const;
    /// Every root view of the windows and the panel.
    void broadcast(const WindowNotice& notice);
    void windowEvent(UIWindowKind kind, QEvent* event);
    void userClosed(UIWindowKind kind);
    void forget(UIWindowKind kind);
    void applyWindowLevels();
    void applyWindowTheme(QWidget* window, bool isPanel, double radius);
    void installSurface(QWidget* window, QWidget* content, bool isPanel, double radius);
    void installMenuBar(QMainWindow& editor);
    /// The menu bar and its menus in the window's theme.
    void themeMenuBar(QMainWindow& editor);
    AppMenuState menuState() const;
    PanelSize panelSize(PopoverLayoutMode mode) const;
    void runQueuedRefit();
    void setPopoverOpen(bool open);
    void setEditorOpen(bool open);
    void setEditorOccluded(bool occluded);
    bool handleKeyPress(QKeyEvent& event);
    KeyboardCommand keyboardCommand(const QKeyEvent& event) const;
    /// A key pressed while a menu of ours is open.
    bool handleMenuKeyPress(QKeyEvent& event);
    bool handleMixerEvent(QObject* watched, QEvent* event);
    std::string titleOf(UIWindowKind kind) const;
    // A root view with sections (tabs) takes requests as `OpenSection` notices and names the
    // section on screen.
    WindowRootView* rootView(UIWindowKind kind) const;
    void requestSection(UIWindowKind kind, std::string_view section, const std::optional<std::string>& anchor);
    std::optional<std::string> shownSection(UIWindowKind kind) const;
    bool systemIsDark() const;
    /// The height of the desktop's title bar over a window's content, as last seen on one of ours.
    double titleBarHeight(const QWidget& window);

    EQStore* store_ = nullptr;
    WindowFrameStore& frames_;
    std::shared_ptr<UIShellCore> shell_;
    std::map<UIWindowKind, QPointer<QMainWindow>> windows_;
    std::vector<QPointer<QWidget>> closing_;
    std::map<UIWindowKind, ScreenRect> savedFrames_;
    QPointer<QWidget> mixerPanel_;
    QPointer<QWidget> mixerContent_;
    IPCAnchorRect lastMixerAnchorRect_;
    MixerRefitState refit_;
    WindowContentRegistry contents_;
    bool onboardingRecovery_ = false;
    bool keyboardCommandsInstalled_ = false;
    bool filtering_ = false;
    /// Asks the X display now and then whether a compositing manager came or went.
    std::shared_ptr<dispatch::TimerSource> compositorWatch_;
    SettingsTab settingsTab_ = SettingsTab::general;
    std::optional<AppLanguage> menuLanguage_;
    int menuBuildCount_ = 0;
    std::optional<DiagnosticsReport> lastDiagnostics_;
    /// What the latest show request of each window asked for, handed to its root view.
    std::map<UIWindowKind, WindowNotice::Shown> showRequests_;
    std::optional<double> measuredTitleBar_;
};

} // namespace tavrix
