/*
 * Turns look descriptions, computed by functions such as toneHoverButton, routePill and
 * titleLineBadge, into painted widgets. A row enters through AppRowTitleLine::setRow, which fills
 * the name, pin and badge, refits the TitleRun and hands the same values to
 * AppRowTrailingActionCluster. The cluster keeps copies of them, so a focus change can rebuild its
 * looks without the row. Presses travel the other way, straight into EQStore. The badge, the hover
 * button and the pill label work out their widths once in sizeHint and again while painting, so a
 * new padding, font or symbol size must go into both places.
 */
#include "TavrixUI/Mixer/AppRowPieces.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/FocusBubbleGlyph.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

QFont badgeFont(double size, int weight) { return uiFont(size, static_cast<QFont::Weight>(weight)); }

// Without an end colour the brush is solid; with one it runs left to right across r. The gradient
// is in the painter's coordinates, so r must be the rectangle that is then filled.
QBrush fillBrush(const QRectF& r, const PaletteColor& fill, const std::optional<PaletteColor>& end) {
    if (!end) return QBrush(toQColor(fill));
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, toQColor(fill));
    g.setColorAt(1, toQColor(*end));
    return QBrush(g);
}

// Full opacity removes the effect instead of setting it to 1, because a widget with a graphics
// effect is rendered through an offscreen pixmap. The widget owns its effect, and
// setGraphicsEffect deletes the one it replaces.
void setWidgetOpacity(QWidget& w, double opacity) {
    if (opacity >= 0.999) {
        w.setGraphicsEffect(nullptr);
        return;
    }
    // The cast gives null both when there is no effect and when another kind is installed, so one
    // branch creates ours in either case; later calls reuse it.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w.graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&w);
        w.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

// Starts hidden because setBadge returns early while the badge stays empty, so a row that never
// gets one would otherwise show an empty widget.
RowBadgeView::RowBadgeView(QWidget* parent) : QWidget(parent) { hide(); }

void RowBadgeView::setBadge(const std::optional<RowBadge>& badge) {
    if (badge == badge_) return;
    badge_ = badge;
    setVisible(badge_.has_value());
    setToolTip(badge_ ? QString::fromStdString(badge_->tooltip) : QString());
    // A badge that is not fixed may be squeezed below its hint, down to minimumSizeHint; a fixed
    // one keeps its full width.
    setSizePolicy(badge_ && !badge_->fixed ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize RowBadgeView::sizeHint() const {
    if (!badge_) return {0, 0};
    const QFontMetricsF fm(badgeFont(badge_->textSize, badge_->weight));
    double w = fm.horizontalAdvance(QString::fromStdString(badge_->text)) + 2 * badge_->paddingX;
    if (badge_->symbol || badge_->focusGlyph) w += 9.5;
    if (badge_->redDot) w += 8;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(fm.height() + 2))};
}

// A badge that is not fixed can shrink to 24 px, and paintEvent then elides its text. TitleRun
// hands both this width and the full one to placeTitleRun.
QSize RowBadgeView::minimumSizeHint() const {
    if (badge_ && !badge_->fixed) return {24, sizeHint().height()};
    return sizeHint();
}

void RowBadgeView::paintEvent(QPaintEvent*) {
    if (!badge_) return;
    const RowBadge& b = *badge_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline inside the widget: a 0.65 pen reaches 0.325 to each
    // side of the path, so its outer edge is not clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(capsulePath(r, CapsuleEnds::halfHeight), fillBrush(r, b.fill, b.fillEnd));
    if (b.outline) p.strokePath(capsulePath(r, CapsuleEnds::halfHeight), QPen(toQColor(*b.outline), 0.65));
    double x = b.paddingX;
    const QColor ink = toQColor(b.ink);
    // One leading mark at most is drawn, the symbol before the focus glyph and that before the red
    // dot. Each moves x to where the text starts.
    if (b.symbol) {
        const double s = 7.5;
        SymbolCatalog::paint(p, QRectF(x, (height() - s) / 2, s, s), *b.symbol, ink);
        x += s + 2.5;
    } else if (b.focusGlyph) {
        FocusBubbleGlyph::paint(p, QPointF(x + 4, height() / 2.0), 8, true, ink);
        x += 8 + 2.5;
    } else if (b.redDot) {
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(StandardColors::red));
        p.drawEllipse(QRectF(x, (height() - 5) / 2.0, 5, 5));
        x += 5 + 3;
    }
    p.setFont(badgeFont(b.textSize, b.weight));
    p.setPen(ink);
    // The extra 1 makes up for marks that advance x a little further than the 9.5 reserved in
    // sizeHint. With padding 5, text 30 wide and a focus glyph, the hint is 49.5, rounded up to
    // 50; x is 15.5 and the text gets 50 - 15.5 - 5 + 1 = 30.5, so it is not elided at full size.
    const QRectF textRect(x, 0, width() - x - b.paddingX + 1, height());
    const QString text = QFontMetricsF(p.font()).elidedText(QString::fromStdString(b.text), Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

AppHoverButton::AppHoverButton(QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Focus comes by keyboard only, so a mouse press does not move it here and does not set off
    // onFocusChanged.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPress) onPress();
    });
}

