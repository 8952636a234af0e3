#pragma once
// The editor's equalizer graph: the rounded canvas, then the grid, spectrum, curves, dynamic
// overlay, selected-band highlight and crosshair layers stacked over the whole view, and the
// control bar with the bypass badge and the analyzer toggle. Every store notice re-derives
// the layers' inputs; each layer repaints only when its own input changed. The canvas, grid,
// curves and resting handles are kept as images, so a live layer's frame repaints only the
// region it changed; where the canvas is opaque, a layer over its inside keeps those frames from
// repainting what lies under the graph. Main thread only.

#include "TavrixUI/Common/LayerImageCache.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Graph/Model/BandHandleDrag.hpp"
#include "TavrixUI/Graph/Model/ResponseGraphModel.hpp"
#include "TavrixUI/Graph/StaticEQGridLayer.hpp"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tavrix {

class EQStore;
class EQStoreBridge;
class GraphTelemetryFeed;
class SpectrumLayer;
class EQCurveLayer;
class LiveDynamicEQOverlayLayer;
class SelectedBandHighlightCanvas;
class HoverCrosshairAndPillView;
class GraphBypassBadge;
class GraphAnalyzerToggle;
class DynamicRangeBadgeView;
class BandHandle;
class GraphHoverScrollOverlay;
class RestingHandlesLayer;
class CanvasInsideLayer;
class MenuPresenter;

class ResponseGraphView final : public QWidget {
    Q_OBJECT

public:
    ResponseGraphView(EQStore& store, GraphPaddings paddings, QWidget* parent = nullptr);
    ~ResponseGraphView() override;

    /// Where transparency is reduced (by the user or for want of a compositor) the canvas is opaque.
    void setColorScheme(ColorScheme scheme, bool reduceTransparency);
    /// The live frames for the spectrum and the dynamic overlay; none leaves both still.
    void setTelemetryFeed(GraphTelemetryFeed* feed);
    const ResponseGraphDerived& derived() const { return derived_; }

    EQCurveLayer* curveLayer() const { return curves_; }
    SpectrumLayer* spectrumLayer() const { return spectrum_; }
    LiveDynamicEQOverlayLayer* dynamicLayer() const { return dynamics_; }
    SelectedBandHighlightCanvas* highlightLayer() const { return highlight_; }
    QWidget* bypassBadge() const;
    QWidget* analyzerToggle() const;
    /// The range a dynamic drag sets, over the dragged handle while it runs.
    QWidget* rangeBadge() const;
    /// The handle of a band of the store's preset; none for another id.
    BandHandle* handle(const UUID& bandID) const;
    PlotFrame plot() const;
    const HapticPlayer& haptics() const { return haptics_; }
    /// Where band menus open; tests put a chooser there. It must outlive the view.
    void setMenuPresenter(MenuPresenter& presenter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The tap area under the handles: a click clears the selection, a double click adds a band.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refresh();
    void syncHandles();
    void placeRangeBadge();
    void stackHandles();
    bool isStackedOnTop(const std::vector<std::pair<BandHandle*, int>>& order) const;
    /// Ctrl with Left or Right on a handle: the previous or the next band's handle takes the focus.
    void focusNeighbourHandle(const UUID& from, int step);
    /// Shows the opaque inside layer over where the canvas's image is opaque, else hides it.
    void coverOpaqueInside();
    void paintCanvas(QPainter& target, const QRegion& region);
    void drawCanvas(QPainter& p);
    friend class RestingHandlesLayer;
    friend class CanvasInsideLayer;

    EQStore& store_;
    GraphPaddings pad_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    LayerImageCache canvas_;
    /// The grid is drawn into the canvas's image: one copy fewer under every live frame.
    std::optional<StaticEQGridInput> canvasInput_;
    ResponseGraphDerived derived_;
    std::unique_ptr<EQStoreBridge> bridge_;
    std::unique_ptr<EQStoreBridge> interactionBridge_;
    HapticPlayer haptics_;
    std::unique_ptr<MenuPresenter> ownPresenter_;
    MenuPresenter* menus_;
    std::map<UUID, BandHandle*> handles_;
    /// The handles as last raised, bottom first, with their levels.
    std::vector<std::pair<BandHandle*, int>> stacked_;
    CanvasInsideLayer* inside_;
    SpectrumLayer* spectrum_;
    EQCurveLayer* curves_;
    LiveDynamicEQOverlayLayer* dynamics_;
    SelectedBandHighlightCanvas* highlight_;
    HoverCrosshairAndPillView* crosshair_;
    RestingHandlesLayer* restingHandles_;
    GraphBypassBadge* badge_;
    GraphAnalyzerToggle* rta_;
    DynamicRangeBadgeView* rangeBadge_ = nullptr;
    GraphHoverScrollOverlay* pointer_;
    bool canvasPressed_ = false;
};

} // namespace tavrix
