/*
 * Shows a row of band chips beside a fixed cluster of buttons, all redrawn from the store by
 * DockHeaderBar::refresh. That call hands the palette to the strip, which matches its chips to the
 * preset's bands by position and skips chips whose inputs have not changed. Clicks travel the
 * other way: they call the store or the view-mode callback, and the new state shows at the next
 * refresh. With enough bands the strip's viewport gets an effect that keeps a masked pixmap of the
 * chips, so whatever moves or resizes the content must invalidate that pixmap.
 */
#include "TavrixUI/Inspector/DockHeaderBar.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"
#include "TavrixShared/Model/FrequencyText.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace tavrix {

namespace {

constexpr double dotSize = 14;
// The ring's outer diameter. It exceeds the dot so that a solo or dynamic ring fits around it, and
// it also sets the chip's height: 17 + 8 = 25.
constexpr double ringSize = 17;
constexpr double chipSpacing = 4.5;
constexpr int manyBands = 5;
// Width of the fade at the strip's right end. The scrolling margin in refresh builds on it, so a
// selected chip comes to rest left of the fade.
constexpr double fadeWidth = 22;

QFont chipNumberFont() { return uiFont(8.5, QFont::Bold); }
// Selection changes the weight and with it possibly the text's width, which is why setContent
// counts a change of selection as a change of size.
QFont chipFrequencyFont(bool selected) { return uiMonoFont(10, selected ? QFont::Bold : QFont::Medium); }
QFont chipGainFont() { return uiMonoFont(9, QFont::DemiBold); }

QString rawOrKey(L10nKey key, AppLanguage lang) { return QString::fromStdString(L10n::tr(key, lang)); }

} // namespace

// The opacity mask's own drawing renders the whole strip again whenever one chip changes. This one
// keeps the masked strip and renders again only what Qt repaints, the same pixels where the
// painter is a plain integer offset at one device pixel a point (otherwise it draws as its base).
class StripFadeEffect final : public QGraphicsOpacityEffect {
public:
    // The source must be the widget this effect is set on: draw renders its children and takes its
    // rectangle as the pixmap's size.
    StripFadeEffect(QWidget& source) : QGraphicsOpacityEffect(&source), source_(source) {}
    // A null pixmap never matches the size of a strip with any area, so the next draw renders
    // everything again.
    void invalidate() { kept_ = QPixmap(); }

protected:
    // Works in three steps: find the damaged region in the source's coordinates, render and mask
    // just that region into the kept pixmap, then copy the pixmap to the painter's device.
    void draw(QPainter* painter) override {
        const QTransform& world = painter->worldTransform();
        QPaintDevice* device = painter->device();
        // Scaling, rotation, a fractional offset or a denser device would need the pixmap
        // resampled, so these cases go to the base class.
        if (world.type() > QTransform::TxTranslate || !device || device->devicePixelRatio() != 1 ||
            world.dx() != std::round(world.dx()) || world.dy() != std::round(world.dy())) {
            // The base class draws without updating the pixmap, so a copy kept across this path
            // could be stale when the fast path resumes.
            kept_ = QPixmap();
            QGraphicsOpacityEffect::draw(painter);
            return;
        }
        const QPoint offset(int(world.dx()), int(world.dy()));
        const QRect whole = source_.rect();
        // The system clip is in device coordinates, so the offset is taken off. With the strip at
        // (40, 10), damage at (60, 10) becomes (20, 0) in the strip.
        QRegion damage = painter->paintEngine()->systemClip().translated(-offset);
        if (painter->hasClipping()) {
            // The painter's own clip is already in logical coordinates, here the strip's, and
            // needs no translation.
            const QRegion clip = painter->clipRegion();
            damage = damage.isEmpty() ? clip : damage & clip;
        }
        // An empty region is read as no limit given, and the whole strip is rendered.
        damage = damage.isEmpty() ? QRegion(whole) : damage & whole;
        // True on the first draw, after invalidate and after a resize. A new pixmap holds nothing
        // to reuse, so the damage grows to the whole strip.
        if (kept_.size() != whole.size()) {
            kept_ = QPixmap(whole.size());
            kept_.fill(Qt::transparent);
            damage = whole;
        }
        if (!damage.isEmpty()) {
            QPainter clear(&kept_);
            // Source mode replaces the pixels. Under the default mode a transparent fill would
            // change nothing, and the old chips would show through the new ones.
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            clear.setClipRegion(damage);
            clear.fillRect(whole, Qt::transparent);
            // A pixmap takes one active painter at a time, so this one ends before render opens
            // its own.
            clear.end();
            // render puts the region's top left corner at the given target point, so passing that
            // same corner keeps the pixels where they belong. DrawChildren alone leaves out the
            // viewport's background, and the window shows between the chips.
            source_.render(&kept_, damage.boundingRect().topLeft(), damage, QWidget::DrawChildren);
            QPainter mask(&kept_);
            mask.setRenderHints(painter->renderHints());
            // DestinationIn multiplies what is there by the mask's alpha; the mask's colour does
            // not count. The clip matters: a pixel outside the damage is already masked, and a
            // second pass would take an alpha of 0.5 down to 0.25.
            mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            mask.setClipRegion(damage);
            mask.fillRect(whole, opacityMask());
        }
        painter->save();
        // Opacity is applied while copying and is not baked into the pixmap, so changing it needs
        // no new rendering.
        painter->setOpacity(opacity());
        // The offset already holds the translation; leaving the world transform in place would
        // apply it twice.
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(offset, kept_);
        painter->restore();
    }

