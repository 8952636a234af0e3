/*
 * Turns frames of the meter model into two small drawings. A notice from the model reaches a
 * view's refresh() through its MeterSubscription; refresh() works out a new look from the frame,
 * the view's settings and its width, and stops when that equals the look already held. Otherwise
 * it stores the look and asks for a repaint, limited to what the old and new bars cover where that
 * is enough. The paint handlers read the stored look and never the model, so whatever the look
 * depends on has to pass through refresh() first.
 */
#include "TavrixUI/Mixer/MixerMeterViews.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrix {

// Given the model it already follows, it returns false and keeps the callback subscribed earlier;
// the new onFrame is dropped. Null only ends the old subscription, which is how the destructor
// uses it.
bool MeterSubscription::follow(MixerMeterModel* meters, std::function<void()> onFrame) {
    if (meters_ == meters) return false;
    // The token belongs to the old model's notifier, so it is handed back before meters_ is
    // replaced; the old model must still be alive at this point.
    if (meters_) meters_->notifier.unsubscribe(token_);
    meters_ = meters;
    token_ = 0;
    if (meters_) token_ = meters_->notifier.subscribe([onFrame = std::move(onFrame)](const PublishedField&) { onFrame(); });
    return true;
}

AppMiniMeterView::AppMiniMeterView(QWidget* parent) : QWidget(parent), scheme_(colorSchemeOf(*this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleNameIfChanged(*this, QString());
    setFixedHeight(3);
}

void AppMiniMeterView::setMeters(MixerMeterModel* meters) {
    // Refreshes at once on a change of model, so the bar does not hold the last model's level
    // until the next notice.
    if (meters_.follow(meters, [this] { refresh(); })) refresh();
}

void AppMiniMeterView::setAppKey(std::string appKey) {
    appKey_ = std::move(appKey);
    refresh();
}

void AppMiniMeterView::setMuted(bool muted) {
    muted_ = muted;
    refresh();
}

void AppMiniMeterView::setCompact(bool compact) {
    compact_ = compact;
    refresh();
}

void AppMiniMeterView::setTheme(AppThemeMode mode, bool reduceTransparency) {
    themeMode_ = mode;
    reduceTransparency_ = reduceTransparency;
    scheme_ = colorSchemeOf(*this);
    refresh();
    // The groove's colour is the theme's, not the look's.
    update();
}

void AppMiniMeterView::setBackdrop(std::vector<QColor> fills) {
    if (fills == backdrop_) return;
    backdrop_ = std::move(fills);
    // Qt paints nothing beneath an opaque widget, so paintEvent() must then cover the whole rect,
    // which the solid fills do. An empty list has to clear the flag again.
    setAttribute(Qt::WA_OpaquePaintEvent, !backdrop_.empty());
    update();
}

ThemePalette AppMiniMeterView::palette() const { return {scheme_, themeMode_, reduceTransparency_}; }

void AppMiniMeterView::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::ParentChange: {
        const ColorScheme scheme = colorSchemeOf(*this);
        // These events often leave the scheme as it was, as when a window is merely activated; the
        // comparison keeps them from repainting the meter.
        if (scheme != scheme_) {
            scheme_ = scheme;
            refresh();
            update();
        }
        break;
    }
    default: break;
    }
    QWidget::changeEvent(event);
}

void AppMiniMeterView::refresh() {
    const MixerMeterFrame& frame = meters_.frame();
    const AppMiniMeterLook next = appMiniMeterLook(frame, appKey_, muted_, width(), compact_, palette());
    if (next == look_) return;
    // Past the longer of the two bars and their glow the groove stays as it was.
    const bool barOnly = next.height == look_.height && next.grooveOpacity == look_.grooveOpacity &&
                         next.viewOpacity == look_.viewOpacity;
    // Measured before look_ is replaced, so that a shrinking bar is wiped too: from 80 px to 50 px
    // the strip is 80 + 3 = 83 px wide.
    const double reach = std::max(next.barWidth, look_.barWidth);
    look_ = next;
    ++repaintRequests_;
    if (barOnly)
        update(QRect(0, 0, int(std::ceil(reach)) + 3, height()));
    else
        update();
}

// The look is computed for width(), so a new width needs a new look.
void AppMiniMeterView::resizeEvent(QResizeEvent*) { refresh(); }

