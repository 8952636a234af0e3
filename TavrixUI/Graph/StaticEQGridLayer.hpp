#pragma once
// The graph's frequency and level lines with their labels, the first layer above the graph's
// background. Kept as an image that is redrawn only when one of its eight inputs (the two
// sides of the size, four paddings, colour scheme, theme, reduce transparency) or the device
// pixel ratio changes; it takes no pointer events. Main thread only.

#include "TavrixUI/Graph/Model/GraphAxis.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include "TavrixUI/Common/LayerImageCache.hpp"

#include <QWidget>

#include <cstdint>

class QPainter;

namespace tavrix {

struct StaticEQGridInput {
    double padL = 32, padR = 12, padT = 10, padB = 22;
    ColorScheme scheme = ColorScheme::dark;
    AppThemeMode themeMode = AppThemeMode::system;
    bool reduceTransparency = false;
    bool operator==(const StaticEQGridInput&) const = default;
};

class StaticEQGridLayer final : public QWidget {
    Q_OBJECT

public:
    explicit StaticEQGridLayer(QWidget* parent = nullptr);

    void setInput(const StaticEQGridInput& input);
    /// Times the grid itself was drawn (not the image copies).
    uint64_t renderCount() const { return cache_.renderCount(); }
    /// Draws the grid for `input` at `size` into any painter (the graph's canvas image too).
    static void draw(QPainter& p, QSizeF size, const StaticEQGridInput& input);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StaticEQGridInput input_;
    LayerImageCache cache_;
};

} // namespace tavrix
