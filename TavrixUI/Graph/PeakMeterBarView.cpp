/*
 * Paints the output level meter and repaints as little of it as each telemetry frame allows. A
 * frame goes into the meter state first; the bars' lit lengths and a `Look` value are then
 * computed from that state and compared with what was last drawn, which decides between a whole
 * repaint, the text area, the bar ends or nothing. `paintEvent` reads the same state again, so its
 * measurements have to agree with those behind the damage regions. The surrounding row view places
 * the labels and passes its style on to the canvas.
 */
#include "TavrixUI/Graph/PeakMeterBarView.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr PaletteColor standardYellow{1.0, 0.8, 0.0, 1};
constexpr PaletteColor standardRed{1.0, 0.23, 0.19, 1};
constexpr PaletteColor standardOrange{1.0, 0.58, 0.0, 1};

struct MeterColors {
    PaletteColor track, green, yellow, orange, red, redGlow, iconText, purple, grBackground;
};

// Graphite is tested first, so it takes its own set whatever the light appearance test would say.
// Yellow, red and the two translucent fills are shared by all three sets.
MeterColors colorsOf(const ThemePalette& palette) {
    MeterColors c;
    c.track = palette.trackGroove();
    c.yellow = standardYellow;
    c.red = standardRed;
    c.redGlow = standardRed.opacity(0.35);
    c.grBackground = standardOrange.opacity(0.16);
    if (palette.isGraphite()) {
        c.green = {0.24, 0.88, 0.52, 1};
        c.orange = {1.0, 0.65, 0.20, 1};
        c.iconText = {1, 1, 1, 0.92};
        c.purple = {0.82, 0.64, 1.0, 1};
    } else if (!palette.isLightAppearance()) {
        c.green = {0.24, 0.86, 0.48, 1};
        c.orange = {1.0, 0.64, 0.18, 1};
        c.iconText = {1, 1, 1, 0.90};
        c.purple = {0.80, 0.60, 1.0, 1};
    } else {
        c.green = {0.05, 0.48, 0.21, 1};
        c.orange = {0.72, 0.33, 0.0, 1};
        c.iconText = {0.10, 0.12, 0.17, 0.84};
        c.purple = {0.43, 0.15, 0.74, 1};
    }
    return c;
}

std::string rawText(L10nKey key, AppLanguage lang) { return L10n::tr(key, lang); }

QFont monoFont(int pixels, QFont::Weight weight) { return uiPixelFont(pixels, true, weight); }

} // namespace

PeakMeterLiveCanvas::PeakMeterLiveCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName("peakMeterCanvas");
    setFixedHeight(meterHeight);
    // This call creates `state_`: with `styled_` still false, the language counts as changed.
    // Attaching, showing and rendering all dereference `state_`, so it has to exist before the
    // constructor ends.
    setStyle(style_);
}

PeakMeterLiveCanvas::~PeakMeterLiveCanvas() = default;

void PeakMeterLiveCanvas::setStyle(const PeakMeterStyle& style) {
    // Both comparisons must come before `style_` is overwritten, or they would compare the new
    // style with itself.
    const bool langChanged = !styled_ || style.lang != style_.lang;
    const bool changed = !styled_ || !(style == style_);
    style_ = style;
    styled_ = true;
    if (langChanged) {
        const AppLanguage lang = style.lang;
        // The silence text and the badge formatter are fixed to one language when the state is
        // built, so a new language needs a new state. The old state's frame is replayed into it to
        // carry the current levels over; on the first call there is none to replay.
        auto next = std::make_unique<PeakMeterState>(rawText(L10nKey::meterSilenceDB, lang), [lang](double g) {
            return formatLocalized(L10nKey::meterGRBadgeFormat, lang, g);
        });
        if (state_) next->render(state_->frame(), dispatch::uptime(), true);
        state_ = std::move(next);
        setAccessibleNameIfChanged(*this, QString::fromStdString(rawText(L10nKey::meterOutputLabel, lang)));
    }
    // Forced because `Look` holds no colour scheme or theme: a change of theme alone would compare
    // equal and leave the old colours on screen.
    if (changed) render(state_->frame(), true);
}

