#pragma once
// The permission page's card for every output but this computer's own speakers: the device's
// symbol and name, and, when the window was given one, a browse button that ends onboarding and
// opens the profile library. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

#include <functional>

class QLabel;

namespace tavrix {

class EQStore;
class ThemedButton;

class HeadphoneCard final : public QWidget {
    Q_OBJECT

public:
    HeadphoneCard(EQStore& store, std::function<void()> onOpenProfileLibrary, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);

    /// None when the card was made without a callback.
    ThemedButton* browseButton() const { return browse_; }
    QLabel* title() const { return title_; }
    const std::string& iconSymbol() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQStore& store_;
    std::function<void()> onOpenProfileLibrary_;
    ThemePalette palette_;
    std::string icon_;
    QLabel* title_;
    QLabel* subtitle_;
    ThemedButton* browse_ = nullptr;
};

} // namespace tavrix
