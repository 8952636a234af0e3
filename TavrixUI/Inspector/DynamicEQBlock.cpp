/*
 * Lets the user switch a band's dynamic mode and set its range and threshold, with a pill showing
 * the live gain change. DynamicEQBlock::setContent passes a band's content down to the captions,
 * tracks and pill. User input goes through DynamicEQActions to the store, with the band last given
 * as its target. The pill takes its figures from the telemetry feed by itself, while it is shown.
 */
#include "TavrixUI/Inspector/DynamicEQBlock.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Common/FeatureHelpPopoverButton.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Inspector/Model/NumericEntry.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

namespace D = DynamicEQActions;

// The platform's cyan and purple, the hover tints of the two tracks.

QFont pillFont() { return uiMonoFont(9, QFont::Bold); }
QFont captionLabelFont() { return uiFont(8, QFont::DemiBold); }
QFont captionValueFont(DynamicTrack t) { return uiMonoFont(9.5, t == DynamicTrack::range ? QFont::Bold : QFont::DemiBold); }
QFont toggleFont() { return uiFont(9.5, QFont::Bold); }

// The switch: its symbol and word on a capsule, cyan while the band is dynamic, faint where the
// band's type has no gain to move.
ButtonLook toggleLook(bool active, bool usesGain, const ThemePalette& palette, const QString& text) {
    ButtonLook l =
        ButtonLook::labelled(active ? "waveform.badge.magnifyingglass" : "waveform", 9, text, toggleFont())
            .padded(7, 2.5);
    l.spacing = 3.5;
    // A type without gain takes the faint ink even if the band counts as active, in keeping with
    // the switch being disabled for it.
    l.ink = !usesGain ? palette.faintInk() : active ? palette.accentCyan() : palette.primaryInk();
    l.fill = active ? palette.accentCyan().opacity(0.18) : palette.controlFill();
    l.stroke = active ? palette.accentCyan().opacity(0.55) : palette.controlStroke();
    l.strokeWidth = 0.75;
    l.tracedOutline = true;
    l.outlineInset = 0.4;
    l.leading = true;
    l.hit = ButtonHit::frame;
    return l.steady();
}

std::string localized(L10nKey key, AppLanguage lang) { return L10n::tr(key, lang); }

} // namespace

LiveGainPillView::LiveGainPillView(GraphTelemetryFeed& feed, QWidget* parent) : QWidget(parent), feed_(feed) {
    // The fixed width keeps the header's layout still while the figure changes.
    setFixedWidth(pillWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Covers a pill destroyed without a hide event, after which the feed would call into a dead
// object.
LiveGainPillView::~LiveGainPillView() { listener_.detach(); }

void LiveGainPillView::setContent(size_t bandIndex, const ThemePalette& palette) {
    const bool moved = bandIndex != bandIndex_;
    bandIndex_ = bandIndex;
    palette_ = palette;
    // Another band's figure is worked out at once from the last frame's deltas, so the pill does
    // not show the former band's value until a new frame comes.
    if (moved) {
        const LiveGainPill next = liveGainPill(lastDeltas_, long(bandIndex_));
        pill_ = next;
    }
    update();
}

QSize LiveGainPillView::sizeHint() const { return {pillWidth, int(std::ceil(QFontMetricsF(pillFont()).height() + 3))}; }

void LiveGainPillView::take(const GraphTelemetryFrame& frame) {
    // A frame arrives with every editor tick; only a changed figure repaints.
    lastDeltas_ = frame.dynamicBandDeltasDB;
    const LiveGainPill next = liveGainPill(frame.dynamicBandDeltasDB, long(bandIndex_));
    if (next == pill_) return;
    pill_ = next;
    update();
}

void LiveGainPillView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Bound on show and detached on hide, so a hidden pill, as for a band that is not dynamic,
    // takes no frames.
    listener_.bind(&feed_, true, [this](const GraphTelemetryFrame& f) { take(f); });
}

void LiveGainPillView::hideEvent(QHideEvent* event) {
    listener_.detach();
    QWidget::hideEvent(event);
}

void LiveGainPillView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PaletteColor text, fill, stroke;
    switch (pill_.state) {
    case LiveGainPill::State::idle:
        text = palette_.faintInk();
        fill = palette_.controlFill();
        stroke = palette_.controlStroke();
        break;
    case LiveGainPill::State::cut:
        text = palette_.accentCyan();
        fill = palette_.accentCyan().opacity(0.16);
        stroke = palette_.accentCyan().opacity(0.42);
        break;
    case LiveGainPill::State::boost:
        text = palette_.warningInk();
        fill = palette_.warningFill();
        stroke = palette_.warningStroke();
        break;
    }
    // An inset of 0.33 holds half of the 0.65 outline, which keeps it inside the widget.
    const QPainterPath shape = capsulePath(QRectF(rect()).adjusted(0.33, 0.33, -0.33, -0.33));
    p.fillPath(shape, toQColor(fill));
    p.strokePath(shape, QPen(toQColor(stroke), 0.65));
    p.setFont(pillFont());
    p.setPen(toQColor(text));
    p.drawText(QRectF(rect()).adjusted(4, 0, -4, 0), Qt::AlignCenter, QString::fromStdString(pill_.text));
}

