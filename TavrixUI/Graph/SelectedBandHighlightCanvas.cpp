#include "TavrixUI/Graph/SelectedBandHighlightCanvas.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"

#include <QPainter>

namespace tavrix {

SelectedBandHighlightCanvas::SelectedBandHighlightCanvas(BandInteractionState& bandInteraction, QWidget* parent)
    : QWidget(parent), bandInteraction_(bandInteraction) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    token_ = bandInteraction_.notifier.subscribe([this](const PublishedField&) { update(); });
}

SelectedBandHighlightCanvas::~SelectedBandHighlightCanvas() { bandInteraction_.notifier.unsubscribe(token_); }

void SelectedBandHighlightCanvas::setInput(const SelectedBandHighlightInput& input) {
    input_ = input;
    update();
}

void SelectedBandHighlightCanvas::paintEvent(QPaintEvent*) {
    const GraphGeometry g{static_cast<double>(width()), static_cast<double>(height()), input_.padL, input_.padR,
                          input_.padT, input_.padB};
    const auto curves = selectedBandHighlights(input_.bands, input_.selectedBandID, bandInteraction_.hoveredBandID(),
                                               bandInteraction_.draggingBandID(), input_.soloBandID,
                                               input_.sampleRate, g);
    if (curves.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double right = g.padL + g.plotW();
    for (const FilledCurve& c : curves) {
        if (c.fill) p.fillPath(areaToBaseline(c.points, g.zeroY(), right), toQColor(*c.fill));
        p.strokePath(openPath(c.points), penOf(c.stroke));
    }
}

} // namespace tavrix
