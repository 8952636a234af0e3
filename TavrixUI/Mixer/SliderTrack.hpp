#pragma once
// The interaction every self-drawn slider track of the mixer shares: a drag that acts from the
// press and follows the pointer outside the track until the release, fine mode while Shift or
// Alt is held (read at each move), a double-click that resets, the arrow keys with auto-repeat,
// the scroll overlay as a child, focus without the platform ring, and one accessible slider
// with increment and decrement. Subclasses turn these into their model's reports.
// Main thread only.

#include "TavrixUI/Common/AccessibleSlider.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Mixer/Model/TrackInteraction.hpp"

#include <QWidget>

namespace tavrix {

class ScrollWheelTrackOverlay;

class SliderTrack : public QWidget, public AccessibleSlider {
    Q_OBJECT

public:
    explicit SliderTrack(QWidget* parent = nullptr);
    ~SliderTrack() override;

    /// The popover shares one player across its tracks; without one the track keeps its own.
    void setHaptics(HapticPlayer* haptics) { sharedHaptics_ = haptics; }
    const HapticPlayer& haptics() const { return sharedHaptics_ ? *sharedHaptics_ : ownHaptics_; }
    void setThemeMode(AppThemeMode mode);
    void setReduceTransparency(bool on);
    void setAccessibilityLabelText(QString text) { accessibilityLabel_ = std::move(text); }
    QString accessibleSliderLabel() const final { return accessibilityLabel_; }
    ScrollWheelTrackOverlay* scrollOverlay() const { return overlay_; }

    /// The accessible increment (+1) and decrement (-1).
    void accessibleSliderStep(int direction) final;
    void accessibleSliderSetValue(double value) final;
    bool accessibleSliderEnabled() const final { return acceptsInput(); }
    bool isDragging() const { return pressed_; }

protected:
    ThemePalette trackPalette() const;
    /// Plays the alignment haptic when the report asks for it.
    void playHaptic(const TrackReport& report);
    void playResetHaptic();

    virtual bool acceptsInput() const { return true; }
    /// The width the model measures with; a hidden track may not have had its resize yet.
    virtual void widthChanged(double width) = 0;
    virtual void accessibleStep(int direction) = 0;
    virtual void accessibleSet(double value) = 0;
    virtual void dragTo(double x, bool fine) = 0;
    virtual void dragEnded() = 0;
    virtual void keyStep(int direction, bool fine) = 0;
    virtual void scrollBy(double delta, bool isPrecise, bool isFine) = 0;
    virtual void resetRequested() = 0;
    /// Focus left or the fed value was reset: the next step starts from the fed value.
    virtual void forgetSteps() = 0;
    /// The value, focus or theme changed: what the track keeps beside its painting follows.
    virtual void refreshOverlay() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    AppThemeMode themeMode_ = AppThemeMode::system;
    bool reduceTransparency_ = false;

private:
    void endDrag();
    void syncGeometry();

    ScrollWheelTrackOverlay* overlay_;
    HapticPlayer* sharedHaptics_ = nullptr;
    HapticPlayer ownHaptics_;
    QString accessibilityLabel_;
    bool pressed_ = false;
};

/// The platform tints of a track's scroll highlight.
QColor systemRedTint();
QColor systemOrangeTint();
QColor controlAccentTint();

} // namespace tavrix