DynamicCaption::DynamicCaption(EQStore& store, NumericEntryPresenter& presenter, DynamicTrack track, QWidget* parent)
    : NumericReadout(store, presenter, parent), track_(track) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DynamicCaption::setContent(const BandCardContent& content) {
    const bool redraw = !content.sameBesideValues(content_);
    // The content is replaced even when nothing is repainted, because numericTarget and valueText
    // read the band from it.
    content_ = content;
    if (redraw) update();
}

QString DynamicCaption::valueText() const {
    const EQBand& b = content_.band;
    if (track_ == DynamicTrack::range) {
        if (!b.isDynamicActive()) return "0.0";
        const double r = b.effectiveDynamicRangeDB();
        // The plus sign is put before zero and positive ranges; a negative number brings its own
        // sign.
        return QString::fromStdString((r < 0 ? "" : "+") + fixedText(r, 1));
    }
    return QString::fromStdString(fixedText(b.effectiveDynamicThresholdDB(), 0) + " dB");
}

PaletteColor DynamicCaption::valueColor() const {
    const EQBand& b = content_.band;
    if (!b.isDynamicActive()) return content_.palette.faintInk();
    if (track_ == DynamicTrack::threshold) return content_.palette.primaryInk();
    return b.effectiveDynamicRangeDB() < 0 ? content_.palette.accentCyan() : content_.palette.accentOrange();
}

QSize DynamicCaption::sizeHint() const { return {90, int(std::ceil(QFontMetricsF(captionValueFont(track_)).height()))}; }

// No target means that the value cannot be typed in. The range can be entered for any type with
// gain, even while the band is not dynamic; the threshold needs an active band.
std::optional<BandEditTarget> DynamicCaption::numericTarget() const {
    const EQBand& b = content_.band;
    if (track_ == DynamicTrack::range)
        return usesGain(b.type) ? std::optional(BandEditTarget{b.id, NumericFieldKind::dynamicRange}) : std::nullopt;
    return b.isDynamicActive() ? std::optional(BandEditTarget{b.id, NumericFieldKind::dynamicThreshold}) : std::nullopt;
}

// Sets the value against the right edge: 24 wide text in a caption of 90 starts at 66. paintEvent
// draws from this same left edge, so the rectangle and the drawn text agree.
QRectF DynamicCaption::valueRect() const {
    const double w = QFontMetricsF(captionValueFont(track_)).horizontalAdvance(valueText());
    return {width() - w, 0, w, double(height())};
}

void DynamicCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(captionValueFont(track_));
    // Taken from the value's font and used for the label too, so that two sizes share a baseline.
    // Height 12, ascent 9 and descent 3 give 9.
    const double baseline = (height() + fm.ascent() - fm.descent()) / 2;
    p.setFont(captionLabelFont());
    p.setPen(toQColor(content_.palette.faintInk()));
    const L10nKey key = track_ == DynamicTrack::range ? L10nKey::eqDynamicRangeLabel : L10nKey::eqDynamicThresholdLabel;
    p.drawText(QPointF(0, baseline), QString::fromStdString(localized(key, content_.lang)));
    p.setFont(captionValueFont(track_));
    p.setPen(toQColor(valueColor()));
    p.drawText(QPointF(valueRect().left(), baseline), valueText());
}

