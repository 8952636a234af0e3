/*
 * Draws one row of the band list and connects its controls to the store. A BandCardContent enters
 * through setContent, which hands it to the badges, the name, the type pill and the gain note, and
 * turns it into a value line and a track state for each quantity. User input goes the other way:
 * clicks, drags, scrolls, keys and menu picks call DockBandActions or the store with the id of the
 * band in content_. The row does not change its own look on input; it waits for the next content.
 * The small widgets at the top hold a public content field, so whoever writes it must also call
 * update().
 */
#include "TavrixUI/Inspector/BandRowView.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/FrequencyText.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PopulateMenu.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Graph/FilterShapeGlyphView.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Inspector/Model/BandRowFields.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace tavrix {

namespace {

namespace A = DockBandActions;
namespace F = BandRowFields;

// The constructor fills lines_, tracks_ and columns_ by position in this array, while later code
// reads them by the enum's value, so this order must match the values of DockQuantity.
constexpr std::array quantities = {DockQuantity::frequency, DockQuantity::gain, DockQuantity::q};

QString localized(L10nKey key, AppLanguage lang) { return QString::fromStdString(L10n::tr(key, lang)); }

L10nKey captionKey(DockQuantity q) {
    return q == DockQuantity::frequency ? L10nKey::freqLabel : q == DockQuantity::gain ? L10nKey::gainLabel : L10nKey::qLabel;
}

// The one font for measuring and drawing a value, so that sizeHint(), valueRect() and paintEvent()
// agree on its extent.
QFont valueFont(DockQuantity q) { return uiMonoFont(10, q == DockQuantity::gain ? QFont::DemiBold : QFont::Medium); }

// The stored name with the dynamic badge after it.
class RowNameLine final : public QWidget {
public:
    using QWidget::QWidget;
    BandCardContent content;

    QSize sizeHint() const override { return {136, int(QFontMetricsF(nameFont()).height() + 2)}; }

protected:
    static QFont nameFont(bool selected = false) { return uiFont(11.5, selected ? QFont::DemiBold : QFont::Medium); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemePalette& pal = content.palette;
        const auto badge = F::dynamicBadge(content.band);
        const QFont badgeFont = uiMonoFont(8, QFont::Bold);
        // The text gets 9 points of padding in total; without a badge the width is 0 and the name
        // has the whole line.
        const double badgeWidth = badge ? QFontMetricsF(badgeFont).horizontalAdvance(QString::fromStdString(badge->text)) + 9 : 0;
        const QFont font = nameFont(content.selected);
        const QFontMetricsF fm(font);
        // The badge's room is set aside first and the name is shortened to what is left. At a
        // width of 136 with a badge of 30 the name may take 102 points.
        const double nameRoom = width() - (badge ? badgeWidth + 4 : 0);
        const QString name = fm.elidedText(QString::fromStdString(content.band.name), Qt::ElideRight, nameRoom);
        p.setFont(font);
        p.setPen(toQColor(content.band.enabled ? strongInk(pal) : pal.mutedInk()));
        // Centres the span from ascent to descent. With a height of 16, ascent 11 and descent 3
        // the baseline is at 12, which leaves 1 point above and 1 below.
        const double baseline = (height() + fm.ascent() - fm.descent()) / 2;
        p.drawText(QPointF(0, baseline), name);
        if (!badge) return;
        // Placed after the name as drawn, shortened or not, so the badge sits next to a short name
        // instead of at the right edge.
        const QRectF pill(fm.horizontalAdvance(name) + 4, height() / 2.0 - 6, badgeWidth, 12);
        const PaletteColor ink = badge->isCut ? pal.accentCyan() : pal.warningInk();
        const PaletteColor fill = badge->isCut ? pal.accentCyan().opacity(0.16) : pal.warningFill();
        const PaletteColor stroke = badge->isCut ? pal.accentCyan().opacity(0.35) : pal.warningStroke();
        p.fillPath(capsulePath(pill), toQColor(fill));
        p.strokePath(capsulePath(pill.adjusted(0.3, 0.3, -0.3, -0.3)), QPen(toQColor(stroke), 0.6));
        p.setFont(badgeFont);
        p.setPen(toQColor(ink));
        p.drawText(pill, Qt::AlignCenter, QString::fromStdString(badge->text));
    }
};

// The type menu pill's label: the glyph, the type's name and a chevron.
class TypePillLabel final : public QWidget {
public:
    using QWidget::QWidget;
    BandCardContent content;