// The comparison makes it cheap to call this on every rebuild: an equal look causes no layout and
// no repaint. look_ is stored before setVisible because hiding a focused button can send a
// focus-out, which runs onFocusChanged and may bring a nested setLook. The lines after it read
// look_, not the argument, so they apply whichever look came last.
void AppHoverButton::setLook(const HoverButtonLook& look) {
    if (look == look_) return;
    look_ = look;
    setVisible(look_.exists);
    setToolTip(QString::fromStdString(look_.tooltip));
    setAccessibleNameIfChanged(*this, QString::fromStdString(look_.accessibleLabel));
    setAccessibleDescriptionIfChanged(*this, QString::fromStdString(look_.accessibleValue));
    setAccessibleToggleState(*this, look_.isOn);
    updateGeometry();
    update();
}

// Reserves 9.5 for the glyph, the padding on both sides and, if there is text, the spacing and its
// width. With padding 4 and no text that is 17.5, rounded up to 18. The font must stay the one
// paintEvent uses.
QSize AppHoverButton::sizeHint() const {
    const QFontMetricsF fm(badgeFont(8.5, 700));
    double w = 9.5 + 2 * look_.paddingX;
    if (!look_.text.empty()) w += look_.spacing + fm.horizontalAdvance(QString::fromStdString(look_.text));
    return {static_cast<int>(std::ceil(w)), 16};
}

// Return and the keypad's Enter act at once through click(), which emits clicked and so reaches
// onPress. Other keys, Space among them, keep the base class handling.
void AppHoverButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// hasFocus() already gives the new state when the focus events arrive, so a callback that rebuilds
// the look from it gets the right answer.
void AppHoverButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    if (onFocusChanged) onFocusChanged();
}

void AppHoverButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    if (onFocusChanged) onFocusChanged();
}

void AppHoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look_.opacity);
    // The inset leaves room for the glow, which is drawn 1.5 px wider on each side and 1 px taller
    // at top and bottom than the capsule and still fits in the widget.
    const QRectF r = QRectF(rect()).adjusted(2, 1, -2, -1);
    if (look_.glow.alpha > 0) p.fillPath(capsulePath(r.adjusted(-1.5, -1, 1.5, 1), CapsuleEnds::halfHeight), toQColor(look_.glow.opacity(0.5)));
    if (look_.fill.alpha > 0 || look_.fillEnd) p.fillPath(capsulePath(r, CapsuleEnds::halfHeight), fillBrush(r, look_.fill, look_.fillEnd));
    if (look_.outline.alpha > 0) p.strokePath(capsulePath(r, CapsuleEnds::halfHeight), QPen(toQColor(look_.outline), look_.outlineWidth));
    const QColor ink = toQColor(look_.ink);
    const QFontMetricsF fm(badgeFont(8.5, 700));
    const double textWidth = look_.text.empty() ? 0 : look_.spacing + fm.horizontalAdvance(QString::fromStdString(look_.text));
    // Centres glyph and text as one block; textWidth already includes the spacing. At width 40
    // with textWidth 18.5, x is (40 - 9.5 - 18.5) / 2 = 6.
    double x = (width() - 9.5 - textWidth) / 2;
    if (look_.focusGlyph)
        FocusBubbleGlyph::paint(p, QPointF(x + 4.75, height() / 2.0), 9.5, look_.isOn, ink);
    else
        SymbolCatalog::paint(p, QRectF(x + 0.5, (height() - 8.5) / 2, 8.5, 8.5), look_.symbol, ink);
    if (!look_.text.empty()) {
        p.setFont(badgeFont(8.5, 700));
        p.setPen(ink);
        p.drawText(QRectF(x + 9.5 + look_.spacing, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(look_.text));
    }
}

