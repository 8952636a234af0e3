#include "TavrixUI/Shell/ShellWindowHost.hpp"

#include "Platform/Dispatch/MainQueue.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/WindowRootView.hpp"
#include "TavrixUI/Shell/ApplicationStyle.hpp"
#include "TavrixUI/Shell/Model/SurfaceTheme.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Shell/QtScreens.hpp"
#include "TavrixUI/Shell/ScriptFonts.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Shell/SystemAppearance.hpp"
#include "TavrixUI/Shell/ToolkitTranslations.hpp"
#include "TavrixUI/Shell/WindowContents.hpp"
#include "TavrixUI/Shell/WindowFrameTracker.hpp"
#include "TavrixUI/Shell/WindowSurface.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegion>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace tavrix {

namespace {

class ShellWindow final : public QMainWindow {
public:
    using QMainWindow::QMainWindow;
    /// The close button; detached before a close of our own.
    std::function<void()> onUserClose;
    std::function<void(QEvent*)> onEvent;

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (auto handler = std::move(onUserClose)) handler();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete) return QMainWindow::event(event);
        const bool handled = QMainWindow::event(event);
        if (onEvent) onEvent(event);
        return handled;
    }
};

class MixerPopoverPanel final : public QWidget {
public:
    MixerPopoverPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setObjectName("mixerPanel");
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    double radius = 14;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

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

bool isTextView(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

/// A sheet here is a window-modal dialog: attached to the key window, or the key window itself.
bool hasSheet(const QWidget& window) {
    if (qobject_cast<const QDialog*>(&window)) return true;
    for (const QDialog* d : window.findChildren<QDialog*>())
        if (d->isVisible()) return true;
    return false;
}

QKeySequence keySequence(const AppMenuShortcut& s) {
    QKeyCombination combo(Qt::ControlModifier, Qt::Key(QChar(s.key).toUpper().unicode()));
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    if (s.shift) mods |= Qt::ShiftModifier;
    if (s.option) mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, combo.key()));
}

/// Ctrl-keys the command filter or the focused text field handle: shown in the menu only.
bool isShownOnly(AppMenuAction a) {
    switch (a) {
    case AppMenuAction::undo:
    case AppMenuAction::redo:
    case AppMenuAction::openSettings:
    case AppMenuAction::close:
    case AppMenuAction::cut:
    case AppMenuAction::copy:
    case AppMenuAction::paste:
    case AppMenuAction::selectAll: return true;
    default: return false;
    }
}

} // namespace

ShellWindowHost::ShellWindowHost(WindowFrameStore& frames)
    : assumedTitleBarHeight(QGuiApplication::platformName() == QLatin1String("offscreen") ? 0 : 32), frames_(frames) {
    screens = currentScreens;
    registerWindowContents(contents_);
    isRecordingHotKey = [this] {
        for (auto& [kind, w] : windows_)
            if (WindowRootView* root = rootView(kind); root && root->isRecordingHotKey()) return true;
        return false;
    };
}

void ShellWindowHost::stopHotKeyRecording() {
    for (auto& [kind, w] : windows_)
        if (WindowRootView* root = rootView(kind)) root->receive({WindowNotice::StopHotKeyRecording{}});
}

void ShellWindowHost::attach(const std::shared_ptr<UIShellCore>& shell) {
    shell_ = shell;
    store_ = &shell->store();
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

ShellWindowHost::~ShellWindowHost() {
    if (compositorWatch_) compositorWatch_->cancel();
    if (filtering_)
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (PillMenuEnvironment::shared().mixer == this) PillMenuEnvironment::shared().mixer = nullptr;
    destroyMixerPanel();
    for (auto& [kind, w] : windows_) {
        if (auto* shellWindow = static_cast<ShellWindow*>(w.data())) {
            shellWindow->onUserClose = nullptr;
            shellWindow->onEvent = nullptr;
        }
        delete w.data();
    }
    for (QPointer<QWidget>& w : closing_) delete w.data();
}

bool ShellWindowHost::systemIsDark() const { return SystemAppearance::isDark(); }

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

QWidget* ShellWindowHost::window(UIWindowKind kind) const {
    auto it = windows_.find(kind);
    return it == windows_.end() ? nullptr : it->second.data();
}

WindowSurface* ShellWindowHost::surface(QWidget* w) const {
    if (!w) return nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(w)) return qobject_cast<WindowSurface*>(main->centralWidget());
    return w->findChild<WindowSurface*>(QString(), Qt::FindDirectChildrenOnly);
}