    QSize sizeHint() const override { return {130, 19}; }
    QSize minimumSizeHint() const override { return {118, 19}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemePalette& pal = content.palette;
        const bool on = content.band.enabled;
        FilterShapeGlyphView::drawMenuGlyph(p, content.band.type, QRectF(7, height() / 2.0 - 5.25, 16, 10.5),
                                            toQColor(on ? bandColor(content.index) : pal.faintInk()));
        p.setFont(uiFont(10, QFont::Medium));
        p.setPen(toQColor(on ? pal.primaryInk() : pal.mutedInk()));
        // The text starts at 28, after margin, glyph and gap, and keeps 17 points free on the
        // right for the chevron. At a width of 130 it has 85 points and ends at 113, while the
        // chevron starts at 115.5.
        const QRectF text(7 + 16 + 5, 0, width() - (7 + 16 + 5) - 7 - 8 - 2, height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(QString::fromStdString(localizedLabel(content.band.type, content.lang)),
                                                      Qt::ElideRight, text.width()));
        SymbolCatalog::paint(p, QRectF(width() - 7 - 7.5, height() / 2.0 - 3.75, 7.5, 7.5), "chevron.down",
                        toQColor(pal.mutedInk()));
    }
};

// The note where a type without gain has no gain column.
class TypeNote final : public QWidget {
public:
    using QWidget::QWidget;
    BandCardContent content;

    QSize sizeHint() const override { return {125, 30}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(uiFont(10, QFont::Medium));
        p.setPen(toQColor(content.palette.mutedInk()));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(nonGainLabel(content.band.type, content.lang)));
    }
};

} // namespace

// Callers get a reference into the static cache. A slot is not replaced once it is filled, so the
// reference stays valid for the rest of the process.
const PillMenuImage& filterTypeMenuImage(FilterType type) {
    // Made once per type for the whole process, so reopening a menu draws nothing new.
    static std::array<std::optional<PillMenuImage>, 8> cache;
    auto& slot = cache[size_t(type)];
    // Filled at the first request for a type. Nothing locks the slot, so the calls have to come
    // from one thread.
    if (!slot) slot = pillMenuImage(FilterShapeGlyphView::menuImage(type), true);
    return *slot;
}

RowValueLine::RowValueLine(EQStore& store, NumericEntryPresenter& presenter, DockQuantity quantity, QWidget* parent)
    : BandQuantityReadout(store, presenter, quantity, parent) {}

QString RowValueLine::valueText() const { return QString::fromStdString(F::valueText(content_.band, quantity_)); }

PaletteColor RowValueLine::valueColor() const {
    // The gain's colour depends on the band and its index; the other two quantities use the plain
    // ink.
    if (quantity_ == DockQuantity::gain) return F::gainColor(content_.band, content_.index, content_.palette);
    return content_.palette.primaryInk();
}

QSize RowValueLine::sizeHint() const { return {120, int(std::ceil(QFontMetricsF(valueFont(quantity_)).height()))}; }

// The value is set against the right edge: a text 38 points wide in a line of 120 starts at 82.
// The rectangle moves with each change of the text, so it is worked out at every call.
QRectF RowValueLine::valueRect() const {
    const double w = QFontMetricsF(valueFont(quantity_)).horizontalAdvance(valueText());
    return {width() - w, 0, w, double(height())};
}

void RowValueLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(valueFont(quantity_));
    // Taken from the value's font and used for the caption as well, so the two fonts stand on one
    // line.
    const double baseline = (height() + fm.ascent() - fm.descent()) / 2;
    p.setFont(uiFont(9, QFont::Normal));
    p.setPen(toQColor(content_.palette.mutedInk()));
    p.drawText(QPointF(0, baseline), QString::fromStdString(L10n::tr(captionKey(quantity_), content_.lang)));
    p.setFont(valueFont(quantity_));
    p.setPen(toQColor(valueColor()));
    p.drawText(QPointF(valueRect().left(), baseline), valueText());
}

RowBadgeButton::RowBadgeButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    setFocusPolicy(Qt::TabFocus);
    // The number's disc is 22 points wide; 8 more give its glow of radius 15 exactly the 30 points
    // it needs. The other badges have no glow.
    const int side = kind == Kind::number ? 22 + 8 : 20;
    setFixedSize(side, side);
}

// Follows the fixed size, which setContent() changes for the solo badge when its word needs more
// room.
QSize RowBadgeButton::sizeHint() const { return size(); }

