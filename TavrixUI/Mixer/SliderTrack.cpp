/*
 * Turns Qt's mouse, key, focus and resize events, the overlay's scroll deltas and accessibility
 * requests into the virtual calls a subclass answers. Input that starts an action passes
 * acceptsInput first, and where a position or step is to be measured, syncGeometry then hands over
 * the current width. pressed_ marks a drag from the left press until endDrag, which both the
 * release and hiding the track reach.
 */
#include "TavrixUI/Mixer/SliderTrack.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tavrix {

namespace {

bool isFineModifier(Qt::KeyboardModifiers m) { return m & (Qt::ShiftModifier | Qt::AltModifier); }

} // namespace

QColor systemRedTint() { return QColor::fromRgbF(1.0f, 0.231f, 0.188f); }
QColor systemOrangeTint() { return QColor::fromRgbF(1.0f, 0.584f, 0.0f); }
QColor controlAccentTint() { return QColor::fromRgbF(0.0f, 0.478f, 1.0f); }

SliderTrack::SliderTrack(QWidget* parent) : QWidget(parent), overlay_(new ScrollWheelTrackOverlay(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The overlay is a child of this track, so the captured pointer stays valid for as long as the
    // overlay can call it.
    overlay_->onScrollDelta = [this](double delta, bool isPrecise, bool isFine) {
        if (!acceptsInput()) return;
        syncGeometry();
        scrollBy(delta, isPrecise, isFine);
    };
}

SliderTrack::~SliderTrack() = default;

void SliderTrack::setThemeMode(AppThemeMode mode) {
    if (themeMode_ == mode) return;
    themeMode_ = mode;
    refreshOverlay();
    update();
}

void SliderTrack::setReduceTransparency(bool on) {
    if (reduceTransparency_ == on) return;
    reduceTransparency_ = on;
    refreshOverlay();
    update();
}

ThemePalette SliderTrack::trackPalette() const { return {colorSchemeOf(*this), themeMode_, reduceTransparency_}; }

void SliderTrack::playHaptic(const TrackReport& report) {
    if (report.playsHaptic) playResetHaptic();
}

void SliderTrack::playResetHaptic() {
    // A shared player is borrowed: the track never deletes it, so its owner must keep it alive
    // while the track can play.
    HapticPlayer& player = sharedHaptics_ ? *sharedHaptics_ : ownHaptics_;
    player.performAlignment(dispatch::uptime());
}

void SliderTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !acceptsInput()) return QWidget::mousePressEvent(event);
    // Set before dragTo, so callbacks run by the first report already see isDragging() as true.
    // The width and the cleared steps must also be in place by then, as the press itself moves the
    // value.
    pressed_ = true;
    syncGeometry();
    forgetSteps();
    dragTo(event->position().x(), isFineModifier(event->modifiers()));
    event->accept();
}

void SliderTrack::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return QWidget::mouseMoveEvent(event);
    dragTo(event->position().x(), isFineModifier(event->modifiers()));
    event->accept();
}

void SliderTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    endDrag();
    event->accept();
}

void SliderTrack::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers press, release, double-click, release, so the first press has already run a
    // short drag before the reset. pressed_ stays false here, which makes further moves and the
    // last release fall through to QWidget.
    if (event->button() != Qt::LeftButton || !acceptsInput()) return QWidget::mouseDoubleClickEvent(event);
    forgetSteps();
    playResetHaptic();
    resetRequested();
    event->accept();
}

void SliderTrack::keyPressEvent(QKeyEvent* event) {
    int direction = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        direction = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        direction = +1;
        break;
    default:
        break;
    }
    // Other keys, and arrows while input is refused, go to QWidget, which ignores them so that a
    // parent can use them.
    if (direction == 0 || !acceptsInput()) return QWidget::keyPressEvent(event);
    syncGeometry();
    keyStep(direction, isFineModifier(event->modifiers()));
    event->accept();
}

void SliderTrack::focusInEvent(QFocusEvent* event) {
    refreshOverlay();
    update();
    QWidget::focusInEvent(event);
}

void SliderTrack::focusOutEvent(QFocusEvent* event) {
    forgetSteps();
    refreshOverlay();
    update();
    QWidget::focusOutEvent(event);
}

void SliderTrack::hideEvent(QHideEvent* event) {
    // A hidden track may never get its release; ending the drag here keeps the closing dragEnded
    // from being lost.
    endDrag();
    QWidget::hideEvent(event);
}

void SliderTrack::resizeEvent(QResizeEvent* event) {
    syncGeometry();
    QWidget::resizeEvent(event);
}

void SliderTrack::syncGeometry() {
    if (overlay_->geometry() != rect()) overlay_->setGeometry(rect());
    widthChanged(width());
}

void SliderTrack::accessibleSliderStep(int direction) {
    if (!acceptsInput()) return;
    syncGeometry();
    accessibleStep(direction);
}

void SliderTrack::accessibleSliderSetValue(double value) {
    if (!acceptsInput()) return;
    syncGeometry();
    // An absolute value does not build on earlier steps, so they are dropped before it is set;
    // accessibleSliderStep keeps them.
    forgetSteps();
    accessibleSet(value);
}

void SliderTrack::endDrag() {
    if (!pressed_) return;
    // Cleared before dragEnded, whose callback may hide the track: hideEvent then calls endDrag
    // again and returns at the check above, so a drag ends once.
    pressed_ = false;
    dragEnded();
}

} // namespace tavrix