// Surfaces and theme.

void ShellWindowHost::installSurface(QWidget* w, QWidget* content, bool isPanel, double radius) {
    const bool opaque = isOpaqueSurface(store_->themeMode(), SystemAppearance::reduceTransparency());
    auto* s = new WindowSurface(content, opaque, isPanel, radius);
    QPointer<ShellWindowHost> weak(this);
    s->resolveSurfaceColor = [weak, isPanel] {
        if (!weak) return PaletteColor{0.5, 0.5, 0.5, 1};
        return surfaceFill(weak->store_->themeMode(), weak->systemIsDark(), SystemAppearance::reduceTransparency(),
                           isPanel);
    };
    if (auto* main = qobject_cast<QMainWindow*>(w)) {
        main->setCentralWidget(s);
    } else {
        w->layout()->addWidget(s);
    }
}

void ShellWindowHost::themeMenuBar(QMainWindow& editor) {
    QMenuBar* bar = editor.menuBar();
    if (!bar || !store_) return;
    const MenuBarColors c = menuBarColors(store_->themeMode(), systemIsDark(), SystemAppearance::reduceTransparency());
    QPalette palette = bar->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, toQColor(c.background));
        palette.setColor(group, QPalette::Button, toQColor(c.background));
        palette.setColor(group, QPalette::Base, toQColor(c.menuBackground));
        palette.setColor(group, QPalette::Highlight, toQColor(c.highlight));
        palette.setColor(group, QPalette::HighlightedText, toQColor(c.highlightedText));
        const QColor text = toQColor(group == QPalette::Disabled ? c.disabledText : c.text);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(group, role, text);
    }
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
    // The menus are windows of their own and take no palette from the bar.
    QPalette menus = palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        menus.setColor(group, QPalette::Window, toQColor(c.menuBackground));
        menus.setColor(group, QPalette::Button, toQColor(c.menuBackground));
    }
    for (QMenu* menu : bar->findChildren<QMenu*>()) menu->setPalette(menus);
}

void ShellWindowHost::applyWindowTheme(QWidget* w, bool isPanel, double radius) {
    if (ApplicationStyle* style = ApplicationStyle::current())
        style->setColors(controlColors(store_->themeMode(), systemIsDark()));
    if (!w) return;
    if (auto* main = qobject_cast<QMainWindow*>(w)) themeMenuBar(*main);
    const AppThemeMode theme = store_->themeMode();
    WindowSurface* current = surface(w);
    if (!current) return;
    if (auto* root = qobject_cast<WindowRootView*>(current->content()))
        root->applyTheme(WindowTheme{theme, systemIsDark(), SystemAppearance::reduceTransparency()});
    const bool opaque = isOpaqueSurface(theme, SystemAppearance::reduceTransparency());
    if (current->isOpaque() == opaque) {
        current->setCorner(isPanel, radius);
        return;
    }
    // The root view and the frame survive the new surface.
    const QRect frame = w->geometry();
    QWidget* content = current->takeContent();
    if (!qobject_cast<QMainWindow*>(w)) {
        w->layout()->removeWidget(current);
        delete current;
    }
    // A main window deletes its previous central widget itself.
    installSurface(w, content, isPanel, radius);
    if (w->geometry() != frame) w->setGeometry(frame);
}

