#pragma once
// The amount slider (0 to 1) of the popover's sound strip, filled with a two-colour gradient:
// draws the amount it is fed; drags report through `onChange`, steps through `onScrollChange`
// when set (else `onChange`), a double-click through `onReset`, and `onDragStateChanged`
// brackets each drag. Main thread only.

#include "TavrixUI/Mixer/Model/TactileIntensityTrackModel.hpp"
#include "TavrixUI/Mixer/ReportingTrack.hpp"
#include "TavrixShared/Policies/ScrollWheelEvent.hpp"

#include <QColor>

namespace tavrix {

class TactileIntensityTrack final : public ReportingTrack<TactileIntensityTrackModel> {
    Q_OBJECT

public:
    explicit TactileIntensityTrack(QWidget* parent = nullptr);

    void setValue(double value);
    void setAccents(const PaletteColor& start, const PaletteColor& end);
    void setHoverTint(const QColor& tint);
    void setScrollContext(ScrollWheelTargetContext context);
    void setAccessibilityValueText(QString text) {
        valueText_ = std::move(text);
        announceAccessibleValue();
    }

    QString accessibleSliderValue() const override { return valueText_; }
    QSize sizeHint() const override { return {180, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteColor accentStart_{0.82, 0.64, 1.0, 1};
    PaletteColor accentEnd_{0.30, 0.84, 1.0, 1};
    QString valueText_;
};

} // namespace tavrix
