#pragma once
// The graph's frequency and level lines with their labels, the first layer above the graph's
// background. Drawn into a pixmap that is redrawn only when one of its eight inputs (the two
// sides of the size, four paddings, colour scheme, theme, reduce transparency) changes; it
// takes no pointer events. Main thread only.

#include "TavrixUI/Graph/Model/GraphAxis.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QPixmap>
#include <QWidget>

#include <cstdint>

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
    /// Times the grid itself was drawn (not the pixmap copies).
    uint64_t renderCount() const { return renderCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Key {
        int width = -1, height = -1;
        StaticEQGridInput input;
        bool operator==(const Key&) const = default;
    };
    void render(const GraphGeometry& g, const ThemePalette& palette);

    StaticEQGridInput input_;
    Key cachedKey_;
    QPixmap cache_;
    uint64_t renderCount_ = 0;
};

} // namespace tavrix