    void sourceChanged(ChangeFlags flags) override {
        // The pixmap covers the source's rectangle, so a change of bounds makes it useless.
        if (flags & SourceBoundingRectChanged) invalidate();
        QGraphicsOpacityEffect::sourceChanged(flags);
    }

private:
    QWidget& source_;
    // The strip with its mask applied, in the source's coordinates; null when nothing usable is
    // kept.
    QPixmap kept_;
};

BandChip::BandChip(QWidget* parent) : QAbstractButton(parent) {
    // Focus comes by Tab and not by a click, so choosing a band with the mouse leaves the keyboard
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BandChip::setContent(const BandChipValues& values, const EQBand& band, const ThemePalette& palette,
                          AppLanguage lang) {
    // Every chip is given its band at each notice; only those whose look changed repaint.
    const bool redraw = !(values == values_) || !samePalette(palette, palette_);
    // These are the inputs sizeHint measures. A further one that affects the width must be added
    // here, or the layout keeps the old size. Both tests must run before the members are
    // overwritten below.
    const bool resized = values.frequencyText != values_.frequencyText || values.gainText != values_.gainText ||
                         values.selected != values_.selected;
    values_ = values;
    bandID_ = band.id;
    palette_ = palette;
    setToolTip(QString::fromStdString(localizedLabel(band.type, lang) + " \u00B7 " + formatFrequency(band.freq)));
    // Indexes count from zero but are spoken from one, as they are drawn: index 0 is band 1.
    setAccessibleNameIfChanged(*this, QString::fromStdString(formatLocalized(L10nKey::accessibilityBandHandleLabel, lang,
                                                                             int64_t(values.index + 1),
                                                                             values.frequencyText)));
    setAccessibleToggleState(*this, values.selected);
    if (resized) updateGeometry();
    if (redraw) update();
}

// Adds up what paintEvent lays out from left to right, so the two must change together. A
// frequency 30.2 wide gives 7.5 + 17 + 4.5 + 30.2 + 7.5 = 66.7, rounded up to 67 so the text is
// not cut.
QSize BandChip::sizeHint() const {
    double w = 7.5 + ringSize + chipSpacing +
               QFontMetricsF(chipFrequencyFont(values_.selected)).horizontalAdvance(
                   QString::fromStdString(values_.frequencyText));
    if (values_.gainText)
        w += chipSpacing + QFontMetricsF(chipGainFont()).horizontalAdvance(QString::fromStdString(*values_.gainText));
    return {int(std::ceil(w + 7.5)), int(ringSize + 8)};
}

// The ring's box starts 7.5 in, so the centre lies at x = 16 whatever the text.
QPointF BandChip::dotCentre() const { return {7.5 + ringSize / 2, height() / 2.0}; }

void BandChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!values_.enabled) p.setOpacity(0.72);
    const PaletteColor colour = bandColor(values_.index);
    const bool light = palette_.isLightAppearance();
    const double line = values_.selected ? 1.15 : 0.75;
    // Insetting by half the line keeps the whole stroke inside the widget, where it would
    // otherwise be clipped.
    const QPainterPath shape = capsulePath(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2));
    p.fillPath(shape, toQColor(values_.selected ? colour.withAlpha(light ? 0.16 : 0.2) : palette_.panelFill()));
    // Solo wins over selection for the border; a soloed and selected chip still shows its
    // selection by the fill and the heavier line.
    const PaletteColor border = values_.soloed     ? StandardColors::yellow.withAlpha(0.8)
                                : values_.selected ? colour.withAlpha(0.75)
                                                   : palette_.panelStroke();
    p.strokePath(shape, QPen(toQColor(border), line));

    const QPointF c = dotCentre();
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(values_.enabled ? colour : palette_.faintInk().opacity(0.4)));
    p.drawEllipse(c, dotSize / 2, dotSize / 2);
    p.setBrush(Qt::NoBrush);
    if (values_.soloed) {
        p.setPen(QPen(toQColor(StandardColors::yellow), 1.5));
        // Radius 8.5 - 0.75 with a 1.5 pen covers 7 to 8.5, from the dot's edge to the ring's full
        // size. A soloed band does not show its dynamic ring.
        p.drawEllipse(c, ringSize / 2 - 0.75, ringSize / 2 - 0.75);
    } else if (values_.dynamic) {
        QPen dashed(toQColor(palette_.accentCyan()), 1.3, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt measures dashes in pen widths, so dividing by the pen's 1.3 gives dashes of 2.2 and
        // gaps of 1.5.
        dashed.setDashPattern({2.2 / 1.3, 1.5 / 1.3});
        p.setPen(dashed);
        p.drawEllipse(c, ringSize / 2 - 0.65, ringSize / 2 - 0.65);
    }
    p.setFont(chipNumberFont());
    p.setPen(toQColor(values_.enabled ? PaletteColor::black(0.86) : palette_.mutedInk()));
    p.drawText(QRectF(c.x() - dotSize / 2, c.y() - dotSize / 2, dotSize, dotSize), Qt::AlignCenter,
               QString::number(values_.index + 1));

    double x = 7.5 + ringSize + chipSpacing;
    const QFont freqFont = chipFrequencyFont(values_.selected);
    const QFontMetricsF fm(freqFont);
    // Centres the text's ascent and descent on the chip: at height 25 with ascent 10 and descent 3
    // the baseline is 12.5 + 3.5 = 16. The gain reuses it, so both texts stand on one line despite
    // their different sizes.
    const double baseline = height() / 2.0 + (fm.ascent() - fm.descent()) / 2;
    const QString freq = QString::fromStdString(values_.frequencyText);
    p.setFont(freqFont);
    p.setPen(toQColor(values_.selected  ? strongInk(palette_)
                      : values_.enabled ? palette_.primaryInk()
                                        : palette_.faintInk()));
    p.drawText(QPointF(x, baseline), freq);
    if (values_.gainText) {
        x += fm.horizontalAdvance(freq) + chipSpacing;
        p.setFont(chipGainFont());
        p.setPen(toQColor(values_.enabled ? colour : palette_.faintInk()));
        p.drawText(QPointF(x, baseline), QString::fromStdString(*values_.gainText));
    }
}