// Tests against the disc, not the widget's square. On the number badge a point 12 from the centre
// gives 144 > 121 and misses, although the glow reaches that far.
bool RowBadgeButton::hitButton(const QPoint& pos) const {
    const double r = kind_ == Kind::number ? 11 : 10;
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void RowBadgeButton::setContent(const BandCardContent& content) {
    // Compared before content_ is overwritten; afterwards the two would be equal and the badge
    // would not repaint.
    const bool redraw = !content.sameBesideValues(content_);
    content_ = content;
    const AppLanguage lang = content.lang;
    switch (kind_) {
    case Kind::number:
        setToolTip(QString::fromStdString(formatLocalized(
            content.band.enabled ? L10nKey::disableBandTooltip : L10nKey::enableBandTooltip, lang, int64_t(content.index + 1))));
        setAccessibleToggleState(*this, content.band.enabled);
        break;
    case Kind::solo: {
        setToolTip(localized(L10nKey::soloTooltip, lang));
        setAccessibleNameIfChanged(*this, localized(L10nKey::soloTooltip, lang) + " " + QString::number(content.index + 1));
        setAccessibleToggleState(*this, content.soloed);
        // The text is wider than the 20-point circle behind it; the widget holds all of it.
        const int textWidth =
            QFontMetrics(uiFont(10, QFont::Bold)).horizontalAdvance(localized(L10nKey::soloBadgeShort, lang));
        // Set again with every content, as the word's width changes with the language: a text of
        // 25 points makes the widget 27 wide, one of 15 leaves it at 20.
        setFixedSize(std::max(20, textWidth + 2), 20);
        break;
    }
    case Kind::remove:
        setToolTip(localized(L10nKey::removeBandTooltip, lang));
        setAccessibleNameIfChanged(*this, localized(L10nKey::removeBandTooltip, lang) + " " + QString::number(content.index + 1));
        setEnabled(content.canRemove);
        break;
    }
    if (redraw) update();
}

void RowBadgeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& pal = content_.palette;
    const QPointF c = QRectF(rect()).center();
    switch (kind_) {
    case Kind::number: {
        const PaletteColor colour = bandColor(content_.index);
        const bool on = content_.band.enabled;
        if (on) {
            QRadialGradient glow(c, 11 + 4);
            // The glow keeps its full colour up to the disc's edge at 11 of 15 points and fades to
            // nothing over the last 4. The disc drawn next covers the inner part.
            glow.setColorAt(11.0 / 15, toQColor(colour.withAlpha(0.45)));
            glow.setColorAt(1, toQColor(colour.withAlpha(0)));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(c, 15, 15);
        }
        p.setPen(on ? Qt::NoPen : QPen(toQColor(pal.controlStroke()), 1));
        p.setBrush(toQColor(on ? colour : pal.controlFill()));
        // In the off state half of the 1-point outline lies outside the path, so a radius of 10.5
        // reaches the same outer edge of 11 as the filled disc.
        p.drawEllipse(c, on ? 11 : 10.5, on ? 11 : 10.5);
        p.setFont(uiFont(10, QFont::Bold));
        p.setPen(toQColor(on ? PaletteColor::black(0.85) : pal.faintInk()));
        p.drawText(QRectF(c.x() - 11, c.y() - 11, 22, 22), Qt::AlignCenter, QString::number(content_.index + 1));
        break;
    }
    case Kind::solo:
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(content_.soloed ? StandardColors::yellow : pal.raisedFill()));
        p.drawEllipse(c, 10, 10);
        p.setFont(uiFont(10, QFont::Bold));
        p.setPen(toQColor(content_.soloed ? PaletteColor::black() : pal.labelInk()));
        p.drawText(rect(), Qt::AlignCenter, localized(L10nKey::soloBadgeShort, content_.lang));
        break;
    case Kind::remove:
        SymbolCatalog::paint(p, QRectF(c.x() - 6.5, c.y() - 6.5, 13, 13), "minus.circle.fill",
                        toQColor(content_.canRemove ? pal.faintInk() : pal.faintInk().opacity(0.3)));
        break;
    }
}

