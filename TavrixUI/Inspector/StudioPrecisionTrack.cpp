/*
 * Turns pointer, key, scroll and accessibility input on a slider into calls to its owner, and
 * paints the value the owner last set. Most input passes through StudioTrackGestures, which
 * returns a StudioTrackReports, and fire then plays the haptic and calls the owner's callbacks.
 * The track does not change its own value: the position moves when the owner answers with
 * setState. A drag spans several events, with its state in drag_, and it is closed by the release,
 * by hiding or by destruction.
 */
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"

#include <QAccessible>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Shift and Alt mean the same here; either one is enough.
bool isFineModifier(Qt::KeyboardModifiers mods) { return mods & (Qt::ShiftModifier | Qt::AltModifier); }

// Other keys are passed on as `other` rather than dropped, so the decision whether a key is
// handled stays with the gestures.
StudioTrackKey trackKey(int key) {
    switch (key) {
    case Qt::Key_Left: return StudioTrackKey::left;
    case Qt::Key_Right: return StudioTrackKey::right;
    case Qt::Key_Up: return StudioTrackKey::up;
    case Qt::Key_Down: return StudioTrackKey::down;
    default: return StudioTrackKey::other;
    }
}

} // namespace

StudioPrecisionTrack::StudioPrecisionTrack(HapticPlayer& haptics, QWidget* parent)
    : QWidget(parent), haptics_(haptics), overlay_(new ScrollWheelTrackOverlay(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // The platform's focus ring is turned off because paintTrack shows the focus itself, with a
    // tinted groove outline and thumb ring.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Pointer events arrive at the overlay first; without this filter the track would see no
    // presses or drags.
    overlay_->installEventFilter(this);
    overlay_->onScrollDelta = [this](double delta, bool isPrecise, bool isFine) {
        fire(StudioTrackGestures::scrolled(input(), delta, isPrecise, isFine));
    };
    // Applies the default state at once, so the height, the focus policy and the overlay's fields
    // are set before the owner's first call.
    setState(state_);
}

// A track destroyed mid-drag (its band row went with a snapshot) still closes the owner's undo
// transaction, or the core would keep it open.
StudioPrecisionTrack::~StudioPrecisionTrack() {
    // The overlay is a child and is deleted later, by the QWidget base destructor, when this
    // class's members are already gone. The drag is ended here while the callbacks still exist.
    overlay_->removeEventFilter(this);
    endDrag();
}

void StudioPrecisionTrack::endDrag() {
    // A drag that is cut short must not leave a pending reset behind, or the next ordinary release
    // would reset the value.
    resetOnRelease_ = false;
    fire(StudioTrackGestures::dragEnded(drag_));
}

void StudioPrecisionTrack::setState(const StudioTrackState& state) {
    if (stateApplied_ && state.drawsLike(state_)) {
        // The owner's scale may be a new function of the same values; keep it, draw nothing.
        state_ = state;
        return;
    }
    // Compared before state_ is overwritten, since the old compact flag is needed.
    const bool resized = state.compact != state_.compact;
    state_ = state;
    stateApplied_ = true;
    setFocusPolicy(state_.isDisabled ? Qt::NoFocus : Qt::StrongFocus);
    // A track disabled while it has the focus would otherwise go on receiving keys.
    if (state_.isDisabled && hasFocus()) clearFocus();
    overlay_->isDisabled = state_.isDisabled;
    overlay_->context = state_.scrollContext;
    // A default-constructed QColor is invalid, so an owner that sets no hover tint gets the
    // track's tint.
    overlay_->hoverTintColor = state_.hoverTint.isValid() ? state_.hoverTint : toQColor(state_.tint);
    setFixedHeight(int(std::ceil(metrics().trackHeight)));
    if (resized) updateGeometry();
    update();
    announceAccessibleValue();
}

StudioTrackMetrics StudioPrecisionTrack::metrics() const {
    return state_.compact ? StudioTrackMetrics::compact() : StudioTrackMetrics::regular();
}

StudioTrackInput StudioPrecisionTrack::input() const {
    StudioTrackInput in;
    in.normalizedValue = state_.normalizedValue;
    in.centerNormalized = state_.centerNormalized;
    in.isDisabled = state_.isDisabled;
    in.width = width();
    // Tells the gestures whether the owner handles steps and scrolls itself. It is read for each
    // input, so a callback may be set or cleared after construction.
    in.ownsSteps = bool(onStepKey);
    in.ownsScroll = bool(onScrollDelta);
    return in;
}

// The order matters: the start of a drag goes out before the change and the end goes out last, so
// an owner that opens a transaction on the start has it open for the value. Callbacks that are not
// set are skipped.
void StudioPrecisionTrack::fire(const StudioTrackReports& r) {
    if (r.dragStarted && onDragStateChanged) onDragStateChanged(true);
    if (r.playHaptic) haptics_.performAlignment(dispatch::uptime());
    if (r.changed && onChangeNormalized) onChangeNormalized(*r.changed);
    if (r.step && onStepKey) onStepKey(r.step->step, r.step->isFine);
    if (r.scroll && onScrollDelta) onScrollDelta(r.scroll->delta, r.scroll->isPrecise, r.scroll->isFine);
    if (r.reset && onReset) onReset();
    if (r.dragEnded && onDragStateChanged) onDragStateChanged(false);
}

void StudioPrecisionTrack::accessibleSliderStep(int step) {
    fire(StudioTrackGestures::accessibilityAdjusted(input(), step));
}

AccessibleSliderRange StudioPrecisionTrack::accessibleSliderRange() const {
    if (state_.accessibleScale) return state_.accessibleScale->range;
    return {state_.normalizedValue, 0, 1, StudioTrackGestures::accessibilityStep};
}

void StudioPrecisionTrack::accessibleSliderSetValue(double value) {
    if (state_.isDisabled) return;
    // With a scale the value is in the owner's unit and is mapped first; without one it is a
    // position already. The result is clamped, so a position of 1.3 lands at 1. Start, change and
    // end go out in one report, which leaves drag_ untouched.
    const double n = state_.accessibleScale ? state_.accessibleScale->toNormalized(value) : value;
    StudioTrackReports click;
    click.dragStarted = true;
    click.changed = std::clamp(n, 0.0, 1.0);
    click.dragEnded = true;
    fire(click);
}

QSize StudioPrecisionTrack::sizeHint() const { return {120, int(std::ceil(metrics().trackHeight))}; }

QSize StudioPrecisionTrack::minimumSizeHint() const {
    return {int(studioTrackMinimumWidth), int(std::ceil(metrics().trackHeight))};
}

// The scroll overlay lies over the whole track, so the pointer reaches the track through it.
bool StudioPrecisionTrack::eventFilter(QObject* watched, QEvent* event) {
    if (watched != overlay_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Returning false lets the overlay handle the event itself, which covers other buttons
        // here and plain hovering in the next test.
        if (event->type() != QEvent::MouseMove && mouse->button() != Qt::LeftButton) return false;
        if (event->type() == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton)) return false;
        // A disabled track swallows left presses and drags.
        if (state_.isDisabled) return true;
        // The overlay received the press, so the track has to take the focus explicitly for the
        // arrow keys to reach it.
        if (event->type() != QEvent::MouseMove) setFocus(Qt::MouseFocusReason);
        // Qt sends the double click in place of the second press, so it also starts a drag here.
        // The sequence is press, release, double click, release, and the reset waits for that last
        // release.
        if (event->type() == QEvent::MouseButtonDblClick) resetOnRelease_ = true;
        // The overlay has the same rectangle as the track, so its x coordinate needs no mapping.
        fire(StudioTrackGestures::dragChanged(drag_, input(), mouse->position().x(),
                                              isFineModifier(mouse->modifiers())));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        // There is no check for the disabled state, so a drag still closes if the owner disabled
        // the track meanwhile. The reset comes after the end and therefore falls outside the drag.
        fire(StudioTrackGestures::dragEnded(drag_));
        if (resetOnRelease_) {
            resetOnRelease_ = false;
            fire(StudioTrackGestures::doubleClicked(input()));
        }
        return true;
    }
    default:
        return false;
    }
}