// Builds an empty strip; the chips come with the first refresh.
BandSelectorStrip::BandSelectorStrip(EQStore& store, QWidget* parent) : QScrollArea(parent), store_(store) {
    setObjectName("bandSelector");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its chips take the focus; the strip itself is no stop, and has no name to say.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setSpacing(5);
    // The row takes exactly its layout's size hint, and with widgetResizable off the scroll area
    // leaves that size alone. The row can so grow wider than the viewport, which is what gives the
    // strip something to scroll.
    rowLayout_->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(row_);
    // The scroll area fills its content's background; the chips lie on the window's.
    row_->setAutoFillBackground(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The chip's height of 25 plus the row's margin of 1 above and below, 27 in all.
QSize BandSelectorStrip::sizeHint() const { return {200, int(ringSize + 8 + 2)}; }
QSize BandSelectorStrip::minimumSizeHint() const { return {40, int(ringSize + 8 + 2)}; }

// Matches the number of chips to the bands, refills those whose inputs differ, then settles the
// fade and the scrolling. Removing B from A, B, C deletes the third chip and hands C to the
// second.
void BandSelectorStrip::refresh(const ThemePalette& palette) {
    const auto& bands = store_.preset().bands;
    // Chips follow the bands by position; each is given its band's id at every redraw.
    while (chips_.size() > bands.size()) {
        delete chips_.back();
        chips_.pop_back();
        // Both vectors must keep the same length, since the loop below uses one index for both.
        chipInputs_.pop_back();
    }
    while (chips_.size() < bands.size()) {
        auto* chip = new BandChip(row_);
        QObject::connect(chip, &QAbstractButton::clicked, this,
                         [this, chip] { store_.selectBand(chip->bandID()); });
        rowLayout_->addWidget(chip);
        // A child created under an already visible parent stays hidden until it is shown.
        chip->show();
        chips_.push_back(chip);
        // An empty entry matches no inputs, so a new chip is sure to get its content below.
        chipInputs_.emplace_back();
    }
    // A step of one band's drag leaves the other chips' texts, tooltips and looks as they were:
    // those are not formatted again.
    for (size_t i = 0; i < bands.size(); ++i) {
        ChipInputs inputs{bands[i], i, store_.selectedBandID(), store_.soloBandID(), palette, store_.language()};
        if (chipInputs_[i] && chipInputs_[i]->same(inputs)) continue;
        chips_[i]->setContent(bandChipValues(bands[i], i, inputs.selectedBandID, inputs.soloBandID), bands[i], palette,
                              inputs.lang);
        chipInputs_[i] = std::move(inputs);
    }
    const bool many = int(bands.size()) >= manyBands;
    // The wider right margin lets the last chip scroll 18 clear of the edge, out of all but 4 of
    // the 22 wide fade.
    rowLayout_->setContentsMargins(1, 1, many ? 18 : 2, 1);
    if (many != fades_) {
        fades_ = many;
        applyFade();
    }
    // A newly selected band (one just added sits past the edge) is scrolled clear of the fade;
    // other redraws leave the user's scrolling alone.
    const std::optional<UUID> selected = store_.selectedBandID();
    // Recorded before the chip is looked up, so a selection without a chip is not tried again at
    // each refresh.
    if (selected == shownSelection_) return;
    shownSelection_ = selected;
    const auto chip = std::find_if(chips_.begin(), chips_.end(), [](BandChip* c) { return c->values().selected; });
    if (chip == chips_.end()) return;
    // A chip just added has no position until the layout runs, and ensureWidgetVisible reads that
    // position.
    rowLayout_->activate();
    ensureWidgetVisible(*chip, int(fadeWidth) + 4, 0);
}

// Must compare everything setContent depends on; an input left out here would leave the chip
// showing its old state.
bool BandSelectorStrip::ChipInputs::same(const ChipInputs& other) const {
    return band == other.band && index == other.index && selectedBandID == other.selectedBandID &&
           soloBandID == other.soloBandID && samePalette(palette, other.palette) && lang == other.lang;
}

// Called when the fade starts or stops and at each resize while it is on.
void BandSelectorStrip::applyFade() {
    if (!fades_) {
        // Setting another effect, or none, deletes the installed one, so the pointer must be
        // cleared with it.
        viewport()->setGraphicsEffect(nullptr);
        fade_ = nullptr;
        return;
    }
    if (!fade_) {
        fade_ = new StripFadeEffect(*viewport());
        viewport()->setGraphicsEffect(fade_);
    }
    // The mask is baked into the kept pixels, so a new gradient needs them rendered again.
    fade_->invalidate();
    const double w = viewport()->width();
    QLinearGradient mask(0, 0, w, 0);
    mask.setColorAt(0, Qt::black);
    // Solid up to the fade: at width 200 the stop is 178 / 200 = 0.89. A strip of 22 or less fades
    // over its whole width, and the floor of 1 avoids dividing by zero.
    mask.setColorAt(std::max(0.0, (w - fadeWidth) / std::max(w, 1.0)), Qt::black);
    mask.setColorAt(1, Qt::transparent);
    // Qt's opacity effect starts at 0.7, which would dim the whole strip.
    fade_->setOpacity(1);
    fade_->setOpacityMask(QBrush(mask));
}

void BandSelectorStrip::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (fades_) applyFade();
}

void BandSelectorStrip::scrollContentsBy(int dx, int dy) {
    // The kept pixels are in viewport coordinates, so they no longer match once the row has moved.
    if (fade_) fade_->invalidate();
    QScrollArea::scrollContentsBy(dx, dy);
}

// Scrolls by the axis that moved further, so a vertical wheel works as well as a sideways swipe.
// Pixel deltas are used as they are; without them a common wheel notch of 120 gives 120 / 3 = 40
// pixels. The scroll bar limits the value at both ends.
void BandSelectorStrip::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const int along = !pixels.isNull() ? (std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y())
                                       : (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 3;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - along);
    // Accepted even at either end, so the event does not go on to scroll a parent.
    event->accept();
}