void ShellWindowHost::applyThemeToAllWindows() {
    applyWindowTheme(mixerPanel_, true, 14);
    for (UIWindowKind kind : {UIWindowKind::editor, UIWindowKind::diagnostics, UIWindowKind::settings,
                              UIWindowKind::onboarding, UIWindowKind::about})
        applyWindowTheme(window(kind), false, cornerRadius(kind));
    if (mixerPanel_) mixerPanel_->update();
    for (auto& [kind, w] : windows_)
        if (WindowSurface* s = surface(w)) s->update();
}

// Visibility: the store reports it to the core and starts or stops its meter timers.

void ShellWindowHost::setPopoverOpen(bool open) {
    if (store_->isPopoverOpen() == open) return;
    store_->setPopoverOpen(open);
}

void ShellWindowHost::setEditorOpen(bool open) {
    if (store_->isEditorOpen() == open) return;
    store_->setEditorOpen(open);
}

void ShellWindowHost::setEditorOccluded(bool occluded) {
    if (store_->isEditorOccludedOrHidden() == occluded) return;
    store_->setEditorOccluded(occluded);
}

// The mixer panel.

bool ShellWindowHost::isMixerPanelVisible() const {
    return mixerPanel_ && mixerPanel_->isVisible() && !mixerPanel_->isMinimized();
}

bool ShellWindowHost::isMixerMenuPresenting() const { return PillMenuState::shared().isPresentingPillMenu; }

QWidget* ShellWindowHost::activeMixerPanel() const { return isMixerPanelVisible() ? mixerPanel_.data() : nullptr; }

PanelSize ShellWindowHost::panelSize(PopoverLayoutMode mode) const {
    const int width = int(mixerPanelWidth(mode));
    if (!mixerContent_) return {double(width), 240};
    const double fitting = mixerContent_->hasHeightForWidth() ? mixerContent_->heightForWidth(width)
                                                              : mixerContent_->sizeHint().height();
    return mixerPanelSize(mode, fitting, mixerPanel_ ? mixerPanel_->height() : 0);
}

void ShellWindowHost::showMixerPanel(const IPCAnchorRect& anchor) {
    if (mixerPanel_) return;
    auto* panel = new MixerPopoverPanel;
    WindowContentContext context{*store_, QStringLiteral("Mixer")};
    context.windows = this;
    QWidget* content = contents_.makeMixerPanel(context);
    mixerContent_ = content;
    installSurface(panel, content, true, 14);
    mixerPanel_ = panel;
    const PopoverLayoutMode mode = store_->popoverMode();
    refit_.didSize(mode);
    panel->setGeometry(toQtRect(mixerPanelFrame(panelSize(mode), anchor, screens())));
}

void ShellWindowHost::presentMixerPanel(const IPCAnchorRect& anchor) {
    lastMixerAnchorRect_ = anchor;
    if (!mixerPanel_ || !mixerContent_) return;
    applyWindowTheme(mixerPanel_, true, 14);
    setPopoverOpen(true);
    const PopoverLayoutMode mode = store_->popoverMode();
    if (refit_.needsWidthFix(mode)) {
        const int width = int(mixerPanelWidth(mode));
        if (std::abs(mixerPanel_->width() - width) > 1) mixerPanel_->resize(width, mixerPanel_->height());
        refit_.didSize(mode);
    }
    mixerPanel_->setGeometry(toQtRect(mixerPanelFrame(panelSize(mode), anchor, screens())));
    mixerPanel_->show();
    mixerPanel_->raise();
    mixerPanel_->activateWindow();
    mixerPanel_->setFocus(Qt::OtherFocusReason);
    if (QWindow* handle = mixerPanel_->windowHandle()) {
        QObject::disconnect(handle, &QWindow::screenChanged, this, nullptr);
        QObject::connect(handle, &QWindow::screenChanged, this, [this] {
            updatePopoverMetrics(lastMixerAnchorRect_);
            setNeedsMixerRefit();
        });
    }
    setNeedsMixerRefit();
}

void ShellWindowHost::closeMixerPanel() {
    if (mixerPanel_) mixerPanel_->hide();
    setPopoverOpen(false);
    if (auto shell = shell_) shell->scheduleIdleExit();
}

