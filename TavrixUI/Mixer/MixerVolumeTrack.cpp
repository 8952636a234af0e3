/*
 * Draws a horizontal volume slider from the geometry its model computes: groove, fill, a tick at
 * unity and the knob. The row feeds values through setVolume(), which updates the model and then
 * the scroll overlay's tint, the picture and the accessible value. paintEvent() gives the model
 * the current width before it asks for the layout.
 */
#include "TavrixUI/Mixer/MixerVolumeTrack.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"

#include <QLinearGradient>
#include <QPainter>

namespace tavrix {

MixerVolumeTrack::MixerVolumeTrack(QWidget* parent) : ReportingTrack(parent) {
    scrollOverlay()->context = ScrollWheelTargetContext::insideVerticalScrollView;
    setFixedHeight(17);
    refreshOverlay();
}

// An unchanged value returns at once, so feeding the same volume repeatedly causes neither a
// repaint nor an announcement. The overlay is refreshed after the model because its tint is read
// from there.
void MixerVolumeTrack::setVolume(double volume, bool isMuted) {
    if (model_.volume() == volume && model_.isMuted() == isMuted) return;
    model_.setValue(volume, isMuted);
    refreshOverlay();
    update();
    announceAccessibleValue();
}

void MixerVolumeTrack::setCompact(bool compact) {
    compact_ = compact;
    model_.setCompact(compact);
    // These heights must match the ones in sizeHint().
    setFixedHeight(compact ? 15 : 17);
    update();
}

QString MixerVolumeTrack::accessibleSliderValue() const {
    return QString::fromStdString(model_.accessibilityValue(mutedValueText_.toStdString()));
}

// Muted wins over boosting: a muted track at 150 percent gets the red tint, not the orange one.
void MixerVolumeTrack::refreshOverlay() {
    scrollOverlay()->hoverTintColor = model_.isMuted()       ? systemRedTint()
                                      : model_.isBoosting() ? systemOrangeTint()
                                                            : controlAccentTint();
}

void MixerVolumeTrack::paintEvent(QPaintEvent*) {
    // Has to come before layout(), whose positions depend on the width.
    model_.setWidth(width());
    const ThemePalette palette = trackPalette();
    const bool dark = !palette.isLightAppearance();
    const auto l = model_.layout();
    const double midY = height() / 2.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF groove(0, midY - l.grooveHeight / 2, l.width, l.grooveHeight);
    fillCapsule(p, groove, toQColor(palette.trackGroove()));
    if (hasFocus()) strokeCapsule(p, groove, palette.accentBlue().opacity(0.75), 1.5);

    if (l.fillWidth > 0) {
        const QRectF fill(0, groove.top(), l.fillWidth, l.grooveHeight);
        if (model_.isBoosting()) {
            QLinearGradient g(fill.topLeft(), fill.topRight());
            g.setColorAt(0, toQColor(palette.accentBlue()));
            // The stop is a fraction of the fill, not of the groove. The fill stays blue up to it
            // and only then turns towards orange.
            g.setColorAt(l.gradientUnityStop, toQColor(palette.accentBlue()));
            g.setColorAt(1, toQColor(palette.accentOrange()));
            fillCapsule(p, fill, g);
        } else {
            fillCapsule(p, fill, toQColor(palette.accentBlue()));
        }
    }

    // The tick is 4.5 points taller than the groove and centred on it, so it stands out by 2.25
    // above and below.
    const double tickHeight = l.grooveHeight + 4.5;
    drawTick(p, QRectF(l.unityX - 0.7, midY - tickHeight / 2, 1.4, tickHeight), palette.ink(0.46, 0.38));

    KnobLook knob;
    // The focus outline replaces the boost colour, so a focused knob looks the same at every
    // volume.
    if (hasFocus()) {
        knob.outline = palette.accentBlue().opacity(0.85);
        knob.outlineWidth = 1.5;
    } else {
        knob.outline = model_.isBoosting() ? palette.accentOrange().opacity(0.55) : PaletteColor::black(dark ? 0.08 : 0.18);
        knob.outlineWidth = 0.7;
    }
    knob.shadow = PaletteColor::black(dark ? 0.44 : 0.24);
    drawKnob(p, QRectF(l.knobLeft, midY - l.knobDiameter / 2, l.knobDiameter, l.knobDiameter), knob);
}

} // namespace tavrix
