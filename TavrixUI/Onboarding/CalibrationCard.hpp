#pragma once
// The permission page's card for this computer's own speakers: the detected profile's name, a
// before/after switch (plain sound against the profile applied in the core) and a bass chip that
// previews the psychoacoustic bass at 35 %. Every control calls the view model only.
// Main thread only.

#include "TavrixUI/Onboarding/PermissionCard.hpp"

namespace tavrix {

class OnboardingViewModel;
class DrawnButton;

class CalibrationCard final : public PermissionCard {
    Q_OBJECT

public:
    CalibrationCard(EQStore& store, OnboardingViewModel& vm, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);

    DrawnButton* beforeChip() const { return before_; }
    DrawnButton* afterChip() const { return after_; }
    DrawnButton* bassChip() const { return bass_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnboardingViewModel& vm_;
    QWidget* switch_;
    QLabel* note_;
    DrawnButton* before_;
    DrawnButton* after_;
    QLabel* hint_;
    DrawnButton* bass_;
};

} // namespace tavrix
