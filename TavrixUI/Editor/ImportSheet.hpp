#pragma once
// The window-modal sheet that shows a parsed import and names the preset made from it. It is
// open while the store holds `pendingAutoEQImport`; its field writes `importNameText`. Escape
// cancels. Main thread only.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrix {

class EQStore;
class ThemePalette;

class ImportSheet final : public QDialog {
    Q_OBJECT

public:
    ImportSheet(EQStore& store, const ThemePalette& palette, QWidget* parent);
    QLabel* summaryLabel() const { return summary_; }
    /// Null when no filter was left out.
    QLabel* warningLabel() const { return warning_; }
    QLineEdit* nameField() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    /// Takes a name the store set, such as a newer import's suggestion, selected to be typed over.
    void followName();

private:
    void syncConfirmButton();

    EQStore& store_;
    QLabel* summary_ = nullptr;
    QLabel* warning_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

} // namespace tavrix
