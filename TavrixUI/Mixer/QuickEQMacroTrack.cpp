/*
 * Draws a slider whose fill, centre tick and knob stand where the model's layout puts them. Input
 * takes another path: SliderTrack turns events into calls that ReportingTrack passes to the model,
 * and the model's reports go out through the callbacks. The gain comes back in through setDB,
 * which calls none of them, so an owner can feed a reported value straight back without a loop.
 */
#include "TavrixUI/Mixer/QuickEQMacroTrack.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"

#include <QPainter>

namespace tavrix {

QuickEQMacroTrack::QuickEQMacroTrack(QWidget* parent) : ReportingTrack(parent) {
    setFixedHeight(16);
    scrollOverlay()->hoverTintColor = controlAccentTint();
}

void QuickEQMacroTrack::setDB(double db) {
    // An unchanged gain costs no repaint and no announcement. The model takes the new one before
    // the announcement because accessibleSliderValue reads its text from the model.
    if (model_.db() == db) return;
    model_.setValue(db);
    update();
    announceAccessibleValue();
}

void QuickEQMacroTrack::setTint(const PaletteColor& tint) {
    tint_ = tint;
    update();
}

void QuickEQMacroTrack::setHoverTint(const QColor& tint) { scrollOverlay()->hoverTintColor = tint; }

void QuickEQMacroTrack::setScrollContext(ScrollWheelTargetContext context) { scrollOverlay()->context = context; }

void QuickEQMacroTrack::paintEvent(QPaintEvent*) {
    // The layout is measured from the model's width, so the width goes in first.
    model_.setWidth(width());
    const ThemePalette palette = trackPalette();
    const bool dark = !palette.isLightAppearance();
    const auto l = model_.layout();
    const double midY = height() / 2.0;
    const double gh = QuickEQMacroTrackModel::grooveHeight;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF groove(0, midY - gh / 2, l.width, gh);
    fillCapsule(p, groove, toQColor(palette.trackGroove()));
    if (hasFocus()) strokeCapsule(p, groove, tint_.opacity(0.75), 1.5);
    if (l.hasFill) fillCapsule(p, QRectF(l.fillLeft, groove.top(), l.fillWidth, gh), toQColor(tint_));
    const double th = QuickEQMacroTrackModel::tickHeight;
    // Half of the 1.4 width is taken off centreX so the tick straddles the centre. It comes after
    // the fill, which would cover it, and before the knob, which hides it near 0 dB.
    drawTick(p, QRectF(l.centreX - 0.7, midY - th / 2, 1.4, th), palette.ink(0.46, 0.38));

    KnobLook knob;
    knob.outline = hasFocus() ? tint_.opacity(0.85) : PaletteColor::black(dark ? 0.1 : 0.18);
    knob.outlineWidth = hasFocus() ? 1.5 : 0.7;
    knob.shadow = PaletteColor::black(dark ? 0.42 : 0.22);
    knob.shadowRadius = 1.6;
    knob.shadowOffsetY = 0.5;
    const double d = QuickEQMacroTrackModel::knobDiameter;
    drawKnob(p, QRectF(l.knobLeft, midY - d / 2, d, d), knob);
}

} // namespace tavrix