void ShellWindowHost::updatePopoverMetrics(const IPCAnchorRect& anchor) {
    const ScreenSet set = screens();
    if (const ScreenInfo* screen = screenForAnchor(set, anchor))
        store_->popoverMetrics().updateVisibleHeight(screen->visibleFrame.height);
}

void ShellWindowHost::setNeedsMixerRefit() {
    if (mixerContent_) mixerContent_->updateGeometry();
    if (!refit_.requestRefit(isMixerPanelVisible())) return;
    QPointer<ShellWindowHost> weak(this);
    dispatch::MainQueue::queue().async([weak] {
        if (weak) weak->runQueuedRefit();
    });
}

void ShellWindowHost::runQueuedRefit() {
    refit_.beginQueuedRefit();
    if (!isMixerPanelVisible() || !mixerContent_) return;
    const PopoverLayoutMode mode = store_->popoverMode();
    const PanelSize size = panelSize(mode);
    refit_.didSize(mode);
    if (size.width <= 100 || size.height <= 80) return;
    const ScreenRect frame = mixerPanelFrame(size, lastMixerAnchorRect_, screens());
    if (frame.differsFrom(toScreenPoints(mixerPanel_->geometry()), 1)) mixerPanel_->setGeometry(toQtRect(frame));
}

void ShellWindowHost::removeMixerMonitors() {}

void ShellWindowHost::destroyMixerPanel() {
    if (!mixerPanel_) return;
    mixerPanel_->hide();
    delete mixerPanel_.data();
    mixerPanel_ = nullptr;
    mixerContent_ = nullptr;
    if (store_) setPopoverOpen(false);
}

bool ShellWindowHost::handleMixerEvent(QObject* watched, QEvent* event) {
    if (!isMixerPanelVisible() || isMixerMenuPresenting()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        QWidget* w = widget->window();
        QWidget* parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        if (w != mixerPanel_ && parent != mixerPanel_) closeMixerPanel();
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != mixerPanel_) return false;
        if (QApplication::activePopupWidget()) return false;
        for (const QWidget* child : mixerPanel_->findChildren<QWidget*>())
            if (child->isWindow() && child->isVisible()) return false;
        closeMixerPanel();
        return true;
    }
    return false;
}

// The windows.

ScreenRect ShellWindowHost::targetVisibleFrame() const {
    const ScreenSet set = screens();
    const ScreenInfo* panelScreen = nullptr;
    if (mixerPanel_) {
        const ScreenRect panel = toScreenPoints(mixerPanel_->geometry());
        for (const ScreenInfo& s : set.screens)
            if (s.frame.contains(panel.centre())) panelScreen = &s;
    }
    return preferredWindowVisibleFrame(set, panelScreen);
}

void ShellWindowHost::prologue() {
    if (auto shell = shell_) {
        shell->noteUIPresented();
        shell->cancelIdleExit();
    }
}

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
    installSurface(w, root, false, cornerRadius(kind));
    if (kind == UIWindowKind::editor) installMenuBar(*w);

    const std::string name(autosaveName(kind));
    const bool restoresByName = kind == UIWindowKind::editor || kind == UIWindowKind::settings ||
                                kind == UIWindowKind::diagnostics;
    const bool hasStored = restoresByName && frames_.frame(name).has_value();
    const WindowSize fitting{double(root->sizeHint().width()), double(root->sizeHint().height())};
    auto remembered = savedFrames_.find(kind);
    std::optional<ScreenPoint> origin;
    if (remembered != savedFrames_.end()) origin = ScreenPoint{remembered->second.x, remembered->second.y};
    ScreenRect frame = defaultFrame(kind, visible, fitting, origin);
    if (remembered != savedFrames_.end() && isResizable(kind)) frame = remembered->second;
    w->setGeometry(toQtRect(frame));
    // The tracker restores a frame stored by an earlier process and follows the window from now on.
    auto* tracker = new WindowFrameTracker(*w, frames_, name);
    if (!hasStored || remembered != savedFrames_.end()) {
        w->setGeometry(toQtRect(frame));
        tracker->saveNow();
    }
    if (auto minimum = minimumSize(kind, visible)) w->setMinimumSize(int(minimum->width), int(minimum->height));
    if (!isResizable(kind)) w->setFixedSize(w->size());

    w->onUserClose = [this, kind] { userClosed(kind); };
    w->onEvent = [this, kind](QEvent* event) { windowEvent(kind, event); };
    windows_[kind] = w;
    applyWindowTheme(w, false, cornerRadius(kind));
    return w;
}

