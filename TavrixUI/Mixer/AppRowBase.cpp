/*
 * Draws application icons and provides the shared behaviour of the mixer rows. Two bridges, one on
 * the store and one on its hover model, both lead to refresh(), which recomputes the row values
 * and passes them to the mute button, track, meter and readout. User input goes the other way, as
 * calls on the store, and shows once a bridge reports the change. The surface, the opacity effect,
 * the list fill and the row's size together decide whether the meter can be given a known
 * backdrop, so a change to one of them ends in placeMeterBackdrop().
 */
#include "TavrixUI/Mixer/AppRowBase.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/QtIconSource.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PopulateMenu.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerMeterViews.hpp"
#include "TavrixUI/Mixer/MixerVolumeTrack.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace tavrix {

AppIconView::AppIconView(double size, double imageRadius, double placeholderRadius, double symbolSize, QWidget* parent)
    : QWidget(parent), imageRadius_(imageRadius), placeholderRadius_(placeholderRadius), symbolSize_(symbolSize) {
    const int s = static_cast<int>(size);
    setFixedSize(s, s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIconView::setContent(bool isSystemGroup, const ThemePalette& palette, PlatformImageRef icon) {
    isSystemGroup_ = isSystemGroup;
    palette_ = palette;
    icon_ = std::move(icon);
    update();
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The cast gives null both for a missing icon and for an image of another kind, and either way
    // the placeholder below is drawn.
    if (auto* image = dynamic_cast<const QtIconPixmap*>(icon_.get())) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), imageRadius_, imageRadius_);
        p.setClipPath(clip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), image->pixmap);
        return;
    }
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), placeholderRadius_, placeholderRadius_);
    p.fillPath(square, toQColor(palette_.raisedFill()));
    const double s = symbolSize_;
    SymbolCatalog::paint(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), isSystemGroup_ ? "macmini" : "app.fill",
                         toQColor(palette_.labelInk()));
}

// Creates and wires the controls but neither places nor fills them: a derived class puts them into
// its layout through buildVolumeLine() and calls refresh() when its own widgets exist.
AppRowBase::AppRowBase(EQStore& store, AudioAppInfo app, bool compact, QWidget* parent)
    : QWidget(parent), compact_(compact), store_(store), app_(std::move(app)),
      bridge_(new EQStoreBridge(store.notifier(), this)), mute_(new DrawnButton(this)),
      track_(new MixerVolumeTrack(this)), meter_(new AppMiniMeterView(this)), readout_(new TextLine(this)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    track_->setCompact(compact);
    meter_->setCompact(compact);
    meter_->setMeters(&store.mixerMeters());
    mute_->setFocusPolicy(Qt::TabFocus);
    mute_->onPress = [this] { store_.toggleAppMute(app_); };
    track_->onChange = [this](double v) { store_.setAppVolume(v, app_); };
    // The reset decides on the rule as this rebuild saw it.
    track_->onReset = [this] { resetAppVolume(store_, app_, values_.rule); };
    readout_->onDoubleClick = [this] { resetAppVolume(store_, app_, values_.rule); };
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout_->setMinimumScale(compact ? 1 : 0.84);
    readout_->setMinimumWidth(compact ? 34 : 40);
    connect(bridge_, &EQStoreBridge::changed, this, [this] { refresh(); });
    // The hover model has a notifier of its own, so the store's bridge would not report the
    // pointer entering another row.
    hoverBridge_ = new EQStoreBridge(store.mixerHover().notifier, this);
    connect(hoverBridge_, &EQStoreBridge::changed, this, [this] { refresh(); });
}

AppRowBase::~AppRowBase() {
    // The hover's end is told to every row but this one, whose own parts are gone by now.
    delete hoverBridge_;
    // A row can go away while the pointer is over it; ending the hover here keeps the model from
    // holding on to the key of a row that is gone.
    store_.mixerHover().endHover(app_.appKey);
}

// Moves the base's own controls into a new line widget, so it is meant to be called once per row.
// Without withReadout the readout stays a direct child of the row, outside this line's layout.
QWidget* AppRowBase::buildVolumeLine(int spacing, int trackSpacing, bool withReadout) {
    auto* line = new QWidget(this);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    mute_->setParent(line);
    layout->addWidget(mute_);
    auto* trackStack = new QVBoxLayout;
    trackStack->setSpacing(trackSpacing);
    track_->setParent(line);
    meter_->setParent(line);
    trackStack->addWidget(track_);
    trackStack->addWidget(meter_);
    layout->addLayout(trackStack, 1);
    if (withReadout) {
        readout_->setParent(line);
        layout->addWidget(readout_);
    }
    return line;
}

