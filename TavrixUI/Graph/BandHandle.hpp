#pragma once
// One band's numbered dot on the graph: a 28 × 28 circle that takes the pointer only inside it,
// highlights on hover, selection, focus and drag, selects on click or focus, and drags the band
// through its BandHandleDrag. A right click or Meta-click opens the band's menu, a double click
// resets it, the arrow keys nudge it, and assistive tools see it as a slider. Its look is kept
// as an image until one of its states changes, so a live layer repainting under it only copies
// it. While it rests (not hovered, selected, focused or dragged) the graph view's layer below
// the handles may draw it instead, so a live frame under many handles is one paint, not one
// per handle. Positioned and stacked by the graph view. Main thread only.

#include "TavrixUI/Common/AccessibleSlider.hpp"
#include "TavrixUI/Common/LayerImageCache.hpp"
#include "TavrixUI/Graph/Model/BandEdits.hpp"
#include "TavrixUI/Graph/Model/BandHandleDrag.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>

class QPainter;

namespace tavrix {

class EQStore;
class MenuPresenter;

class BandHandle final : public QWidget, public AccessibleSlider {
public:
    static constexpr int size = 28;

    BandHandle(EQStore& store, const UUID& bandID, std::function<double(double)> dbAtFreq, HapticPlayer& haptics,
               QWidget* parent);

    const UUID& bandID() const { return drag_.bandID(); }
    /// The band as laid out now, its index, and the plot the drag maps into.
    void layOut(const EQBand& band, size_t index, const PlotFrame& plot);
    bool isDragging() const;
    bool isHighlighted() const;
    /// Whether a layer below draws this handle while it rests; it then paints only when highlighted.
    void setDrawnBelowWhileResting(bool drawnBelow) { drawnBelowWhileResting_ = drawnBelow; }
    /// Draws the handle's look at its own origin into `p`, over `exposed` (its own coordinates).
    void paintLook(QPainter& p, const QRegion& exposed);
    /// Whether the look puts any ink under `exposed` (its own coordinates): a repaint that only
    /// crosses the clear corners of the handle's square begins no painter.
    bool inks(const QRegion& exposed);
    /// Where the band's menu opens; none opens no menu.
    void setMenuPresenter(MenuPresenter* presenter) { menus_ = presenter; }
    /// Ctrl with Left (-1) or Right (+1): the handles are one Tab stop, and this moves along them.
    std::function<void(int step)> onStepToNeighbour;

    const EQBand& band() const { return band_; }
    QString accessibleSliderLabel() const override;
    QString accessibleSliderValue() const override;
    void accessibleSliderStep(int direction) override;
    AccessibleSliderRange accessibleSliderRange() const override;
    void accessibleSliderSetValue(double value) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    GraphPoint graphPoint(const QPointF& local) const;
    void openMenu(const QPoint& globalPosition);
    void draw(QPainter& p, bool selected, bool dragging, bool focused, bool highlighted) const;
    /// The drawing of the look for its states now; the kept image is drawn again when they changed.
    LayerImageCache::Draw lookDrawing();
    /// What the look is drawn from: index, enabled, selected, dragging, focused, highlighted.
    using LookKey = std::tuple<size_t, bool, bool, bool, bool, bool>;
    LookKey lookKey() const;

    EQStore& store_;
    HapticPlayer& haptics_;
    MenuPresenter* menus_ = nullptr;
    BandHandleDrag drag_;
    EQBand band_;
    size_t index_ = 0;
    PlotFrame plot_;
    std::optional<QPointF> pressedAt_;
    bool dragStarted_ = false;
    bool drawnBelowWhileResting_ = false;
    LayerImageCache look_;
    std::optional<LookKey> lookKey_;
    /// The look at the last layout, which repaints only when it or the band's place changed.
    std::optional<LookKey> laidOutKey_;
    /// The spoken value, with the band and language it was formatted for.
    struct SpokenValue {
        EQBand band;
        AppLanguage lang, resolved;
        QString text;
    };
    mutable std::optional<SpokenValue> spoken_;
};

} // namespace tavrix
