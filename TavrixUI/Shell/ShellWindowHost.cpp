/*
 * Makes, shows, levels and closes the program's windows, with at most one live window per kind in
 * `windows_`. Each show method cancels a pending idle exit, closes the mixer panel, then reuses
 * the window or builds it with `make`. Closing goes through `forget`, which saves the frame, takes
 * the window out of the map and deletes it later, so the next show builds a fresh one. `attach`
 * must run before any of this, since the methods read the store through a plain pointer that the
 * held shell keeps valid.
 */
#include "TavrixUI/Shell/ShellWindowHost.hpp"

#include "Platform/Dispatch/MainQueue.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Common/WindowRootView.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Shell/QtScreens.hpp"
#include "TavrixUI/Shell/ShellSurfaces.hpp"
#include "TavrixUI/Shell/SystemAppearance.hpp"
#include "TavrixUI/Shell/WindowContents.hpp"
#include "TavrixUI/Shell/WindowFrameTracker.hpp"
#include "TavrixUI/Shell/WindowSurface.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QWindow>

namespace tavrix {

namespace {

// Passes a main window's close and its other events to the host through two replaceable callbacks.
// The host clears both before it drops or deletes the window, so a dying window does not call
// back.
class ShellWindow final : public QMainWindow {
public:
    using QMainWindow::QMainWindow;
    /// The close button; detached before a close of our own.
    std::function<void()> onUserClose;
    std::function<void(QEvent*)> onEvent;

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        // Moved to a local first: the handler leads to `forget`, which clears `onUserClose`, and a
        // callable must not be destroyed while it runs.
        if (auto handler = std::move(onUserClose)) handler();
    }
    bool event(QEvent* event) override {
        // This event deletes the window inside the base call, so no member, `onEvent` included,
        // may be read afterwards.
        if (event->type() == QEvent::DeferredDelete) return QMainWindow::event(event);
        // The base class goes first, so the callback sees the state after the event. A close
        // handled in that call has already cleared `onEvent`, which is why it is tested only
        // below.
        const bool handled = QMainWindow::event(event);
        if (onEvent) onEvent(event);
        return handled;
    }
};

// The name serves both as the window's object name and as the key of its stored frame, so changing
// one loses the frame saved under it.
std::string_view autosaveName(UIWindowKind kind) {
    switch (kind) {
    case UIWindowKind::editor: return AppIdentity::mainWindowAutosaveName;
    case UIWindowKind::diagnostics: return AppIdentity::diagnosticsWindowAutosaveName;
    case UIWindowKind::settings: return AppIdentity::settingsWindowAutosaveName;
    case UIWindowKind::onboarding: return AppIdentity::onboardingWindowAutosaveName;
    case UIWindowKind::about: return AppIdentity::aboutWindowAutosaveName;
    }
    return AppIdentity::mainWindowAutosaveName;
}

double cornerRadius(UIWindowKind kind) { return kind == UIWindowKind::diagnostics ? 12 : 14; }

bool isResizable(UIWindowKind kind) { return kind != UIWindowKind::about && kind != UIWindowKind::onboarding; }

// Qt hides a top-level widget when its window flags change, so the frame is noted first and a
// visible window is placed and shown again. A hidden window stays hidden, and an unchanged flag
// returns early to spare the window that round trip.
void setFloating(QWidget& w, bool floating) {
    if (w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == floating) return;
    const bool wasVisible = w.isVisible();
    const QRect frame = w.geometry();
    w.setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    if (wasVisible) {
        w.setGeometry(frame);
        w.show();
    }
}

} // namespace