void AppRowBase::setApp(const AudioAppInfo& app) {
    // An identical report stops here, which spares the row a full restyle.
    if (app == app_) return;
    app_ = app;
    refresh();
}

void AppRowBase::setTheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

void AppRowBase::setHaptics(HapticPlayer* haptics) { track_->setHaptics(haptics); }

void AppRowBase::setListFill(std::optional<QColor> fill) {
    if (fill == listFill_) return;
    listFill_ = fill;
    // Nothing but the meter's backdrop depends on the list fill, so a full refresh is not needed.
    placeMeterBackdrop();
}

void AppRowBase::refresh() {
    // The old focus flags are read before values_ is replaced; they decide further down whether
    // the opacity eases or jumps.
    const bool wasFocused = values_.isFocused, wasBehind = values_.isBehindFocus;
    values_ = appRowValues(store_, app_);
    const ThemePalette pal = palette();
    const AppLanguage lang = store_.language();
    title_ = appRowTitle(app_, lang);
    surface_ = appRowSurface(values_, pal, compact_);

    const MuteButtonState muteState = muteButtonState(values_, title_, lang, pal);
    ButtonLook muteLook = ButtonLook::boxed();
    muteLook.symbol = muteState.symbol;
    muteLook.symbolSize = compact_ ? 10.5 : 11;
    muteLook.ink = muteState.ink;
    muteLook.size = compact_ ? QSize(20, 15) : QSize(22, 18);
    mute_->setLook(muteLook);
    mute_->setToolTip(QString::fromStdString(muteState.label));
    setAccessibleNameIfChanged(*mute_, QString::fromStdString(muteState.label));
    setAccessibleToggleState(*mute_, values_.isSilenced);

    track_->setThemeMode(store_.themeMode());
    track_->setReduceTransparency(reduceTransparency_);
    track_->setVolume(values_.displayVolume, values_.rule.isMuted);
    track_->setAccessibilityLabelText(QString::fromStdString(formatLocalized(L10nKey::accessibilityAppVolume, lang, title_)));
    track_->setMutedValueText(QString::fromStdString(L10n::tr(L10nKey::mutedShort, lang)));
    track_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::resetAppVolTooltip, lang)));
    meter_->setAppKey(app_.appKey);
    // The meter also counts as muted when another application's solo silences this one, while the
    // mute button's toggle state above follows isSilenced alone.
    meter_->setMuted(values_.isSilenced || values_.isSilencedBySolo);
    meter_->setTheme(store_.themeMode(), reduceTransparency_);

    const VolumeReadout r = volumeReadout(values_, lang, pal);
    readout_->setText(QString::fromStdString(r.text));
    readout_->setStyle(compact_ ? 10 : 10.5, 600, r.ink, true);

    // Only a change of focus eases, over 180 ms by default. A refresh for another reason, or of a
    // row not on screen, sets the opacity at once.
    const bool ease = wasFocused != values_.isFocused || wasBehind != values_.isBehindFocus;
    if (ease && focusEaseSeconds > 0 && isVisible()) {
        auto* anim = new QVariantAnimation(this);
        anim->setDuration(static_cast<int>(focusEaseSeconds * 1000));
        anim->setEasingCurve(QEasingCurve::InOutQuad);
        anim->setStartValue(shownOpacity_);
        anim->setEndValue(values_.rowOpacity);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shownOpacity_ = v.toDouble();
            applyOpacity();
        });
        // No member keeps this animation; it deletes itself when it stops, and as a child of the
        // row it cannot outlive it.
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        shownOpacity_ = values_.rowOpacity;
        applyOpacity();
    }
    placeMeterBackdrop();
    update();
}

void AppRowBase::applyOpacity() {
    // Close to full opacity the effect is removed instead of being set to 1, because its mere
    // presence rules out a meter backdrop. Removing it deletes it, and the backdrop is placed
    // afterwards since that check looks at graphicsEffect().
    if (shownOpacity_ >= 0.999) {
        if (graphicsEffect()) {
            setGraphicsEffect(nullptr);
            placeMeterBackdrop();
        }
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
        // Inside the effect the row is drawn over nothing, not over the list.
        placeMeterBackdrop();
    }
    effect->setOpacity(shownOpacity_);
}