WindowRootView* ShellWindowHost::rootView(QWidget* w) const {
    WindowSurface* s = surface(w);
    return s ? qobject_cast<WindowRootView*>(s->content()) : nullptr;
}

void ShellWindowHost::broadcast(const WindowNotice& notice) {
    if (WindowRootView* root = rootView(mixerPanel_)) root->receive(notice);
    // A view may close its own window in answer: walk a copy.
    std::vector<QPointer<QMainWindow>> windows;
    for (auto& [kind, w] : windows_) windows.push_back(w);
    for (QPointer<QMainWindow>& w : windows)
        if (WindowRootView* root = w ? rootView(w) : nullptr) root->receive(notice);
}

void ShellWindowHost::updateDiagnosticsReport(const DiagnosticsReport& report) {
    lastDiagnostics_ = report;
    broadcast({WindowNotice::DiagnosticsReportArrived{report}});
}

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
    if (WindowRootView* root = rootView(w))
        root->receive({showRequests_[kind]});
}

double ShellWindowHost::titleBarHeight(const QWidget& window) {
    // Known once the window manager framed a window: its frame starts above the content.
    const int bar = window.geometry().top() - window.frameGeometry().top();
    if (window.isVisible() && bar > 0) measuredTitleBar_ = bar;
    return measuredTitleBar_.value_or(assumedTitleBarHeight);
}

void ShellWindowHost::showEQWindow() {
    prologue();
    const ScreenRect visible = targetVisibleFrame();
    closeMixerPanel();
    QWidget* w = window(UIWindowKind::editor);
    if (!w) w = make(UIWindowKind::editor, visible);
    setFloating(*w, store_->isEQWindowPinned());
    const WindowSize minimum = editorMinimumSize(visible);
    w->setMinimumSize(int(minimum.width), int(minimum.height));
    if (w->isMinimized()) w->showNormal();
    const ScreenRect frame = toScreenPoints(w->geometry());
    const ScreenRect fitted = fitEditorFrame(frame, minimum, visible, titleBarHeight(*w));
    if (fitted.differsFrom(frame, 0.5)) w->setGeometry(toQtRect(fitted));
    setEditorOpen(true);
    store_->setEditorKeyWindow(true);
    w->show();
    w->raise();
    w->activateWindow();
    applyWindowLevels();
}

void ShellWindowHost::forget(UIWindowKind kind) {
    QWidget* w = window(kind);
    if (!w) return;
    if (kind == UIWindowKind::settings) settingsTab_ = settingsTab();
    auto* shellWindow = static_cast<ShellWindow*>(w);
    shellWindow->onUserClose = nullptr;
    shellWindow->onEvent = nullptr;
    if (WindowRootView* root = rootView(w)) root->receive({WindowNotice::Closing{}});
    savedFrames_[kind] = toScreenPoints(w->geometry());
    if (auto* tracker = w->findChild<WindowFrameTracker*>()) tracker->saveNow();
    windows_.erase(kind);
    if (kind == UIWindowKind::editor) {
        store_->setEditorKeyWindow(false);
        setEditorOpen(false);
    }
    w->hide();
    // Its own close event may be on the stack: released on the next turn, or with the host.
    closing_.emplace_back(w);
    w->deleteLater();
}

void ShellWindowHost::userClosed(UIWindowKind kind) {
    if (kind == UIWindowKind::onboarding && !store_->onboardingCompleted()) store_->completeOnboarding(false);
    forget(kind);
    if (kind == UIWindowKind::editor) applyWindowLevels();
    if (auto shell = shell_) shell->scheduleIdleExit();
}

