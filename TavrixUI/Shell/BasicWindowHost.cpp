/*
 * Keeps one top-level widget per window kind, plus the mixer panel, all showing a text summary of
 * the same store. attach must come first, because show, make and refreshContents use store_
 * without a null test. show makes a window when windows_ has none of that kind and otherwise
 * brings back the one it finds. Changes signalled by the bridge rewrite the labels through
 * refreshContents. A window goes away either by the user's close, which runs onUserClose, or by
 * closeWindow, which deletes it without a close event.
 */
#include "TavrixUI/Shell/BasicWindowHost.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/L10n.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Shell/EQStoreBridge.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Shell/WindowFrameTracker.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

class BasicWindow final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onUserClose;

protected:
    // The handler comes last because it drops the window from the host's map and asks for its
    // deletion; nothing here touches the window afterwards.
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (onUserClose) onUserClose();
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
    // Reached by a value the switch does not list; such a window would share the editor's saved
    // frame.
    return AppIdentity::mainWindowAutosaveName;
}

QSize defaultSize(UIWindowKind kind) {
    switch (kind) {
    case UIWindowKind::editor: return {980, 640};
    case UIWindowKind::onboarding: return {620, 520};
    case UIWindowKind::about: return {420, 360};
    default: return {640, 520};
    }
}

} // namespace

BasicWindowHost::BasicWindowHost(WindowFrameStore& frames) : frames_(frames) {}

void BasicWindowHost::attach(const std::shared_ptr<UIShellCore>& shell) {
    shell_ = shell;
    store_ = &shell->store();
    bridge_ = std::make_unique<EQStoreBridge>(store_->notifier);
    // The connection has no context object, so it lasts as long as the bridge, which this host
    // owns and resets in its destructor.
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, [this] { refreshContents(); });
}

BasicWindowHost::~BasicWindowHost() {
    destroyMixerPanel();
    // Deleting a widget in code sends no close event, so onUserClose does not run and cannot erase
    // from windows_ during this loop. An entry whose widget is already gone holds null, which
    // delete ignores.
    for (auto& [kind, w] : windows_) delete w.data();
    bridge_.reset();
}

