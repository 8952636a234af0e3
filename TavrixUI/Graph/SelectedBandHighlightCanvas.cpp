/*
 * Builds the highlight curves on demand and keeps them beside a cached image of their drawing. A
 * new input, a resize and a band interaction notice all go through invalidate, which drops the
 * image and requests a repaint of either the whole widget or just the ink that changes. The
 * widget's own paint event, or a host calling paintOn, then draws through the cache.
 */
#include "TavrixUI/Graph/SelectedBandHighlightCanvas.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/EQCurveRenderer.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"

#include <QPaintEvent>
#include <QPainter>

namespace tavrix {

SelectedBandHighlightCanvas::SelectedBandHighlightCanvas(BandInteractionState& bandInteraction, QWidget* parent)
    : QWidget(parent), bandInteraction_(bandInteraction) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    cache_.setDrawnOnPoolThread(true);
    token_ = bandInteraction_.notifier.subscribe([this](const PublishedField&) { invalidate(false); });
}

// The subscribed callback captures this, so it must not outlive the canvas.
SelectedBandHighlightCanvas::~SelectedBandHighlightCanvas() { bandInteraction_.notifier.unsubscribe(token_); }

namespace {

// With no curves the result is a null rectangle, which adds nothing when united with another.
QRect inkOf(const std::vector<FilledCurve>& curves, const GraphGeometry& g) {
    QRect ink;
    for (const FilledCurve& c : curves) ink |= inkBounds({&c.points}, g.zeroY(), g.width, 3);
    return ink;
}

} // namespace

GraphGeometry SelectedBandHighlightCanvas::geometry() const {
    return {static_cast<double>(width()), static_cast<double>(height()), input_.padL, input_.padR, input_.padT,
            input_.padB};
}

std::vector<FilledCurve> SelectedBandHighlightCanvas::buildCurves() const {
    return selectedBandHighlights(input_.bands, input_.selectedBandID, bandInteraction_.hoveredBandID(),
                                  bandInteraction_.draggingBandID(), input_.soloBandID, input_.sampleRate, geometry());
}

void SelectedBandHighlightCanvas::invalidate(bool whole) {
    cache_.invalidate();
    // Without earlier curves there is no old ink to bound. Dropping them leaves the rebuild to the
    // next paint, so several resizes in a row cost one build.
    if (whole || !curves_) {
        curves_.reset();
        update();
        return;
    }
    // The curves shown were drawn at this size: what changes lies under their ink or the new ones'.
    const QRect shown = inkOf(*curves_, geometry());
    // The old ink has to be measured before this line replaces the curves; otherwise strokes that
    // vanish or move would stay on screen.
    curves_ = buildCurves();
    update(shown | inkOf(*curves_, geometry()));
}

void SelectedBandHighlightCanvas::setInput(const SelectedBandHighlightInput& input) {
    if (input == input_) return;
    // Other paddings move the plot: the curves shown were placed for the old ones.
    const bool moved = input.padL != input_.padL || input.padR != input_.padR || input.padT != input_.padT ||
                       input.padB != input_.padB;
    // The paddings are compared before this assignment because geometry() reads input_: afterwards
    // the old curves would be measured against the new plot.
    input_ = input;
    invalidate(moved);
}

void SelectedBandHighlightCanvas::resizeEvent(QResizeEvent*) { invalidate(true); }

void SelectedBandHighlightCanvas::paintEvent(QPaintEvent* event) {
    if (paintedByHost_) return;
    QPainter target(this);
    paintOn(target, event->region());
}

void SelectedBandHighlightCanvas::paintOn(QPainter& target, const QRegion& region) {
    const GraphGeometry g = geometry();
    if (!curves_) curves_ = buildCurves();
    if (curves_->empty()) return;
    const auto draw = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const double right = g.padL + g.plotW();
        cache_.setInkBounds(inkOf(*curves_, g));
        for (const FilledCurve& c : *curves_) {
            // The fill runs between the curve and the zero level; a curve without one gets its
            // stroke alone.
            if (c.fill) p.fillPath(areaToBaseline(c.points, g.zeroY(), right), toQColor(*c.fill));
            strokeOpenPath(p, openPath(c.points), penOf(c.stroke));
        }
    };
    cache_.paint(target, region, size(), devicePixelRatioF(), draw);
}

} // namespace tavrix