namespace {

/// The pill's content: device or state symbol, an optional text and the chevron.
class RoutePillLabel final : public QWidget {
public:
    // The label covers the pill, so mouse events have to pass through it for the pill to get them.
    explicit RoutePillLabel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setLook(const RoutePillLook& look) {
        look_ = look;
        updateGeometry();
        update();
    }
    // Adds up the same steps paintEvent takes, with the text capped at 68 px and elided beyond
    // that. With padding 5, text 80 wide and a chevron, the width is 10 + 9 + 3 + 68 + 3 + 6.5 =
    // 99.5, rounded up to 100.
    QSize sizeHint() const override {
        double w = 2 * look_.paddingX + 9;
        if (!look_.text.empty())
            w += 3 + std::min(68.0, QFontMetricsF(uiFont(9, QFont::Medium)).horizontalAdvance(QString::fromStdString(look_.text)));
        if (look_.showsChevron) w += 3 + 6.5;
        return {static_cast<int>(std::ceil(w)), 17};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        double x = look_.paddingX;
        SymbolCatalog::paint(p, QRectF(x, (height() - 9) / 2.0, 9, 9), look_.symbol, toQColor(look_.symbolInk));
        x += 9 + 3;
        if (!look_.text.empty()) {
            p.setFont(uiFont(9, QFont::Medium));
            p.setPen(toQColor(look_.textInk));
            const QFontMetricsF fm(p.font());
            const double w = std::min(68.0, fm.horizontalAdvance(QString::fromStdString(look_.text)));
            p.drawText(QRectF(x, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(QString::fromStdString(look_.text), Qt::ElideRight, w));
            x += w + 3;
        }
        if (look_.showsChevron)
            SymbolCatalog::paint(p, QRectF(x, (height() - 6.5) / 2.0, 6.5, 6.5), "chevron.down", toQColor(look_.chevronInk));
    }

private:
    RoutePillLook look_;
};

} // namespace

// Members are initialised in the order the class declares them; pill_ has to stay declared before
// pillLabel_, which takes it as parent.
AppRowTrailingActionCluster::AppRowTrailingActionCluster(EQStore& store, QWidget* parent)
    : QWidget(parent), store_(store), tone_(new AppToneHoverButton(this)), focus_(new AppFocusHoverButton(this)),
      solo_(new AppSoloHoverButton(this)), pill_(new GlassMenuPill(this)), pillLabel_(new RoutePillLabel(pill_)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(tone_);
    layout->addWidget(focus_);
    layout->addWidget(solo_);
    layout->addWidget(pill_);
    pill_->setCornerRadius(6);
    pill_->setUseLiquidGlass(false);
    pill_->setLabel(pillLabel_);
    // Given as a function, so the items are built from the row values held at the time of the
    // call, not those at construction.
    pill_->setItems([this] { return menuItems(); });
    // The handlers read app_ when pressed, so one set of connections serves whichever app setRow
    // stored last.
    tone_->onPress = [this] { store_.toggleAppToneTray(app_.appKey); };
    focus_->onPress = [this] { store_.toggleAppFocus(app_); };
    solo_->onPress = [this] { store_.toggleAppSolo(app_); };
    // The looks depend on hasFocus(), so a focus change needs a rebuild even though nothing in the
    // store changed.
    for (AppHoverButton* b : {static_cast<AppHoverButton*>(tone_), static_cast<AppHoverButton*>(focus_),
                              static_cast<AppHoverButton*>(solo_)})
        b->onFocusChanged = [this] { rebuild(); };
}

// Works from the last setRow and the route look of the last rebuild, so the offline state in the
// menu agrees with the pill on screen.
std::vector<PillMenuItem> AppRowTrailingActionCluster::menuItems() {
    return routeMenuItems(store_, app_, title_, values_, routeLook_.isRouteOffline);
}

void AppRowTrailingActionCluster::setRow(const AudioAppInfo& app, const std::string& title, const AppRowValues& values,
                                         const ThemePalette& palette) {
    app_ = app;
    title_ = title;
    values_ = values;
    palette_ = palette;
    rebuild();
}

// Hover is read from the store by comparing app keys, not from this widget's own mouse events,
// while focus is asked of each button separately. The results replace the looks in full.
void AppRowTrailingActionCluster::rebuild() {
    const bool hovered = store_.mixerHover().hoveredAppKey() == app_.appKey;
    tone_->setLook(toneHoverButton(store_, app_, title_, values_, {hovered, tone_->hasFocus()}, palette_));
    focus_->setLook(focusHoverButton(store_, title_, values_, {hovered, focus_->hasFocus()}, palette_));
    solo_->setLook(soloHoverButton(store_, title_, values_, {hovered, solo_->hasFocus()}, palette_));
    // The namespace is needed because the member routePill() hides the free function of the same
    // name.
    routeLook_ = tavrix::routePill(store_, app_, title_, values_, hovered, palette_);
    pill_->setVisible(routeLook_.exists);
    pill_->setBackground(routeLook_.background);
    pill_->setBorder(routeLook_.border);
    pill_->setToolTip(QString::fromStdString(routeLook_.tooltip));
    pill_->setAccessibilityLabel(routeLook_.tooltip);
    // The cast holds because the constructor puts nothing but a RoutePillLabel here; the header
    // knows it only as a QWidget since the class is local to this file. The new look must be set
    // before the next line measures it.
    static_cast<RoutePillLabel*>(pillLabel_)->setLook(routeLook_);
    pill_->setFixedSize(pillLabel_->sizeHint());
    setWidgetOpacity(*pill_, routeLook_.opacity);
}

// Rounds up and adds a pixel, so a size of 8.5 gives a 10 px square.
PinMark::PinMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(static_cast<int>(std::ceil(size)) + 1, static_cast<int>(std::ceil(size)) + 1);
}

void PinMark::setInk(const PaletteColor& ink) {
    ink_ = ink;
    update();
}

void PinMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SymbolCatalog::paint(p, QRectF(0, 0, size_, size_), "pin.fill", toQColor(ink_));
}