// `panel_` and `menu_` are declared last in the class, so `contents_` and `screens_` exist before
// the panel takes them and outlive it. The root views are registered here, ahead of any window.
// Without a given height, the title bar is assumed to be 0 on the offscreen platform and 32
// elsewhere.
ShellWindowHost::ShellWindowHost(WindowFrameStore& frames, std::optional<double> assumedTitleBarHeight)
    : screens_(currentScreens), assumedTitleBarHeight_(assumedTitleBarHeight.value_or(
                                    QGuiApplication::platformName() == QLatin1String("offscreen") ? 0 : 32)),
      frames_(frames), panel_(contents_, screens_, *this), menu_(*this) {
    registerWindowContents(contents_);
}

bool ShellWindowHost::isRecordingHotKey() const {
    for (auto& [kind, w] : windows_)
        if (WindowRootView* root = rootView(kind); root && root->isRecordingHotKey()) return true;
    return false;
}

void ShellWindowHost::stopHotKeyRecording() {
    for (auto& [kind, w] : windows_)
        if (WindowRootView* root = rootView(kind)) root->receive({WindowNotice::StopHotKeyRecording{}});
}

void ShellWindowHost::attach(const std::shared_ptr<UIShellCore>& shell) {
    // The shared pointer keeps the shell, and with it the store behind `store_`, alive as long as
    // the host.
    shell_ = shell;
    store_ = &shell->store();
    panel_.attach(*store_, shell);
    menu_.attach(*store_);
    // A dialog without a title of its own (a confirmation) is titled with the program's name by
    // the desktop, not with its file's.
    QCoreApplication::setApplicationName(QString::fromUtf8(AppIdentity::appName));
    PillMenuEnvironment::shared().mixer = this;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        filtering_ = true;
    }
    // Without a compositor the surfaces draw their opaque forms; one starting or stopping
    // switches every window's surface.
    if (!compositorWatch_) {
        compositorWatch_ = dispatch::TimerSource::create(dispatch::Queue::main());
        QPointer<ShellWindowHost> weak(this);
        compositorWatch_->setEventHandler([weak] {
            if (weak && SystemAppearance::refreshCompositor()) weak->applyThemeToAllWindows();
        });
        compositorWatch_->schedule(2, 2, 0.5);
        compositorWatch_->resume();
    }
}

// Whatever could call in from outside is cut off first: the timer, the event filter and the pill
// menus' link, which is cleared only if it still points here. The panel and the windows go after
// that.
ShellWindowHost::~ShellWindowHost() {
    if (compositorWatch_) compositorWatch_->cancel();
    if (filtering_)
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (PillMenuEnvironment::shared().mixer == this) PillMenuEnvironment::shared().mixer = nullptr;
    panel_.destroy();
    for (auto& [kind, w] : windows_) {
        if (auto* shellWindow = static_cast<ShellWindow*>(w.data())) {
            // Deleting a window can still raise events; with the callbacks cleared, none of them
            // reaches a host that is halfway through its destruction.
            shellWindow->onUserClose = nullptr;
            shellWindow->onEvent = nullptr;
        }
        delete w.data();
    }
    // A window whose deferred deletion has already run left a null pointer here, and deleting null
    // does nothing.
    for (QPointer<QWidget>& w : closing_) delete w.data();
}

// A key without a translation is returned as the title itself. The onboarding title depends on
// `onboardingRecovery_`, so that flag must be set before the title is asked for.
std::string ShellWindowHost::titleOf(UIWindowKind kind) const {
    auto text = [&](std::string_view key) { return L10n::trRaw(key, store_->language()).value_or(std::string(key)); };
    switch (kind) {
    case UIWindowKind::editor: return std::string(AppIdentity::appName);
    case UIWindowKind::diagnostics: return text("diagnosticsWindowTitle");
    case UIWindowKind::settings: return text("settingsWindowTitle");
    case UIWindowKind::onboarding:
        return text(onboardingRecovery_ ? "onboardingRecoveryTitle" : "onboardingWindowTitle");
    case UIWindowKind::about: return text("aboutWindowTitle");
    }
    return {};
}