DynamicEQBlock::DynamicEQBlock(EQStore& store, HapticPlayer& haptics, NumericEntryPresenter& presenter,
                               QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("dynamicEQBlock");
    setMinimumSize(218, 62);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 7, 10, 7);
    column->setSpacing(5);

    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    toggle_ = new DrawnButton(this);
    toggle_->unsetCursor();
    toggle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The band is read at the click, so the switch acts on the content last set.
    QObject::connect(toggle_, &QAbstractButton::clicked, this, [this] { D::toggle(store_, content_.band); });
    header->addWidget(toggle_);
    help_ = new FeatureHelpPopoverButton(this);
    header->addWidget(help_);
    header->addStretch(1);
    pill_ = new LiveGainPillView(store.telemetry(), this);
    header->addWidget(pill_);
    column->addLayout(header);

    body_ = new QWidget(this);
    auto* columns = new QHBoxLayout(body_);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(8);
    // Builds one caption above its track and fills the two member pointers passed by reference.
    // The handlers outlive this constructor, so they capture this and a copy of the track and none
    // of the locals.
    auto makeColumn = [&](DynamicTrack track, DynamicCaption*& caption, StudioPrecisionTrack*& slider) {
        auto* c = new QVBoxLayout;
        c->setSpacing(2);
        caption = new DynamicCaption(store, presenter, track, body_);
        slider = new StudioPrecisionTrack(haptics, body_);
        c->addWidget(caption);
        c->addWidget(slider);
        columns->addLayout(c, 1);
        slider->onChangeNormalized = [this, track](double n) {
            // A drag's edits pass the latch with the id of the band now shown, and are dropped
            // when it refuses. Reset, scroll and key steps are single actions and go straight to
            // the store.
            if (dragLatch_.mayEdit(content_.band.id)) D::changeNormalized(store_, content_.band, track, n);
        };
        slider->onReset = [this, track] { D::reset(store_, content_.band, track); };
        slider->onDragStateChanged = [this](bool dragging) {
            dragLatch_.dragStateChanged(store_, content_.band.id, dragging);
        };
        slider->onScrollDelta = [this, track](double d, bool isPrecise, bool isFine) {
            D::scroll(store_, content_.band, track, d, isPrecise, isFine);
        };
        slider->onStepKey = [this, track](int s, bool isFine) { D::step(store_, content_.band, track, s, isFine); };
    };
    makeColumn(DynamicTrack::range, rangeCaption_, range_);
    makeColumn(DynamicTrack::threshold, thresholdCaption_, threshold_);
    bodyFade_ = new QGraphicsOpacityEffect(body_);
    // Stays off until setContent finds a body that has to be dimmed.
    bodyFade_->setEnabled(false);
    body_->setGraphicsEffect(bodyFade_);
    column->addWidget(body_);
    column->addStretch(1);
}

// Full strength while dynamic, 0.65 when it could be switched on, and 0.35 when the type has no
// gain to move.
double DynamicEQBlock::bodyOpacity() const {
    if (content_.band.isDynamicActive()) return 1;
    return usesGain(content_.band.type) ? 0.65 : 0.35;
}

DynamicEQBlock::~DynamicEQBlock() {
    // The tracks are child widgets, destroyed by QWidget after this class's members are gone.
    // Ending their drags here lets the handlers still reach the latch, the content and the store.
    range_->endDrag();
    threshold_->endDrag();
}