TitleRun::TitleRun(double spacing, double pinSize, QWidget* parent)
    : QWidget(parent), spacing_(spacing), name_(new TextLine(this)), pin_(new PinMark(pinSize, this)),
      badge_(new RowBadgeView(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Uses isHidden() rather than isVisible(), which is false for every child until the window is
// shown and would leave pin and badge out of early measurements. A width of 0 stands for an absent
// piece.
TitleRunPlacement TitleRun::placement(double available) const {
    const bool pinned = !pin_->isHidden(), badged = !badge_->isHidden();
    return placeTitleRun(available, spacing_, name_->sizeHint().width(), pinned ? pin_->width() : 0,
                         badged ? badge_->sizeHint().width() : 0, badged ? badge_->minimumSizeHint().width() : 0);
}

// Places the pieces with practically unlimited room and takes the right end of the last one shown.
// The pin's height counts even while it is hidden, so toggling it does not change the height.
QSize TitleRun::sizeHint() const {
    const TitleRunPlacement p = placement(QWIDGETSIZE_MAX);
    const double end = !badge_->isHidden() ? p.badgeX + p.badgeWidth : !pin_->isHidden() ? p.pinX + pin_->width() : p.nameWidth;
    const int h = std::max({name_->sizeHint().height(), pin_->height(), badge_->isHidden() ? 0 : badge_->sizeHint().height()});
    return {static_cast<int>(std::ceil(end)), h};
}

// Places the pieces with no room at all. A name standing alone contributes 0, so it may be
// squeezed away completely, while a shown pin or badge still claims its place.
QSize TitleRun::minimumSizeHint() const {
    const TitleRunPlacement p = placement(0);
    const double end = !badge_->isHidden() ? p.badgeX + p.badgeWidth : !pin_->isHidden() ? p.pinX + pin_->width() : 0;
    return {static_cast<int>(std::ceil(end)), sizeHint().height()};
}

// Runs after a content change and after each resize. The measures are stored before
// updateGeometry, so the refit that follows a resulting resize finds them unchanged and only
// places the pieces.
void TitleRun::refit() {
    // Only a new measure asks the row to lay out again; most store changes bring none.
    if (const QSize hint = sizeHint(), least = minimumSizeHint(); hint != measuredHint_ || least != measuredLeast_) {
        measuredHint_ = hint;
        measuredLeast_ = least;
        updateGeometry();
    }
    const TitleRunPlacement p = placement(width());
    // No layout manages the three children, so they are positioned here, centred vertically and
    // rounded to whole pixels.
    auto centred = [this](QWidget* w, double x, double width, int height) {
        w->setGeometry(static_cast<int>(std::lround(x)), (this->height() - height) / 2, static_cast<int>(std::lround(width)), height);
    };
    centred(name_, 0, p.nameWidth, name_->sizeHint().height());
    centred(pin_, p.pinX, pin_->width(), pin_->height());
    if (!badge_->isHidden()) centred(badge_, p.badgeX, p.badgeWidth, badge_->sizeHint().height());
}

void TitleRun::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refit();
}

AppRowTitleLine::AppRowTitleLine(EQStore& store, QWidget* parent)
    : QWidget(parent), store_(store), run_(new TitleRun(4.5, 8.5, this)), cluster_(new AppRowTrailingActionCluster(store, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(run_);
    // The stretch takes the spare width, which keeps the cluster at the right edge and the badge
    // close to the name.
    layout->addStretch(1);
    layout->addSpacing(4);
    layout->addWidget(cluster_);
}

void AppRowTitleLine::setRow(const AudioAppInfo& app, const std::string& title, const AppRowValues& v,
                             const ThemePalette& palette) {
    run_->name()->setText(QString::fromStdString(title));
    // Silenced apps, by their own state or by another's solo, get the muted ink, but an excluded
    // app keeps the primary ink even when one of those flags is set.
    const bool dim = !v.isExcluded && (v.isSilenced || v.isSilencedBySolo);
    run_->name()->setStyle(11.5, 600, dim ? palette.mutedInk() : palette.primaryInk());
    PinMark* pin = run_->pinMark();
    pin->setVisible(v.isPinned && !app.isSystemGroup);
    pin->setInk(palette.accentBlue().opacity(0.88));
    pin->setToolTip(QString::fromStdString(L10n::tr(L10nKey::pinnedAppBadge, store_.language())));
    run_->badge()->setBadge(titleLineBadge(store_, app, v, palette));
    // Must come after text, style, pin visibility and badge are set, since it measures all of
    // them.
    run_->refit();
    cluster_->setRow(app, title, v, palette);
}

} // namespace tavrix
