#pragma once
// The profile library's apply bar, shared by both tabs: the checkbox that binds an applied
// profile to the current output device, flexible space, and the apply button. It shows what
// it is given and reports the user's acts through its callbacks. Main thread only.

#include "TavrixUI/Profiles/Model/ApplyActionBarContent.hpp"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLabel;

namespace tavrix {

class DrawnButton;

class ApplyActionBar final : public QWidget {
    Q_OBJECT

public:
    explicit ApplyActionBar(QWidget* parent = nullptr);

    void setContent(const ApplyActionBarContent& content, bool bindToCurrentDevice,
                    const ThemePalette& palette);

    /// The checkbox was toggled to this value.
    std::function<void(bool)> onBindChanged;
    std::function<void()> onApply;

    QCheckBox* bindCheckBox() const { return check_; }
    QAbstractButton* applyButton() const;

private:
    QCheckBox* check_;
    QLabel* caption_;
    DrawnButton* apply_;
};

} // namespace tavrix
