/*
 * Draws the round band buttons and the strip of filter-type buttons, and sends a click on a type
 * button to the store. Content flows one way: a caller hands a BandCardContent to setContent, and
 * the widget keeps a copy and redoes its tooltip, accessible name and look when more than the
 * band's values changed. Painting and hit testing read that copy, so both work from the same badge
 * shape. A click on a type edits the store and leaves the button as it is; the new look comes with
 * the next setContent.
 */
#include "TavrixUI/Inspector/BandHeaderButtons.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Graph/FilterShapeGlyphView.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Diameter of the round badge in points. The widgets are 8 points larger each way, which leaves 4
// points on every side for the glow.
constexpr double roundSize = 24;

// Tooltip of a round button. The enable button names what a click will do, so an enabled band gets
// the disable text. Bands are counted from 1 for the reader: index 2 is shown as 3.
QString roundButtonText(BandRoundButtonKind kind, const BandCardContent& c) {
    switch (kind) {
    case BandRoundButtonKind::enable:
        return QString::fromStdString(formatLocalized(c.band.enabled ? L10nKey::disableBandTooltip
                                                                     : L10nKey::enableBandTooltip,
                                                      c.lang, int64_t(c.index + 1)));
    case BandRoundButtonKind::solo: return QString::fromStdString(L10n::tr(L10nKey::soloTooltip, c.lang));
    case BandRoundButtonKind::remove: return QString::fromStdString(L10n::tr(L10nKey::removeBandTooltip, c.lang));
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return {};
}

/// What assistive tools call the button: the solo and remove buttons say which band.
QString roundButtonName(BandRoundButtonKind kind, const BandCardContent& c) {
    switch (kind) {
    // The band's number is already an argument of this text, so nothing is appended as it is for
    // the other two.
    case BandRoundButtonKind::enable: return roundButtonText(kind, c);
    case BandRoundButtonKind::solo:
    case BandRoundButtonKind::remove: return roundButtonText(kind, c) + " " + QString::number(c.index + 1);
    }
    return {};
}

// Colours and ring width of one button state. An empty glow means that paintEvent draws none.
struct RoundLook {
    PaletteColor content, fill, ring;
    double ringWidth = 0.75;
    std::optional<PaletteColor> glow;
};

RoundLook roundLook(BandRoundButtonKind kind, const BandCardContent& c) {
    const ThemePalette& p = c.palette;
    switch (kind) {
    case BandRoundButtonKind::enable:
        if (c.band.enabled) return {p.accentGreen(), StandardColors::green.withAlpha(0.16), p.accentGreen().opacity(0.45), 0.75, std::nullopt};
        return {p.faintInk(), p.controlFill(), p.controlStroke(), 0.75, std::nullopt};
    case BandRoundButtonKind::solo:
        // Solo in its on state is the one look with a glow; its content is black because the fill
        // is yellow.
        if (c.soloed)
            return {PaletteColor::black(), StandardColors::yellow, StandardColors::yellow.withAlpha(0.9), 0.75,
                    StandardColors::yellow.withAlpha(0.4)};
        return {p.labelInk(), p.raisedFill(), p.controlStroke(), 0.75, std::nullopt};
    case BandRoundButtonKind::remove:
        // When the band cannot be removed just the symbol is dimmed; fill and ring stay the same.
        return {c.canRemove ? p.mutedInk() : p.faintInk().opacity(0.35), p.controlFill(), p.controlStroke(), 0.7,
                std::nullopt};
    }
    return {};
}

QString soloWord(AppLanguage lang) {
    return QString::fromStdString(L10n::tr(L10nKey::soloBadgeShort, lang));
}

// The solo badge grows into a capsule as wide as its word where the word is wider than the circle
// (English "Solo" fills the circle to a third of a point); the others stay round.
double badgeWidth(BandRoundButtonKind kind, const BandCardContent& c) {
    // With a word 31.4 points wide the badge becomes 31 points wide; a word of 20 points leaves it
    // at 24.
    if (kind != BandRoundButtonKind::solo) return roundSize;
    return std::max(roundSize,
                    std::round(QFontMetricsF(uiFont(10, QFont::Bold)).horizontalAdvance(soloWord(c.lang))));
}

// A glow that fades over 4 points outside a capsule: half a radial glow at each end, a vertical
// fade along the straight part between them.
void paintCapsuleGlow(QPainter& p, QPointF c, double straightHalf, double r, const PaletteColor& colour) {
    // With r = 12 the glow ends at 16, so the first colour stop lies at 12 / 16 = 0.75. Inside
    // that stop the gradient stays at full colour, which the badge painted afterwards covers.
    const double outer = r + 4;
    p.setPen(Qt::NoPen);
    for (const double side : {-1.0, 1.0}) {
        const QPointF end(c.x() + side * straightHalf, c.y());
        QRadialGradient glow(end, outer);
        glow.setColorAt(r / outer, toQColor(colour));
        glow.setColorAt(1, toQColor(colour.withAlpha(0)));
        p.save();
        // Each end paints just its outward half. Without the clip the inner halves would lie under
        // the straight part's fade, and the translucent colour would add up to a darker patch.
        if (straightHalf > 0)
            p.setClipRect(QRectF(side < 0 ? end.x() - outer : end.x(), end.y() - outer, outer, 2 * outer));
        p.setBrush(glow);
        p.drawEllipse(end, outer, outer);
        p.restore();
        // For a plain circle both ends are the same point, so the first pass has painted the whole
        // glow and a second would double it.
        if (straightHalf <= 0) return;
    }
    // The fade matches the radial ends: with outer = 16 it is 32 points high, so the stops at 4 /
    // 32 = 0.125 and 0.875 give the same 4-point fade above and below.
    QLinearGradient fade(0, c.y() - outer, 0, c.y() + outer);
    fade.setColorAt(0, toQColor(colour.withAlpha(0)));
    fade.setColorAt(4 / (2 * outer), toQColor(colour));
    fade.setColorAt(1 - 4 / (2 * outer), toQColor(colour));
    fade.setColorAt(1, toQColor(colour.withAlpha(0)));
    p.fillRect(QRectF(c.x() - straightHalf, c.y() - outer, 2 * straightHalf, 2 * outer), fade);
}

} // namespace

