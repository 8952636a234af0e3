#pragma once
// The master volume slider of the mixer popover: draws the volume it is fed (0 to 1), eases the
// knob and fill over 0.08 s, carries the stereo shimmer over its fill while given the meters,
// and reports changes through `onChange` and a double-click through `onReset`. Disabled, it
// ignores every input and draws at 45 %. Main thread only.

#include "TavrixUI/Mixer/Model/MasterVolumeTrackModel.hpp"
#include "TavrixUI/Mixer/ReportingTrack.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"

#include <QColor>
#include <QRectF>

#include <vector>

class QVariantAnimation;

namespace tavrix {

class MasterStereoShimmerOverlay;
class MasterVolumeKnob;
class MixerMeterModel;

class MasterVolumeTrack final : public ReportingTrack<MasterVolumeTrackModel> {
    Q_OBJECT

public:
    /// The knob's ease; tests set it to 0.
    static inline double easeSeconds = 0.08;

    explicit MasterVolumeTrack(QWidget* parent = nullptr);

    void setVolume(double volume, bool isMuted);
    void setDisabled(bool disabled);
    /// None drops the shimmer.
    void setMeters(MixerMeterModel* meters);
    void setMutedValueText(QString text) {
        mutedValueText_ = std::move(text);
        announceAccessibleValue();
    }

    /// The solid fills the widgets beneath draw under the track, bottom first, when they draw
    /// nothing else there. Given them, the first opaque, an enabled track draws them itself and
    /// is opaque, so a shimmer frame repaints nothing beneath the track; none leaves them to
    /// those widgets.
    void setBackdrop(std::vector<QColor> fills);
    bool drawsItsBackdrop() const { return testAttribute(Qt::WA_OpaquePaintEvent); }

    MasterStereoShimmerOverlay* shimmer() const { return shimmer_; }
    QString accessibleSliderValue() const override;
    QSize sizeHint() const override { return {240, 24}; }

protected:
    bool acceptsInput() const override { return !model_.isDisabled(); }
    void refreshOverlay() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void easeTo(double target);
    /// Dimmed, the track is drawn through its effect over nothing, not over the card.
    void placeBackdrop();
    void placeShimmer();

    MasterStereoShimmerOverlay* shimmer_;
    MasterVolumeKnob* knob_;
    MixerMeterModel* meters_ = nullptr;
    QVariantAnimation* ease_ = nullptr;
    /// The value drawn while the ease runs.
    double shown_ = 1;
    QString mutedValueText_;
    std::vector<QColor> backdrop_;
    /// Kept: each shimmer frame repaints the track beneath its bars.
    KeptCapsule groove_, fill_;
    /// The backdrop with the groove and fill over it, while the track draws its backdrop: a
    /// shimmer frame copies them in one step.
    struct StillInputs {
        std::vector<QColor> backdrop;
        QRectF groove;
        QColor grooveColor;
        QRectF fill;
        QColor fillFrom, fillTo;
        bool operator==(const StillInputs&) const = default;
    };
    KeptStill<StillInputs> still_;
};

} // namespace tavrix
