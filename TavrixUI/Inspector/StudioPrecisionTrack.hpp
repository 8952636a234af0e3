#pragma once
// The one horizontal slider of the editor and the inspector. It draws a normalized value 0…1
// and turns pointer drags, double clicks, arrow keys, accessibility steps and the window's
// routed scrolls into reports; the owner maps its own unit, sends the edit and calls `setState`
// again with the new value. Every step is computed from the value last set, never from the one
// last reported. Main thread only.

#include "TavrixUI/Common/AccessibleSlider.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Inspector/Model/StudioTrackGestures.hpp"
#include "TavrixShared/Policies/ScrollWheelEvent.hpp"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace tavrix {

class HapticPlayer;
class ScrollWheelTrackOverlay;

/// The track's value in the owner's unit, as assistive tools read and set it.
struct StudioTrackAccessibleScale {
    AccessibleSliderRange range;
    /// The owner's value to the track's position.
    std::function<double(double)> toNormalized;
};

/// What the owner gives the track at every redraw.
struct StudioTrackState {
    double normalizedValue = 0;
    std::optional<double> centerNormalized;
    /// The owner's default; the track resets through `onReset` and never reads it.
    double defaultNormalized = 0;
    PaletteColor tint = PaletteColor::white();
    QColor hoverTint;
    bool isDisabled = false;
    bool compact = false;
    ScrollWheelTargetContext scrollContext = ScrollWheelTargetContext::isolated;
    ThemePalette palette;
    QString accessibilityLabel;
    QString accessibilityValue;
    /// Without one, assistive tools read and set the position 0...1.
    std::optional<StudioTrackAccessibleScale> accessibleScale;
};

class StudioPrecisionTrack final : public QWidget, public AccessibleSlider {
    Q_OBJECT

public:
    /// Centre detents play through `haptics`, which must outlive the track.
    explicit StudioPrecisionTrack(HapticPlayer& haptics, QWidget* parent = nullptr);
    ~StudioPrecisionTrack() override;

    void setState(const StudioTrackState& state);
    const StudioTrackState& state() const { return state_; }
    const StudioTrackDragState& dragState() const { return drag_; }
    ScrollWheelTrackOverlay* scrollOverlay() const { return overlay_; }
    QString accessibleSliderLabel() const override { return state_.accessibilityLabel; }
    QString accessibleSliderValue() const override { return state_.accessibilityValue; }
    /// An accessibility step: +1 increments, -1 decrements.
    void accessibleSliderStep(int step) override;
    /// Reports the end of a drag under way; hiding or destroying the track does this itself.
    /// An owner whose `onDragStateChanged` reads its own members calls it before it goes.
    void endDrag();
    AccessibleSliderRange accessibleSliderRange() const override;
    /// Lands as a click at the value's position does.
    void accessibleSliderSetValue(double value) override;
    bool accessibleSliderEnabled() const override { return !state_.isDisabled; }

    std::function<void(double)> onChangeNormalized;
    std::function<void()> onReset;
    std::function<void(bool)> onDragStateChanged;
    /// When set, scrolls go here unchanged instead of the built-in arithmetic.
    std::function<void(double delta, bool isPrecise, bool isFine)> onScrollDelta;
    /// When set, key and accessibility steps go here instead of the built-in arithmetic.
    std::function<void(int step, bool isFine)> onStepKey;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    StudioTrackInput input() const;
    StudioTrackMetrics metrics() const;
    void fire(const StudioTrackReports& reports);
    void paintTrack(QPainter& painter);

    HapticPlayer& haptics_;
    StudioTrackState state_;
    StudioTrackDragState drag_;
    ScrollWheelTrackOverlay* overlay_;
    /// The second press of a double click resets on its release, after the drag end.
    bool resetOnRelease_ = false;
};

} // namespace tavrix
