/*
 * Draws the master slider from a single eased number, shown_, which the groove's fill, the shimmer
 * and the knob all take their geometry from. A new volume goes into model_, easeTo moves shown_
 * towards it, and placeShimmer lays out the two child widgets while paintEvent draws groove, fill
 * and outline. Whatever changes shown_, the width, the mute or the disabled state has to run
 * placeShimmer and ask for a repaint, or the children part from the fill. With an opaque backdrop
 * the unmoving parts are painted through still_.
 */
#include "TavrixUI/Mixer/MasterVolumeTrack.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"
#include "TavrixUI/Mixer/MixerMeterViews.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tavrix {

/// The knob rides above the shimmer, which lies over the fill; a child of its own so that a
/// meter frame repaints only the shimmer's strip beneath it.
class MasterVolumeKnob final : public QWidget {
public:
    // Room around the knob for its outline and shadow, which the widget's frame would otherwise
    // cut off. placeShimmer adds it on all sides and paintEvent draws the knob that far in.
    static constexpr int margin = 4;

    // Presses on the knob pass to the track, which handles the drag.
    explicit MasterVolumeKnob(QWidget* track) : QWidget(track) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    KnobLook look;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double d = MasterVolumeTrackModel::knobDiameter;
        drawKnob(p, QRectF(margin, margin, d, d), look);
    }
};

// The shimmer is created before the knob, so the knob stacks above it, and the raised scroll
// overlay lies over both. shown_ takes the model's value before refreshOverlay, which already lays
// out the children from it.
MasterVolumeTrack::MasterVolumeTrack(QWidget* parent)
    : ReportingTrack(parent), shimmer_(new MasterStereoShimmerOverlay(this)), knob_(new MasterVolumeKnob(this)) {
    scrollOverlay()->context = ScrollWheelTargetContext::isolated;
    scrollOverlay()->raise();
    shimmer_->hide();
    setFixedHeight(24);
    shown_ = model_.startingValue();
    refreshOverlay();
}

void MasterVolumeTrack::setVolume(double volume, bool isMuted) {
    // Comparing the starting values keeps a repeated volume from restarting an ease that is under
    // way.
    const double before = model_.startingValue();
    model_.setValue(volume, isMuted);
    refreshOverlay();
    if (model_.startingValue() != before) easeTo(model_.startingValue());
    // Needed again after refreshOverlay: when easeTo jumps instead of animating, it sets shown_
    // without moving the children.
    placeShimmer();
    update();
    announceAccessibleValue();
}

void MasterVolumeTrack::setDisabled(bool disabled) {
    // Without this return, each repeated call would build a new effect.
    if (model_.isDisabled() == disabled) return;
    model_.setDisabled(disabled);
    setFocusPolicy(disabled ? Qt::NoFocus : Qt::StrongFocus);
    // The new policy prevents later focus but does not take away focus the track already has.
    if (disabled && hasFocus()) clearFocus();
    // The whole track with its knob and shimmer, composed first and then dimmed as one.
    if (disabled) {
        // The widget takes ownership of the effect and deletes it when another one or null is set.
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(MasterVolumeTrackModel::disabledOpacity);
        setGraphicsEffect(dim);
    } else {
        setGraphicsEffect(nullptr);
    }
    refreshOverlay();
    // Has to follow the change of effect, since it tests graphicsEffect().
    placeBackdrop();
    update();
}

void MasterVolumeTrack::setBackdrop(std::vector<QColor> fills) {
    if (fills == backdrop_) return;
    backdrop_ = std::move(fills);
    placeBackdrop();
    update();
}

// Sets the attribute that drawsItsBackdrop() reads. A first fill with alpha 255 on an enabled
// track turns it on; alpha 254, an empty list or the dimming effect turns it off, and the widgets
// beneath show through again.
void MasterVolumeTrack::placeBackdrop() {
    // Only a first fill that hides everything further down makes the fills the whole backdrop.
    setAttribute(Qt::WA_OpaquePaintEvent, !backdrop_.empty() && backdrop_.front().alpha() == 255 && !graphicsEffect());
}

void MasterVolumeTrack::setMeters(MixerMeterModel* meters) {
    // A plain pointer that the track does not delete. Null hides the shimmer through placeShimmer.
    meters_ = meters;
    shimmer_->setMeters(meters);
    placeShimmer();
}

QString MasterVolumeTrack::accessibleSliderValue() const {
    return QString::fromStdString(model_.accessibilityValue(mutedValueText_.toStdString()));
}

void MasterVolumeTrack::refreshOverlay() {
    scrollOverlay()->isDisabled = model_.isDisabled();
    scrollOverlay()->hoverTintColor = model_.isMuted() ? systemRedTint() : controlAccentTint();
    placeShimmer();
}