void DynamicEQBlock::setContent(const BandCardContent& content) {
    // The block draws nothing of the band's frequency, gain and Q; their steps only keep its band current.
    const bool same = content.sameBesideValues(content_);
    content_ = content;
    dragLatch_.shows(content.band.id);
    rangeCaption_->setContent(content);
    thresholdCaption_->setContent(content);
    if (same) return;
    const EQBand& b = content.band;
    const ThemePalette& pal = content.palette;
    const AppLanguage lang = content.lang;
    const bool active = b.isDynamicActive();
    const bool gainType = usesGain(b.type);

    toggle_->setLook(
        toggleLook(active, gainType, pal, QString::fromStdString(localized(L10nKey::eqDynamicLabel, lang))));
    setAccessibleToggleState(*toggle_, active);
    toggle_->setEnabled(gainType);
    toggle_->setToolTip(QString::fromStdString(localized(L10nKey::eqDynamicTooltip, lang)));
    setFeatureHelp(*help_, L10nKey::helpDynamicEQTitle, L10nKey::helpDynamicEQBody, L10nKey::helpDynamicEQTip,
                   "waveform.badge.magnifyingglass", pal.accentCyan(), pal, PopoverArrowEdge::top, lang);
    pill_->setVisible(active);
    pill_->setContent(content.index, pal);
    const QString dynamicText = QString::fromStdString(localized(L10nKey::eqDynamicLabel, lang));

    StudioTrackState r;
    r.normalizedValue = D::rangeNormalized(b);
    // The range runs both ways from the middle, where 0 dB lies: (0 + 24) / 48 = 0.5.
    r.centerNormalized = 0.5;
    r.defaultNormalized = 0.5;
    r.tint = b.effectiveDynamicRangeDB() > 0 ? pal.accentOrange() : pal.accentCyan();
    r.hoverTint = toQColor(StandardColors::cyan);
    // The range track stays usable on a band that is not dynamic yet, as long as its type has
    // gain; the threshold track below needs an active band.
    r.isDisabled = !gainType;
    r.compact = true;
    r.palette = pal;
    r.accessibilityLabel = dynamicText + " " + QString::fromStdString(localized(L10nKey::eqDynamicRangeLabel, lang));
    const double shownRange = b.effectiveDynamicRangeDB();
    r.accessibilityValue = QString::fromStdString((shownRange < 0 ? "" : "+") + fixedText(shownRange, 1) + " dB");
    // The value is clamped to the scale's ends for accessibility, so its position stays within 0
    // to 1: -6 dB gives 18 / 48 = 0.375, and -30 dB counts as -24.
    r.accessibleScale = StudioTrackAccessibleScale{{std::clamp(shownRange, -24.0, 24.0), -24, 24, 0},
                                                   [](double db) { return (db + 24) / 48; }};
    range_->setState(r);

    StudioTrackState t;
    t.normalizedValue = D::thresholdNormalized(b);
    t.defaultNormalized = 0.6;
    t.tint = pal.accentViolet();
    t.hoverTint = toQColor(StandardColors::purple);
    t.isDisabled = !active;
    t.compact = true;
    t.palette = pal;
    t.accessibilityLabel = dynamicText + " " + QString::fromStdString(localized(L10nKey::eqDynamicThresholdLabel, lang));
    t.accessibilityValue = QString::fromStdString(fixedText(b.effectiveDynamicThresholdDB(), 0) + " dB");
    // The same for a scale from -60 to 0 dB, where -24 dB gives 36 / 60 = 0.6, the default
    // position set above.
    t.accessibleScale = StudioTrackAccessibleScale{{std::clamp(b.effectiveDynamicThresholdDB(), -60.0, 0.0), -60, 0, 0},
                                                   [](double db) { return (db + 60) / 60; }};
    threshold_->setState(t);

    const double opacity = bodyOpacity();
    // At full opacity the effect is switched off, and the body is painted directly, without an
    // offscreen pass.
    bodyFade_->setEnabled(opacity < 1);
    bodyFade_->setOpacity(opacity);
    // The block's own frame depends on the active state and the palette, so it is repainted along
    // with its children.
    update();
}

void DynamicEQBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& pal = content_.palette;
    const bool light = pal.isLightAppearance();
    if (content_.band.isDynamicActive()) {
        // Half of the 0.9 outline is taken off each side so that it is not clipped; the inactive
        // frame does the same with 0.35 for its 0.7 line.
        const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.45, 0.45, -0.45, -0.45), 9);
        p.fillPath(shape, toQColor(pal.accentCyan().opacity(light ? 0.06 : 0.08)));
        p.strokePath(shape, QPen(toQColor(pal.accentCyan().opacity(0.42)), 0.9));
        return;
    }
    const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35), 9);
    p.fillPath(shape, toQColor(light ? PaletteColor::black(0.03) : PaletteColor::white(0.035)));
    p.strokePath(shape, QPen(toQColor(pal.panelStroke().opacity(0.7)), 0.7));
}

} // namespace tavrix