// Null both for a kind not in the map and for a window deleted behind the map's back, so callers
// need a single test.
QWidget* ShellWindowHost::window(UIWindowKind kind) const {
    auto it = windows_.find(kind);
    return it == windows_.end() ? nullptr : it->second.data();
}

WindowSurface* ShellWindowHost::surface(QWidget* w) const { return shellSurface(w); }

void ShellWindowHost::applyWindowTheme(QWidget* w, double radius) {
    // Control colours belong to the whole application style, so they are applied even when there
    // is no window of this kind.
    applyControlColors(*store_);
    if (!w) return;
    if (auto* main = qobject_cast<QMainWindow*>(w)) menu_.theme(*main);
    applySurfaceTheme(*w, *store_, this, false, radius);
}

void ShellWindowHost::applyThemeToAllWindows() {
    panel_.applyTheme();
    for (UIWindowKind kind : {UIWindowKind::editor, UIWindowKind::diagnostics, UIWindowKind::settings,
                              UIWindowKind::onboarding, UIWindowKind::about})
        applyWindowTheme(window(kind), cornerRadius(kind));
    if (QWidget* panel = panel_.panel()) panel->update();
    // Surfaces are looked up again, because the theming above may have replaced them. One that
    // kept its form has to be asked to repaint in the new colours.
    for (auto& [kind, w] : windows_)
        if (WindowSurface* s = surface(w)) s->update();
}

// Visibility: the store reports it to the core and starts or stops its meter timers.

void ShellWindowHost::setEditorOpen(bool open) {
    if (store_->isEditorOpen() == open) return;
    store_->setEditorOpen(open);
}

void ShellWindowHost::setEditorOccluded(bool occluded) {
    if (store_->isEditorOccludedOrHidden() == occluded) return;
    store_->setEditorOccluded(occluded);
}

QWidget* ShellWindowHost::activeMixerPanel() const { return panel_.isVisible() ? panel_.panel() : nullptr; }

// The windows.

void ShellWindowHost::prologue() {
    if (auto shell = shell_) {
        shell->noteUIPresented();
        shell->cancelIdleExit();
    }
}

// Builds a window in a fixed order: flags, content and surface, frame, size limits, and last the
// callbacks and the map entry. The window has no parent, so the host owns it through `windows_`
// and later `closing_`.
QMainWindow* ShellWindowHost::make(UIWindowKind kind, const ScreenRect& visible) {
    auto* w = new ShellWindow;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setObjectName(QString::fromLatin1(autosaveName(kind).data(), qsizetype(autosaveName(kind).size())));
    w->setWindowTitle(QString::fromStdString(titleOf(kind)));
    // Titled and closable only: neither minimised nor resized.
    if (!isResizable(kind))
        w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    WindowContentContext context{*store_, QString::fromStdString(titleOf(kind))};
    QPointer<ShellWindowHost> weak(this);
    // The root view closes its window through this; `closeWindow` leaves the idle exit alone, so
    // the view says whether to schedule one. The weak pointer covers a call that comes after the
    // host is gone.
    context.closeWindow = [weak, kind](bool scheduleIdleExit) {
        if (!weak) return;
        weak->closeWindow(kind);
        if (scheduleIdleExit)
            if (auto shell = weak->shell_) shell->scheduleIdleExit();
    };
    context.showEditorWindow = [weak] {
        if (weak) weak->showEQWindow();
    };
    context.windows = this;
    WindowRootView* root = contents_.makeWindow(kind, context);
    installShellSurface(*w, root, *store_, this, false, cornerRadius(kind));
    if (kind == UIWindowKind::editor) menu_.install(*w);

    const std::string name(autosaveName(kind));
    // About and onboarding are left out: a frame stored for them is ignored, and they open at
    // their default place or where they last stood in this run.
    const bool restoresByName = kind == UIWindowKind::editor || kind == UIWindowKind::settings ||
                                kind == UIWindowKind::diagnostics;
    const bool hasStored = restoresByName && frames_.frame(name).has_value();
    const WindowSize fitting{double(root->sizeHint().width()), double(root->sizeHint().height())};
    auto remembered = savedFrames_.find(kind);
    std::optional<ScreenPoint> origin;
    // A frame noted by `forget` in this run supplies the origin. Only resizable windows take its
    // size too; the fixed ones are sized anew, as their content may have changed.
    if (remembered != savedFrames_.end()) origin = ScreenPoint{remembered->second.x, remembered->second.y};
    ScreenRect frame = defaultFrame(kind, visible, fitting, origin);
    if (remembered != savedFrames_.end() && isResizable(kind)) frame = remembered->second;
    w->setGeometry(toQtRect(frame));
    // The tracker restores a frame stored by an earlier process and follows the window from now on.
    auto* tracker = new WindowFrameTracker(*w, frames_, name);
    // The frame the tracker restored stands only if one was stored and this run has not noted a
    // newer one. An editor closed and reopened in the same run therefore takes its noted frame,
    // while the first one after a start takes the stored frame.
    if (!hasStored || remembered != savedFrames_.end()) {
        w->setGeometry(toQtRect(frame));
        tracker->saveNow();
    }
    if (auto minimum = minimumSize(kind, visible)) w->setMinimumSize(int(minimum->width), int(minimum->height));
    // Fixes whatever size the window has now, so it must come after the last geometry change.
    if (!isResizable(kind)) w->setFixedSize(w->size());

    // Connected after the placement, so the moves and resizes above do not reach the host. The
    // plain `this` holds because `forget` and the destructor clear both callbacks.
    w->onUserClose = [this, kind] { userClosed(kind); };
    w->onEvent = [this, kind](QEvent* event) { windowEvent(kind, event); };
    windows_[kind] = w;
    applyWindowTheme(w, cornerRadius(kind));
    return w;
}