DockCapsuleButton::DockCapsuleButton(Style style, std::string symbol, QWidget* parent)
    : QAbstractButton(parent), style_(style), symbol_(std::move(symbol)) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont DockCapsuleButton::textFont() const {
    return style_ == Style::segment ? uiFont(9.5, QFont::DemiBold) : uiFont(10, QFont::DemiBold);
}

void DockCapsuleButton::setLook(const ThemePalette& palette, const QString& text, bool selected) {
    // Both comparisons need the old members, so they come before the assignments.
    const bool redraw = text != text_ || selected != selected_ || !samePalette(palette, palette_);
    const bool resized = text != text_;
    palette_ = palette;
    text_ = text;
    selected_ = selected;
    setAccessibleDrawnText(*this, text);
    if (resized) updateGeometry();
    if (redraw) update();
}

// Uses the same paddings and gaps as paintEvent, and the two must stay equal. A symbol and its gap
// take 12.5 in each style: 9 + 3.5 or 9.5 + 3.
QSize DockCapsuleButton::sizeHint() const {
    const double padX = style_ == Style::segment ? 7.5 : 8;
    const double padY = style_ == Style::segment ? 3 : 4;
    const double symbol = symbol_.empty() ? 0 : (style_ == Style::segment ? 9 + 3.5 : 9.5 + 3);
    const QFontMetricsF fm(textFont());
    return {int(std::ceil(2 * padX + symbol + fm.horizontalAdvance(text_))), int(std::ceil(2 * padY + fm.height()))};
}

