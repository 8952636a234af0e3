#pragma once
// Emphasises the curves of the selected, hovered, dragged and soloed bands. Repaints when its
// input changes and on every notice of the observed band interaction state, which must outlive
// the canvas. Takes no pointer events. Main thread only.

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BandInteractionState& bandInteraction_;
    ChangeNotifier::Token token_ = 0;
    SelectedBandHighlightInput input_;
};

} // namespace tavrix
