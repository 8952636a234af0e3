/*
 * Draws one quantity of an equaliser band as a caption, a right-aligned value and a track, and
 * turns input on the track into store edits. Content flows down: BandValueBlock::setContent hands
 * the band to the header, then builds a fresh track state from it. Edits flow the other way,
 * through callbacks that pass the store and the id of the band currently held to DockBandActions.
 * The anonymous helpers give the header's measuring, drawing and colouring the same fonts and
 * texts, so the value's rectangle matches what is painted.
 */
#include "TavrixUI/Inspector/BandValueBlock.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/FrequencyText.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Inspector/Model/BandRowFields.hpp"
#include "TavrixUI/Inspector/Model/NumericEntry.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

namespace A = DockBandActions;

// These fonts are used both for measuring and for painting. Changing a size here moves both
// together, whereas a font set directly in paintEvent would make valueRect disagree with the drawn
// text.
QFont captionFont() { return uiFont(8.5, QFont::Bold); }
QFont readoutFont() { return uiMonoFont(13, QFont::Bold); }
QFont notePillFont() { return uiFont(9.5, QFont::DemiBold); }
QFont nonGainFont() { return uiFont(10.5, QFont::DemiBold); }

L10nKey captionKey(DockQuantity q) {
    switch (q) {
    case DockQuantity::frequency: return L10nKey::freqLabel;
    case DockQuantity::gain: return L10nKey::gainLabel;
    case DockQuantity::q: return L10nKey::qLabel;
    }
    // Reached only by a value that matches no case; it falls back to frequency, as valueOf does.
    return L10nKey::freqLabel;
}

double valueOf(const EQBand& b, DockQuantity q) {
    switch (q) {
    case DockQuantity::frequency: return b.freq;
    case DockQuantity::gain: return b.gain;
    case DockQuantity::q: return b.q;
    }
    return b.freq;
}

// Gains within 0.05 dB of zero are flattened to 0.0 first, so the sign agrees with the single
// decimal shown: -0.04 gives "+0.0 dB" rather than a negative zero. Negative values get no prefix
// because the number brings its own minus.
std::string signedGainText(double gain) {
    const double shown = std::abs(gain) < 0.05 ? 0.0 : gain;
    return (shown < 0 ? "" : "+") + fixedText(shown, 1) + " dB";
}

} // namespace

BandQuantityReadout::BandQuantityReadout(EQStore& store, NumericEntryPresenter& presenter, DockQuantity quantity,
                                         QWidget* parent)
    : NumericReadout(store, presenter, parent), quantity_(quantity) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The comparison must run before content_ is overwritten, since it needs the band drawn last.
void BandQuantityReadout::setContent(const BandCardContent& content) {
    // A readout draws its own quantity; another's step leaves it as it is.
    const bool redraw = !content.sameBesideValues(content_) ||
                        !(valueOf(content.band, quantity_) == valueOf(content_.band, quantity_));
    content_ = content;
    if (redraw) update();
}

// An empty result means there is nothing to type into, which happens for a gain whose filter type
// has none. The target carries the band's id rather than a reference to the band.
std::optional<BandEditTarget> BandQuantityReadout::numericTarget() const {
    switch (quantity_) {
    case DockQuantity::frequency: return BandEditTarget{content_.band.id, NumericFieldKind::freq};
    case DockQuantity::gain:
        if (!usesGain(content_.band.type)) return std::nullopt;
        return BandEditTarget{content_.band.id, NumericFieldKind::gain};
    case DockQuantity::q: return BandEditTarget{content_.band.id, NumericFieldKind::q};
    }
    return std::nullopt;
}

BandValueHeader::BandValueHeader(EQStore& store, NumericEntryPresenter& presenter, DockQuantity quantity,
                                 QWidget* parent)
    : BandQuantityReadout(store, presenter, quantity, parent) {}

// Repeats the layout arithmetic of paintEvent without drawing, and the two must change together.
// For frequency the width also covers the note pill: a 60 px readout with a 14 px note gives 60 +
// 4 + 14 + 9 = 87, so in a 120 px wide header the rectangle starts at x = 33. It spans the full
// height of the widget.
QRectF BandValueHeader::valueRect() const {
    const bool nonGain = quantity_ == DockQuantity::gain && !usesGain(content_.band.type);
    const QFontMetricsF metrics(nonGain ? nonGainFont() : readoutFont());
    double w = metrics.horizontalAdvance(readoutText());
    if (quantity_ == DockQuantity::frequency) {
        const QFontMetricsF noteMetrics(notePillFont());
        w += 4 + noteMetrics.horizontalAdvance(QString::fromStdString(musicalNoteName(content_.band.freq))) + 9;
    }
    return {width() - w, 0, w, double(height())};
}

