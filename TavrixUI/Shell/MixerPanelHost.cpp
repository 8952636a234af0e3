/*
 * Builds the mixer popover, places it by an anchor rectangle and hides it when the user clicks
 * elsewhere or presses Escape. attach has to come before show, present or close, which use the
 * store. show creates the panel hidden, present themes, places and shows it, close hides it, and
 * destroy deletes it. Later size changes go through setNeedsRefit, which defers the work to the
 * main queue, where runQueuedRefit measures the content again and uses the last anchor given to
 * present.
 */
#include "TavrixUI/Shell/MixerPanelHost.hpp"

#include "Platform/Dispatch/MainQueue.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/WindowContentRegistry.hpp"
#include "TavrixUI/Common/WindowRootView.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Shell/QtScreens.hpp"
#include "TavrixUI/Shell/ShellSurfaces.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace tavrix {

namespace {

constexpr double panelRadius = 14;

// A frameless window has no rounded corners of its own, so the background is translucent and a
// mask cuts the shape.
class MixerPopoverPanel final : public QWidget {
public:
    MixerPopoverPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setObjectName("mixerPanel");
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    double radius = panelRadius;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        // The mask is a fixed region that does not follow the widget's size, so each resize has to
        // build it anew.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

} // namespace

MixerPanelHost::MixerPanelHost(WindowContentRegistry& contents, const std::function<ScreenSet()>& screens,
                               UIWindowHost& windows)
    : contents_(contents), screens_(screens), windows_(windows) {}

MixerPanelHost::~MixerPanelHost() { destroy(); }

void MixerPanelHost::attach(EQStore& store, const std::shared_ptr<UIShellCore>& shell) {
    store_ = &store;
    shell_ = shell;
}

bool MixerPanelHost::isVisible() const { return panel_ && panel_->isVisible() && !panel_->isMinimized(); }

bool MixerPanelHost::isMenuPresenting() { return PillMenuState::shared().isPresentingPillMenu; }

WindowRootView* MixerPanelHost::rootView() const { return shellRootView(panel_); }

// The store reports the showing to the core and starts or stops the meter timers.
void MixerPanelHost::setPopoverOpen(bool open) {
    // close comes here even when the panel is already hidden; this test keeps a repeated close
    // from reaching the store again.
    if (store_->isPopoverOpen() == open) return;
    store_->setPopoverOpen(open);
}

void MixerPanelHost::applyTheme() {
    applyControlColors(*store_);
    if (panel_) applySurfaceTheme(*panel_, *store_, this, true, panelRadius);
}

// The width comes from the layout mode and the height from the content at that width, since
// wrapped content grows taller as it narrows. Content without such a rule gives its size hint, and
// without content the height is 240.
PanelSize MixerPanelHost::panelSize(PopoverLayoutMode mode) const {
    const int width = int(mixerPanelWidth(mode));
    if (!content_) return {double(width), 240};
    const double fitting = content_->hasHeightForWidth() ? content_->heightForWidth(width)
                                                         : content_->sizeHint().height();
    return mixerPanelSize(mode, fitting, panel_ ? panel_->height() : 0);
}

void MixerPanelHost::show(const IPCAnchorRect& anchor) {
    if (panel_) return;
    auto* panel = new MixerPopoverPanel;
    WindowContentContext context{*store_, QStringLiteral("Mixer")};
    context.windows = &windows_;
    QWidget* content = contents_.makeMixerPanel(context);
    content_ = content;
    installShellSurface(*panel, content, *store_, this, true, panelRadius);
    // panel_ and content_ are both set before panelSize runs, which reads them for the fitting
    // height and the present one.
    panel_ = panel;
    const PopoverLayoutMode mode = store_->popoverMode();
    refit_.didSize(mode);
    panel->setGeometry(toQtRect(mixerPanelFrame(panelSize(mode), anchor, screens_())));
}

void MixerPanelHost::present(const IPCAnchorRect& anchor) {
    // Stored even when there is no panel to show, because refits and screen changes place the
    // panel by this rectangle.
    lastAnchorRect_ = anchor;
    if (!panel_ || !content_) return;
    applyTheme();
    setPopoverOpen(true);
    const PopoverLayoutMode mode = store_->popoverMode();
    // The layout mode may have changed while the panel was hidden. The width is corrected before
    // panelSize reads the panel, and a difference of one pixel is left alone.
    if (refit_.needsWidthFix(mode)) {
        const int width = int(mixerPanelWidth(mode));
        if (std::abs(panel_->width() - width) > 1) panel_->resize(width, panel_->height());
        refit_.didSize(mode);
    }
    panel_->setGeometry(toQtRect(mixerPanelFrame(panelSize(mode), anchor, screens_())));
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    panel_->setFocus(Qt::OtherFocusReason);
    if (QWindow* handle = panel_->windowHandle()) {
        // present can run many times on the same native window; dropping the earlier connection
        // first keeps one screen change from running the lambda several times.
        QObject::disconnect(handle, &QWindow::screenChanged, this, nullptr);
        QObject::connect(handle, &QWindow::screenChanged, this, [this] {
            updateMetrics(lastAnchorRect_);
            setNeedsRefit();
        });
    }
    setNeedsRefit();
}

void MixerPanelHost::close() {
    if (panel_) panel_->hide();
    setPopoverOpen(false);
    if (auto shell = shell_) shell->scheduleIdleExit();
}

void MixerPanelHost::updateMetrics(const IPCAnchorRect& anchor) {
    const ScreenSet set = screens_();
    // When no screen matches the anchor, the previous visible height stays.
    if (const ScreenInfo* screen = screenForAnchor(set, anchor))
        store_->popoverMetrics().updateVisibleHeight(screen->visibleFrame.height);
}

void MixerPanelHost::setNeedsRefit() {
    // Tells the parent layout that the content's size hint may have changed, so the later
    // measurement does not rest on a cached one.
    if (content_) content_->updateGeometry();
    if (!refit_.requestRefit(isVisible())) return;
    // The host may be destroyed before the queued block runs; the guarded pointer is null by then
    // and the block does nothing.
    QPointer<MixerPanelHost> weak(this);
    dispatch::MainQueue::queue().async([weak] {
        if (weak) weak->runQueuedRefit();
    });
}

void MixerPanelHost::runQueuedRefit() {
    // Comes before the early returns, so the queued request is marked as begun even if the panel
    // was hidden in the meantime.
    refit_.beginQueuedRefit();
    if (!isVisible() || !content_) return;
    const PopoverLayoutMode mode = store_->popoverMode();
    const PanelSize size = panelSize(mode);
    refit_.didSize(mode);
    // A size this small is not applied, and the panel keeps its present frame.
    if (size.width <= 100 || size.height <= 80) return;
    const ScreenRect frame = mixerPanelFrame(size, lastAnchorRect_, screens_());
    if (frame.differsFrom(toScreenPoints(panel_->geometry()), 1)) panel_->setGeometry(toQtRect(frame));
}

void MixerPanelHost::destroy() {
    if (!panel_) return;
    panel_->hide();
    delete panel_.data();
    // Both pointers are cleared before the store hears of the closing, so anything that reacts to
    // it finds no panel.
    panel_ = nullptr;
    content_ = nullptr;
    if (store_) setPopoverOpen(false);
}

ScreenRect MixerPanelHost::targetVisibleFrame() const {
    const ScreenSet set = screens_();
    const ScreenInfo* panelScreen = nullptr;
    if (panel_) {
        // The panel belongs to the screen that holds its centre, so one straddling two screens
        // counts for the side with its middle. With no panel or no match the pointer stays null.
        // It points into set, which must outlive its use.
        const ScreenRect panel = toScreenPoints(panel_->geometry());
        for (const ScreenInfo& s : set.screens)
            if (s.frame.contains(panel.centre())) panelScreen = &s;
    }
    return preferredWindowVisibleFrame(set, panelScreen);
}

// Returns true only for an Escape it has used. A press outside closes the panel but still returns
// false, so the clicked widget gets its press too.
bool MixerPanelHost::handleEvent(QObject* watched, QEvent* event) {
    if (!isVisible() || isMenuPresenting()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        QWidget* w = widget->window();
        // A window whose parent lies in the panel, such as a dialog opened from it, counts as
        // inside; the check goes one level up.
        QWidget* parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        if (w != panel_ && parent != panel_) close();
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != panel_) return false;
        // An open popup or a visible child window gets Escape first; the panel closes on a later
        // press, once they are gone.
        if (QApplication::activePopupWidget()) return false;
        for (const QWidget* child : panel_->findChildren<QWidget*>())
            if (child->isWindow() && child->isVisible()) return false;
        close();
        return true;
    }
    return false;
}

} // namespace tavrix