void ShellWindowHost::broadcast(const WindowNotice& notice) {
    if (WindowRootView* root = panel_.rootView()) root->receive(notice);
    // A view may close its own window in answer: walk a copy.
    std::vector<QPointer<QMainWindow>> windows;
    for (auto& [kind, w] : windows_) windows.push_back(w);
    // The copies are weak pointers, so a window deleted during the walk reads as null and is
    // passed over.
    for (QPointer<QMainWindow>& w : windows)
        if (WindowRootView* root = w ? shellRootView(w) : nullptr) root->receive(notice);
}

void ShellWindowHost::updateDiagnosticsReport(const DiagnosticsReport& report) {
    lastDiagnostics_ = report;
    broadcast({WindowNotice::DiagnosticsReportArrived{report}});
}

// Brings a window to the front at the right level and inside the visible area. The level comes
// first because changing it can hide and show the window again, and the root view gets its request
// only after the window is shown. A kind without a stored request gets a default one.
void ShellWindowHost::present(QWidget* w, const ScreenRect& visible) {
    UIWindowKind kind = UIWindowKind::about;
    for (auto& [k, win] : windows_)
        if (win == w) kind = k;
    setFloating(*w, isFloatingLevel(kind, isEditorShownOnActiveSpace() && store_->isEQWindowPinned()));
    if (w->isMinimized()) w->showNormal();
    const ScreenRect frame = toScreenPoints(w->geometry());
    const ScreenRect kept = keptOnScreen(frame, visible, titleBarHeight(*w));
    if (kept != frame) w->setGeometry(toQtRect(kept));
    w->show();
    w->raise();
    w->activateWindow();
    if (WindowRootView* root = shellRootView(w))
        root->receive({showRequests_[kind]});
}

// Gives the measured height once there is one, else the assumed height. With the content's top at
// 130 and the frame's at 100, the bar is 30, and that value then serves every window. A difference
// of 0 means no frame yet and is not recorded.
double ShellWindowHost::titleBarHeight(const QWidget& window) {
    // Known once the window manager framed a window: its frame starts above the content.
    const int bar = window.geometry().top() - window.frameGeometry().top();
    if (window.isVisible() && bar > 0) measuredTitleBar_ = bar;
    return measuredTitleBar_.value_or(assumedTitleBarHeight_);
}

