/*
 * Builds and paints the inspector card of one band, and defines the comparisons that decide how
 * much of it is redrawn. Content comes in through the card's setContent, which stores it and
 * passes it on to the title, the type strip, the round buttons and the value blocks. Clicks go the
 * other way: they call the store or DockBandActions with the id of the band last stored and change
 * nothing in the card themselves. The new state shows once setContent is called again with it.
 */
#include "TavrixUI/Inspector/SelectedBandCard.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Inspector/BandHeaderButtons.hpp"
#include "TavrixUI/Inspector/BandValueBlock.hpp"
#include "TavrixUI/Inspector/DynamicEQBlock.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace tavrix {

namespace {

constexpr double badgeSize = 24;
constexpr double titleSpacing = 6;
constexpr double glowRadius = 5;

QString bandTitle(const BandCardContent& c) {
    // The index counts from 0 and the title from 1, so index 0 is titled as band 1.
    return QString::fromStdString(formatLocalized(L10nKey::eqBandLabelFormat, c.lang, int64_t(c.index + 1)));
}

QString typeName(const BandCardContent& c) { return QString::fromStdString(localizedLabel(c.band.type, c.lang)); }

QFont titleFont() { return uiFont(11, QFont::Bold); }
QFont typeFont() { return uiFont(9.5, QFont::Medium); }

// A 1-point rule between the card's top row and its values.
class CardDivider final : public QWidget {
public:
    using QWidget::QWidget;
    PaletteColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), 1), toQColor(color));
    }
};

} // namespace

// Both setContent methods skip work on the strength of this comparison. The palette is compared by
// three of its fields, so a further palette field that changes a colour has to be added here, or
// the card keeps its old look.
bool BandCardContent::operator==(const BandCardContent& o) const {
    return index == o.index && band == o.band && soloed == o.soloed && canRemove == o.canRemove && selected == o.selected &&
           palette.scheme == o.palette.scheme && palette.themeMode == o.palette.themeMode &&
           palette.reduceTransparency == o.palette.reduceTransparency && lang == o.lang;
}

bool BandCardContent::sameBesideValues(const BandCardContent& o) const {
    // A finite value against a non-finite one counts as a difference even though the values are
    // otherwise ignored: 1000 against infinity returns false here, while 1000 against 1200 goes on
    // to the full comparison.
    const auto sameKind = [](double a, double b) { return std::isfinite(a) == std::isfinite(b); };
    if (!sameKind(band.freq, o.band.freq) || !sameKind(band.gain, o.band.gain) || !sameKind(band.q, o.band.q))
        return false;
    // Takes the other content, overwrites its three values with this one's and compares the
    // result, so a field added to operator== is covered here too. Two contents that differ only in
    // a gain of 3 against 4 come out the same; a different filter type as well makes them differ.
    BandCardContent values = o;
    values.band.freq = band.freq;
    values.band.gain = band.gain;
    values.band.q = band.q;
    return values == *this;
}

PaletteColor strongInk(const ThemePalette& palette) {
    return palette.isLightAppearance() ? PaletteColor{0.06, 0.075, 0.105, 1} : PaletteColor::white();
}

BandTitleButton::BandTitleButton(QWidget* parent) : QAbstractButton(parent) {
    // Tab reaches the button but a click does not move the focus to it. The fixed size policy
    // holds the button to its sizeHint, which is why a change of text has to call updateGeometry.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BandTitleButton::setContent(const BandCardContent& content) {
    // The first call redraws even if the content equals the default one, because the tooltip and
    // the accessible name have not been set yet. Both flags compare with the old content, so they
    // must be worked out before content_ is overwritten.
    const bool redraw = !hasContent_ || !content.sameBesideValues(content_);
    const bool resized = content.index != content_.index || content.band.type != content_.band.type ||
                         content.lang != content_.lang;
    // Stored even when nothing is redrawn, so the next comparison starts from the latest values.
    content_ = content;
    hasContent_ = true;
    if (!redraw) return;
    // The tooltip names what a press will do, so an enabled band gets the disable text.
    const L10nKey tip = content.band.enabled ? L10nKey::disableBandTooltip : L10nKey::enableBandTooltip;
    setToolTip(QString::fromStdString(formatLocalized(tip, content.lang, int64_t(content.index + 1))));
    setAccessibleNameIfChanged(*this, bandTitle(content));
    if (resized) updateGeometry();
    update();
}