QString BandValueHeader::captionText() const {
    return QString::fromStdString(L10n::tr(captionKey(quantity_), content_.lang)).toUpper();
}

QString BandValueHeader::readoutText() const {
    const EQBand& b = content_.band;
    switch (quantity_) {
    case DockQuantity::frequency: return QString::fromStdString(formatFrequency(b.freq));
    case DockQuantity::gain:
        return QString::fromStdString(usesGain(b.type) ? signedGainText(b.gain) : nonGainLabel(b.type, content_.lang));
    case DockQuantity::q: return QString::fromStdString(fixedText(b.q, 2));
    }
    return {};
}

// Only a real gain is coloured by sign: the band's colour for a boost, blue for a cut. The 0.05 dB
// limit is the one signedGainText uses, so a value that reads "+0.0 dB" stays in neutral ink.
PaletteColor BandValueHeader::readoutColor() const {
    const EQBand& b = content_.band;
    const PaletteColor value = strongInk(content_.palette);
    if (quantity_ != DockQuantity::gain) return value;
    if (!usesGain(b.type)) return content_.palette.faintInk();
    if (std::abs(b.gain) < 0.05) return value;
    return b.gain > 0 ? bandColor(content_.index) : content_.palette.accentBlue();
}

QSize BandValueHeader::sizeHint() const { return {120, QFontMetrics(readoutFont()).height()}; }

void BandValueHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF readoutMetrics(readoutFont());
    // Caption, note and value all sit on the baseline of the largest font, so texts of different
    // sizes line up.
    const double baseline = readoutMetrics.ascent();
    p.setFont(captionFont());
    p.setPen(toQColor(content_.palette.faintInk()));
    p.drawText(QPointF(0, baseline), captionText());

    const bool nonGain = quantity_ == DockQuantity::gain && !usesGain(content_.band.type);
    const QFont font = nonGain ? nonGainFont() : readoutFont();
    const QFontMetricsF metrics(font);
    // Layout runs from the right edge inwards. The pill, when there is one, takes its place first
    // and moves this edge left by its width plus a 4 px gap.
    double right = width();
    if (quantity_ == DockQuantity::frequency) {
        const QString note = QString::fromStdString(musicalNoteName(content_.band.freq));
        const QFontMetricsF noteMetrics(notePillFont());
        const QRectF pill(right - noteMetrics.horizontalAdvance(note) - 9, baseline - noteMetrics.ascent() - 1,
                          noteMetrics.horizontalAdvance(note) + 9, noteMetrics.height() + 2);
        const PaletteColor colour = bandColor(content_.index);
        p.fillPath(capsulePath(pill), toQColor(colour.withAlpha(0.14)));
        p.setFont(notePillFont());
        p.setPen(toQColor(colour));
        // The 4.5 px offset is half of the 9 px added to the pill's width, which centres the note.
        p.drawText(QPointF(pill.left() + 4.5, baseline), note);
        right = pill.left() - 4;
    }
    p.setFont(font);
    p.setPen(toQColor(readoutColor()));
    const QString text = readoutText();
    p.drawText(QPointF(right - metrics.horizontalAdvance(text), baseline), text);
}

// Pairs the value in its own unit, clamped to the range, with a function that maps such a value to
// a track position. A stored 25000 Hz is therefore reported as 20000.
StudioTrackAccessibleScale dockAccessibleScale(const EQBand& b, DockQuantity quantity) {
    switch (quantity) {
    case DockQuantity::frequency:
        return {{std::clamp(b.freq, 20.0, 20000.0), 20, 20000, 0}, [](double hz) { return A::frequencyNormalized(hz); }};
    case DockQuantity::gain:
        // A type without gain reports 0 whatever gain is stored. The mapping is linear over 48 dB:
        // +6 dB gives (6 + 24) / 48 = 0.625, and 0 dB lands in the middle at 0.5.
        return {{usesGain(b.type) ? std::clamp(b.gain, -24.0, 24.0) : 0, -24, 24, 0.5},
                [](double db) { return std::clamp((db + 24) / 48, 0.0, 1.0); }};
    case DockQuantity::q:
        break;
    }
    // Q leaves the switch to get here, so this return also serves a value that matches no case.
    return {{std::clamp(b.q, 0.1, 20.0), 0.1, 20, 0}, [](double q) { return A::qNormalized(q); }};
}

