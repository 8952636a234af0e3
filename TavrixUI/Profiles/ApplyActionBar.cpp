/*
 * Lays out a checkbox, a wrapping caption and a drawn button in one row, and passes the user's
 * input on through two std::function members. The content is not kept as a member: setContent
 * pushes texts, colours and the check state into the child widgets, so it has to run again
 * whenever one of them changes. The button gets its look only there, so call setContent before
 * showing the bar.
 */
#include "TavrixUI/Profiles/ApplyActionBar.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

#include <cmath>

namespace tavrix {

namespace {

/// A rounded, filled label with a check mark: the button keeps its natural size.
ButtonLook applyLook(const QString& title, const PaletteColor& fill, const PaletteColor& ink) {
    ButtonLook l = ButtonLook::labelled("checkmark.circle.fill", 11.5, title, uiFont(11.5, QFont::DemiBold)).padded(14, 6.5, 8);
    l.spacing = 5;
    l.ink = ink;
    // The label keeps its colour when the button is disabled.
    l.disabledInk = ink;
    l.fill = fill;
    l.pressDarker = 115;
    l.leading = true;
    l.hit = ButtonHit::frame;
    return l;
}

DrawnButton* makeApplyButton(QWidget* parent) {
    auto* button = new DrawnButton(parent);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The widget style decides how the button takes focus, as it does for standard push buttons;
    // styleHint returns an int, hence the cast.
    button->setFocusPolicy(Qt::FocusPolicy(button->style()->styleHint(QStyle::SH_Button_FocusPolicy)));
    return button;
}

} // namespace

ApplyActionBar::ApplyActionBar(QWidget* parent)
    : QWidget(parent), check_(new QCheckBox(this)), caption_(new QLabel(this)),
      apply_(makeApplyButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    check_->setFocusPolicy(Qt::TabFocus);
    caption_->setWordWrap(true);
    caption_->setFont(uiFont(10.5, QFont::Medium));
    caption_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    row->addWidget(caption_, 1, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(apply_, 0, Qt::AlignVCenter);
    // The callback is looked up when the signal fires, so it may be assigned or replaced after
    // construction; an empty one is skipped.
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        if (onBindChanged) onBindChanged(on);
    });
    connect(apply_, &QAbstractButton::clicked, this, [this] {
        if (onApply) onApply();
    });
}

// Defined here because the conversion to QAbstractButton needs the full DrawnButton type, which
// the header only declares.
QAbstractButton* ApplyActionBar::applyButton() const { return apply_; }

void ApplyActionBar::setContent(const ApplyActionBarContent& content, bool bindToCurrentDevice,
                                const ThemePalette& palette) {
    {
        // setChecked emits toggled when the state changes. Blocking it keeps a refresh from
        // reaching onBindChanged as if the user had clicked.
        const QSignalBlocker quiet(check_);
        check_->setChecked(bindToCurrentDevice);
    }
    caption_->setText(QString::fromStdString(content.bindCaption));
    // The checkbox has no text of its own, so assistive tools get the caption as its name.
    setAccessibleNameIfChanged(*check_, caption_->text());
    QPalette captionPalette = caption_->palette();
    captionPalette.setColor(QPalette::WindowText, toQColor(palette.primaryInk()));
    caption_->setPalette(captionPalette);
    // At most two lines; longer names are cut rather than pushing the bar taller.
    caption_->setMaximumHeight(
        static_cast<int>(std::ceil(2 * QFontMetricsF(caption_->font()).lineSpacing())));
    apply_->setLook(applyLook(QString::fromStdString(content.buttonTitle), content.buttonFill, content.buttonInk));
}

} // namespace tavrix