// Tab focus alone means that a mouse click does not take the keyboard focus from another control.
BandRoundButton::BandRoundButton(BandRoundButtonKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(int(roundSize) + 8, int(roundSize) + 8);
}

void BandRoundButton::setContent(const BandCardContent& content) {
    // A drag step moves only the band's values, which the button neither shows nor names.
    const bool changed = !hasContent_ || !content.sameBesideValues(content_);
    // Stored before the early return, so the copy also follows steps that need no redraw.
    // hasContent_ makes the first call go through even if the content equals a default one.
    content_ = content;
    hasContent_ = true;
    if (!changed) return;
    const QString text = roundButtonText(kind_, content);
    setToolTip(text);
    setAccessibleNameIfChanged(*this, roundButtonName(kind_, content));
    if (kind_ == BandRoundButtonKind::enable) setAccessibleToggleState(*this, content.band.enabled);
    if (kind_ == BandRoundButtonKind::solo) setAccessibleToggleState(*this, content.soloed);
    setEnabled(kind_ != BandRoundButtonKind::remove || content.canRemove);
    // The width follows the solo word of the current language: a badge of 31 points gives a widget
    // 39 points wide and 32 high.
    setFixedSize(int(std::ceil(badgeWidth(kind_, content))) + 8, int(roundSize) + 8);
    update();
}

// Takes the capsule's straight part off the horizontal distance and tests the rest against a
// circle, so the glow margin does not react. With a 30-point badge straightHalf is 3; a point 14
// right of the centre leaves 11, and 121 <= 144 is a hit. On a round badge the same point gives
// 196 and misses.
bool BandRoundButton::hitButton(const QPoint& pos) const {
    const double straightHalf = badgeWidth(kind_, content_) / 2 - roundSize / 2;
    // The centre is taken from a QRectF because QRect::center() works in whole pixels and gives 15
    // instead of 16 for a 32-pixel side.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    const double dx = std::max(0.0, std::abs(d.x()) - straightHalf);
    return dx * dx + d.y() * d.y() <= roundSize * roundSize / 4;
}

void BandRoundButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const RoundLook look = roundLook(kind_, content_);
    const QPointF c = QRectF(rect()).center();
    const double r = roundSize / 2;
    const double w = badgeWidth(kind_, content_);
    // Painted first, so that the badge lies over the glow's full-colour middle. For a round badge
    // w / 2 - r is 0.
    if (look.glow) paintCapsuleGlow(p, c, w / 2 - r, r, *look.glow);
    const QRectF badge(c.x() - w / 2, c.y() - r, w, 2 * r);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(look.fill));
    p.drawRoundedRect(badge, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(toQColor(look.ring), look.ringWidth));
    // The ring is centred on its path, so moving the path in by half the pen width keeps the whole
    // stroke within the badge.
    const double inset = look.ringWidth / 2;
    p.drawRoundedRect(badge.adjusted(inset, inset, -inset, -inset), r - inset, r - inset);
    const QColor ink = toQColor(look.content);
    const QRectF glyph(c.x() - 5.5, c.y() - 5.5, 11, 11);
    switch (kind_) {
    case BandRoundButtonKind::enable: SymbolCatalog::paint(p, glyph, "power", ink); break;
    case BandRoundButtonKind::remove: SymbolCatalog::paint(p, glyph, "trash", ink); break;
    case BandRoundButtonKind::solo:
        p.setFont(uiFont(10, QFont::Bold));
        p.setPen(ink);
        p.drawText(badge, Qt::AlignCenter, soloWord(content_.lang));
        break;
    }
}

FilterTypeButton::FilterTypeButton(FilterType type, QWidget* parent) : QAbstractButton(parent), type_(type) {
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(30, 24);
    placeGlyph(false);
}

// Replaces the glyph instead of changing it, as the line weight is passed to its constructor. On
// the first call glyph_ is null and delete does nothing. The new glyph has no colour from
// setContent yet, so the caller has to set it afterwards.
void FilterTypeButton::placeGlyph(bool selected) {
    delete glyph_;
    glyph_ = new FilterShapeGlyphView(type_, 21, 13.5, selected ? 1.85 : 1.5, true, this);
    // The glyph covers most of the button; without this it would receive the clicks meant for the
    // button.
    glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Rounded outwards to whole pixels: 4.5 to 25.5 becomes 4 to 26 and 5.25 to 18.75 becomes 5 to
    // 19, so no edge of the glyph is cut.
    glyph_->setGeometry(QRectF(4.5, 5.25, 21, 13.5).toAlignedRect());
    // A child added to a parent that is already on screen stays hidden until it is shown.
    glyph_->show();
    glyphSelected_ = selected;
}

void FilterTypeButton::setContent(const BandCardContent& content) {
    const bool changed = !hasContent_ || !content.sameBesideValues(content_);
    content_ = content;
    hasContent_ = true;
    if (!changed) return;
    // isCurrentType() reads content_, so this has to come after the copy above.
    const bool selected = isCurrentType();
    if (selected != glyphSelected_) placeGlyph(selected);
    glyph_->setColor(toQColor(selected ? bandColor(content.index) : content.palette.labelInk()));
    const QString name = QString::fromStdString(localizedLabel(type_, content.lang));
    setToolTip(name);
    setAccessibleNameIfChanged(*this, name);
    setAccessibleToggleState(*this, selected);
    update();
}

void FilterTypeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isCurrentType();
    const PaletteColor colour = bandColor(content_.index);
    const bool light = content_.palette.isLightAppearance();
    const double line = selected ? 1.15 : 0.65;
    const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 6.5);
    p.fillPath(shape, toQColor(selected ? colour.withAlpha(light ? 0.18 : 0.22) : content_.palette.controlFill()));
    p.strokePath(shape, QPen(toQColor(selected ? colour.withAlpha(0.8) : content_.palette.controlStroke().opacity(0.65)), line));
}

FilterTypeStrip::FilterTypeStrip(EQStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("filterTypeStrip");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    for (const auto& [type, raw] : json::EnumCases<FilterType>::cases) {
        (void)raw;
        auto* button = new FilterTypeButton(type, this);
        // The type is copied into each handler, while the band id is read at the click, so the
        // click acts on the band shown at that moment.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, type = type] {
            DockBandActions::selectFilterType(store_, content_.band.id, type);
        });
        // Indexed by the enum's value, not by the order of the loop, so the values of FilterType
        // must stay within 0 to 7.
        buttons_[size_t(type)] = button;
        row->addWidget(button);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

FilterTypeButton* FilterTypeStrip::button(FilterType type) const { return buttons_[size_t(type)]; }

void FilterTypeStrip::setContent(const BandCardContent& content) {
    const bool redraw = !content.sameBesideValues(content_);
    content_ = content;
    // The buttons get every content, value steps included, and decide for themselves whether to
    // redraw.
    for (FilterTypeButton* b : buttons_) b->setContent(content);
    if (redraw) update();
}

void FilterTypeStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool light = content_.palette.isLightAppearance();
    const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35), 9);
    p.fillPath(shape, toQColor(PaletteColor::black(light ? 0.04 : 0.22)));
    p.strokePath(shape, QPen(toQColor(content_.palette.panelStroke()), 0.7));
}

} // namespace tavrix
