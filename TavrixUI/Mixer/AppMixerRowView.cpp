/*
 * Arranges the controls created by the base row together with an icon, a title line, a direct-mode
 * strip and a tone tray, in one stack built once. Store changes arrive through the base class,
 * whose connections call the virtual refresh(). That call lets the base recompute the row values
 * first, then uses them to choose between the volume line and the strip and to open or close the
 * tray.
 */
#include "TavrixUI/Store/AppIconRasterCache.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Mixer/AppMixerRowView.hpp"

#include "TavrixUI/Mixer/AppRowPieces.hpp"
#include "TavrixUI/Mixer/AppToneInlineTray.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerMeterViews.hpp"
#include "TavrixUI/Mixer/MixerVolumeTrack.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrix {

AppMixerRowView::AppMixerRowView(EQStore& store, AudioAppInfo app, QWidget* parent)
    : AppRowBase(store, std::move(app), false, parent), icon_(new AppIconView(24, 5, 6, 12, this)),
      titleLine_(new AppRowTitleLine(store, this)), volumeLine_(buildVolumeLine(8, 2, true)), directStrip_(new QWidget(this)),
      directText_(new TextLine(directStrip_)), directSymbol_(new DrawnButton(directStrip_)),
      reEnable_(new DrawnButton(directStrip_)), tray_(new AppToneInlineTray(store, this)) {
    auto* stack = new QVBoxLayout(this);
    const QMargins m = surfaceMargins();
    // The surface margins are added to the padding so that the content stays on the card and clear
    // of the shadow's space. int(7.5) is 7, so with a bottom margin of 4 the top gets 7 and the
    // bottom 11.
    stack->setContentsMargins(10 + m.left(), int(7.5) + m.top(), 10 + m.right(), int(7.5) + m.bottom());
    stack->setSpacing(4);

    auto* identity = new QHBoxLayout;
    identity->setSpacing(8);
    identity->addWidget(icon_);
    identity->addWidget(titleLine_, 1);
    stack->addLayout(identity);

    stack->addWidget(volumeLine_);

    auto* strip = new QHBoxLayout(directStrip_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(6);
    directStrip_->setFixedHeight(18);
    directSymbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
    directSymbol_->setFocusPolicy(Qt::NoFocus);
    strip->addWidget(directSymbol_);
    strip->addWidget(directText_, 1);
    strip->addSpacing(4);
    reEnable_->setFocusPolicy(Qt::TabFocus);
    // The this-> is needed because the constructor's parameters hide the accessors of the same
    // names, and the app parameter has already been moved from.
    reEnable_->onPress = [this] { this->store().toggleAppExcluded(this->app()); };
    strip->addWidget(reEnable_);
    stack->addWidget(directStrip_);
    stack->addWidget(tray_);
    // The base constructor cannot do this first fill: a virtual call made there would not reach
    // this override, and the widgets it uses would not exist yet.
    refresh();
}

void AppMixerRowView::refresh() {
    // Goes first because palette-dependent looks, values() and title() below rely on what it has
    // just recomputed.
    AppRowBase::refresh();
    const ThemePalette pal = palette();
    const AppLanguage lang = store().language();
    const AppRowValues& v = values();
    icon_->setContent(app().isSystemGroup, pal, AppIconRasterCache::shared().icon(app()));
    titleLine_->setRow(app(), title(), v, pal);
    volumeLine_->setVisible(!v.isExcluded);
    directStrip_->setVisible(v.isExcluded);
    if (v.isExcluded) {
        ButtonLook symbol = ButtonLook::boxed();
        symbol.symbol = "waveform.path.ecg.rectangle";
        symbol.symbolSize = 10;
        symbol.ink = pal.accentGreen();
        symbol.size = QSize(12, 18);
        directSymbol_->setLook(symbol);
        directText_->setText(QString::fromStdString(L10n::tr(L10nKey::directModeActiveStrip, lang)));
        directText_->setStyle(9.5, 500, pal.mutedInk());
        reEnable_->setLook(ButtonLook::capsuleAction(L10n::tr(L10nKey::reEnableProcessingShort, lang), 9, pal.accentBlue(), 6.5, 16));
    }
    // An excluded application keeps its tray closed even while the store still names it as the
    // expanded one.
    const bool trayOpen = !v.isExcluded && store().expandedToneAppKey() == app().appKey;
    // The tray is filled only when it is to be open, so a closing tray keeps its last content.
    if (trayOpen) tray_->setTray(app(), title(), store().appToneTrim(app()), pal);
    SectionReveal::setShownSliding(*tray_, trayOpen);
}

} // namespace tavrix