void ShellWindowHost::closeEQWindow() {
    if (!window(UIWindowKind::editor)) return;
    forget(UIWindowKind::editor);
    applyWindowLevels();
    if (auto shell = shell_) shell->scheduleIdleExit();
}

void ShellWindowHost::closeWindow(UIWindowKind kind) {
    forget(kind);
    if (kind == UIWindowKind::editor) applyWindowLevels();
}

void ShellWindowHost::showSettingsWindow(SettingsTab tab, std::optional<std::string> scrollAnchor,
                                         bool refreshLoginItemStatus) {
    prologue();
    closeMixerPanel();
    if (refreshLoginItemStatus) store_->send(UICommand::RefreshLoginItemStatus{}, false);
    const ScreenRect visible = targetVisibleFrame();
    settingsTab_ = tab;
    QWidget* w = window(UIWindowKind::settings);
    if (!w) w = make(UIWindowKind::settings, visible);
    w->setWindowTitle(QString::fromStdString(titleOf(UIWindowKind::settings)));
    requestSection(UIWindowKind::settings, id(tab), scrollAnchor);
    present(w, visible);
}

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

SettingsTab ShellWindowHost::settingsTab() const {
    if (auto section = shownSection(UIWindowKind::settings))
        if (auto tab = json::fromRaw<SettingsTab>(*section)) return *tab;
    return settingsTab_;
}

void ShellWindowHost::showOnboardingWindow(int64_t initialStep, bool isRecovery) {
    prologue();
    closeMixerPanel();
    const ScreenRect visible = targetVisibleFrame();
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
    const ScreenRect visible = targetVisibleFrame();
    QWidget* w = window(UIWindowKind::diagnostics);
    if (!w) w = make(UIWindowKind::diagnostics, visible);
    w->setWindowTitle(QString::fromStdString(titleOf(UIWindowKind::diagnostics)));
    present(w, visible);
}

