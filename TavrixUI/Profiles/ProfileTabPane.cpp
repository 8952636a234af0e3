/*
 * Lays out a tab as a fixed-width column with search field, chips and list, beside a stack that
 * takes the rest of the width. Input flows out through the callbacks onSearchText, onChip and
 * onRowPressed, each of which may be unset. State flows back in through setContent(), which
 * restyles the existing widgets and replaces the rows. The pane keeps no search or selection state
 * of its own beyond the text in the field, so the owner has to answer a callback with new content
 * for chips and rows to change.
 */
#include "TavrixUI/Profiles/ProfileTabPane.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Profiles/ProfileLibraryPieces.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavrix {

using namespace ProfileLibraryPieces;

namespace {

// Every widget here is a child of the box, which belongs to the parent; the returned struct only
// carries pointers and may be copied freely.
ProfileSearchRow makeSearchRow(QWidget* parent) {
    ProfileSearchRow r;
    r.box = new PaintedBox(parent);
    auto* l = row(r.box, 6, QMargins(9, 6, 9, 6));
    r.icon = symbolBox(r.box, 11);
    r.field = new QLineEdit(r.box);
    r.field->setFrame(false);
    r.field->setFont(uiFont(12));
    r.field->setAttribute(Qt::WA_MacShowFocusRect, false);
    r.clear = new DrawnButton(r.box);
    r.clear->setFixedSize(18, 18);
    l->addWidget(r.icon, 0, Qt::AlignVCenter);
    l->addWidget(r.field, 1);
    l->addWidget(r.clear, 0, Qt::AlignVCenter);
    return r;
}

void styleSearchRow(const ProfileSearchRow& r, const ThemePalette& pal, const std::string& placeholder, bool hasText) {
    const PaletteColor fill = pal.controlFill(), stroke = pal.controlStroke();
    r.box->paint = [fill, stroke](QPainter& p, const QRectF& rect) { paintCard(p, rect, 8, fill, stroke, 0.8); };
    r.box->update();
    setSymbol(*r.icon, standIn("magnifyingglass"), pal.mutedInk());
    r.field->setPlaceholderText(qs(placeholder));
    setAccessibleNameIfChanged(*r.field, qs(placeholder));
    r.field->setStyleSheet(QString("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(cssColor(pal.primaryInk())));
    r.clear->setLook(symbolButton("xmark.circle.fill", 11, pal.mutedInk(), 3.5));
    // The clear button is shown only while there is text to clear.
    r.clear->setVisible(hasText);
}

} // namespace

ProfileTabPane::ProfileTabPane(const ProfileTabPaneShape& shape, QWidget* parent) : QWidget(parent), shape_(shape) {
    panes_ = row(this, 0);
    auto* left = new QWidget(this);
    left->setFixedWidth(shape.columnWidth);
    column_ = column(left, shape.columnSpacing);
    search_ = makeSearchRow(left);
    auto* holder = new QWidget(left);
    column(holder, 0, QMargins(12, 8, 12, 0))->addWidget(search_.box);
    column_->addWidget(holder);
    // textEdited fires for the user's typing but not for setText(), so the text that setContent()
    // writes doesn't come back as a new search.
    QObject::connect(search_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onSearchText) onSearchText(text.toStdString());
    });
    // Only reports an empty search. The field itself is emptied when setContent() next arrives
    // with an empty searchText.
    QObject::connect(search_.clear, &QAbstractButton::clicked, this, [this] {
        if (onSearchText) onSearchText("");
    });

    // The chips sit in a row that scrolls sideways.
    auto* chips = new QWidget(left);
    auto* cl = row(chips, 5, QMargins(12, 0, 12, 0));
    for (size_t i = 0; i < shape.chipCount; ++i) {
        auto* chip = new DrawnButton(chips);
        chip->setFocusPolicy(Qt::TabFocus);
        chips_.push_back(chip);
        cl->addWidget(chip);
        // The index is captured by value, so each chip keeps reporting its own position, the same
        // one that selectedChip and chipCaptions use.
        QObject::connect(chip, &QAbstractButton::clicked, this, [this, i] {
            if (onChip) onChip(i);
        });
    }
    if (shape.chipsHugLeading) cl->addStretch(1);
    chipScroll_ = clearScroll(chips, left, true);
    column_->addWidget(chipScroll_);
    // An optional extra widget between chips and list; the shape's callback builds it with the
    // column as its parent.
    if (shape.belowChips) column_->addWidget(shape.belowChips(left));

    mainArea_ = new QStackedWidget(left);
    // Fills rows_ with the list's new model, which setContent() needs later.
    list_ = makeProfileRowList(rows_, [this](size_t i) {
        if (onRowPressed) onRowPressed(i);
    }, mainArea_);
    StateView none = makeStateView(mainArea_, 6, 24);
    finishStateView(none);
    noResults_ = none.widget;
    noResultsIcon_ = none.icon;
    noResultsText_ = none.text;
    // The first page added is the one a stacked widget shows, so the list is visible until another
    // page is chosen; setContent() fills the no-results page but doesn't switch to it.
    mainArea_->addWidget(list_);
    mainArea_->addWidget(noResults_);
    column_->addWidget(mainArea_, 1);
    panes_->addWidget(left);
    divider_ = divider(this, true);
    panes_->addWidget(divider_);
    right_ = new QStackedWidget(this);
    panes_->addWidget(right_, 1);
}

void ProfileTabPane::setContent(ProfileTabPaneContent content, PaletteColor tint, const ThemePalette& pal) {
    styleSearchRow(search_, pal, content.searchPlaceholder, !content.searchText.empty());
    // Written only when it differs, because setText() moves the cursor to the end and would
    // disturb someone typing in the middle of the text.
    if (search_.field->text().toStdString() != content.searchText) search_.field->setText(qs(content.searchText));
    // Stops at the shorter of the two: with five chips and four captions, the fifth chip keeps the
    // look it had.
    for (size_t i = 0; i < chips_.size() && i < content.chipCaptions.size(); ++i) {
        const bool on = i == content.selectedChip;
        chips_[i]->setLook(capsule(qs(content.chipCaptions[i]), uiFont(shape_.chipFontSize, QFont::DemiBold),
                                   on ? pal.onAccentForeground() : pal.mutedInk(), on ? tint : pal.controlFill(),
                                   shape_.chipPadH, shape_.chipPadV));
    }
    // Comes after the looks are set, since the chip's size hint depends on its caption, font and
    // padding. The first chip's height stands for the whole row.
    if (!chips_.empty()) chipScroll_->setFixedHeight(chips_.front()->sizeHint().height());

    setText(*noResultsText_, content.noResultsText);
    styleLabel(*noResultsText_, pal.mutedInk(), uiFont(11.5, QFont::Medium));
    setSymbol(*noResultsIcon_, standIn("magnifyingglass.circle"), pal.faintInk());

    rows_->setLook(ProfileRowLook{pal, tint, shape_.dotMark, shape_.rowInsetY});
    rows_->setRows(std::move(content.rows));
    paintDivider(divider_, pal);
}

} // namespace tavrix