void ShellWindowHost::showEQWindow() {
    prologue();
    const ScreenRect visible = panel_.targetVisibleFrame();
    closeMixerPanel();
    QWidget* w = window(UIWindowKind::editor);
    if (!w) w = make(UIWindowKind::editor, visible);
    setFloating(*w, store_->isEQWindowPinned());
    const WindowSize minimum = editorMinimumSize(visible);
    w->setMinimumSize(int(minimum.width), int(minimum.height));
    if (w->isMinimized()) w->showNormal();
    const ScreenRect frame = toScreenPoints(w->geometry());
    const ScreenRect fitted = fitEditorFrame(frame, minimum, visible, titleBarHeight(*w));
    // The tolerance of 0.5 leaves the window alone when the fitted frame is practically the one it
    // has.
    if (fitted.differsFrom(frame, 0.5)) w->setGeometry(toQtRect(fitted));
    setEditorOpen(true);
    // Set at once, without waiting for the activation event that `windowEvent` would report.
    store_->setEditorKeyWindow(true);
    w->show();
    w->raise();
    w->activateWindow();
    // Has to follow `show`: the other windows float beside a pinned editor only while it is
    // visible.
    applyWindowLevels();
}

// The one way out for a window, whoever closes it; a second call for the same kind finds nothing
// and returns. The order matters: everything read from the window or its root view comes before
// the map entry is erased, and the callbacks go first so that hiding raises no further reports.
void ShellWindowHost::forget(UIWindowKind kind) {
    QWidget* w = window(kind);
    if (!w) return;
    // `settingsTab` asks the live root view, so the tab is noted while the window can still be
    // found.
    if (kind == UIWindowKind::settings) settingsTab_ = settingsTab();
    auto* shellWindow = static_cast<ShellWindow*>(w);
    shellWindow->onUserClose = nullptr;
    shellWindow->onEvent = nullptr;
    if (WindowRootView* root = shellRootView(w)) root->receive({WindowNotice::Closing{}});
    savedFrames_[kind] = toScreenPoints(w->geometry());
    if (auto* tracker = w->findChild<WindowFrameTracker*>()) tracker->saveNow();
    // From here `window(kind)` gives null, so a show before the deferred deletion builds a new
    // window and does not revive this one.
    windows_.erase(kind);
    if (kind == UIWindowKind::editor) {
        // With the callbacks cleared no deactivation event reaches the store, so it is told
        // directly.
        store_->setEditorKeyWindow(false);
        setEditorOpen(false);
    }
    w->hide();
    // Its own close event may be on the stack: released on the next turn, or with the host.
    closing_.emplace_back(w);
    w->deleteLater();
}

void ShellWindowHost::userClosed(UIWindowKind kind) {
    // Closing onboarding early still completes it in the store; this runs before `forget`, while
    // the window exists.
    if (kind == UIWindowKind::onboarding && !store_->onboardingCompleted()) store_->completeOnboarding(false);
    forget(kind);
    if (kind == UIWindowKind::editor) applyWindowLevels();
    if (auto shell = shell_) shell->scheduleIdleExit();
}

void ShellWindowHost::closeEQWindow() {
    // Without an open editor nothing was closed, so no idle exit is scheduled either.
    if (!window(UIWindowKind::editor)) return;
    forget(UIWindowKind::editor);
    applyWindowLevels();
    if (auto shell = shell_) shell->scheduleIdleExit();
}

// Unlike `closeEQWindow` and the close button, this schedules no idle exit; a caller that wants
// one asks for it.
void ShellWindowHost::closeWindow(UIWindowKind kind) {
    forget(kind);
    if (kind == UIWindowKind::editor) applyWindowLevels();
}

