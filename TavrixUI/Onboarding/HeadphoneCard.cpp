/*
 * Lays out and paints a card that names the current output device, with an optional button leading
 * to the profile library. The constructor builds the widgets without any texts; refresh fills in
 * texts, colours and the icon from the store and keeps the palette that paintEvent reads later.
 * Until refresh has run, the labels and the button are blank, so it must follow construction and
 * every change of device, language or theme.
 */
#include "TavrixUI/Onboarding/HeadphoneCard.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Onboarding/OnboardingStyle.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

HeadphoneCard::HeadphoneCard(EQStore& store, std::function<void()> onOpenProfileLibrary, QWidget* parent)
    : PermissionCard(store, parent), onOpenProfileLibrary_(std::move(onOpenProfileLibrary)) {
    setObjectName("headphoneCard");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(textInset, 9, tileInset, 9);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // An explicit minimum replaces the label's own, which would otherwise be as wide as a long
    // device name and push the row apart.
    title_->setMinimumWidth(40);
    subtitle_ = new QLabel(this);
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    row->addSpacing(6);
    // Tests the member, since the parameter was moved from above. Without a callback browse_ stays
    // null, which refresh checks for.
    if (onOpenProfileLibrary_) {
        browse_ = new DrawnButton(this);
        browse_->setObjectName("browseProfilesButton");
        browse_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(browse_);
        QObject::connect(browse_, &QAbstractButton::clicked, this, [this] {
            if (onOpenProfileLibrary_) onOpenProfileLibrary_();
        });
    }
}

void HeadphoneCard::refresh(const ThemePalette& pal) {
    palette_ = pal;
    icon_ = store_.outputDeviceSymbolName();
    const QString title = QString::fromStdString(
        formatLocalized(L10nKey::onboardingHeadphoneCardTitleFormat, store_.language(), store_.currentDeviceName()));
    styleLabel(*title_, headingInk(pal), uiFont(11, QFont::Bold));
    // One line, cut at the tail.
    title_->setToolTip(title);
    // The label is styled first because the cut is measured with its font. The width counts as at
    // least 60, so a label 40 wide is still given 60.
    title_->setText(QFontMetrics(title_->font()).elidedText(title, Qt::ElideRight, std::max(60, title_->width())));
    subtitle_->setText(onboardingText(store_, "onboardingHeadphoneCardSubtitle"));
    styleLabel(*subtitle_, pal.mutedInk(), uiFont(9.5));
    if (browse_) {
        browse_->setLook(ButtonLook::labelled("waveform.and.magnifyingglass", 9.5,
                                                    onboardingText(store_, "onboardingHeadphoneBrowseButton"),
                                                    uiFont(10, QFont::DemiBold))
                             .padded(9.5, 5)
                             .accented(pal, pal.accentBlue()));
    }
    update();
}

void HeadphoneCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = !palette_.isLightAppearance();
    // Halving as doubles centres the tile exactly, also in a card of odd height.
    paintTintedCard(p, palette_.accentViolet(), dark ? 0.11 : 0.08, height() / 2.0 - tileSize / 2.0);
}

} // namespace tavrix
