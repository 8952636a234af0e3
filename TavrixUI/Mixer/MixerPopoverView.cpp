/*
 * Builds the popover's single column of cards, banners and app rows and keeps it in step with the
 * store. The constructor makes the lasting parts and wires their presses to store operations; app
 * rows and the silent-tap banner come and go later. Store changes return through two bridges to
 * the refresh, which updates the parts, syncs the rows, holds them still under the pointer, and
 * measures the height last, once the content is final. A new height is either eased by an
 * animation or reported through mixerLayoutDidChange. Enter, leave, show and menu-hide events set
 * the state that decides when rows are held and released.
 */
#include "TavrixUI/Mixer/MixerPopoverView.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/Model/SilentTapBanner.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SilentTapPermissionBanner.hpp"
#include "TavrixUI/Mixer/AdaptiveMicrophoneBar.hpp"
#include "TavrixUI/Mixer/AppMixerRowView.hpp"
#include "TavrixUI/Mixer/AppRowPieces.hpp"
#include "TavrixUI/Mixer/CompactAppMixerRowView.hpp"
#include "TavrixUI/Mixer/MasterVolumeTrack.hpp"
#include "TavrixUI/Mixer/EQStatusControls.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerPopoverSections.hpp"
#include "TavrixUI/Mixer/MixerSoundMagicStrip.hpp"
#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Model/PopoverLayoutMode.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace M = MixerPopoverModel;

namespace {

/// The rows' scroll area. Frameless, with no horizontal bar and so no corner between bars, it has
/// nothing of its own to draw; left to Qt, every meter frame beneath it would still lay out and
/// draw an empty frame through the style.
class FramelessScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // Qt delivers the viewport's paint events through viewportEvent, so swallowing Paint here
    // drops the frame's drawing alone and the rows still paint. Both conditions are read at each
    // paint, so turning on a frame or a horizontal bar brings the normal drawing back.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Paint && frameShape() == QFrame::NoFrame &&
            horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            return true;
        return QScrollArea::event(e);
    }
};

} // namespace