void ShellWindowHost::showAboutWindow() {
    prologue();
    closeMixerPanel();
    const ScreenRect visible = targetVisibleFrame();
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

void ShellWindowHost::applyEQWindowPinning(bool pinned) {
    if (QWidget* w = window(UIWindowKind::editor)) setFloating(*w, pinned);
    applyWindowLevels();
}

void ShellWindowHost::applyWindowLevels() {
    const bool pinnedEditor = isEditorShownOnActiveSpace() && store_->isEQWindowPinned();
    for (UIWindowKind kind : {UIWindowKind::settings, UIWindowKind::diagnostics, UIWindowKind::about})
        if (QWidget* w = window(kind)) setFloating(*w, isFloatingLevel(kind, pinnedEditor));
}

void ShellWindowHost::windowEvent(UIWindowKind kind, QEvent* event) {
    QWidget* w = window(kind);
    if (!w) return;
    if (event->type() == QEvent::Move) titleBarHeight(*w);
    // A window manager that keeps a minimise button whatever the window asks for (openbox
    // ignores the hint) gets the window back at once.
    if (!isResizable(kind)) {
        if (event->type() == QEvent::WindowStateChange && w->isMinimized()) {
            QPointer<QWidget> weak(w);
            dispatch::MainQueue::queue().async([weak] {
                if (weak && weak->isMinimized()) weak->showNormal();
            });
        }
        return;
    }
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

// The application menu and the keyboard commands.

AppMenuState ShellWindowHost::menuState() const {
    AppMenuState state;
    state.language = menuLanguage_.value_or(store_->language());
    state.themeMode = store_->themeMode();
    state.spectrumEnabled = store_->spectrumEnabled();
    state.editorTakesUndo = isEditorKeyWindow() && !isTextView(QApplication::focusWidget());
    state.canUndo = store_->canUndo();
    state.canRedo = store_->canRedo();
    return state;
}

void ShellWindowHost::buildAppMenu(AppLanguage language) {
    applyWindowScriptFonts(language);
    applyToolkitTranslations(language);
    menuLanguage_ = language;
    ++menuBuildCount_;
    if (auto* editor = qobject_cast<QMainWindow*>(window(UIWindowKind::editor))) installMenuBar(*editor);
}

void ShellWindowHost::installMenuBar(QMainWindow& editor) {
    auto* bar = new QMenuBar(&editor);
    bar->setNativeMenuBar(false);
    const std::vector<AppMenuSection> sections = tavrix::buildAppMenu(menuState());
    for (std::size_t s = 0; s < sections.size(); ++s) {
        QMenu* menu = bar->addMenu(QString::fromStdString(sections[s].title));
        // The themes are one choice: each shows as a radio item and one check moves among them.
        QActionGroup* themes = nullptr;
        for (std::size_t i = 0; i < sections[s].items.size(); ++i) {
            const AppMenuItem& item = sections[s].items[i];
            if (item.isSeparator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromStdString(item.title));
            if (item.shortcut) {
                action->setShortcut(keySequence(*item.shortcut));
                action->setShortcutContext(isShownOnly(item.action) ? Qt::WidgetShortcut : Qt::ApplicationShortcut);
            }
            action->setCheckable(item.checkable);
            if (item.action == AppMenuAction::selectTheme) {
                if (!themes) themes = new QActionGroup(menu);
                themes->addAction(action);
            }
            // Nothing here hides other programs or shows them again.
            if (item.action == AppMenuAction::hideOthers || item.action == AppMenuAction::showAll)
                action->setEnabled(false);
            QObject::connect(action, &QAction::triggered, this, [this, s, i] {
                const auto fresh = tavrix::buildAppMenu(menuState());
                performMenuAction(fresh[s].items[i]);
            });
        }
        // Checks and enabled states are read when the menu opens.
        QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu, s] {
            const auto fresh = tavrix::buildAppMenu(menuState());
            const QList<QAction*> actions = menu->actions();
            for (qsizetype i = 0; i < actions.size() && std::size_t(i) < fresh[s].items.size(); ++i) {
                const AppMenuItem& item = fresh[s].items[std::size_t(i)];
                if (item.isSeparator) continue;
                actions[i]->setChecked(item.checked);
                if (item.action != AppMenuAction::hideOthers && item.action != AppMenuAction::showAll)
                    actions[i]->setEnabled(item.enabled);
            }
        });
    }
    editor.setMenuBar(bar);
    themeMenuBar(editor);
}

void ShellWindowHost::performMenuAction(const AppMenuItem& item) {
    QWidget* focus = QApplication::focusWidget();
    auto editFocused = [&](const char* slot) {
        if (isTextView(focus)) QMetaObject::invokeMethod(focus, slot);
    };
    switch (item.action) {
    case AppMenuAction::openAbout: showAboutWindow(); break;
    case AppMenuAction::openSettings: showSettingsWindow(settingsTab(), std::nullopt, true); break;
    case AppMenuAction::hideApp:
        for (auto& [kind, w] : windows_)
            if (w) w->showMinimized();
        break;
    case AppMenuAction::hideOthers:
    case AppMenuAction::showAll: break;
    case AppMenuAction::quit: store_->send(UICommand::QuitApplication{}, false); break;
    case AppMenuAction::undo:
    case AppMenuAction::redo:
        if (!item.enabled) break;
        if (item.action == AppMenuAction::undo) store_->sendUndoRedo(UICommand::Undo{});
        else store_->sendUndoRedo(UICommand::Redo{});
        break;
    case AppMenuAction::cut: editFocused("cut"); break;
    case AppMenuAction::copy: editFocused("copy"); break;
    case AppMenuAction::paste: editFocused("paste"); break;
    case AppMenuAction::selectAll: editFocused("selectAll"); break;
    case AppMenuAction::selectTheme:
        if (item.theme) store_->setThemeMode(*item.theme);
        break;
    case AppMenuAction::toggleSpectrum: store_->toggleSpectrum(); break;
    case AppMenuAction::minimize:
        if (QWidget* active = QApplication::activeWindow()) active->showMinimized();
        break;
    case AppMenuAction::close:
        if (QWidget* active = QApplication::activeWindow()) active->close();
        break;
    }
}

