#pragma once
// The bipolar tone slider (−12 to +12 dB) of the popover's Quick EQ and the tone tray: draws the
// gain it is fed; drags report through `onChange`, steps through `onScrollChange` when set (else
// `onChange`), a double-click through `onReset`, and `onDragStateChanged` brackets each drag.
// Main thread only.

#include "TavrixUI/Mixer/Model/QuickEQMacroTrackModel.hpp"
#include "TavrixUI/Mixer/ReportingTrack.hpp"
#include "TavrixShared/Policies/ScrollWheelEvent.hpp"

#include <QColor>

namespace tavrix {

class QuickEQMacroTrack final : public ReportingTrack<QuickEQMacroTrackModel> {
    Q_OBJECT

public:
    explicit QuickEQMacroTrack(QWidget* parent = nullptr);

    void setDB(double db);
    void setTint(const PaletteColor& tint);
    void setHoverTint(const QColor& tint);
    void setScrollContext(ScrollWheelTargetContext context);

    QString accessibleSliderValue() const override { return QString::fromStdString(model_.accessibilityValue()); }
    QSize sizeHint() const override { return {180, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteColor tint_{0.26, 0.80, 1.0, 1};
};

} // namespace tavrix
