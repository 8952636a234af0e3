#pragma once
// The window-modal sheet that names the current settings and saves them as a new preset. It is
// open while the window's `showSaveSheet` holds; its field writes `newPresetName`. Escape
// cancels. Main thread only.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavrix {

class EQEditorLocalState;
class EQStore;

class SavePresetSheet final : public QDialog {
    Q_OBJECT

public:
    SavePresetSheet(EQStore& store, EQEditorLocalState& local, QWidget* parent);
    QLineEdit* nameField() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void syncSaveButton();

    EQStore& store_;
    EQEditorLocalState& local_;
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* save_;
};

} // namespace tavrix
