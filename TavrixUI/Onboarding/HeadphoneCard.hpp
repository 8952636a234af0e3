#pragma once
// The permission page's card for every output but this computer's own speakers: the device's
// symbol and name, and, when the window was given one, a browse button that ends onboarding and
// opens the profile library. Main thread only.

#include "TavrixUI/Onboarding/PermissionCard.hpp"

#include <functional>

namespace tavrix {

class DrawnButton;

class HeadphoneCard final : public PermissionCard {
    Q_OBJECT

public:
    HeadphoneCard(EQStore& store, std::function<void()> onOpenProfileLibrary, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);

    /// None when the card was made without a callback.
    DrawnButton* browseButton() const { return browse_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onOpenProfileLibrary_;
    QLabel* subtitle_;
    DrawnButton* browse_ = nullptr;
};

} // namespace tavrix