void StudioPrecisionTrack::resizeEvent(QResizeEvent* event) {
    overlay_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void StudioPrecisionTrack::keyPressEvent(QKeyEvent* event) {
    const StudioTrackReports r =
        StudioTrackGestures::keyPressed(input(), trackKey(event->key()), isFineModifier(event->modifiers()));
    // Unhandled keys go to the base class, which ignores them so that a parent widget can use
    // them.
    if (!r.handled) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    fire(r);
}

void StudioPrecisionTrack::hideEvent(QHideEvent* event) {
    // A hidden track may not get the release, so the drag is closed here.
    endDrag();
    QWidget::hideEvent(event);
}

void StudioPrecisionTrack::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void StudioPrecisionTrack::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void StudioPrecisionTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!state_.isDisabled) {
        paintTrack(p);
        return;
    }
    // The whole track dims as one layer, so its parts do not show through each other.
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels: a 120 by 20 track at a ratio of 2 gets 240 by 40.
    // Setting the ratio on it lets paintTrack keep using the widget's coordinates.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn.
        QPainter lp(&layer);
        paintTrack(lp);
    }
    p.setOpacity(0.38);
    p.drawImage(QPointF(0, 0), layer);
}

void StudioPrecisionTrack::paintTrack(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = state_.palette;
    const bool dark = !palette.isLightAppearance();
    const bool focused = hasFocus();
    const StudioTrackMetrics m = metrics();
    const StudioTrackInput in = input();
    const double w = in.effectiveWidth();
    const double v = in.value();
    const double x = v * w;
    const double g = m.grooveHeight;
    const double d = m.thumbDiameter;
    const double midY = height() / 2.0;
    const QColor tint = toQColor(state_.tint);

    const QRectF groove(0, midY - g / 2, w, g);
    p.fillPath(capsulePath(groove, CapsuleEnds::halfHeight), toQColor(palette.trackGroove()));
    QColor grooveStroke = focused ? toQColor(state_.tint.opacity(0.8)) : toQColor(palette.panelStroke().opacity(0.65));
    p.strokePath(capsulePath(groove.adjusted(0.3, 0.3, -0.3, -0.3), CapsuleEnds::halfHeight), QPen(grooveStroke, focused ? 1.4 : 0.55));

    if (state_.centerNormalized) {
        // A centred track fills from the centre to the value. At a width of 200 with the centre at
        // 0.5, a value of 0.75 fills 100 to 150 and a value of 0.25 fills 50 to 100. Within half a
        // pixel of the centre just the mark is drawn.
        const double cx = std::clamp(*state_.centerNormalized, 0.0, 1.0) * w;
        if (std::abs(x - cx) > 0.5) p.fillPath(capsulePath(QRectF(std::min(x, cx), midY - g / 2, std::abs(x - cx), g), CapsuleEnds::halfHeight), tint);
        QPainterPath mark;
        mark.addRoundedRect(QRectF(cx - 0.7, midY - (g + 4) / 2, 1.4, g + 4), 0.75, 0.75);
        p.fillPath(mark, toQColor(palette.ink(0.46, 0.38)));
    } else if (v > StudioTrackGestures::arrivalWindow) {
        // A small value still gets a fill 0.45 of the thumb's diameter wide, which lies under the
        // thumb at the left end.
        const QRectF fill(0, midY - g / 2, std::max(x, 0.45 * d), g);
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        gradient.setColorAt(0, toQColor(state_.tint.opacity(0.75)));
        gradient.setColorAt(1, tint);
        p.fillPath(capsulePath(fill, CapsuleEnds::halfHeight), gradient);
    }

    // Keeps the whole thumb inside the track. With a width of 200 and a thumb of 16, its left edge
    // is at 0 for value 0, at 92 for 0.5 and at 184 for 1. If the track is narrower than the
    // thumb, the outer max holds it at 0.
    const QRectF thumb(std::max(0.0, std::min(x - d / 2, w - d)), midY - d / 2, d, d);
    const QPointF shadowCentre = thumb.center() + QPointF(0, 0.6);
    const double shadowRadius = d / 2 + 1.8;
    QRadialGradient shadow(shadowCentre, shadowRadius);
    const QColor shade = toQColor(PaletteColor::black(dark ? 0.42 : 0.22));
    QColor shadeEdge = shade;
    shadeEdge.setAlphaF(0);
    shadow.setColorAt(0, shade);
    // The shadow is solid up to the thumb's radius and fades over the last 1.8. For a thumb of 16
    // this stop is 8 / 9.8, about 0.82.
    shadow.setColorAt(d / 2 / shadowRadius, shade);
    shadow.setColorAt(1, shadeEdge);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(shadowCentre, shadowRadius, shadowRadius);
    p.setBrush(Qt::white);
    p.drawEllipse(thumb);
    const QColor ring = focused ? toQColor(state_.tint.opacity(0.92)) : toQColor(PaletteColor::black(dark ? 0.12 : 0.18));
    const double ringWidth = focused ? 1.5 : 0.65;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring, ringWidth));
    // Inset by half the pen's width, so the thicker focus ring grows inwards and the thumb keeps
    // its size.
    p.drawEllipse(thumb.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
}

} // namespace tavrix
