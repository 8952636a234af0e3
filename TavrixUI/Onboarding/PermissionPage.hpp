#pragma once
// The permission step's page: what the capture-permission probe found, the button that verifies
// it with the chime and, where a button would open the privacy settings, a note that this
// desktop has no such settings pane (and then no path through it), the hint to switch the
// permission off and on,
// and, once granted, the calibration card on this computer's speakers or the headphone card on
// any other output. It keeps no state: it shows the store's probe fields and the model's flags
// and acts through the model. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Onboarding/Model/OnboardingLook.hpp"

#include <QWidget>

#include <functional>

class QLabel;

namespace tavrix {

class CalibrationCard;
class EQStore;
class HeadphoneCard;
class OnboardingViewModel;
class PageHeader;
class PageIconTile;
class DrawnButton;

class PermissionPage final : public QWidget {
    Q_OBJECT

public:
    PermissionPage(EQStore& store, OnboardingViewModel& vm, std::function<void()> onOpenProfileLibrary,
                   QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);

    const PermissionPageLook& look() const { return look_; }
    QLabel* statusText() const { return statusText_; }
    QWidget* toggleHint() const { return hint_; }
    DrawnButton* primaryButton() const { return primary_; }
    DrawnButton* secondaryButton() const { return secondary_; }
    /// Shown in place of the button that would open the capture-permission settings.
    QLabel* noSettingsPaneNote() const { return noSettingsPane_; }
    DrawnButton* verifyAgainButton() const { return verifyAgain_; }
    CalibrationCard* calibrationCard() const { return calibration_; }
    HeadphoneCard* headphoneCard() const { return headphone_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeActions();

    EQStore& store_;
    OnboardingViewModel& vm_;
    PermissionPageLook look_;
    ThemePalette palette_;
    PageHeader* header_;
    PaintedBox* pathCard_;
    QLabel* pathTitle_;
    QLabel* pathDetail_;
    QLabel* pathNote_;
    PaintedBox* statusRow_;
    QLabel* statusText_;
    DrawnButton* verifyAgain_;
    PaintedBox* hint_;
    QLabel* hintText_;
    CalibrationCard* calibration_;
    HeadphoneCard* headphone_;
    QWidget* actions_;
    DrawnButton* primary_;
    DrawnButton* secondary_;
    QLabel* noSettingsPane_;
    bool actionsInRow_ = true;
};

} // namespace tavrix
