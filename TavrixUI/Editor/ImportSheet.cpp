/*
 * Builds the import dialog from the result pending in the store and keeps the name field, the
 * stored name and the confirm button in step. Typing writes to the store, and `followName` carries
 * a name from the store back to the field; after either change the button's state is worked out
 * from the stored name. The buttons, Return and a rejected dialog all go through the model's
 * confirm or cancel.
 */
#include "TavrixUI/Editor/ImportSheet.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/Model/HUDToastContent.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Editor/Model/ImportSheetModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavrix {

namespace M = ImportSheetModel;

namespace {

// QLabel draws plain text in the WindowText role, so that role alone is changed and the rest of
// the palette is kept.
QLabel* label(const std::string& text, QFont font, const PaletteColor& ink, QWidget* parent) {
    auto* l = new QLabel(QString::fromStdString(text), parent);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, toQColor(ink));
    l->setPalette(pal);
    return l;
}

} // namespace

ImportSheet::ImportSheet(EQStore& store, const ThemePalette& palette, QWidget* parent) : QDialog(parent), store_(store) {
    setObjectName("importSheet");
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    // The dialog follows the column's size hint and can't be resized by the user, so its height
    // fits with or without the warning label.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The sheet wears the editor's theme, so the muted summary reads on its fill. Its own palette
    // keeps the style from theming it, so the controls' colours come from the editor's window.
    QPalette pal = parent ? parent->window()->palette() : this->palette();
    QColor fill = toQColor(palette.windowFill());
    // Drops any transparency of the theme's fill, so the dialog's background is opaque.
    fill.setAlpha(255);
    pal.setColor(QPalette::Window, fill);
    pal.setColor(QPalette::WindowText, toQColor(palette.primaryInk()));
    setPalette(pal);
    setAutoFillBackground(true);
    const std::optional<AutoEQImportResult> pending = store.pendingAutoEQImport();
    // Built after the result went: nothing to show.
    if (!pending) return;
    const M::Texts t = M::texts(*pending, store.language());
    setWindowTitle(QString::fromStdString(t.title));
    auto* title = new QLabel(QString::fromStdString(t.title), this);
    title->setFont(uiFont(14, QFont::Bold));
    column->addWidget(title);
    summary_ = label(t.summary, uiMonoFont(11, QFont::Medium), palette.mutedInk(), this);
    column->addWidget(summary_);
    if (t.truncationWarning) {
        warning_ = label(*t.truncationWarning, uiFont(10.5, QFont::Medium), StandardColors::orange, this);
        column->addWidget(warning_);
    }
    field_ = new QLineEdit(QString::fromStdString(store.importNameText()), this);
    field_->setPlaceholderText(QString::fromStdString(t.placeholder));
    field_->setFixedWidth(M::nameFieldWidth);
    column->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QString::fromStdString(t.cancel), this);
    confirm_ = new QPushButton(QString::fromStdString(t.confirm), this);
    // Return runs the field's confirm, which also takes a blank name.
    cancel_->setAutoDefault(false);
    confirm_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    // `textEdited` reports the user's edits, not `setText`, so a name put in by `followName` is
    // not written back. The store is written first because the button's state is read from it.
    QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        store_.setImportName(text.toStdString());
        syncConfirmButton();
    });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { M::confirm(store_); });
    QObject::connect(confirm_, &QPushButton::clicked, this, [this] { M::confirm(store_); });
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { M::cancel(store_); });
    // Escape and the platform's close.
    QObject::connect(this, &QDialog::rejected, this, [this] { M::cancel(store_); });
    syncConfirmButton();
    field_->setFocus();
    field_->selectAll();
}

// Does nothing when the sheet was built without a pending result, as the field is null then. An
// equal name returns early: the user's typing has already put the same text in the store, and
// setting it again would select it all, so the next key would replace it.
void ImportSheet::followName() {
    if (!field_) return;
    const QString name = QString::fromStdString(store_.importNameText());
    if (field_->text() == name) return;
    field_->setText(name);
    field_->selectAll();
    syncConfirmButton();
}

// Dereferences `confirm_`, so it may be called only once the buttons exist.
void ImportSheet::syncConfirmButton() { confirm_->setEnabled(M::canConfirm(store_.importNameText())); }

} // namespace tavrix
