/*
 * Builds the sheet and connects its widgets to the window's local state, which holds the name
 * being typed. Each edit is written there first and the save button is then set from it, while
 * saving and cancelling are left to the sheet's model.
 */
#include "TavrixUI/Editor/SavePresetSheet.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Editor/Model/SavePresetSheetModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavrix {

namespace M = SavePresetSheetModel;

SavePresetSheet::SavePresetSheet(EQStore& store, EQEditorLocalState& local, QWidget* parent)
    : QDialog(parent), store_(store), local_(local) {
    setObjectName("savePresetSheet");
    setWindowModality(Qt::WindowModal);
    // Read once: the texts keep this language for as long as the sheet exists.
    const AppLanguage lang = store.language();
    auto text = [lang](L10nKey key) { return QString::fromStdString(L10n::tr(key, lang)); };
    setWindowTitle(text(L10nKey::savePresetTitle));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* title = new QLabel(text(L10nKey::savePresetTitle), this);
    title->setFont(uiFont(14, QFont::Bold));
    column->addWidget(title);
    field_ = new QLineEdit(QString::fromStdString(local.newPresetName()), this);
    field_->setPlaceholderText(text(L10nKey::savePresetPlaceholder));
    field_->setFixedWidth(260);
    column->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(text(L10nKey::cancelButton), this);
    save_ = new QPushButton(text(L10nKey::saveButton), this);
    // Return runs the field's save, not a default button.
    cancel_->setAutoDefault(false);
    save_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    // `textEdited` reports only the person's own edits, not a text set by code. The state is
    // written before the button is synced, because the sync reads the state and not the field.
    QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) {
        local_.newPresetName.set(t.toStdString());
        syncSaveButton();
    });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { M::save(store_, local_); });
    QObject::connect(save_, &QPushButton::clicked, this, [this] { M::save(store_, local_); });
    // The button only tells the model; it does not close the dialog itself.
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { M::cancel(local_); });
    // Escape and the platform's close.
    QObject::connect(this, &QDialog::rejected, this, [this] { M::cancel(local_); });
    // The name taken over from the local state may already decide whether saving is possible,
    // before anything is typed.
    syncSaveButton();
    field_->setFocus();
    // With the whole name selected, typing replaces it at once.
    field_->selectAll();
}

void SavePresetSheet::syncSaveButton() { save_->setEnabled(M::canSave(local_.newPresetName())); }

} // namespace tavrix