BandValueBlock::BandValueBlock(EQStore& store, HapticPlayer& haptics, NumericEntryPresenter& presenter,
                               DockQuantity quantity, QWidget* parent)
    : QWidget(parent), store_(store), haptics_(haptics), quantity_(quantity) {
    setMinimumHeight(62);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    header_ = new BandValueHeader(store, presenter, quantity, this);
    column->addWidget(header_);
    track_ = new StudioPrecisionTrack(haptics, this);
    column->addWidget(track_);
    column->addStretch(1);

    // The callbacks capture this and read content_.band.id when they fire, not when they are set,
    // so a block that is given another band edits the one it shows now. A change of position must
    // also pass the drag latch, which is told of the shown band in setContent and of drag starts
    // and ends below.
    track_->onChangeNormalized = [this](double n) {
        if (dragLatch_.mayEdit(content_.band.id)) A::changeNormalized(store_, content_.band.id, quantity_, n);
    };
    track_->onReset = [this] { A::reset(store_, content_.band.id, quantity_); };
    track_->onDragStateChanged = [this](bool dragging) {
        dragLatch_.dragStateChanged(store_, content_.band.id, dragging);
    };
    track_->onScrollDelta = [this](double delta, bool isPrecise, bool isFine) {
        A::scroll(store_, content_.band.id, quantity_, delta, isPrecise, isFine, haptics_, dispatch::uptime());
    };
    track_->onStepKey = [this](int step, bool isFine) { A::step(store_, content_.band.id, quantity_, step, isFine); };
}

// The drag is ended here, while content_ and dragLatch_ still exist for the track's callbacks. The
// track is a child widget, deleted only later by QWidget's destructor, when those members are
// already gone.
BandValueBlock::~BandValueBlock() { track_->endDrag(); }

void BandValueBlock::setContent(const BandCardContent& content) {
    // Taken before content_ is replaced. It covers only the block's own background, which doesn't
    // depend on the band's values; the header and the track are updated through their own calls.
    const bool redraw = !content.sameBesideValues(content_);
    content_ = content;
    dragLatch_.shows(content.band.id);
    header_->setContent(content);
    const EQBand& b = content.band;
    const PaletteColor colour = bandColor(content.index);
    // Built anew on every call, so a field that a case leaves alone keeps its default and nothing
    // carries over from the previous band.
    StudioTrackState s;
    s.hoverTint = toQColor(StandardColors::accent);
    s.palette = content.palette;
    switch (quantity_) {
    case DockQuantity::frequency:
        s.normalizedValue = A::frequencyNormalized(b.freq);
        s.defaultNormalized = A::defaultFrequencyNormalized;
        s.tint = colour;
        s.accessibilityValue =
            QString::fromStdString(formatFrequency(b.freq) + " (" + musicalNoteName(b.freq) + ")");
        break;
    case DockQuantity::gain:
        s.normalizedValue = A::gainNormalized(b);
        // 0.5 is the position of 0 dB on the -24 to +24 scale, and it serves as both the centre
        // and the default.
        s.centerNormalized = 0.5;
        s.defaultNormalized = 0.5;
        s.tint = b.gain < 0 ? content.palette.accentBlue() : colour;
        // Disables the track for a type without gain, the same condition under which the header
        // shows a label instead of a number and numericTarget is empty.
        s.isDisabled = !usesGain(b.type);
        s.accessibilityValue = QString::fromStdString(usesGain(b.type) ? (b.gain < 0 ? "" : "+") + fixedText(b.gain, 1) + " dB"
                                                                      : nonGainLabel(b.type, content.lang));
        break;
    case DockQuantity::q:
        s.normalizedValue = A::qNormalized(b.q);
        // Unlike the other two quantities, the default position of Q depends on the filter type,
        // so it is looked up again with each content.
        s.defaultNormalized = A::qDefaultNormalized(b.type);
        s.tint = content.palette.labelInk().opacity(0.88);
        s.accessibilityValue = QString::fromStdString(fixedText(b.q, 2));
        break;
    }
    s.accessibilityLabel = QString::fromStdString(L10n::tr(captionKey(quantity_), content.lang));
    s.accessibleScale = dockAccessibleScale(b, quantity_);
    track_->setState(s);
    if (redraw) update();
}

void BandValueBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool light = content_.palette.isLightAppearance();
    // The inset of 0.35 is half the 0.7 pen width, so the outline stays wholly inside the widget
    // instead of being clipped at its edges.
    const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35), 9);
    p.fillPath(shape, toQColor(light ? PaletteColor::black(0.03) : PaletteColor::white(0.035)));
    p.strokePath(shape, QPen(toQColor(content_.palette.panelStroke().opacity(0.7)), 0.7));
}

} // namespace tavrix
