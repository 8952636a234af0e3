/*
 * Draws a slider filled from its left edge up to the amount, with the knob on top, from the layout
 * its model computes. The amount and the text read out for it arrive separately, through setValue
 * and setAccessibilityValueText, and each announces on its own. Input reaches the callbacks
 * through the two base classes.
 */
#include "TavrixUI/Mixer/TactileIntensityTrack.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"

#include <QLinearGradient>
#include <QPainter>

namespace tavrix {

TactileIntensityTrack::TactileIntensityTrack(QWidget* parent) : ReportingTrack(parent) {
    setFixedHeight(16);
    scrollOverlay()->hoverTintColor = controlAccentTint();
}

void TactileIntensityTrack::setValue(double value) {
    // An equal value returns early, without a repaint or an announcement. The text announced is
    // the one last set, not one formed from this number.
    if (model_.value() == value) return;
    model_.setValue(value);
    update();
    announceAccessibleValue();
}

void TactileIntensityTrack::setAccents(const PaletteColor& start, const PaletteColor& end) {
    accentStart_ = start;
    accentEnd_ = end;
    update();
}

void TactileIntensityTrack::setHoverTint(const QColor& tint) { scrollOverlay()->hoverTintColor = tint; }

void TactileIntensityTrack::setScrollContext(ScrollWheelTargetContext context) { scrollOverlay()->context = context; }

void TactileIntensityTrack::paintEvent(QPaintEvent*) {
    model_.setWidth(width());
    const ThemePalette palette = trackPalette();
    const bool dark = !palette.isLightAppearance();
    const auto l = model_.layout();
    const double midY = height() / 2.0;
    const double gh = TactileIntensityTrackModel::grooveHeight;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF groove(0, midY - gh / 2, l.width, gh);
    fillCapsule(p, groove, toQColor(palette.trackGroove()));
    if (hasFocus()) strokeCapsule(p, groove, accentEnd_.opacity(0.8), 1.5);
    if (l.hasFill) {
        const QRectF fill(0, groove.top(), l.fillWidth, gh);
        // The gradient spans the fill, not the groove, so the end colour is reached at the fill's
        // right edge at whatever amount: a fill 90 wide in a 180 groove ends in it at 90.
        QLinearGradient g(fill.topLeft(), fill.topRight());
        g.setColorAt(0, toQColor(accentStart_));
        g.setColorAt(1, toQColor(accentEnd_));
        fillCapsule(p, fill, g);
    }

    // The shadow's radius and offset stay at KnobLook's defaults, 1.8 and 0.6.
    KnobLook knob;
    knob.outline = hasFocus() ? accentEnd_.opacity(0.9) : PaletteColor::black(dark ? 0.12 : 0.18);
    knob.outlineWidth = hasFocus() ? 1.5 : 0.7;
    knob.shadow = PaletteColor::black(dark ? 0.42 : 0.22);
    const double d = TactileIntensityTrackModel::knobDiameter;
    drawKnob(p, QRectF(l.knobLeft, midY - d / 2, d, d), knob);
}

} // namespace tavrix