void AppMiniMeterView::paintEvent(QPaintEvent*) {
    const ThemePalette pal = palette();
    QPainter p(this);
    // Drawn before the opacity is set: the backdrop must stay solid even when the view itself is
    // faded.
    for (const QColor& fill : backdrop_) p.fillRect(rect(), fill);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look_.viewOpacity);
    const QRectF groove(0, (height() - look_.height) / 2, width(), look_.height);
    groove_.fill(p, groove, toQColor(pal.trackGroove().opacity(look_.grooveOpacity)));
    if (!look_.isActive()) return;
    const QRectF bar(0, groove.top(), look_.barWidth, look_.height);
    // The glow: the bar's end colour spread a little round it.
    QColor glow = toQColor(look_.endColor);
    glow.setAlphaF(float(look_.glowOpacity * 0.5));
    fillCapsule(p, bar.adjusted(-1, -0.5, 1, 0.5), glow, capsule_);
    QLinearGradient g(bar.topLeft(), bar.topRight());
    // The gradient spans the bar and not the groove, so a short bar also runs through all three
    // colours.
    g.setColorAt(0, toQColor(pal.accentGreen().opacity(0.92)));
    g.setColorAt(0.5, toQColor(pal.accentBlue()));
    g.setColorAt(1, toQColor(look_.endColor));
    fillCapsule(p, bar, g, capsule_);
}

MasterStereoShimmerOverlay::MasterStereoShimmerOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MasterStereoShimmerOverlay::setMeters(MixerMeterModel* meters) {
    if (meters_.follow(meters, [this] { refresh(); })) refresh();
}

void MasterStereoShimmerOverlay::setMuted(bool muted) {
    muted_ = muted;
    refresh();
}

void MasterStereoShimmerOverlay::setLightAppearance(bool light) {
    // The appearance only changes the opacities chosen in paintEvent(), not the look, so refresh()
    // would see no difference; the repaint is asked for directly.
    if (light_ == light) return;
    light_ = light;
    update();
}

namespace {

constexpr double shimmerBarLeft = 7, shimmerBarHeight = 2, shimmerBarSpacing = 2.5;

// Where a look's bars lie, with a pixel for their antialiased edges: a frame repaints only the
// bars it takes away and draws, not the track and knob beneath the rest of the overlay.
QRect shimmerBarsRect(const StereoShimmerLook& look, int height) {
    // A hidden look gives a null rect, which adds nothing when refresh() unites it with the other
    // one.
    if (!look.isVisible) return {};
    const double h = 2 * shimmerBarHeight + shimmerBarSpacing;
    // With bars 30 and 24 px wide in a height of 20, h is 6.5 and the top 6.75; aligned outwards
    // that is 7, 6, 30 by 8, and with the margin 6, 5, 32 by 10.
    return QRectF(shimmerBarLeft, (height - h) / 2, std::max(look.topWidth, look.bottomWidth), h)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

} // namespace

void MasterStereoShimmerOverlay::refresh() {
    const MixerMeterFrame& frame = meters_.frame();
    const StereoShimmerLook next = stereoShimmerLook(frame, muted_, width());
    if (next == look_) return;
    // Taken while look_ is still the old one, or the tail of a bar that gets shorter would stay on
    // screen.
    const QRect before = shimmerBarsRect(look_, height());
    look_ = next;
    ++repaintRequests_;
    update(before | shimmerBarsRect(look_, height()));
}

void MasterStereoShimmerOverlay::resizeEvent(QResizeEvent*) { refresh(); }

void MasterStereoShimmerOverlay::paintEvent(QPaintEvent*) {
    if (!look_.isVisible) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // No clip to the fill's rounded ends: the bars, 7 px in and at most 11 px short of the end
    // about the middle rows, lie wholly inside them.
    const double barHeight = shimmerBarHeight, spacing = shimmerBarSpacing;
    // The pair is centred: in a height of 20 the upper bar starts at 6.75 and the lower at 11.25.
    // shimmerBarsRect() uses the same constants, so the repainted area follows when they change.
    const double top = (height() - (2 * barHeight + spacing)) / 2;
    auto bar = [&](double y, double w, double from, double to) {
        const QRectF r(shimmerBarLeft, y, w, barHeight);
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(from)));
        g.setColorAt(1, QColor::fromRgbF(1, 1, 1, float(to)));
        fillCapsule(p, r, g, capsule_);
    };
    bar(top, look_.topWidth, 0.10, light_ ? 0.56 : 0.42);
    bar(top + barHeight + spacing, look_.bottomWidth, 0.08, light_ ? 0.48 : 0.34);
}

} // namespace tavrix