QSize BandTitleButton::sizeHint() const {
    const int text = std::max(QFontMetrics(titleFont()).horizontalAdvance(bandTitle(content_)),
                              QFontMetrics(typeFont()).horizontalAdvance(typeName(content_)));
    // The extra 4 covers 2 before the badge and 2 after the text. With a text 40 wide the hint is
    // 74: the text starts at 2 + 24 + 6 = 32 and ends at 72. The text position in paintEvent
    // relies on the same sum.
    return {int(badgeSize + titleSpacing) + text + 4, int(badgeSize) + 6};
}

QPointF BandTitleButton::badgeCentre() const { return {2 + badgeSize / 2, height() / 2.0}; }

void BandTitleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = content_.palette;
    const PaletteColor colour = bandColor(content_.index);
    const bool enabled = content_.band.enabled;
    const QPointF c = badgeCentre();
    if (enabled) {
        QRadialGradient glow(c, badgeSize / 2 + glowRadius);
        // The glow keeps its full strength up to the badge's rim and fades out beyond it. The rim
        // lies at 12 of 17, a stop of about 0.71; what is inside it gets covered by the badge
        // drawn next.
        glow.setColorAt(badgeSize / 2 / (badgeSize / 2 + glowRadius), toQColor(colour.withAlpha(0.45)));
        glow.setColorAt(1, toQColor(colour.withAlpha(0)));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, badgeSize / 2 + glowRadius, badgeSize / 2 + glowRadius);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(enabled ? colour : palette.controlFill()));
    p.drawEllipse(c, badgeSize / 2, badgeSize / 2);
    if (!enabled) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(toQColor(palette.controlStroke()), 1));
        // The radius is reduced by half the pen's width, so the stroke runs from 11 to 12 and
        // stays within the badge.
        p.drawEllipse(c, badgeSize / 2 - 0.5, badgeSize / 2 - 0.5);
    }
    p.setPen(toQColor(enabled ? PaletteColor::black(0.86) : palette.faintInk()));
    p.setFont(uiFont(10.5, QFont::Bold));
    p.drawText(QRectF(c.x() - badgeSize / 2, c.y() - badgeSize / 2, badgeSize, badgeSize), Qt::AlignCenter,
               QString::number(content_.index + 1));

    const double textX = 2 + badgeSize + titleSpacing;
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF typeMetrics(typeFont());
    const double blockHeight = titleMetrics.height() + 1 + typeMetrics.height();
    // Centres the two lines as one block. With heights of 14 and 12 the block is 27, which leaves
    // 1.5 above it in a button 30 high. drawText at a point takes the baseline, hence the ascents
    // added below.
    const double top = (height() - blockHeight) / 2;
    p.setFont(titleFont());
    p.setPen(toQColor(strongInk(palette)));
    p.drawText(QPointF(textX, top + titleMetrics.ascent()), bandTitle(content_));
    p.setFont(typeFont());
    p.setPen(toQColor(enabled ? colour : palette.faintInk()));
    p.drawText(QPointF(textX, top + titleMetrics.height() + 1 + typeMetrics.ascent()), typeName(content_));
}

