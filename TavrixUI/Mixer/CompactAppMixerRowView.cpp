#include "TavrixUI/Store/AppIconRasterCache.hpp"
#include "TavrixUI/Mixer/CompactAppMixerRowView.hpp"

#include "TavrixUI/Mixer/AppRowPieces.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerMeterViews.hpp"
#include "TavrixUI/Mixer/MixerVolumeTrack.hpp"
#include "TavrixShared/Services/L10n.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrix {

CompactAppMixerRowView::CompactAppMixerRowView(EQStore& store, AudioAppInfo app, QWidget* parent)
    : AppRowBase(store, std::move(app), true, parent), icon_(new AppIconView(20, 4.5, 5, 10.5, this)),
      name_(new TextLine(this)), pin_(new PinMark(8, this)), badge_(new RowBadgeView(this)),
      reEnable_(new PlainButton(this)), volumeLine_(buildVolumeLine(6, 2, false)) {
    auto* stack = new QVBoxLayout(this);
    const QMargins m = surfaceMargins();
    stack->setContentsMargins(9 + m.left(), 6 + m.top(), 9 + m.right(), 6 + m.bottom());
    stack->setSpacing(3);

    auto* identity = new QHBoxLayout;
    identity->setSpacing(7);
    identity->addWidget(icon_);
    identity->addWidget(name_, 1);
    identity->addWidget(pin_);
    identity->addWidget(badge_);
    identity->addSpacing(4);
    reEnable_->setFocusPolicy(Qt::TabFocus);
    reEnable_->onPress = [this] { this->store().toggleAppExcluded(this->app()); };
    identity->addWidget(reEnable_);
    identity->addWidget(readout());
    stack->addLayout(identity);

    stack->addWidget(volumeLine_);
    refresh();
}

void CompactAppMixerRowView::refresh() {
    AppRowBase::refresh();
    const ThemePalette pal = palette();
    const AppLanguage lang = store().language();
    const AppRowValues& v = values();
    icon_->setContent(app().isSystemGroup, pal, AppIconRasterCache::shared().icon(app()));
    name_->setText(QString::fromStdString(title()));
    const bool dim = !v.isExcluded && (v.isSilenced || v.isSilencedBySolo);
    name_->setStyle(11.5, 600, dim ? pal.mutedInk() : pal.primaryInk());
    pin_->setVisible(v.isPinned && !app().isSystemGroup);
    pin_->setInk(pal.accentBlue().opacity(0.85));
    pin_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::pinnedAppBadge, lang)));
    badge_->setBadge(compactRowBadge(store(), app(), v, pal));
    readout()->setVisible(!v.isExcluded);
    reEnable_->setVisible(v.isExcluded);
    if (v.isExcluded) {
        reEnable_->setLook(capsuleActionLook(L10n::tr(L10nKey::reEnableProcessingShort, lang), 9, pal.accentBlue(), 6, 15));
    }
    volumeLine_->setVisible(!v.isExcluded);
}

} // namespace tavrix