GraphTelemetryFeed::FrameListener PeakMeterLiveCanvas::listener() {
    // The callback captures a bare `this`, so it must not be called once the canvas is gone.
    return [this](const LiveTelemetryFrame& frame) { render(frame, false); };
}

void PeakMeterLiveCanvas::attach(GraphTelemetryFeed* feed) {
    state_->expireTextRefresh();
    // A feed can be given before the canvas is shown: the binding is told the current visibility,
    // and `showEvent` reattaches later.
    listener_.bind(feed, isVisible(), listener());
}

void PeakMeterLiveCanvas::showEvent(QShowEvent*) {
    state_->expireTextRefresh();
    listener_.reattach(listener());
}

void PeakMeterLiveCanvas::hideEvent(QHideEvent*) { listener_.detach(); }

void PeakMeterLiveCanvas::render(const LiveTelemetryFrame& frame, bool force) {
    // The state takes the frame first, since `bars()` and `look()` below read it from there and
    // not from the argument.
    state_->render(frame, dispatch::uptime(), force);
    damage_.resize(size());
    const Bars b = bars();
    // This height also appears in `bars()` and `paintEvent`. All of them must match, or the marked
    // rows would miss part of the painted bar.
    constexpr double barH = 4.25;
    damage_.mark(b.leftTop, b.leftTop + barH, b.left - 1, b.left + 1);
    damage_.mark(b.rightTop, b.rightTop + barH, b.right - 1, b.right + 1);
    // Marking and committing happen before any return, so the tracker also sees frames that end in
    // a whole repaint.
    const QRegion ends = damage_.commit(1);
    const Look now = look();
    const std::pair lit{b.left, b.right};
    const std::optional<QRect> text =
        !force && drawnLook_ && *drawnLook_ != now ? textArea(*drawnLook_, now, b.width) : std::nullopt;
    // An empty `drawnLook_` differs from every look and yields no text area, so the first frame
    // takes this branch even when it is not forced.
    if (force || (drawnLook_ != now && !text)) {
        drawnLook_ = now;
        drawnBars_ = lit;
        // The peak text is part of the look: the description changes only with it.
        setAccessibleDescriptionIfChanged(*this, QString::fromStdString(now.peakText));
        lastDamage_ = rect();
        update();
        return;
    }
    if (text) {
        drawnLook_ = now;
        setAccessibleDescriptionIfChanged(*this, QString::fromStdString(now.peakText));
    }
    // Equal lit lengths drop the bar ends altogether. If the look is unchanged too, the region
    // stays empty and no repaint is requested.
    lastDamage_ = lit == drawnBars_ ? QRegion() : ends;
    if (text) lastDamage_ += *text;
    drawnBars_ = lit;
    if (!lastDamage_.isEmpty()) update(lastDamage_);
}

std::optional<QRect> PeakMeterLiveCanvas::textArea(const Look& drawn, const Look& now, double barsWidth) const {
    // The old look is given the new text and text colour; if it still differs, something else
    // changed, such as the clip light or a pill, and the caller must repaint the whole canvas.
    Look sameText = drawn;
    sameText.peakText = now.peakText;
    sameText.textHot = now.textHot;
    if (sameText != now) return std::nullopt;
    // The text ends at the pills' left and may run past its 54 px box; it must stay clear of the bars.
    const double right = barsLeft();
    const QFontMetricsF metrics(monoFont(10, QFont::DemiBold));
    // Measuring both texts covers the pixels a longer old text leaves behind when a shorter one
    // replaces it.
    const double widest = std::max({54.0, metrics.horizontalAdvance(QString::fromStdString(drawn.peakText)),
                                    metrics.horizontalAdvance(QString::fromStdString(now.peakText))});
    const int left = int(std::floor(right - widest)) - 2;
    // At width 240 without pills, `right` is 223.5 and the bars end at 160.5. A 54 px text gives
    // left = 167, beyond the limit of 162, and is accepted; a 60 px text gives 161 and falls back
    // to a whole repaint.
    if (left <= int(std::ceil(barsWidth)) + 1) return std::nullopt;
    return QRect(QPoint(left, 0), QPoint(int(std::ceil(right)) + 2, height() - 1));
}

