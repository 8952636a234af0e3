#pragma once
// Emphasises the curves of the selected, hovered, dragged and soloed bands. Drawn again, and
// kept as an image, when its input changes and on every notice of the observed band
// interaction state, which must outlive the canvas. Takes no pointer events. Main thread only.

#include "TavrixUI/Common/LayerImageCache.hpp"
#include "TavrixUI/Graph/Model/GraphCurves.hpp"

#include <QWidget>

namespace tavrix {

struct SelectedBandHighlightInput {
    std::vector<EQBand> bands;
    std::optional<UUID> selectedBandID;
    std::optional<UUID> soloBandID;
    double sampleRate = 48000;
    double padL = 32, padR = 12, padT = 10, padB = 22;
    bool operator==(const SelectedBandHighlightInput&) const = default;
};

class SelectedBandHighlightCanvas final : public QWidget {
    Q_OBJECT

public:
    explicit SelectedBandHighlightCanvas(BandInteractionState& bandInteraction, QWidget* parent = nullptr);
    ~SelectedBandHighlightCanvas() override;

    void setInput(const SelectedBandHighlightInput& input);
    uint64_t renderCount() const { return cache_.renderCount(); }
    /// Draws the layer's part of `region` with `painter`, which starts at the layer's origin.
    void paintOn(QPainter& painter, const QRegion& region);
    /// The graph draws the layer in its own repaint: the layer's paint events draw nothing.
    void setPaintedByHost(bool painted) { paintedByHost_ = painted; }
    bool paintedByHost() const { return paintedByHost_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BandInteractionState& bandInteraction_;
    ChangeNotifier::Token token_ = 0;
    /// Draws again: all of it when `whole`, otherwise where the curves shown or the new ones lie.
    void invalidate(bool whole);
    GraphGeometry geometry() const;
    std::vector<FilledCurve> buildCurves() const;

    SelectedBandHighlightInput input_;
    std::optional<std::vector<FilledCurve>> curves_;
    LayerImageCache cache_;
    bool paintedByHost_ = false;
};

} // namespace tavrix