SelectedBandCard::SelectedBandCard(EQStore& store, HapticPlayer& haptics, NumericEntryPresenter& presenter,
                                   QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("selectedBandCard");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    title_ = new BandTitleButton(this);
    title_->setObjectName("bandTitleButton");
    // Reads content_ at the moment of the click, so the press acts on the band shown then and not
    // on the one shown when the card was built.
    QObject::connect(title_, &QAbstractButton::clicked, this,
                     [this] { DockBandActions::toggleBandEnabled(store_, content_.band.id); });
    top->addWidget(title_);
    top->addSpacing(4);
    // This stretch and its twin after the strip have equal weight, so the spare width is split
    // evenly on both sides of the strip. The fixed spacings keep a gap when there is no spare
    // width.
    top->addStretch(1);
    typeStrip_ = new FilterTypeStrip(store, this);
    top->addWidget(typeStrip_);
    top->addSpacing(4);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    // The round buttons leave room for their glow; the row's spacing takes that back.
    buttons->setSpacing(5 - 8);
    enable_ = new BandRoundButton(BandRoundButtonKind::enable, this);
    solo_ = new BandRoundButton(BandRoundButtonKind::solo, this);
    remove_ = new BandRoundButton(BandRoundButtonKind::remove, this);
    QObject::connect(enable_, &QAbstractButton::clicked, this,
                     [this] { DockBandActions::toggleBandEnabled(store_, content_.band.id); });
    QObject::connect(solo_, &QAbstractButton::clicked, this, [this] { store_.toggleBandSolo(content_.band.id); });
    QObject::connect(remove_, &QAbstractButton::clicked, this, [this] { store_.removeBand(content_.band.id); });
    for (BandRoundButton* b : {enable_, solo_, remove_}) buttons->addWidget(b);
    top->addLayout(buttons);
    column->addLayout(top);

    auto* divider = new CardDivider(this);
    divider->setFixedHeight(1);
    // Held as a plain QWidget because CardDivider is local to this source; setContent casts it
    // back, so divider_ must go on pointing to a CardDivider.
    divider_ = divider;
    column->addWidget(divider_);

    valueRow_ = new QHBoxLayout;
    valueRow_->setSpacing(10);
    frequency_ = new BandValueBlock(store, haptics, presenter, DockQuantity::frequency, this);
    gain_ = new BandValueBlock(store, haptics, presenter, DockQuantity::gain, this);
    q_ = new BandValueBlock(store, haptics, presenter, DockQuantity::q, this);
    // Equal stretch factors here and for the dynamic block let the four share the row's spare
    // width evenly.
    for (BandValueBlock* b : {frequency_, gain_, q_}) valueRow_->addWidget(b, 1);
    dynamic_ = new DynamicEQBlock(store, haptics, presenter, this);
    valueRow_->addWidget(dynamic_, 1);
    column->addLayout(valueRow_);
}

void SelectedBandCard::setContent(const BandCardContent& content) {
    if (content == content_) return;
    // A value's step redraws only its block; the rest of the card looks the same.
    const bool redraw = !content.sameBesideValues(content_);
    // Must follow the comparisons above, which need the old content. The children then get the new
    // content even if just a value moved, and the title decides for itself whether to repaint.
    content_ = content;
    title_->setContent(content);
    typeStrip_->setContent(content);
    for (BandRoundButton* b : {enable_, solo_, remove_}) b->setContent(content);
    for (BandValueBlock* b : {frequency_, gain_, q_}) b->setContent(content);
    dynamic_->setContent(content);
    // The platform's separator colour, then the card's own opacity for it.
    const bool light = content.palette.isLightAppearance();
    // The products give an alpha of 0.091 for black on a light appearance and 0.052 for white on a
    // dark one.
    static_cast<CardDivider*>(divider_)->color =
        light ? PaletteColor::black(0.26 * 0.35) : PaletteColor::white(0.26 * 0.2);
    // The colour set above follows from the palette, and a palette change counts as a redraw, so
    // returning here does not leave the divider in an old colour.
    if (!redraw) return;
    divider_->update();
    update();
}

void SelectedBandCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = content_.palette;
    // The half-pixel inset keeps the border inside the widget: a pen 0.95 wide reaches 0.475 to
    // each side of the path.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 12, 12);
    p.fillPath(shape, toQColor(palette.panelFill()));
    const double borderOpacity = palette.isLightAppearance() ? 0.28 : 0.32;
    p.strokePath(shape, QPen(toQColor(bandColor(content_.index).withAlpha(borderOpacity)), 0.95));
}

} // namespace tavrix
