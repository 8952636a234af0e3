#pragma once
// The application volume slider of the mixer rows: draws the volume its row feeds (0 to 2,
// unity at two thirds of the width) and reports each accepted change through `onChange` and a
// double-click through `onReset`; it never writes the store. Main thread only.

#include "TavrixUI/Mixer/Model/MixerVolumeTrackModel.hpp"
#include "TavrixUI/Mixer/ReportingTrack.hpp"

namespace tavrix {

class MixerVolumeTrack final : public ReportingTrack<MixerVolumeTrackModel> {
    Q_OBJECT

public:
    explicit MixerVolumeTrack(QWidget* parent = nullptr);

    void setVolume(double volume, bool isMuted);
    void setCompact(bool compact);
    void setMutedValueText(QString text) {
        mutedValueText_ = std::move(text);
        announceAccessibleValue();
    }

    QString accessibleSliderValue() const override;
    QSize sizeHint() const override { return {200, compact_ ? 15 : 17}; }

protected:
    void refreshOverlay() override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool compact_ = false;
    QString mutedValueText_;
};

} // namespace tavrix
