/*
 * Paints the crosshair line, dot and pill from a readout computed afresh at each paint. It
 * combines the shared crosshair state, the last input and the widget's current size, and no result
 * is stored. A state notice or a new input therefore only has to request a repaint, and when there
 * is no readout the paint draws nothing.
 */
#include "TavrixUI/Graph/HoverCrosshairAndPillView.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix {

HoverCrosshairAndPillView::HoverCrosshairAndPillView(CrosshairHUDState& crosshair, QWidget* parent)
    : QWidget(parent), crosshair_(crosshair) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    token_ = crosshair_.notifier.subscribe([this](const PublishedField&) { update(); });
}

// The subscribed callback captures `this`, so it must be gone before the view is.
HoverCrosshairAndPillView::~HoverCrosshairAndPillView() { crosshair_.notifier.unsubscribe(token_); }

void HoverCrosshairAndPillView::setInput(const HoverCrosshairInput& input) {
    input_ = input;
    update();
}

std::optional<CrosshairReadout> HoverCrosshairAndPillView::readout() const {
    // Built from the present size, so a resize needs no handling of its own.
    const GraphGeometry g{static_cast<double>(width()), static_cast<double>(height()), input_.padL, input_.padR,
                          input_.padT, input_.padB};
    return CrosshairReadout::compute(crosshair_.point(), crosshair_.freq(), g, input_.activeCoeffs,
                                     input_.soloCoeffs, input_.preamp, input_.sampleRate);
}

void HoverCrosshairAndPillView::paintEvent(QPaintEvent*) {
    const auto r = readout();
    if (!r) return;
    const ThemePalette& palette = input_.palette;
    const double plotH = height() - input_.padT - input_.padB;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(penOf({palette.ink(0.2, 0.22), 0.85, {3, 3}}));
    p.drawLine(QPointF(r->x, input_.padT), QPointF(r->x, input_.padT + plotH));
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(palette.curveStroke(0.92)));
    p.drawEllipse(QPointF(r->x, r->dotY), 2.75, 2.75);

    const QFont font = uiPixelFont(10, true, QFont::DemiBold);
    const QString text = QString::fromStdString(r->text);
    const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    // Leaves 7.5 on the left and right of the text and 3 above and below it.
    const QSizeF pill(textSize.width() + 15, textSize.height() + 6);
    const QRectF box(r->pillCenter.x - pill.width() / 2, r->pillCenter.y - pill.height() / 2, pill.width(),
                     pill.height());
    // Half the height makes the ends semicircles: a pill 18 high gets a radius of 9.
    const double radius = pill.height() / 2;
    const bool dark = !palette.isLightAppearance();
    // A soft shadow one point below: two widening translucent capsules.
    for (int k = 2; k >= 1; --k) {
        p.setBrush(toQColor(PaletteColor::black((dark ? 0.35 : 0.12) / 3)));
        // The radius grows with the box, so each layer stays a capsule. The pen is still off from
        // the dot, and where the two layers overlap the shadow is darker, fading outwards.
        p.drawRoundedRect(box.translated(0, 1).adjusted(-k, -k, k, k), radius + k, radius + k);
    }
    // Goes on after the shadow and covers its middle, leaving the rim to show.
    p.setBrush(toQColor(palette.readoutPillFill()));
    p.setPen(QPen(toQColor(palette.ink(0.18, 0.15)), 0.8));
    p.drawRoundedRect(box, radius, radius);
    p.setFont(font);
    p.setPen(toQColor(palette.ink(0.92, 0.88)));
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace tavrix