BandRowView::BandRowView(EQStore& store, HapticPlayer& haptics, NumericEntryPresenter& presenter, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("bandRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    number_ = new RowBadgeButton(RowBadgeButton::Kind::number, this);
    // This handler and those below read the band id when they run, so they act on the band that
    // the row shows at that moment.
    QObject::connect(number_, &QAbstractButton::clicked, this, [this] { A::toggleBandEnabled(store_, content_.band.id); });
    row->addWidget(number_);
    solo_ = new RowBadgeButton(RowBadgeButton::Kind::solo, this);
    QObject::connect(solo_, &QAbstractButton::clicked, this, [this] { store_.toggleBandSolo(content_.band.id); });
    row->addWidget(solo_);

    auto* nameColumn = new QWidget(this);
    nameColumn->setMinimumWidth(126);
    nameColumn->setMaximumWidth(144);
    auto* names = new QVBoxLayout(nameColumn);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(3);
    nameLine_ = new RowNameLine(nameColumn);
    // The list squeezes its rows to their least heights; the name keeps the height of its text.
    nameLine_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    names->addWidget(nameLine_);
    typePill_ = new GlassMenuPill(nameColumn);
    typePill_->setCornerRadius(5.5);
    typePill_->setUseLiquidGlass(false);
    typeLabel_ = new TypePillLabel;
    typePill_->setLabel(typeLabel_);
    // Passed as a function, so titles and check mark come from content_ when it runs; at this
    // point content_ is still the default one.
    typePill_->setItems([this] { return filterTypeMenuItems(); });
    names->addWidget(typePill_, 0, Qt::AlignLeft);
    row->addWidget(nameColumn, 1);

    for (size_t i = 0; i < quantities.size(); ++i) {
        const DockQuantity q = quantities[i];
        auto* column = new QWidget(this);
        auto* c = new QVBoxLayout(column);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(1);
        lines_[i] = new RowValueLine(store, presenter, q, column);
        tracks_[i] = new StudioPrecisionTrack(haptics, column);
        c->addWidget(lines_[i]);
        c->addWidget(tracks_[i]);
        StudioPrecisionTrack* t = tracks_[i];
        // q is captured by value because the loop's variable is gone by the time a handler runs.
        t->onChangeNormalized = [this, q](double n) { A::changeNormalized(store_, content_.band.id, q, n); };
        t->onReset = [this, q] { A::reset(store_, content_.band.id, q); };
        // This handler needs no band, so it captures the store in place of the row.
        t->onDragStateChanged = [&store = store_](bool dragging) { A::dragBracket(store, dragging); };
        // haptics is captured by reference and must outlive the row.
        t->onScrollDelta = [this, q, &haptics](double d, bool isPrecise, bool isFine) {
            A::scroll(store_, content_.band.id, q, d, isPrecise, isFine, haptics, dispatch::uptime(), BandEditSource::row);
        };
        t->onStepKey = [this, q](int s, bool isFine) { A::step(store_, content_.band.id, q, s, isFine, BandEditSource::row); };
        if (q == DockQuantity::frequency) {
            column->setMinimumWidth(135);
            column->setMaximumWidth(165);
        } else if (q == DockQuantity::gain) {
            column->setMinimumWidth(125);
            column->setMaximumWidth(155);
        } else {
            column->setFixedWidth(96);
        }
        columns_[i] = column;
        row->addWidget(column, 1);
        if (q == DockQuantity::gain) {
            // Added right after the gain column, so that it takes that column's place in the row.
            // setContent() uses note_ without a test, so quantities has to contain the gain.
            note_ = new TypeNote(this);
            // The same limits as the gain column, so that a swap between the two leaves the other
            // columns' limits unchanged.
            note_->setMinimumWidth(125);
            note_->setMaximumWidth(155);
            note_->hide();
            row->addWidget(note_, 1);
        }
    }
    remove_ = new RowBadgeButton(RowBadgeButton::Kind::remove, this);
    QObject::connect(remove_, &QAbstractButton::clicked, this, [this] {
        // Tested here as well as through the button's enabled state, so a click that arrives on
        // the last band removes nothing.
        if (content_.canRemove) store_.removeBand(content_.band.id);
    });
    row->addWidget(remove_);
}

RowValueLine* BandRowView::valueLine(DockQuantity q) const { return lines_[size_t(q)]; }
StudioPrecisionTrack* BandRowView::track(DockQuantity q) const { return tracks_[size_t(q)]; }

std::vector<PillMenuItem> BandRowView::filterTypeMenuItems() {
    std::vector<PillMenuItem> items;
    for (const auto& [type, raw] : json::EnumCases<FilterType>::cases) {
        (void)raw;
        PillMenuItem::Action action;
        action.title = localizedLabel(type, content_.lang);
        action.customImage = filterTypeMenuImage(type);
        // Marks the band's present type, as held in content_ when the list is built.
        action.checked = type == content_.band.type;
        // The type is fixed for each item, while the band id is read when the item is picked.
        action.handler = [this, type = type] { A::selectFilterType(store_, content_.band.id, type); };
        items.push_back(PillMenuItem{std::move(action)});
    }
    return items;
}

void BandRowView::setContent(const BandCardContent& content) {
    if (content == content_) return;
    // A value's step redraws only that value's readout and track.
    const bool redraw = !content.sameBesideValues(content_);
    content_ = content;
    const ThemePalette& pal = content.palette;
    number_->setContent(content);
    solo_->setContent(content);
    remove_->setContent(content);
    // These three casts rest on the constructor, which creates exactly these types. The copies are
    // refreshed even without a redraw, so a later repaint for another reason shows current
    // content.
    static_cast<RowNameLine*>(nameLine_)->content = content;
    static_cast<TypePillLabel*>(typeLabel_)->content = content;
    static_cast<TypeNote*>(note_)->content = content;
    if (redraw) {
        nameLine_->update();
        typeLabel_->update();
        typePill_->setBackground(pal.controlFill());
        typePill_->setBorder(pal.controlStroke());
        typePill_->setAccessibilityLabel(L10n::tr(L10nKey::eqFilterTypeSubmenu, content.lang) + ": " +
                                         localizedLabel(content.band.type, content.lang));
        const bool gainType = usesGain(content.band.type);
        // Exactly one of the gain column and the note is visible, depending on whether the type
        // uses gain.
        columns_[size_t(DockQuantity::gain)]->setVisible(gainType);
        note_->setVisible(!gainType);
        note_->update();
    }

    const EQBand& b = content.band;
    // A band without a name of its own is called by its number.
    const QString name = QString::fromStdString(
        (b.name.empty() ? formatLocalized(L10nKey::eqBandLabelFormat, content.lang, int64_t(content.index + 1)) : b.name) + " ");
    for (DockQuantity q : quantities) {
        // The gain line and track are updated even while their column is hidden, so they are
        // current when a type with gain brings it back.
        lines_[size_t(q)]->setContent(content);
        // A new state for each quantity: what a case below does not set keeps its default and
        // nothing carries over from the quantity before.
        StudioTrackState s;
        s.hoverTint = toQColor(StandardColors::accent);
        s.compact = true;
        s.scrollContext = ScrollWheelTargetContext::insideVerticalScrollView;
        s.palette = pal;
        // name already ends in a space, so the caption can follow directly.
        s.accessibilityLabel = name + localized(captionKey(q), content.lang);
        switch (q) {
        case DockQuantity::frequency:
            s.normalizedValue = A::frequencyNormalized(b.freq);
            s.defaultNormalized = A::defaultFrequencyNormalized;
            s.tint = bandColor(content.index);
            s.accessibilityValue = QString::fromStdString(formatFrequency(b.freq));
            break;
        case DockQuantity::gain:
            s.normalizedValue = A::gainNormalized(b);
            // The gain alone sets a centre, at the middle of the track, and its default lies at
            // the same place. Frequency and Q leave the centre unset.
            s.centerNormalized = 0.5;
            s.defaultNormalized = 0.5;
            s.tint = bandColor(content.index);
            s.accessibilityValue = QString::fromStdString(F::valueText(b, q));
            break;
        case DockQuantity::q:
            s.normalizedValue = A::qNormalized(b.q);
            // The default depends on the filter type, so a new type can move it though the Q value
            // stays the same; the frequency's default is one constant.
            s.defaultNormalized = A::qDefaultNormalized(b.type);
            // A neutral ink sets the Q track apart from the other two, which carry the band's
            // colour.
            s.tint = pal.labelInk().opacity(0.85);
            s.accessibilityValue = QString::fromStdString(F::valueText(b, q));
            break;
        }
        s.accessibleScale = dockAccessibleScale(b, q);
        tracks_[size_t(q)]->setState(s);
    }
    if (redraw) update();
}

// Selects the band at the press, not at the release. Presses that a child control accepts do not
// arrive here. The other buttons go to the base class, which ignores the event so that it passes
// on to the parent.
void BandRowView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The row is not repainted here: the store's change reaches the dock, which hands back a
        // content with selected set.
        store_.selectBand(content_.band.id);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BandRowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& pal = content_.palette;
    // Half a point of inset keeps the 1-point outline within the widget, where it would otherwise
    // be cut in half at the edges.
    const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9);
    p.fillPath(shape, toQColor(content_.selected ? pal.selectedPanelFill() : pal.panelFill()));
    p.strokePath(shape, QPen(toQColor(content_.selected ? bandColor(content_.index).withAlpha(0.55) : pal.panelStroke()), 1));
}

} // namespace tavrix