bool ShellWindowHost::handleKeyboardCommand(KeyboardCommand command) {
    if (command == KeyboardCommand::none) return false;
    if (isRecordingHotKey && isRecordingHotKey()) return false;
    QWidget* key = QApplication::activeWindow();
    if (!key || !key->isVisible()) return false;
    // A pop-up's field (the numeric entry) has the keys while the window under it stays the key
    // window.
    const bool textFocused = isTextView(QApplication::focusWidget()) || isTextView(key->focusWidget());
    const bool isEditor = key == window(UIWindowKind::editor);
    switch (command) {
    case KeyboardCommand::undo:
    case KeyboardCommand::redo:
        if (textFocused || !isEditor || hasSheet(*key)) return false;
        if (command == KeyboardCommand::undo && store_->canUndo()) store_->sendUndoRedo(UICommand::Undo{});
        if (command == KeyboardCommand::redo && store_->canRedo()) store_->sendUndoRedo(UICommand::Redo{});
        return true;
    case KeyboardCommand::openSettings:
        if (hasSheet(*key)) return false;
        showSettingsWindow(settingsTab(), std::nullopt, true);
        return true;
    case KeyboardCommand::closeWindow:
        if (key == mixerPanel_) {
            closeMixerPanel();
            return true;
        }
        if (hasSheet(*key)) return false;
        key->close();
        return true;
    case KeyboardCommand::openProfileLibrary:
        if (textFocused || !isEditor || hasSheet(*key)) return false;
        store_->openProfileLibrary();
        return true;
    case KeyboardCommand::none: return false;
    }
    return false;
}

bool ShellWindowHost::handleKeyPress(QKeyEvent& event) {
    if (!keyboardCommandsInstalled_) return false;
    return handleKeyboardCommand(keyboardCommand(event));
}

KeyboardCommand ShellWindowHost::keyboardCommand(const QKeyEvent& event) const {
    KeyInput key;
    const int code = event.key();
    if (code >= 0x20 && code < 0x01000000) key.characters = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1).toStdString();
    if (event.nativeScanCode() != 0) key.physicalKey = event.nativeScanCode();
    const Qt::KeyboardModifiers mods = event.modifiers();
    key.command = mods.testFlag(Qt::ControlModifier);
    key.control = mods.testFlag(Qt::MetaModifier);
    key.option = mods.testFlag(Qt::AltModifier);
    key.shift = mods.testFlag(Qt::ShiftModifier);
    return classifyKeyboardCommand(key);
}

bool ShellWindowHost::handleMenuKeyPress(QKeyEvent& event) {
    if (!keyboardCommandsInstalled_) return false;
    const KeyboardCommand command = keyboardCommand(event);
    if (command != KeyboardCommand::openSettings && command != KeyboardCommand::closeWindow) return false;
    if (isRecordingHotKey && isRecordingHotKey()) return false;
    // The menu goes first, as after a choice, and the command acts on the window under it.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    return handleKeyboardCommand(command);
}

bool ShellWindowHost::eventFilter(QObject* watched, QEvent* event) {
    if (!store_ || !watched->isWidgetType()) return false;
    if (handleMixerEvent(watched, event)) return true;
    // An open menu holds the keyboard: Ctrl+, and Ctrl+W still reach the program.
    if (event->type() == QEvent::KeyPress && qobject_cast<QMenu*>(watched) && watched == QApplication::activePopupWidget() &&
        handleMenuKeyPress(*static_cast<QKeyEvent*>(event)))
        return true;
    // A key press is delivered to the focus widget and then up its parents: act on the first.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget() &&
        handleKeyPress(*static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::KeyPress && !QApplication::focusWidget() && qobject_cast<QWidget*>(watched)->isWindow() &&
        handleKeyPress(*static_cast<QKeyEvent*>(event)))
        return true;
    return false;
}

} // namespace tavrix