PaletteColor DockCapsuleButton::textColor() const {
    switch (style_) {
    // The add style is the one whose ink shows the disabled state, which refresh sets at the band
    // limit.
    case Style::add: return isEnabled() ? strongInk(palette_) : palette_.faintInk();
    case Style::flat: return palette_.mutedInk();
    case Style::segment: return selected_ ? palette_.onHighlightInk() : palette_.mutedInk();
    }
    return palette_.mutedInk();
}

void DockCapsuleButton::keyPressEvent(QKeyEvent* event) {
    // QAbstractButton handles Space itself, so the other keys go on to it. click() gives the same
    // clicked signal as the mouse.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void DockCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    const QPainterPath shape = capsulePath(r);
    switch (style_) {
    case Style::add:
        p.fillPath(shape, toQColor(palette_.raisedFill()));
        p.strokePath(shape, QPen(toQColor(palette_.controlStroke()), 0.75));
        break;
    case Style::flat:
        p.fillPath(shape, toQColor(palette_.controlFill()));
        p.strokePath(shape, QPen(toQColor(palette_.controlStroke()), 0.75));
        break;
    case Style::segment:
        // An unselected segment draws no capsule, so the picker's painted box shows behind its
        // text.
        if (selected_)
            p.fillPath(shape, toQColor(palette_.isLightAppearance() ? PaletteColor{0.1, 0.12, 0.17, 1}
                                                                     : PaletteColor::white()));
        break;
    }
    const QColor ink = toQColor(textColor());
    double x = style_ == Style::segment ? 7.5 : 8;
    if (!symbol_.empty()) {
        const double s = style_ == Style::segment ? 9 : 9.5;
        SymbolCatalog::paint(p, QRectF(x, height() / 2.0 - s / 2, s, s), symbol_, ink);
        x += s + (style_ == Style::segment ? 3.5 : 3);
    }
    p.setFont(textFont());
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

// The strip has stretch 1 and the cluster 0, so spare width goes to the chips. The callback must
// hold a function, as calling an empty std::function throws.
DockHeaderBar::DockHeaderBar(EQStore& store, std::function<void(EQBandViewMode)> setViewMode, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("dockHeader");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    strip_ = new BandSelectorStrip(store, this);
    row->addWidget(strip_, 1);

    auto* cluster = new QHBoxLayout;
    cluster->setSpacing(5);
    add_ = new DockCapsuleButton(DockCapsuleButton::Style::add, "plus", this);
    add_->setObjectName("addBandButton");
    QObject::connect(add_, &QAbstractButton::clicked, this, [this] { store_.addBand(1000, 0); });
    flat_ = new DockCapsuleButton(DockCapsuleButton::Style::flat, "", this);
    flat_->setObjectName("flatButton");
    QObject::connect(flat_, &QAbstractButton::clicked, this,
                     [this] { store_.resetActivePreset(); });
    // The view-mode segments sit in a painted capsule.
    picker_ = new PaintedBox(this);
    auto* segments = new QHBoxLayout(picker_);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(2);
    inspector_ = new DockCapsuleButton(DockCapsuleButton::Style::segment, "dial.medium", picker_);
    list_ = new DockCapsuleButton(DockCapsuleButton::Style::segment, "list.bullet", picker_);
    // The chosen mode is not stored here; it comes back as refresh's argument, and the segments
    // change then.
    QObject::connect(inspector_, &QAbstractButton::clicked, this, [setViewMode] { setViewMode(EQBandViewMode::inspector); });
    QObject::connect(list_, &QAbstractButton::clicked, this, [setViewMode] { setViewMode(EQBandViewMode::list); });
    segments->addWidget(inspector_);
    segments->addWidget(list_);
    cluster->addWidget(add_);
    cluster->addWidget(flat_);
    cluster->addWidget(picker_);
    row->addLayout(cluster, 0);
}

void DockHeaderBar::refresh(const ThemePalette& palette, EQBandViewMode mode) {
    const AppLanguage lang = store_.language();
    strip_->refresh(palette);
    // Adding stops once the preset holds maxBands bands.
    const bool canAdd = store_.preset().bands.size() < EQDSPConstants::maxBands;
    add_->setEnabled(canAdd);
    add_->setLook(palette, rawOrKey(L10nKey::addBandButton, lang), false);
    add_->setToolTip(rawOrKey(L10nKey::addBandButton, lang));
    flat_->setLook(palette, rawOrKey(L10nKey::eqFlatButton, lang), false);
    flat_->setToolTip(rawOrKey(L10nKey::resetButton, lang));
    // Empty before the first refresh, so the painter is set then and replaced only when the
    // palette differs.
    if (!pickerPalette_ || !samePalette(*pickerPalette_, palette)) {
        pickerPalette_ = palette;
        // The cast holds because the constructor made picker_ a PaintedBox. The palette is
        // captured by value, since the lambda runs at later paints, when the caller's reference
        // may be gone.
        static_cast<PaintedBox*>(picker_)->paint = [palette](QPainter& p, const QRectF& r) {
            const QPainterPath shape = capsulePath(r.adjusted(0.4, 0.4, -0.4, -0.4));
            p.fillPath(shape, toQColor(palette.controlFill()));
            p.strokePath(shape, QPen(toQColor(palette.controlStroke()), 0.75));
        };
        picker_->update();
    }
    inspector_->setLook(palette, rawOrKey(L10nKey::eqViewModeInspector, lang), mode == EQBandViewMode::inspector);
    list_->setLook(palette, rawOrKey(L10nKey::eqViewModeList, lang), mode == EQBandViewMode::list);
    setAccessibleToggleState(*inspector_, mode == EQBandViewMode::inspector);
    setAccessibleToggleState(*list_, mode == EQBandViewMode::list);
}

} // namespace tavrix
