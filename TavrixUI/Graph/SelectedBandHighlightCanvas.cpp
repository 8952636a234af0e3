#include "TavrixUI/Graph/SelectedBandHighlightCanvas.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"

#include <QPaintEvent>
#include <QPainter>

namespace tavrix {

SelectedBandHighlightCanvas::SelectedBandHighlightCanvas(BandInteractionState& bandInteraction, QWidget* parent)
    : QWidget(parent), bandInteraction_(bandInteraction) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    token_ = bandInteraction_.notifier.subscribe([this](const PublishedField&) { invalidate(); });
}

SelectedBandHighlightCanvas::~SelectedBandHighlightCanvas() { bandInteraction_.notifier.unsubscribe(token_); }

void SelectedBandHighlightCanvas::invalidate() {
    curves_.reset();
    cache_.invalidate();
    update();
}

void SelectedBandHighlightCanvas::setInput(const SelectedBandHighlightInput& input) {
    if (input == input_) return;
    input_ = input;
    invalidate();
}

void SelectedBandHighlightCanvas::resizeEvent(QResizeEvent*) { invalidate(); }

void SelectedBandHighlightCanvas::paintEvent(QPaintEvent* event) {
    const GraphGeometry g{static_cast<double>(width()), static_cast<double>(height()), input_.padL, input_.padR,
                          input_.padT, input_.padB};
    if (!curves_)
        curves_ = selectedBandHighlights(input_.bands, input_.selectedBandID, bandInteraction_.hoveredBandID(),
                                         bandInteraction_.draggingBandID(), input_.soloBandID, input_.sampleRate, g);
    if (curves_->empty()) return;
    QPainter target(this);
    cache_.paint(target, event->region(), size(), devicePixelRatioF(), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const double right = g.padL + g.plotW();
        QRect ink;
        for (const FilledCurve& c : *curves_) ink |= inkBounds({&c.points}, g.zeroY(), g.width, 3);
        cache_.setInkBounds(ink);
        for (const FilledCurve& c : *curves_) {
            if (c.fill) p.fillPath(areaToBaseline(c.points, g.zeroY(), right), toQColor(*c.fill));
            p.strokePath(openPath(c.points), penOf(c.stroke));
        }
    });
}

} // namespace tavrix