PeakMeterLiveCanvas::Look PeakMeterLiveCanvas::look() const {
    const LiveTelemetryFrame& frame = state_->frame();
    // The values are matched to the members of `Look` by position, so a new field has to go in the
    // same place in both. An inactive bass pill reports -1 and a hidden limiter pill an empty
    // text, which keeps changes behind them from causing repaints.
    return {width(),
            frame.clippedHold,
            state_->grVisible(),
            state_->textHot(),
            PeakMeterMath::isHot(frame.peakLeftDB),
            PeakMeterMath::isHot(frame.peakRightDB),
            style_.bassMagicActive ? PeakMeterMath::bassStep(frame.bassMagicActivity) : -1,
            state_->peakText(),
            state_->grVisible() ? state_->grText() : std::string()};
}

double PeakMeterLiveCanvas::barsLeft() const {
    // The pills and the peak text sit right of the bars; what they take decides the bars' length.
    double x = width() - 16.5;
    if (state_->grVisible()) {
        const QString text = QString::fromStdString(state_->grText());
        x -= std::ceil(QFontMetricsF(monoFont(9, QFont::Bold)).horizontalAdvance(text)) + 11 + 8;
    }
    if (style_.bassMagicActive) {
        const QString label = QString::fromStdString(rawText(L10nKey::bassMagicLabel, style_.lang));
        x -= std::ceil(QFontMetricsF(uiPixelFont(8, false, QFont::Bold)).horizontalAdvance(label)) + 21 + 8;
    }
    return x;
}

PeakMeterLiveCanvas::Bars PeakMeterLiveCanvas::bars() const {
    const LiveTelemetryFrame& frame = state_->frame();
    const double m = height() / 2.0;
    constexpr double barH = 4.25;
    Bars b;
    // The 63 is the 54 px text box and a gap of 9. At width 240 without pills the bars are 160.5
    // long; on a narrow canvas they keep at least 16.
    b.width = std::max(barsLeft() - 63, 16.0);
    b.left = PeakMeterMath::litWidth(frame.peakLeftDB, b.width);
    b.right = PeakMeterMath::litWidth(frame.peakRightDB, b.width);
    // At the fixed height of 16, m is 8: the left bar covers 2.5 to 6.75 and the right one 9.25 to
    // 13.5.
    b.leftTop = m - 1.25 - barH;
    b.rightTop = m + 5.5 - barH;
    return b;
}

