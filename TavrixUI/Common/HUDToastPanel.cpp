/*
 * Owns a frameless top-level window that hosts the toast view and lets input pass through.
 * Positions go through the optional converters between the program's screen rectangles and Qt's.
 * The window's form is worked out again on each frame change and before each showing. Once closed,
 * the window is not rebuilt, and later calls do nothing or return empty values.
 */
#include "TavrixUI/Common/HUDToastPanel.hpp"

#include "TavrixUI/Common/HUDToastRootView.hpp"
#include "TavrixUI/Common/RoundedWindowForm.hpp"

#include <QVBoxLayout>
#include <QWidget>

namespace tavrix {

HUDToastPanel::HUDToastPanel(HUDToastState& state, ToToolkit toToolkit, FromToolkit fromToolkit,
                             HasTranslucency hasTranslucency)
    : toToolkit_(std::move(toToolkit)), fromToolkit_(std::move(fromToolkit)),
      hasTranslucency_(std::move(hasTranslucency)) {
    // Created without a parent, so no other widget deletes it; close() does.
    auto* w = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    w->setObjectName("hudToastPanel");
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    root_ = new HUDToastRootView(state, w);
    layout->addWidget(root_);
    // A starting size that holds until setFrame() gives the real one.
    w->resize(320, 58);
    window_ = w;
}

HUDToastPanel::~HUDToastPanel() { close(); }

ScreenRect HUDToastPanel::fittingSize() {
    if (!root_) return {};
    const QSize s = root_->sizeHint();
    return {0, 0, double(s.width()), double(s.height())};
}

void HUDToastPanel::setFrame(const ScreenRect& frame) {
    if (!window_) return;
    // Without a converter the coordinates are cut to whole numbers: 10.9 becomes 10.
    window_->setGeometry(toToolkit_ ? toToolkit_(frame) : QRect(int(frame.x), int(frame.y), int(frame.width), int(frame.height)));
    applyWindowForm();
    // Paints at once instead of waiting for the event loop, so the new frame does not show old
    // content.
    window_->repaint();
}

ScreenRect HUDToastPanel::frame() const {
    if (!window_) return {};
    const QRect g = window_->geometry();
    return fromToolkit_ ? fromToolkit_(g) : ScreenRect{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

bool HUDToastPanel::isVisible() const { return window_ && window_->isVisible(); }

void HUDToastPanel::setAlpha(double alpha) {
    alpha_ = alpha;
    if (window_) window_->setWindowOpacity(alpha);
}

void HUDToastPanel::orderFront() {
    if (!window_) return;
    applyWindowForm();
    window_->show();
    window_->raise();
}

void HUDToastPanel::orderOut() {
    if (window_) window_->hide();
}

void HUDToastPanel::close() {
    if (!window_) return;
    window_->hide();
    // Deleting the window also deletes the root view, its child, so both pointers are cleared. A
    // second call, such as the destructor's after an explicit close, returns early.
    delete window_.data();
    window_ = nullptr;
    root_ = nullptr;
}

void HUDToastPanel::setAppearance(AppThemeMode) {
    // The mode itself is not used; the view is only asked to repaint.
    if (root_) root_->update();
}

void HUDToastPanel::applyWindowForm() {
    // With no callback given, translucency is assumed.
    const bool opaque = hasTranslucency_ && !hasTranslucency_();
    root_->setOpaqueWindow(opaque);
    // The layout puts the root view at the window's origin, so its capsule is the window's.
    if (opaque) root_->resize(window_->size());
    // Read after the resize, because the layout may not have sized the view yet. Half the height
    // as radius gives round ends: 58 high gives 29.
    const QRectF capsule = root_->capsuleRect();
    applyRoundedWindowForm(*window_, capsule, capsule.height() / 2, opaque);
}

void HUDToastPanel::invalidateShadow() {
    if (window_) window_->update();
}

} // namespace tavrix
