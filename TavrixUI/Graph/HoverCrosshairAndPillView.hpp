#pragma once
// The hover crosshair: a dashed vertical line on the published frequency, a dot on the response
// and a readout pill with frequency, note and level. Empty while the published point is absent
// or outside the plot (measured without its floor). Repaints on every notice of the observed
// crosshair state, which must outlive the view. Takes no pointer events. Main thread only.

#include "TavrixUI/Graph/Model/GraphCurves.hpp"

#include <QWidget>

namespace tavrix {

struct HoverCrosshairInput {
    double padL = 32, padR = 12, padT = 10, padB = 22;
    ThemePalette palette;
    std::vector<BiquadCoeffs> activeCoeffs;
    std::optional<BiquadCoeffs> soloCoeffs;
    double preamp = 0;
    double sampleRate = 48000;
};

class HoverCrosshairAndPillView final : public QWidget {
    Q_OBJECT

public:
    explicit HoverCrosshairAndPillView(CrosshairHUDState& crosshair, QWidget* parent = nullptr);
    ~HoverCrosshairAndPillView() override;

    void setInput(const HoverCrosshairInput& input);
    /// What the view shows now, none when it is empty.
    std::optional<CrosshairReadout> readout() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CrosshairHUDState& crosshair_;
    ChangeNotifier::Token token_ = 0;
    HoverCrosshairInput input_;
};

} // namespace tavrix