QRectF AppRowBase::cardBody() const {
    const QMargins m = surfaceMargins();
    return QRectF(rect()).adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

// A stroke is centred on its path, so insetting by half the width keeps the whole outline on the
// card: a width of 1 moves the path in by 0.5 and the stroke covers 0 to 1.
QRectF AppRowBase::outlinedBody() const {
    const double w = surface_.outlineWidth;
    return cardBody().adjusted(w / 2, w / 2, -w / 2, -w / 2);
}

void AppRowBase::placeMeterBackdrop() {
    std::vector<QColor> fills;
    // The list fill must be fully opaque, or whatever lies beneath it would show through and the
    // two colours would not describe the background.
    if (listFill_ && listFill_->alpha() == 255 && surface_.shadow.alpha <= 0 && !graphicsEffect()) {
        const QRect meter(meter_->mapTo(this, QPoint()), meter_->size());
        // Seen from the outline's path, the stroke reaches half its width inwards, and one pixel
        // more leaves room for its soft edge. An outline of 1 therefore asks for a clearance of
        // 1.5.
        if (liesInsideRounded(QRegion(meter), outlinedBody(), cornerRadius(), surface_.outlineWidth / 2 + 1))
            fills = {*listFill_, toQColor(surface_.fill)};
    }
    // When a condition fails the list is empty, so a backdrop handed over earlier does not outlast
    // the situation it described.
    meter_->setBackdrop(std::move(fills));
}

void AppRowBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeMeterBackdrop();
}

void AppRowBase::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRectF body = cardBody();
    const double radius = cornerRadius();
    // A live meter's frame repaints a few rows inside the card, where it is its fill alone.
    const double w = surface_.outlineWidth;
    const QRectF outlined = outlinedBody();
    if (surface_.shadow.alpha <= 0 && liesInsideRounded(event->region(), outlined, radius, w / 2 + 1)) {
        fillRegion(p, event->region(), toQColor(surface_.fill));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    // The order matters: the shadow lies under the fill, and the outline is stroked last so that
    // the fill does not cover its inner half.
    if (surface_.shadow.alpha > 0) fillSoftShadow(p, body, radius, shadowRadius(), shadowOffset(), surface_.shadow);
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    p.fillPath(shape, toQColor(surface_.fill));
    QPainterPath outline;
    outline.addRoundedRect(outlined, radius, radius);
    // Equal end colours need just a plain pen; otherwise the outline blends from the card's left
    // edge to its right.
    if (surface_.outlineStart == surface_.outlineEnd) {
        p.strokePath(outline, QPen(toQColor(surface_.outlineStart), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    } else {
        QLinearGradient g(body.topLeft(), body.topRight());
        g.setColorAt(0, toQColor(surface_.outlineStart));
        g.setColorAt(1, toQColor(surface_.outlineEnd));
        p.strokePath(outline, QPen(QBrush(g), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
}

void AppRowBase::enterEvent(QEnterEvent* event) {
    // Changes only the hover model; the row's new look comes back through hoverBridge_ and
    // refresh().
    store_.mixerHover().hover(app_.appKey);
    QWidget::enterEvent(event);
}

void AppRowBase::leaveEvent(QEvent* event) {
    store_.mixerHover().endHover(app_.appKey);
    QWidget::leaveEvent(event);
}

void AppRowBase::contextMenuEvent(QContextMenuEvent* event) {
    openContextMenu(event->globalPos());
    event->accept();
}

void AppRowBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Menu) {
        // The row takes no focus itself, so the key arrives when a focused child, such as the mute
        // button, leaves it unhandled. There is no pointer position to use, so the menu opens at
        // the row's centre.
        openContextMenu(mapToGlobal(QPoint(width() / 2, height() / 2)));
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppRowBase::openContextMenu(const QPoint& globalPosition) {
    // Built from the values of the last refresh, the same ones the row is showing.
    const std::vector<PillMenuItem> items = appRowContextMenu(store_, app_, values_);
    PillMenu menu(this);
    menu.setPalette(window()->palette());
    populateMenu(menu, items);
    // The mixer panel stays open while its menu is up.
    PillMenuState* state = PillMenuEnvironment::shared().state;
    if (state) state->isPresentingPillMenu = true;
    QMenuPresenter programPresenter;
    // The presenter set on this class wins, then the environment's, then the local one, so there
    // is always one to run the menu.
    MenuPresenter* presenter = menuPresenter ? menuPresenter
                                             : PillMenuEnvironment::shared().presenter ? PillMenuEnvironment::shared().presenter
                                                                                         : &programPresenter;
    presenter->exec(menu, globalPosition);
    // The flag is cleared by a later turn of the main queue, so code that runs straight after
    // exec() still sees the menu as open. The queued call holds only the state pointer, so that
    // object has to outlive it.
    if (state) dispatch::Queue::main().async([state] { state->isPresentingPillMenu = false; });
}

} // namespace tavrix
