/*
 * Lays out the compact mixer row as an identity line above a volume line. AppRowBase supplies the
 * store, app, values and palette; refresh copies them into the widgets the constructor created.
 * For an excluded app the re-enable button takes the place of the readout and the volume line.
 */
#include "TavrixUI/Store/AppIconRasterCache.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Mixer/CompactAppMixerRowView.hpp"

#include "TavrixUI/Mixer/AppRowPieces.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerMeterViews.hpp"
#include "TavrixUI/Mixer/MixerVolumeTrack.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrix {

CompactAppMixerRowView::CompactAppMixerRowView(EQStore& store, AudioAppInfo app, QWidget* parent)
    : AppRowBase(store, std::move(app), true, parent), icon_(new AppIconView(20, 4.5, 5, 10.5, this)),
      run_(new TitleRun(7, 8, this)),
      reEnable_(new DrawnButton(this)), volumeLine_(buildVolumeLine(6, 2, false)) {
    auto* stack = new QVBoxLayout(this);
    const QMargins m = surfaceMargins();
    stack->setContentsMargins(9 + m.left(), 6 + m.top(), 9 + m.right(), 6 + m.bottom());
    stack->setSpacing(3);

    auto* identity = new QHBoxLayout;
    identity->setSpacing(7);
    identity->addWidget(icon_);
    identity->addWidget(run_);
    identity->addStretch(1);
    identity->addSpacing(4);
    reEnable_->setFocusPolicy(Qt::TabFocus);
    // The explicit this-> matters: plain app and store here are the constructor's parameters, and
    // app has already been moved into the base.
    reEnable_->onPress = [this] { this->store().toggleAppExcluded(this->app()); };
    identity->addWidget(reEnable_);
    identity->addWidget(readout());
    stack->addLayout(identity);

    stack->addWidget(volumeLine_);
    // Comes last because refresh touches all the widgets built above.
    refresh();
}

TextLine* CompactAppMixerRowView::name() const { return run_->name(); }
PinMark* CompactAppMixerRowView::pinMark() const { return run_->pinMark(); }
RowBadgeView* CompactAppMixerRowView::badge() const { return run_->badge(); }

// The base refreshes first, and values and palette are read only after it.
void CompactAppMixerRowView::refresh() {
    AppRowBase::refresh();
    const ThemePalette pal = palette();
    const AppLanguage lang = store().language();
    const AppRowValues& v = values();
    icon_->setContent(app().isSystemGroup, pal, AppIconRasterCache::shared().icon(app()));
    run_->name()->setText(QString::fromStdString(title()));
    const bool dim = !v.isExcluded && (v.isSilenced || v.isSilencedBySolo);
    run_->name()->setStyle(11.5, 600, dim ? pal.mutedInk() : pal.primaryInk());
    run_->pinMark()->setVisible(v.isPinned && !app().isSystemGroup);
    run_->pinMark()->setInk(pal.accentBlue().opacity(0.85));
    run_->pinMark()->setToolTip(QString::fromStdString(L10n::tr(L10nKey::pinnedAppBadge, lang)));
    run_->badge()->setBadge(compactRowBadge(store(), app(), v, pal));
    // Measures the run, so name, pin visibility and badge must be set by now.
    run_->refit();
    readout()->setVisible(!v.isExcluded);
    reEnable_->setVisible(v.isExcluded);
    // The look is set only while the button shows. Each refresh sets it anew, so a language change
    // made while it was hidden is picked up when it appears.
    if (v.isExcluded) {
        reEnable_->setLook(ButtonLook::capsuleAction(L10n::tr(L10nKey::reEnableProcessingShort, lang), 9, pal.accentBlue(), 6, 15));
    }
    volumeLine_->setVisible(!v.isExcluded);
}

} // namespace tavrix