// Moves shown_ to the target, at once when the track is hidden or the duration is zero. The caller
// then places the children and repaints, as the jump does neither.
void MasterVolumeTrack::easeTo(double target) {
    if (easeSeconds <= 0 || !isVisible()) {
        // A running ease would otherwise go on writing its own values over the one set here.
        if (ease_) ease_->stop();
        shown_ = target;
        return;
    }
    if (!ease_) {
        ease_ = new QVariantAnimation(this);
        ease_->setEasingCurve(QEasingCurve::OutCubic);
        connect(ease_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shown_ = v.toDouble();
            placeShimmer();
            update();
        });
    }
    ease_->stop();
    ease_->setDuration(static_cast<int>(std::lround(easeSeconds * 1000)));
    // Starts from what is drawn, not from the old target: an ease from 0.2 to 0.8 interrupted at
    // 0.5 continues from 0.5 without a jump.
    ease_->setStartValue(shown_);
    ease_->setEndValue(target);
    ease_->start();
}

void MasterVolumeTrack::placeShimmer() {
    model_.setWidth(width());
    const auto l = model_.layout(shown_);
    const bool on = meters_ && l.hasFill;
    shimmer_->setMuted(model_.isMuted() || model_.isDisabled());
    shimmer_->setLightAppearance(trackPalette().isLightAppearance());
    // As wide as the fill, so the bars end where it ends, and centred in height: in a track 24
    // high it starts at 1.
    shimmer_->setGeometry(0, (height() - 22) / 2, static_cast<int>(std::lround(l.fillWidth)), 22);
    shimmer_->setVisible(on);

    const ThemePalette palette = trackPalette();
    const bool dark = !palette.isLightAppearance();
    KnobLook look;
    // Focus is shown on the knob as well as on the groove, so a change of focus needs this code
    // and a repaint.
    look.outline = hasFocus() ? palette.accentBlue().opacity(0.9) : PaletteColor::black(dark ? 0.12 : 0.14);
    look.outlineWidth = hasFocus() ? 1.5 : 0.65;
    look.shadow = PaletteColor::black(dark ? 0.36 : 0.2);
    look.shadowRadius = 2.6;
    look.shadowOffsetY = 1;
    knob_->look = look;
    const int d = static_cast<int>(MasterVolumeTrackModel::knobDiameter);
    const int m = MasterVolumeKnob::margin;
    // Shifted out by the margin and widened by twice as much: a knobLeft of 100.4 puts the widget
    // at 96 and the knob itself at 100.
    knob_->setGeometry(static_cast<int>(std::lround(l.knobLeft)) - m, (height() - d) / 2 - m, d + 2 * m, d + 2 * m);
    knob_->update();
}

void MasterVolumeTrack::resizeEvent(QResizeEvent* event) {
    SliderTrack::resizeEvent(event);
    placeShimmer();
}

void MasterVolumeTrack::paintEvent(QPaintEvent* event) {
    model_.setWidth(width());
    const ThemePalette palette = trackPalette();
    const bool dark = !palette.isLightAppearance();
    // Uses the eased value, so the fill's end stays with the knob during the animation.
    const auto l = model_.layout(shown_);
    const double top = (height() - MasterVolumeTrackModel::grooveHeight) / 2.0;
    QPainter p(this);
    const QRectF groove(0, top, l.width, MasterVolumeTrackModel::grooveHeight);
    const QColor grooveColor = toQColor(palette.trackGroove());
    const QRectF fill(0, top, l.hasFill ? l.fillWidth : 0, MasterVolumeTrackModel::grooveHeight);
    const QColor fillFrom = toQColor(palette.accentBlue().opacity(dark ? 0.8 : 0.86)), fillTo = toQColor(palette.accentBlue());
    // Paints the parts a meter frame does not change. A new value used in here has to join
    // StillInputs too, or a kept picture could outlive a change to it.
    const auto still = [&](QPainter& sp) {
        if (drawsItsBackdrop())
            for (const QColor& f : backdrop_) sp.fillRect(rect(), f);
        sp.setRenderHint(QPainter::Antialiasing);
        groove_.fill(sp, groove, grooveColor);
        if (!l.hasFill) return;
        // The gradient spans the fill, not the groove, so the full accent colour sits at the
        // fill's end at any volume.
        QLinearGradient g(fill.topLeft(), fill.topRight());
        g.setColorAt(0, fillFrom);
        g.setColorAt(1, fillTo);
        fill_.fill(sp, fill, g);
    };
    if (drawsItsBackdrop())
        still_.paint(p, event->region(), size(), StillInputs{backdrop_, groove, grooveColor, fill, fillFrom, fillTo}, still);
    else
        still(p);
    p.setRenderHint(QPainter::Antialiasing);
    // The skip below asks for this width plus 1 of clearance: 1.8 normally, 2.5 with focus.
    const double outline = hasFocus() ? 1.5 : 0.8;
    // A shimmer frame repaints well inside the groove, clear of its outline and the outline's
    // antialiased edge.
    if (liesInsideRounded(event->region(), groove, std::min(groove.width(), groove.height()) / 2, outline + 1)) return;
    strokeCapsule(p, groove, hasFocus() ? palette.accentBlue().opacity(0.85) : palette.panelStroke().opacity(0.85),
                  outline);
}

} // namespace tavrix