std::string BasicWindowHost::titleOf(UIWindowKind kind) const {
    // A key without a translation is shown as the key itself.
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

QWidget* BasicWindowHost::window(UIWindowKind kind) const {
    auto it = windows_.find(kind);
    return it == windows_.end() ? nullptr : it->second.data();
}

QWidget* BasicWindowHost::make(UIWindowKind kind) {
    auto* w = new BasicWindow;
    // The host decides when the widget dies: deleteLater in onUserClose, or delete in closeWindow.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setWindowTitle(QString::fromStdString(titleOf(kind)));
    w->resize(defaultSize(kind));
    auto* layout = new QVBoxLayout(w);
    auto* label = new QLabel(w);
    // refreshContents finds the label by this name, in the windows and in the mixer panel alike.
    label->setObjectName("stateSummary");
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
    new WindowFrameTracker(*w, frames_, std::string(autosaveName(kind)));
    w->onUserClose = [this, kind] {
        // This runs inside the window's own closeEvent, so deletion has to wait for the event
        // loop. The map entry goes at once, so a show that follows makes a new window instead of
        // finding the dying one.
        if (QWidget* win = window(kind)) win->deleteLater();
        windows_.erase(kind);
        if (kind == UIWindowKind::editor) store_->isEditorOpen = false;
        if (auto shell = shell_) shell->scheduleIdleExit();
    };
    windows_[kind] = w;
    // The window must be in windows_ by now, since the refresh walks that map; this fills the
    // label before the window is first shown.
    refreshContents();
    return w;
}

// Builds the text once and puts it into each label that exists. The volume is stored as a
// fraction, so 0.5 is passed on as 50 percent.
void BasicWindowHost::refreshContents() {
    const std::string state = std::string("Equalizer: ") + (store_->isOn() ? "on" : "off") +
                              (store_->isBypassed() ? " (bypassed)" : "") + "\nPreset: " + store_->activePresetID() +
                              ", " + std::to_string(store_->preset().bands.size()) + " bands\nOutput: " +
                              store_->currentDeviceName() + ", " + fixedText(store_->currentSampleRate(), 0) +
                              " Hz\nMaster volume: " + fixedText(store_->masterVolume() * 100.0, 0) + " %";
    auto fill = [&](QWidget* w) {
        if (!w) return;
        if (auto* label = w->findChild<QLabel*>("stateSummary")) label->setText(QString::fromStdString(state));
    };
    for (auto& [kind, w] : windows_) fill(w);
    fill(mixerPanel_);
}

void BasicWindowHost::show(UIWindowKind kind) {
    if (auto shell = shell_) {
        // The idle exit is called off before the window is built, and closing the window by hand
        // schedules it again.
        shell->noteUIPresented();
        shell->cancelIdleExit();
    }
    QWidget* w = window(kind);
    if (!w) w = make(kind);
    if (kind == UIWindowKind::editor) store_->isEditorOpen = true;
    // showNormal also brings a minimized window back, which a plain show would leave minimized.
    w->showNormal();
    w->raise();
    w->activateWindow();
}

// closeWindow does not run onUserClose, so the editor flag and the idle exit are handled here.
// Both steps happen even when no editor window exists.
void BasicWindowHost::closeEQWindow() {
    closeWindow(UIWindowKind::editor);
    store_->isEditorOpen = false;
    if (auto shell = shell_) shell->scheduleIdleExit();
}

void BasicWindowHost::showSettingsWindow(SettingsTab, std::optional<std::string>, bool refreshLoginItemStatus) {
    if (refreshLoginItemStatus) store_->send(UICommand::RefreshLoginItemStatus{}, false);
    show(UIWindowKind::settings);
}

void BasicWindowHost::showOnboardingWindow(int64_t, bool isRecovery) {
    // The flag is set before show because make takes the title from titleOf. A window that already
    // exists keeps its old title through show, so the title is set again afterwards.
    onboardingRecovery_ = isRecovery;
    show(UIWindowKind::onboarding);
    setWindowTitle(UIWindowKind::onboarding, titleOf(UIWindowKind::onboarding));
}

void BasicWindowHost::closeWindow(UIWindowKind kind) {
    QWidget* w = window(kind);
    if (!w) return;
    // The frame has to be saved while the window still exists and has its geometry.
    if (auto* tracker = w->findChild<WindowFrameTracker*>()) tracker->saveNow();
    windows_.erase(kind);
    w->hide();
    delete w;
}

void BasicWindowHost::setWindowTitle(UIWindowKind kind, const std::string& title) {
    if (QWidget* w = window(kind)) w->setWindowTitle(QString::fromStdString(title));
}

bool BasicWindowHost::windowExists(UIWindowKind kind) const { return window(kind) != nullptr; }

bool BasicWindowHost::isWindowVisibleOrMiniaturized(UIWindowKind kind) const {
    QWidget* w = window(kind);
    return w && (w->isVisible() || w->isMinimized());
}

// Qt counts a minimized window, or one on another virtual desktop, as visible; hence the separate
// test for minimized.
bool BasicWindowHost::isEditorShownOnActiveSpace() const {
    QWidget* w = window(UIWindowKind::editor);
    return w && w->isVisible() && !w->isMinimized();
}

bool BasicWindowHost::isEditorKeyWindow() const {
    QWidget* w = window(UIWindowKind::editor);
    return w && w->isActiveWindow();
}

UIWindowRef BasicWindowHost::visibleWindow(UIWindowKind kind) const {
    QWidget* w = window(kind);
    return w && w->isVisible() ? w : nullptr;
}

void BasicWindowHost::applyEQWindowPinning(bool pinned) {
    QWidget* w = window(UIWindowKind::editor);
    if (!w) return;
    const bool wasVisible = w->isVisible();
    // Changing a window flag makes Qt hide the window, so one that was visible is shown again,
    // while a hidden one stays hidden.
    w->setWindowFlag(Qt::WindowStaysOnTopHint, pinned);
    if (wasVisible) w->show();
}

bool BasicWindowHost::isMixerPanelVisible() const {
    return mixerPanel_ && mixerPanel_->isVisible() && !mixerPanel_->isMinimized();
}

// Only builds the panel, hidden and unplaced; presentMixerPanel sizes, places and shows it. With a
// panel already there, nothing happens.
void BasicWindowHost::showMixerPanel(const IPCAnchorRect&) {
    if (mixerPanel_) return;
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel->setObjectName("mixerPanel");
    auto* layout = new QVBoxLayout(panel);
    auto* label = new QLabel(panel);
    label->setObjectName("stateSummary");
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
    mixerPanel_ = panel;
    refreshContents();
}

void BasicWindowHost::presentMixerPanel(const IPCAnchorRect& anchor) {
    if (!mixerPanel_) return;
    const int width = store_->popoverMode() == PopoverLayoutMode::compact ? 344 : 428;
    mixerPanel_->resize(width, 360);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The anchor's origin is the screen's bottom left.
        const QRect full = screen->geometry();
        const QRect avail = screen->availableGeometry();
        // Turns the bottom-left origin into Qt's top-left one. On a screen 1080 high, an anchor
        // with x 1000, y 1056 and size 24 by 24 has its top at 1080 - 1080 = 0. A compact panel
        // then gets x = 1000 + 12 - 172 = 840 and y = 0 + 24 + 4 = 28, before clamping.
        const double anchorTop = full.height() - (anchor.y + anchor.height);
        int x = static_cast<int>(std::lround(anchor.x + anchor.width / 2 - width / 2.0));
        int y = static_cast<int>(std::lround(anchorTop + anchor.height + 4));
        // The inner max keeps the upper bound from falling below the lower one when the panel is
        // larger than the available area; std::clamp is undefined for reversed bounds.
        x = std::clamp(x, avail.left(), std::max(avail.left(), avail.right() - width));
        y = std::clamp(y, avail.top(), std::max(avail.top(), avail.bottom() - mixerPanel_->height()));
        mixerPanel_->move(x, y);
    }
    store_->isPopoverOpen = true;
    mixerPanel_->show();
    mixerPanel_->raise();
    mixerPanel_->activateWindow();
}

// The panel is hidden but kept, so mixerPanelExists stays true and it can be presented again;
// destroyMixerPanel is what deletes it.
void BasicWindowHost::closeMixerPanel() {
    if (!mixerPanel_) return;
    mixerPanel_->hide();
    store_->isPopoverOpen = false;
    if (auto shell = shell_) shell->scheduleIdleExit();
}

void BasicWindowHost::updatePopoverMetrics(const IPCAnchorRect&) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        store_->popoverMetrics.updateVisibleHeight(screen->availableGeometry().height());
}

void BasicWindowHost::destroyMixerPanel() {
    if (!mixerPanel_) return;
    mixerPanel_->hide();
    delete mixerPanel_.data();
    mixerPanel_ = nullptr;
    store_->isPopoverOpen = false;
}

} // namespace tavrix