// The tab is noted before the window is made and sent to the root view before `present`, so the
// section is chosen by the time the window appears. The title is set again because a reused window
// may carry one from another language.
void ShellWindowHost::showSettingsWindow(SettingsTab tab, std::optional<std::string> scrollAnchor,
                                         bool refreshLoginItemStatus) {
    prologue();
    closeMixerPanel();
    if (refreshLoginItemStatus) store_->refreshLoginItemStatus();
    const ScreenRect visible = panel_.targetVisibleFrame();
    settingsTab_ = tab;
    QWidget* w = window(UIWindowKind::settings);
    if (!w) w = make(UIWindowKind::settings, visible);
    w->setWindowTitle(QString::fromStdString(titleOf(UIWindowKind::settings)));
    requestSection(UIWindowKind::settings, id(tab), scrollAnchor);
    present(w, visible);
}

// Searches all descendants of the window, not just the content of its surface as `shellRootView`
// does.
WindowRootView* ShellWindowHost::rootView(UIWindowKind kind) const {
    QWidget* w = window(kind);
    return w ? w->findChild<WindowRootView*>() : nullptr;
}

void ShellWindowHost::requestSection(UIWindowKind kind, std::string_view section,
                                     const std::optional<std::string>& anchor) {
    if (WindowRootView* root = rootView(kind)) root->receive({WindowNotice::OpenSection{std::string(section), anchor}});
}

std::optional<std::string> ShellWindowHost::shownSection(UIWindowKind kind) const {
    WindowRootView* root = rootView(kind);
    return root ? root->shownSection() : std::nullopt;
}

// Falls back to the noted tab when the window is closed, its view names no section, or the name
// matches no tab.
SettingsTab ShellWindowHost::settingsTab() const {
    if (auto section = shownSection(UIWindowKind::settings))
        if (auto tab = json::fromRaw<SettingsTab>(*section)) return *tab;
    return settingsTab_;
}

void ShellWindowHost::showOnboardingWindow(int64_t initialStep, bool isRecovery) {
    prologue();
    closeMixerPanel();
    const ScreenRect visible = panel_.targetVisibleFrame();
    // Both values come before the window: the title reads the recovery flag, and `present` hands
    // the request to the root view. Step 2 in recovery arrives there as {2, true}.
    onboardingRecovery_ = isRecovery;
    showRequests_[UIWindowKind::onboarding] = {initialStep, isRecovery};
    QWidget* w = window(UIWindowKind::onboarding);
    if (!w) w = make(UIWindowKind::onboarding, visible);
    w->setWindowTitle(QString::fromStdString(titleOf(UIWindowKind::onboarding)));
    present(w, visible);
}

void ShellWindowHost::showDiagnosticsWindow() {
    prologue();
    closeMixerPanel();
    const ScreenRect visible = panel_.targetVisibleFrame();
    QWidget* w = window(UIWindowKind::diagnostics);
    if (!w) w = make(UIWindowKind::diagnostics, visible);
    w->setWindowTitle(QString::fromStdString(titleOf(UIWindowKind::diagnostics)));
    present(w, visible);
}

void ShellWindowHost::showAboutWindow() {
    prologue();
    closeMixerPanel();
    const ScreenRect visible = panel_.targetVisibleFrame();
    QWidget* w = window(UIWindowKind::about);
    if (!w) w = make(UIWindowKind::about, visible);
    w->setWindowTitle(QString::fromStdString(titleOf(UIWindowKind::about)));
    present(w, visible);
}

void ShellWindowHost::setWindowTitle(UIWindowKind kind, const std::string& title) {
    if (QWidget* w = window(kind)) w->setWindowTitle(QString::fromStdString(title));
}

bool ShellWindowHost::windowExists(UIWindowKind kind) const { return window(kind) != nullptr; }