MixerPopoverView::MixerPopoverView(EQStore& store, QWidget* parent) : WindowRootView(parent), store_(store) {
    setObjectName("mixerPopoverView");
    root_ = new QVBoxLayout(this);
    // The layout must not impose its own minimum size on the widget: while the height is eased,
    // the view can be shorter than its content.
    root_->setSizeConstraint(QLayout::SetNoConstraint);

    header_ = new MixerPopoverHeader(store, this);
    // The header keeps a pointer to this member, not a copy, so callbacks assigned after
    // construction still reach it.
    header_->setCallbacks(&callbacks);
    root_->addWidget(header_);

    engineBanner_ = new MixerBanner(this);
    engineBanner_->onButton = [this] { store_.setSurroundPolicy(SurroundAudioPolicy::stereoEQPassThrough); };
    root_->addWidget(engineBanner_);

    masterCard_ = new CardFrame(this);
    auto* master = new QHBoxLayout(masterCard_);
    master->setSpacing(8);
    masterMute_ = new DrawnButton(masterCard_);
    // The button can be reached with the Tab key, while a click does not take the keyboard focus.
    masterMute_->setFocusPolicy(Qt::TabFocus);
    masterMute_->onPress = [this] { M::toggleMasterMute(store_); };
    master->addWidget(masterMute_);
    masterTrack_ = new MasterVolumeTrack(masterCard_);
    masterTrack_->setHaptics(&haptics_);
    masterTrack_->setMeters(&store.mixerMeters());
    masterTrack_->onChange = [this](double v) { store_.setMasterVolume(static_cast<float>(v)); };
    masterTrack_->onReset = [this] { M::resetMasterVolume(store_); };
    master->addWidget(masterTrack_, 1);
    masterReadout_ = new TextLine(masterCard_);
    masterReadout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Readouts narrower than 34 pixels all take the same room, so the track, which stretches over
    // what is left of the row, keeps its width while the number changes.
    masterReadout_->setMinimumWidth(34);
    masterReadout_->onDoubleClick = [this] {
        if (store_.isSoftwareMasterVolumeActive()) store_.setMasterVolume(1.0f);
    };
    // The badge and the percentage read as one readout, closer together than the row's parts.
    masterBadge_ = new RowBadgeView(masterCard_);
    auto* readout = new QHBoxLayout;
    readout->setSpacing(4);
    readout->addWidget(masterBadge_);
    readout->addWidget(masterReadout_);
    master->addLayout(readout);
    root_->addWidget(masterCard_);

    sectionHeader_ = new MixerSectionHeader(store, this);
    root_->addWidget(sectionHeader_);
    appBanner_ = new MixerBanner(this);
    // One banner serves both solo and focus, so the slot is asked again at the press rather than
    // remembered from the last refresh. Whatever is not solo clears the focus.
    appBanner_->onButton = [this] {
        if (M::bannerSlot(store_) == M::BannerSlot::solo)
            store_.clearAppSoloAndSend();
        else
            store_.clearAppFocusAndSend();
    };
    root_->addWidget(appBanner_);
    pausedBanner_ = new MixerBanner(this);
    pausedBanner_->onButton = [this] { store_.setMixerEnabled(true); };
    root_->addWidget(pausedBanner_);

    list_ = new FramelessScrollArea(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    listBody_ = new QWidget(list_);
    listBody_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(listBody_);
    listLayout_->setContentsMargins(0, 1, 0, 1);
    // The trailing stretch takes up spare height, so a few rows stay packed at the top. Rows are
    // inserted by index before it and it must remain the last item.
    listLayout_->addStretch(1);
    list_->setWidget(listBody_);
    // The rows lie on the popover's own fill.
    list_->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the body's autoFillBackground on, so it has to be switched off
    // again after that call; the earlier switch does not survive it.
    listBody_->setAutoFillBackground(false);
    list_->viewport()->setObjectName("mixerListViewport");
    listBody_->setObjectName("mixerListBody");
    // Enter and Leave of the scroll area arrive through this filter and drive pointerOverList_, on
    // which both the row order and the holding of the rows depend.
    list_->installEventFilter(this);
    root_->addWidget(list_);

    emptyCard_ = new CardFrame(this);
    auto* empty = new QHBoxLayout(emptyCard_);
    empty->setContentsMargins(10, 9, 10, 9);
    empty->setSpacing(8);
    auto* wave = new DrawnButton(emptyCard_);
    wave->setObjectName("emptyWave");
    // The symbol is drawn with a button but is only a picture: it lets the mouse through and takes
    // no focus.
    wave->setAttribute(Qt::WA_TransparentForMouseEvents);
    wave->setFocusPolicy(Qt::NoFocus);
    empty->addWidget(wave);
    emptyText_ = new TextLine(emptyCard_);
    empty->addWidget(emptyText_, 1);
    showAll_ = new DrawnButton(emptyCard_);
    showAll_->onPress = [this] { store_.setPopoverMode(PopoverLayoutMode::expanded); };
    empty->addWidget(showAll_);
    root_->addWidget(emptyCard_);
    micBar_ = new AdaptiveMicrophoneBar(store, this);
    root_->addWidget(micBar_);
    strip_ = new MixerSoundMagicStrip(store, this);
    strip_->setHaptics(&haptics_);
    strip_->onOpenAbout = [this] {
        // The callback is looked up at the press, so it may be set at any time after construction,
        // or left empty, in which case nothing happens.
        if (callbacks.onOpenAbout) callbacks.onOpenAbout();
    };
    root_->addWidget(strip_);
    eqCard_ = new CardFrame(this);
    auto* eqCard = new QVBoxLayout(eqCard_);
    eqCard->setContentsMargins(10, 8, 10, 8);
    eqSection_ = new EQStatusControls(store, false, eqCard_);
    eqCard->addWidget(eqSection_);
    root_->addWidget(eqCard_);
    root_->addStretch(0);

    auto* bridge = new EQStoreBridge(store.notifier(), this);
    connect(bridge, &EQStoreBridge::changed, this, [this] { refresh(); });
    // The popover metrics have a notifier of their own. The visible screen height read from them
    // goes into the list's height, so a change there needs the full refresh too.
    auto* metrics = new EQStoreBridge(store.popoverMetrics().notifier, this);
    connect(metrics, &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

void MixerPopoverView::applyTheme(const WindowTheme& theme) {
    scheme_ = theme.systemScheme();
    reduceTransparency_ = theme.reduceTransparency;
    refresh();
}

QSize MixerPopoverView::sizeHint() const {
    return {static_cast<int>(M::popoverWidth(store_.popoverMode())), fittingHeight()};
}

// A minimum height of zero lets the host make the panel shorter than its content, as happens on
// the way while the height grows towards a taller layout.
QSize MixerPopoverView::minimumSizeHint() const { return {WindowRootView::minimumSizeHint().width(), 0}; }

// springHeight_ is -1 unless a height animation is under way; then this returns the animated
// height, while sizeHint keeps giving the final one. The width passed in is ignored, since the
// layout mode fixes it.
int MixerPopoverView::heightForWidth(int) const { return springHeight_ >= 0 ? springHeight_ : fittingHeight(); }

// Wrapping banners are as tall as the fixed width makes them.
int MixerPopoverView::fittingHeight() const {
    const int width = static_cast<int>(M::popoverWidth(store_.popoverMode()));
    return root_->hasHeightForWidth() ? root_->heightForWidth(width) : root_->sizeHint().height();
}

// Rows come in displayed order, which order_ holds; rows_ is just the lookup by key. Each key in
// order_ must therefore have a row, or at() throws.
std::vector<AppRowBase*> MixerPopoverView::rows() const {
    std::vector<AppRowBase*> out;
    for (const std::string& key : order_) out.push_back(rows_.at(key));
    return out;
}

void MixerPopoverView::refresh() {
    // Where the rows lie now, laid out as they were shown.
    rowsTopBefore_ = listBody_->mapTo(this, QPoint(0, heldInset_)).y();
    const bool compact = isCompact();
    const ThemePalette pal = palette();
    // Children read the scheme from the palette they inherit.
    QPalette qp = QWidget::palette();
    qp.setColor(QPalette::Window, pal.isLightAppearance() ? QColor(236, 238, 242) : QColor(26, 28, 32));
    setPalette(qp);
    const int pad = compact ? 11 : 12;
    root_->setContentsMargins(pad, pad, pad, pad);
    root_->setSpacing(compact ? 9 : 10);

    header_->refresh(pal, reduceTransparency_);
    syncSilentTapBanner();
    const auto engine = engineBannerLook(store_, pal);
    engineBanner_->setVisible(engine.has_value());
    if (engine) engineBanner_->setLook(*engine);
    sectionHeader_->setVisible(!compact);
    if (!compact) sectionHeader_->refresh(pal);
    // The app name is dereferenced unchecked, so bannerSlot may answer solo or focus only while
    // the matching name exists.
    switch (M::bannerSlot(store_)) {
    case M::BannerSlot::solo:
        appBanner_->setLook(soloBannerLook(*M::soloedAppName(store_), store_, pal));
        appBanner_->show();
        break;
    case M::BannerSlot::focus:
        appBanner_->setLook(focusBannerLook(*M::focusedAppName(store_), store_, pal));
        appBanner_->show();
        break;
    case M::BannerSlot::none:
        appBanner_->hide();
        break;
    }
    pausedBanner_->setVisible(!compact && M::showsPausedBanner(store_));
    micBar_->setVisible(!compact);
    if (!compact) micBar_->refresh(pal);
    strip_->setVisible(!compact);
    if (!compact) strip_->refresh(pal, M::statusDotColor(store_.engineState(), pal), callbacks, reduceTransparency_);
    eqCard_->setVisible(compact);
    if (compact) {
        static_cast<CardFrame*>(eqCard_)->setCard(pal.panelFill(), pal.panelStroke(), 0.85, 11);
        eqSection_->refresh(pal, M::statusDotColor(store_.engineState(), pal), callbacks, reduceTransparency_);
    }
    // isVisibleTo asks whether the banner would show if this view did. Plain isVisible is false
    // for a hidden popover, and the banner would then keep an old look until a later refresh.
    if (pausedBanner_->isVisibleTo(this)) pausedBanner_->setLook(pausedBannerLook(store_, pal));

    refreshMaster();
    refreshList();
    keepRowsInPlace();
    updateGeometry();
    update();
    // A change of one of the four spring values eases the panel's height to the new layout's.
    const SpringKeys keys{store_.isQuickEQExpanded(), store_.isOn() && !store_.isBypassed(),
                          store_.isMicLocked() || !store_.activeInputApps().empty(), store_.expandedToneAppKey()};
    const int target = fittingHeight();
    // Easing needs changed keys, a shown view, a known earlier height and a different target;
    // otherwise the height changes at once. If the keys flip back while the panel eases from 400
    // to 520, the target 400 equals lastFittingHeight_, so this is skipped and the running
    // animation is redirected to 400 below.
    if (!(keys == springKeys_) && springSeconds > 0 && isVisible() && lastFittingHeight_ > 0 && target != lastFittingHeight_) {
        if (!spring_) {
            spring_ = new QVariantAnimation(this);
            QEasingCurve curve(QEasingCurve::OutBack);
            curve.setOvershoot(0.5);
            spring_->setEasingCurve(curve);
            connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                springHeight_ = v.toInt();
                updateGeometry();
                store_.mixerLayoutDidChange();
            });
            // The end of the animation drops the override and records the height reached.
            // Refreshes during the run return early without recording it, so without this step the
            // next comparison would use the height from before the animation.
            connect(spring_, &QVariantAnimation::finished, this, [this] {
                springHeight_ = -1;
                lastFittingHeight_ = fittingHeight();
                updateGeometry();
                store_.mixerLayoutDidChange();
            });
        }
        spring_->stop();
        spring_->setDuration(static_cast<int>(std::lround(springSeconds * 1000)));
        // Stopping midway does not emit finished, so springHeight_ still holds the height on
        // screen. A new animation starts from there instead of jumping back to the last settled
        // height.
        spring_->setStartValue(springHeight_ >= 0 ? springHeight_ : lastFittingHeight_);
        spring_->setEndValue(target);
        springKeys_ = keys;
        spring_->start();
        return;
    }
    springKeys_ = keys;
    if (spring_ && spring_->state() == QAbstractAnimation::Running) {
        spring_->setEndValue(target);
        return;
    }
    // The panel is sized to this view: a new fitting height asks the host to refit it.
    const int fitting = heightForWidth(width());
    // The host is told only when the height differs, since refresh runs on each store change and
    // most of what it updates leaves the height alone.
    if (fitting != lastFittingHeight_) {
        lastFittingHeight_ = fitting;
        store_.mixerLayoutDidChange();
    }
}

// The banner is made when it is due and freed when it goes, later, since its own dismiss
// button may be what made it go.
void MixerPopoverView::syncSilentTapBanner() {
    const bool wanted = silentTapBannerWanted(store_);
    // The pointer is cleared at once so that a later refresh can make a new banner. Hiding takes
    // the old one out of the layout straight away, so the height measured in this refresh no
    // longer counts it although its deletion waits for the event loop.
    if (!wanted && silentTapBanner_) {
        silentTapBanner_->hide();
        silentTapBanner_->deleteLater();
        silentTapBanner_ = nullptr;
    }
    if (!wanted) return;
    if (!silentTapBanner_) {
        silentTapBanner_ = new SilentTapPermissionBanner(store_, true, this);
        root_->insertWidget(root_->indexOf(header_) + 1, silentTapBanner_);
        // Shown now rather than on the layout's next turn, so the height measured below has it.
        silentTapBanner_->show();
    }
    // This also brings the banner up to date before its height is measured: the store may
    // tell the banner after it has told this view.
    silentTapBanner_->setReduceTransparency(reduceTransparency_);
    silentTapBanner_->setColorScheme(scheme_);
}

void MixerPopoverView::refreshMaster() {
    const ThemePalette pal = palette();
    const bool compact = isCompact();
    static_cast<CardFrame*>(masterCard_)->setCard(pal.panelFill(), pal.panelStroke(), 0.85, 12);
    masterCard_->layout()->setContentsMargins(10, compact ? 7 : 8, 10, compact ? 7 : 8);
    // Laid out inside the card's margins, beside its mute button, the track lies clear of the
    // card's outline and round corners, on the card's fill over the panel's.
    masterTrack_->setBackdrop({panelFill(), toQColor(pal.panelFill())});
    const AppLanguage lang = store_.language();
    const bool muted = store_.masterMuted();
    ButtonLook mute = ButtonLook::boxed();
    mute.symbol = M::masterVolumeIcon(store_);
    mute.symbolSize = 13;
    mute.ink = muted ? StandardColors::red : pal.labelInk();
    mute.fill = muted ? StandardColors::red.withAlpha(0.14) : pal.controlFill();
    mute.circle = true;
    mute.size = QSize(24, 24);
    masterMute_->setLook(mute);
    // The mute button and the track below follow the same condition, so the master card is
    // operable as a whole or not at all.
    masterMute_->setEnabled(store_.canControlMasterVolume());
    masterMute_->setToolTip(QString::fromStdString(L10n::tr(muted ? L10nKey::unmuteMasterMenuItem : L10nKey::muteMasterMenuItem, lang)));
    // The panel holding the popover reads as a window of this name.
    setAccessibleNameIfChanged(*this, QString::fromStdString(L10n::tr(L10nKey::openMixerButton, lang)));
    // The tooltip says what a press does; the name stays and the state says whether it is muted.
    setAccessibleNameIfChanged(*masterMute_, QString::fromStdString(L10n::tr(L10nKey::muteMasterMenuItem, lang)));
    setAccessibleToggleState(*masterMute_, muted);

    masterTrack_->setThemeMode(store_.themeMode());
    masterTrack_->setReduceTransparency(reduceTransparency_);
    // The stored level is passed unchanged while muted; the mute travels as a separate flag.
    masterTrack_->setVolume(store_.masterVolume(), muted);
    masterTrack_->setDisabled(!store_.canControlMasterVolume());
    masterTrack_->setAccessibilityLabelText(QString::fromStdString(L10n::tr(L10nKey::accessibilityMasterVolume, lang)));
    masterTrack_->setMutedValueText(QString::fromStdString(L10n::tr(L10nKey::mutedShort, lang)));
    masterTrack_->setToolTip(QString::fromStdString(M::masterTrackTooltip(store_)));

    const int percentage = M::masterPercentage(store_);
    const M::MasterReadout r = M::masterReadout(store_, percentage, pal);
    masterReadout_->setText(QString::fromStdString(r.text));
    masterReadout_->setStyle(11, 600, r.ink, true);
    masterReadout_->setToolTip(QString::fromStdString(r.tooltip));
    masterBadge_->setBadge(r.softwareBadge);
}

// Reconciles the row widgets with the store's apps by key: known rows are updated in place, new
// ones created, and rows whose app has gone deleted. Compact mode lists a filtered set, expanded
// mode all apps. The list's height is set here as well, less whatever shift is being held.
void MixerPopoverView::refreshList() {
    const bool compact = isCompact();
    const std::vector<AudioAppInfo> apps = compact ? M::compactVisibleApps(store_) : store_.audioApps();
    const double h = store_.popoverMetrics().screenVisibleHeight();
    // A layout switch builds every row anew in the other form.
    if (compact != listCompact_) {
        // Deleting a row also takes it out of the layout. Clearing order_ with the rows matters,
        // because the held order below is worked out from it and must not bring back keys of
        // deleted rows.
        for (auto& [key, row] : rows_) delete row;
        rows_.clear();
        order_.clear();
        listCompact_ = compact;
    }
    std::vector<std::string> order;
    for (const AudioAppInfo& app : apps) {
        order.push_back(app.appKey);
        auto found = rows_.find(app.appKey);
        if (found == rows_.end()) {
            // The two row classes are different pointer types, so one branch is cast to the base
            // to give the conditional a common type.
            AppRowBase* row = compact ? static_cast<AppRowBase*>(new CompactAppMixerRowView(store_, app, listBody_))
                                      : new AppMixerRowView(store_, app, listBody_);
            row->setHaptics(&haptics_);
            rows_.emplace(app.appKey, row);
        } else {
            found->second->setApp(app);
        }
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            delete it->second;
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    // While the pointer is over the list, the order already shown is taken into account, so that a
    // row does not move away just before a click. The result may hold only keys that have a row,
    // since at() below throws for others.
    if (pointerOverList_) order = M::heldRowOrder(order_, order);
    if (order != order_) {
        // Rows are all taken out before being put back, which leaves just the stretch; index i
        // then is the row's real place and the stretch stays last. Taking out a new row that was
        // never inserted does nothing.
        for (const std::string& key : order) listLayout_->removeWidget(rows_.at(key));
        for (size_t i = 0; i < order.size(); ++i) listLayout_->insertWidget(int(i), rows_.at(order[i]));
        order_ = order;
    }
    listLayout_->setSpacing(compact ? 5 : 6);
    for (auto& [key, row] : rows_) {
        row->setTheme(scheme_, reduceTransparency_);
        row->setListFill(panelFill());
    }

    // Only compact mode swaps the list for the empty card; expanded mode keeps the list even
    // without apps.
    const bool empty = compact && apps.empty();
    list_->setVisible(!empty);
    const double listHeight = compact ? M::compactListHeight(apps.size(), h) : M::expandedListHeight(store_, h);
    listHeight_ = static_cast<int>(std::lround(listHeight));
    // A held shift moves the list's top while its bottom stays put: with a height of 300 and the
    // top held 30 lower, the list is 270 high.
    list_->setFixedHeight(std::max(listHeight_ - heldShift_, 0));
    list_->setVerticalScrollBarPolicy(listScrollBarPolicy());

    emptyCard_->setVisible(empty);
    const ThemePalette pal = palette();
    const AppLanguage lang = store_.language();
    static_cast<CardFrame*>(emptyCard_)->setCard(pal.panelFill(), pal.panelStroke(), 0.8, 9);
    ButtonLook wave = ButtonLook::boxed();
    wave.symbol = "waveform.path";
    wave.symbolSize = 11.5;
    wave.ink = pal.faintInk();
    wave.size = QSize(14, 16);
    // The symbol is found by the object name given in the constructor and used without a check, so
    // the two names must stay the same.
    emptyCard_->findChild<DrawnButton*>("emptyWave")->setLook(wave);
    emptyText_->setText(QString::fromStdString(L10n::tr(L10nKey::noActiveAudioCompact, lang)));
    emptyText_->setStyle(11, 500, pal.mutedInk());
    showAll_->setLook(ButtonLook::capsuleAction(L10n::tr(L10nKey::showAllAppsShort, lang), 9.5, pal.accentBlue(), 7, 17));
}

// Works out where the list's top will be from the layout's items instead of reading its position,
// which is out of date until the layout runs. Hidden parts count as empty and add neither height
// nor spacing. With a margin of 12, spacing of 10 and visible parts of 30 and 20 above, the top is
// 12 + 40 + 30 = 82.
int MixerPopoverView::listTopInLayout() const {
    const QMargins margins = root_->contentsMargins();
    const int width =
        static_cast<int>(M::popoverWidth(store_.popoverMode())) - margins.left() - margins.right();
    int top = margins.top();
    for (int i = 0; i < root_->count(); ++i) {
        QLayoutItem* item = root_->itemAt(i);
        if (item->widget() == list_) break;
        if (item->isEmpty()) continue;
        top += (item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height()) +
               root_->spacing();
    }
    return top;
}

// Cancels a move of the list's top by scrolling the rows the opposite way, so the row under the
// pointer stays there when a banner above appears or goes. It must run after the list has been
// refreshed, since it relies on the new listHeight_ and on the visibility of the parts above.
void MixerPopoverView::keepRowsInPlace() {
    const int top = listTopInLayout();
    // A negative listTop_ means that no top has been reckoned yet, so the first pass only records
    // it.
    const int shift = listTop_ < 0 ? 0 : top - listTop_;
    listTop_ = top;
    if (shift == 0) return;
    // Away from the rows everything moves as laid out anyway, the held rows with it.
    if (!pointerOverList_ || !list_->isVisibleTo(this)) {
        releaseHeldRows();
        return;
    }
    QScrollBar* bar = list_->verticalScrollBar();
    // Shortening the list could bring up a scroll bar, which would narrow the rows under the
    // pointer. If none is showing, it is kept off until the rows are released.
    if (!bar->isVisible() && !scrollBarHeldOff_) {
        scrollBarHeldOff_ = true;
        list_->setVerticalScrollBarPolicy(listScrollBarPolicy());
    }
    // Rows lie at the list's top, plus the room above them, less the scroll.
    const int scroll = bar->value() - heldInset_ + shift;
    heldShift_ += shift;
    heldInset_ = std::max(-scroll, 0);
    listLayout_->setContentsMargins(0, 1 + heldInset_, 0, 1);
    list_->setFixedHeight(std::max(listHeight_ - heldShift_, 0));
    // Laid out now, so that no frame shows the list moved and not yet scrolled; what the layout
    // placed otherwise than reckoned is scrolled away too.
    root_->activate();
    bar->setValue(std::max(scroll, 0));
    // Compares the rows' real position after layout with the one taken at the start of refresh. If
    // they came out 2 pixels lower, the list scrolls 2 further; the bar clamps the result to its
    // range.
    bar->setValue(bar->value() + listBody_->mapTo(this, QPoint(0, heldInset_)).y() - rowsTopBefore_);
}

// Undoes the holding and returns whether there was anything to undo, so callers can skip a
// needless refresh. Taking off inset and shift restores the ordinary scroll: 80 - 0 - 30 gives 50
// again, and 0 - 20 + 30 gives 10.
bool MixerPopoverView::releaseHeldRows() {
    if (heldShift_ == 0 && heldInset_ == 0 && !scrollBarHeldOff_) return false;
    QScrollBar* bar = list_->verticalScrollBar();
    const int scroll = bar->value() - heldInset_ - heldShift_;
    heldShift_ = 0;
    heldInset_ = 0;
    scrollBarHeldOff_ = false;
    listLayout_->setContentsMargins(0, 1, 0, 1);
    list_->setFixedHeight(listHeight_);
    list_->setVerticalScrollBarPolicy(listScrollBarPolicy());
    bar->setValue(std::max(scroll, 0));
    return true;
}

Qt::ScrollBarPolicy MixerPopoverView::listScrollBarPolicy() const {
    // Up to four rows never get a bar; from five on it appears as needed, unless it is being held
    // off.
    return rows_.size() <= 4 || scrollBarHeldOff_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
}

// A Leave also comes when a popup opens over the widget, so the cursor's position decides instead.
// As a side effect, an open popup is watched for its hiding, because the pointer has to be judged
// again then.
bool MixerPopoverView::stillUnderPointer(QWidget& widget) {
    if (!widget.rect().contains(widget.mapFromGlobal(QCursor::pos()))) return false;
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != watchedMenu_) {
        if (watchedMenu_) watchedMenu_->removeEventFilter(this);
        watchedMenu_ = popup;
        popup->installEventFilter(this);
    }
    return true;
}

void MixerPopoverView::leaveEvent(QEvent* event) {
    // Held rows go back once the pointer has left the whole panel, not merely the list, so they do
    // not jump while it crosses to another part. The check runs first, so an open menu keeps them
    // held.
    if (!stillUnderPointer(*this) && releaseHeldRows()) refresh();
    WindowRootView::leaveEvent(event);
}

void MixerPopoverView::showEvent(QShowEvent* event) {
    WindowRootView::showEvent(event);
    // The popover may have been hidden with the pointer still over the list, so a new showing
    // starts with no pointer and nothing held.
    pointerOverList_ = false;
    releaseHeldRows();
    refresh();
}

bool MixerPopoverView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::Enter) pointerOverList_ = true;
    // A menu opened from a row takes the pointer from the list while it lies over it; what the
    // menu chooses is chosen over the list.
    if (watched == list_ && event->type() == QEvent::Leave && !stillUnderPointer(*list_)) {
        pointerOverList_ = false;
        refresh();
    }
    if (watched == watchedMenu_ && event->type() == QEvent::Hide) {
        watchedMenu_->removeEventFilter(this);
        watchedMenu_ = nullptr;
        const auto under = [](QWidget& w) { return w.rect().contains(w.mapFromGlobal(QCursor::pos())); };
        // The list has already had its Leave when the menu covered it, so the flag is settled here
        // from the cursor. It can only be cleared, not set; setting it is left to Enter.
        pointerOverList_ = pointerOverList_ && under(*list_);
        const bool released = !under(*this) && releaseHeldRows();
        // A refresh is due if the pointer is off the list, so that the real row order returns, or
        // if held rows were just released.
        if (!pointerOverList_ || released) refresh();
    }
    return WindowRootView::eventFilter(watched, event);
}

QColor MixerPopoverView::panelFill() const {
    const ThemePalette pal = palette();
    // The scheme and theme mode follow the current palette, but the last value is fixed to true.
    // Painting, the rows and the track's backdrop all take their fill from here, so their colours
    // match.
    return toQColor(ThemePalette{pal.scheme, pal.themeMode, true}.windowFill());
}

void MixerPopoverView::paintEvent(QPaintEvent* event) {
    const ThemePalette pal = palette();
    // A region clear of the outline and the round corners gets a plain fill, which skips the
    // antialiased paths on each meter frame; anything touching the edge takes the full route
    // below.
    QPainter p(this);
    // Under the rows' live meters the panel is its fill alone.
    if (liesInsideRounded(event->region(), QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375), 14, 1.375)) {
        fillRegion(p, event->region(), panelFill());
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(clip, panelFill());
    if (pal.isGraphite() || reduceTransparency_) {
        QPainterPath outline;
        // The inset of 0.375 is half the pen's 0.75 width, so the stroke covers the outermost 0.75
        // pixels and is not cut off at the widget's edge.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375), 14, 14);
        p.strokePath(outline, QPen(toQColor(pal.panelStroke().opacity(0.9)), 0.75));
    }
}

} // namespace tavrix
