#pragma once
// The microphone panel of the expanded popover: one line while no application captures input
// and the kill-switch is off, otherwise a status row over a controls row (input picker, call
// ducking, the Bluetooth microphone guard with its help). It grows with a spring (duration 0
// in tests). Everything it shows comes from the store; every press is a command.
// Main thread only.

#include "TavrixUI/Mixer/Model/MicrophoneBarModel.hpp"

#include <QWidget>

class QVariantAnimation;

namespace tavrix {

class FeatureHelpPopoverButton;
class GlassMenuPill;
class DrawnButton;
class TextLine;

class AdaptiveMicrophoneBar final : public QWidget {
public:
    /// The spring's length; tests set it to 0.
    static inline double springSeconds = 0.26;

    AdaptiveMicrophoneBar(EQStore& store, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);

    MicrophoneBarModel::State state() const { return state_; }
    DrawnButton* lockButton() const { return lock_; }
    DrawnButton* duckingToggle() const { return ducking_; }
    DrawnButton* guardToggle() const { return guard_; }
    TextLine* title() const { return title_; }
    TextLine* warning() const { return warning_; }
    QWidget* controlsRow() const { return controls_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQStore& store_;
    ThemePalette palette_;
    MicrophoneBarModel::State state_ = MicrophoneBarModel::State::ready;
    MicrophoneBarModel::BarSurface surface_;
    DrawnButton* symbol_;
    TextLine* ready_;
    TextLine* dot_;
    TextLine* title_;
    DrawnButton* badge_;
    TextLine* warning_;
    DrawnButton* lock_;
    GlassMenuPill* picker_;
    QWidget* pickerLabel_;
    QWidget* controls_;
    DrawnButton* ducking_;
    DrawnButton* guard_;
    FeatureHelpPopoverButton* help_;
    QWidget* statusRow_;
    QVariantAnimation* spring_ = nullptr;
    int animatedHeight_ = -1;
};

} // namespace tavrix