void PeakMeterLiveCanvas::paintEvent(QPaintEvent* event) {
    const double W = width(), H = height();
    if (W <= 40 || H <= 8) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette palette{style_.scheme, style_.themeMode, style_.reduceTransparency};
    const MeterColors c = colorsOf(palette);
    const LiveTelemetryFrame& frame = state_->frame();
    const double m = H / 2;
    const auto rounded = [&](const QRectF& r, const PaletteColor& fill) {
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(fill));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    };

    const double barW = bars().width;
    // A frame that moved only the bars repaints only their ends; the texts stay as they are.
    const bool barsOnly = event->region().boundingRect().right() < barW;
    // Clip light at the right edge.
    const QRectF led(W - 7.5, m - 3.75, 7.5, 7.5);
    if (!barsOnly) {
        if (frame.clippedHold) rounded(led.adjusted(-2, -2, 2, 2), c.redGlow);
        rounded(led, frame.clippedHold ? c.red : c.track);
        double x = W - 16.5;

        const double pillH = std::min(14.0, H);
        if (state_->grVisible()) {
            const QFont font = monoFont(9, QFont::Bold);
            const QString text = QString::fromStdString(state_->grText());
            const double w = std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 11;
            const QRectF pill(x - w, m - pillH / 2, w, pillH);
            rounded(pill, c.grBackground);
            p.setFont(font);
            p.setPen(toQColor(c.orange));
            p.drawText(pill, Qt::AlignCenter, text);
            x -= w + 8;
        }
        if (style_.bassMagicActive) {
            const QFont font = uiPixelFont(8, false, QFont::Bold);
            const QString label = QString::fromStdString(rawText(L10nKey::bassMagicLabel, style_.lang));
            const double labelW = std::ceil(QFontMetricsF(font).horizontalAdvance(label));
            const double b = labelW + 21;
            const QRectF pill(x - b, m - pillH / 2, b, pillH);
            // Uses the same step that `look()` compares, so the pill's shading changes exactly
            // when the look does and the repaint covers it.
            const double a = PeakMeterMath::bassStep(frame.bassMagicActivity) / 25.0;
            rounded(pill, c.purple.opacity(0.16 * a + 0.12));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(toQColor(c.purple.opacity(0.45 * a + 0.32)), 0.7));
            p.drawRoundedRect(pill, pillH / 2, pillH / 2);
            const QRectF dot(pill.x() + 6, pill.y() + (pillH - 5.5) / 2, 5.5, 5.5);
            // Step 1 gives 0.04 and no halo; step 2 gives 0.08 and shows it.
            if (a > 0.05) rounded(dot.adjusted(-1.8, -1.8, 1.8, 1.8), c.purple.opacity(0.35 * a + 0.25));
            rounded(dot, c.purple);
            p.setFont(font);
            p.setPen(toQColor(c.purple));
            p.drawText(QRectF(pill.x() + 15, pill.y(), labelW + 2, pillH), Qt::AlignVCenter | Qt::AlignLeft, label);
            x -= b + 8;
        }
        p.setFont(monoFont(10, QFont::DemiBold));
        p.setPen(toQColor(state_->textHot() ? c.orange : c.iconText));
        p.drawText(QRectF(x - 54, (H - 13) / 2, 54, 13), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(state_->peakText()));
    }

    // Two bars, the left channel above the right one; y grows downwards here.
    constexpr double barH = 4.25;
    for (auto [db, top] : {std::pair{frame.peakLeftDB, m - 1.25 - barH}, std::pair{frame.peakRightDB, m + 5.5 - barH}}) {
        const QRectF track(0, top, barW, barH);
        QLinearGradient gradient(0, 0, barW, 0);
        // The gradient spans the whole bar and not the lit part, so a colour belongs to a
        // position: a half-lit bar ends in yellow however the level got there. The hot flag
        // recolours everything past the middle, which is why it is part of `Look` and brings a
        // whole repaint.
        gradient.setColorAt(0, toQColor(c.green));
        gradient.setColorAt(0.5, toQColor(c.yellow));
        gradient.setColorAt(1, toQColor(PeakMeterMath::isHot(db) ? c.red : c.orange));
        const QRect within = (event->region() & track.toAlignedRect()).boundingRect();
        if (within.isEmpty()) continue;
        // QRect::right() is inclusive, so the extra 1 turns columns 100 to 103 into the span from
        // 100 to 104.
        paintBar(p, track, PeakMeterMath::litWidth(db, barW), toQColor(c.track), gradient,
                 std::pair{within.left(), within.right() + 1});
    }
}