bool ShellWindowHost::isWindowVisibleOrMiniaturized(UIWindowKind kind) const {
    QWidget* w = window(kind);
    return w && (w->isVisible() || w->isMinimized());
}

// Qt counts a minimised window as visible, hence the second test; a minimised pinned editor does
// not lift the other windows.
bool ShellWindowHost::isEditorShownOnActiveSpace() const {
    QWidget* w = window(UIWindowKind::editor);
    return w && w->isVisible() && !w->isMinimized();
}

bool ShellWindowHost::isEditorKeyWindow() const {
    QWidget* w = window(UIWindowKind::editor);
    return w && w->isActiveWindow();
}

UIWindowRef ShellWindowHost::visibleWindow(UIWindowKind kind) const {
    QWidget* w = window(kind);
    return w && w->isVisible() ? w : nullptr;
}

// The argument sets the editor's own level, but `applyWindowLevels` reads the pin from the store,
// so the store must already hold the new value.
void ShellWindowHost::applyEQWindowPinning(bool pinned) {
    if (QWidget* w = window(UIWindowKind::editor)) setFloating(*w, pinned);
    applyWindowLevels();
}

// Onboarding is not in this list; its level is set in `present`. The editor's level follows its
// pin and is set by its own callers.
void ShellWindowHost::applyWindowLevels() {
    const bool pinnedEditor = isEditorShownOnActiveSpace() && store_->isEQWindowPinned();
    for (UIWindowKind kind : {UIWindowKind::settings, UIWindowKind::diagnostics, UIWindowKind::about})
        if (QWidget* w = window(kind)) setFloating(*w, isFloatingLevel(kind, pinnedEditor));
}

void ShellWindowHost::windowEvent(UIWindowKind kind, QEvent* event) {
    QWidget* w = window(kind);
    if (!w) return;
    // Called for its side effect: a move may be the first moment the frame's height can be
    // measured.
    if (event->type() == QEvent::Move) titleBarHeight(*w);
    // A window manager that keeps a minimise button whatever the window asks for (openbox
    // ignores the hint) gets the window back at once.
    if (!isResizable(kind)) {
        if (event->type() == QEvent::WindowStateChange && w->isMinimized()) {
            QPointer<QWidget> weak(w);
            // Queued so that the window is restored after this state change has been handled; both
            // the pointer and the state are tested again, as either may have changed by then.
            dispatch::MainQueue::queue().async([weak] {
                if (weak && weak->isMinimized()) weak->showNormal();
            });
        }
        return;
    }
    // The store follows focus and occlusion for the editor alone.
    if (kind != UIWindowKind::editor) return;
    switch (event->type()) {
    case QEvent::WindowActivate: store_->setEditorKeyWindow(true); break;
    case QEvent::WindowDeactivate: store_->setEditorKeyWindow(false); break;
    case QEvent::WindowStateChange: setEditorOccluded(w->isMinimized()); break;
    case QEvent::Expose:
        if (QWindow* handle = w->windowHandle()) setEditorOccluded(w->isMinimized() || !handle->isExposed());
        break;
    default: break;
    }
}

// Without an open editor the menu is built with a null window; `make` installs the menu on an
// editor created later.
void ShellWindowHost::buildAppMenu(AppLanguage language) {
    menu_.build(language, qobject_cast<QMainWindow*>(window(UIWindowKind::editor)));
}

void ShellWindowHost::minimizeWindows() {
    for (auto& [kind, w] : windows_)
        if (w) w->showMinimized();
}

// Installed on the application, so it sees events for every object: those before `attach` and
// those for non-widgets pass through. The panel is asked first, and an event it consumes does not
// reach the keyboard commands.
bool ShellWindowHost::eventFilter(QObject* watched, QEvent* event) {
    if (!store_ || !watched->isWidgetType()) return false;
    if (panel_.handleEvent(watched, event)) return true;
    return menu_.handleKeyEvent(watched, event);
}

} // namespace tavrix
