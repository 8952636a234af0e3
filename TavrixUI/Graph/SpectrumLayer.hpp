#pragma once
// The live spectrum behind the response curves: a gradient-filled shape with an outline. It
// follows the feed's frames through a listener held while it is shown and redraws a frame only
// when its spectrum generation or background flag differs from the last drawn one, or after a
// change of geometry or state; a new frame repaints only the columns' spans its outline moved
// through (LiveEdgeDamage), over the still layers' images. Transparent to the pointer. Main
// thread only.

#include "TavrixUI/Common/LiveEdgeDamage.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/Model/SpectrumShape.hpp"
#include "TavrixUI/Graph/PolygonFill.hpp"

#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <limits>
#include <vector>

namespace tavrix {

struct SpectrumLayerState {
    bool isActive = false;
    bool isBypassed = false;
    bool isEnabled = false;
    ColorScheme scheme = ColorScheme::dark;
    AppThemeMode themeMode = AppThemeMode::system;
    bool reduceTransparency = false;
    double padL = 32, padR = 12, padT = 10, padB = 22;
    bool operator==(const SpectrumLayerState&) const = default;
};

/// Strong fill, faint fill and outline: the palette's spectrum colours, orange while bypassed.
struct SpectrumColors {
    PaletteColor strong, faint, stroke;
    static SpectrumColors of(const ThemePalette& palette, bool isBypassed);
};

class SpectrumLayer final : public QWidget {
    Q_OBJECT

public:
    explicit SpectrumLayer(QWidget* parent = nullptr);
    ~SpectrumLayer() override;

    using QWidget::update;
    void update(const SpectrumLayerState& state);
    void attach(GraphTelemetryFeed* feed);
    void render(const GraphTelemetryFrame& frame);
    bool isShapeShown() const { return shown_; }
    uint64_t pathBuilds() const { return pathBuilds_; }
    /// The region the last drawn frame asked to repaint.
    const QRegion& lastDamage() const { return lastDamage_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    GraphTelemetryFeed::FrameListener listener();
    void hideShape();
    void repaint(const QRegion& region);
    QRect shapeBounds() const;

    TelemetryListenerTokenBox listener_;
    SpectrumLayerState state_;
    GraphTelemetryFrame lastFrame_;
    uint64_t lastRenderedGeneration_ = std::numeric_limits<uint64_t>::max();
    bool lastRenderedBackgroundLowPower_ = false;
    bool needsPathRebuild_ = true;
    std::vector<GraphPoint> pointScratch_;
    SpectrumShape shape_;
    /// The outline flattened from left to right, in Qt's y: a frame's repaint draws the part
    /// over each changed rectangle as a polygon and a polyline, with no path to build.
    std::vector<QPointF> outline_;
    double baselineY_ = 0;
    bool shown_ = false;
    std::vector<QPointF> fill_;
    GradientRows fillRows_;
    PolygonFillScratch fillScratch_;
    HairlineInks outlineInks_;
    uint64_t pathBuilds_ = 0;
    /// Each rectangle of damage costs every layer of the graph another copy and the window
    /// another piece to send: about as much as 14,000 more pixels.
    LiveEdgeDamage damage_{LiveEdgeDamage::Motion::vertical, 12, 14'000};
    QRegion lastDamage_;
};

} // namespace tavrix