void PeakMeterLiveCanvas::paintBar(QPainter& p, const QRectF& track, double lit, const QColor& trackColor,
                                   const QBrush& litBrush, std::optional<std::pair<int, int>> columns) {
    const double radius = track.height() / 2;
    p.setPen(Qt::NoPen);
    // A scanline's coverage right of the rounded end is what that end's edges add up to in the
    // row, which is the row's share of the track's height; a straight piece whose left edge sits
    // on a column boundary adds the same there, and edges right of the span touch none of it.
    // At a fractional device pixel ratio a column boundary falls inside a device pixel, which the
    // piece would cover only in part over the repainted backdrop.
    const QTransform& t = p.deviceTransform();
    // A plain scale of 2 passes; 1.5 or a rotated painter goes to the whole shapes below.
    const bool wholeColumns =
        t.type() <= QTransform::TxScale && t.m11() == std::floor(t.m11()) && t.dx() == std::floor(t.dx());
    // For a track from 0 to 160.5 with radius 2.125, the span must start at 4 or later and end at
    // 157 or earlier.
    if (columns && wholeColumns && columns->first >= std::ceil(track.left() + radius) + 1 &&
        columns->second <= std::floor(track.right() - radius) - 1) {
        const double x0 = columns->first, x1 = columns->second;
        const auto piece = [&](double right, const QBrush& brush) {
            QPainterPath path;
            path.moveTo(x0, track.top());
            path.lineTo(right, track.top());
            path.lineTo(right, track.bottom());
            path.lineTo(x0, track.bottom());
            path.closeSubpath();
            p.fillPath(path, brush);
        };
        piece(x1, trackColor);
        // With the lit end left of the span only the track is filled; a lit end beyond the span is
        // cut at its right edge.
        if (lit > x0) piece(std::min(lit, x1), litBrush);
        return;
    }
    p.setBrush(trackColor);
    p.drawRoundedRect(track, radius, radius);
    if (lit <= 0) return;
    // The lit part as a shape of its own rather than under a clip path: a clip path's edge is
    // rasterized differently under a repaint of the bar's end than under a whole one.
    QPainterPath groove, litPart;
    groove.addRoundedRect(track, radius, radius);
    litPart.addRect(QRectF(track.left(), track.top(), lit, track.height()));
    p.fillPath(groove.intersected(litPart), litBrush);
}

PeakMeterBarView::PeakMeterBarView(QWidget* parent) : QWidget(parent) {
    setObjectName("peakMeterBar");
    auto* row = new QHBoxLayout(this);
    row->setSpacing(9);
    output_ = new QLabel(this);
    output_->setFont(monoFont(9, QFont::Bold));
    badge_ = new QLabel(this);
    badge_->setFont(monoFont(8, QFont::Bold));
    badge_->setContentsMargins(5, 1, 5, 1);
    letters_ = new QLabel("L\nR", this);
    letters_->setFont(monoFont(6, QFont::Bold));
    canvas_ = new PeakMeterLiveCanvas(this);
    row->addWidget(output_);
    row->addWidget(badge_);
    auto* meter = new QHBoxLayout;
    meter->setSpacing(4);
    meter->addWidget(letters_);
    meter->addWidget(canvas_, 1);
    row->addLayout(meter, 1);
    // Comes last because it uses the layout, the labels and the canvas created above.
    setContent({}, false, false);
}

void PeakMeterBarView::setContent(const PeakMeterStyle& style, bool isBypassed, bool embedded) {
    palette_ = ThemePalette{style.scheme, style.themeMode, style.reduceTransparency};
    embedded_ = embedded;
    layout()->setContentsMargins(embedded ? QMargins() : QMargins(12, 6, 12, 6));
    const auto colored = [](QLabel* label, const PaletteColor& color) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, toQColor(color));
        label->setPalette(pal);
    };
    output_->setText(QString::fromStdString(rawText(L10nKey::meterOutputLabel, style.lang)));
    output_->setToolTip(QString::fromStdString(rawText(L10nKey::meterOutputTooltip, style.lang)));
    colored(output_, palette_.mutedInk());
    badge_->setText(QString::fromStdString(rawText(L10nKey::graphBypassBadge, style.lang)));
    badge_->setToolTip(QString::fromStdString(rawText(L10nKey::eqBypassDryTooltip, style.lang)));
    colored(badge_, palette_.warningInk());
    // HexArgb keeps the alpha; the default form of QColor::name() would drop it and make a
    // translucent fill opaque.
    badge_->setStyleSheet(QString("QLabel { background: %1; border: 0.7px solid %2; border-radius: 6px; }")
                              .arg(toQColor(palette_.warningFill()).name(QColor::HexArgb),
                                   toQColor(palette_.warningStroke()).name(QColor::HexArgb)));
    badge_->setVisible(isBypassed);
    colored(letters_, palette_.faintInk());
    // The canvas compares the style itself, so passing an unchanged one costs no canvas repaint.
    canvas_->setStyle(style);
    update();
}

void PeakMeterBarView::paintEvent(QPaintEvent*) {
    if (embedded_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(palette_.panelFill()));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace tavrix
