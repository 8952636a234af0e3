#pragma once
// The shapes the mixer's tracks and meters are drawn from: capsules, round knobs with their
// outline and soft shadow, soft shadows under rounded shapes, and the thin ticks. Main thread only.

#include "TavrixUI/Common/LayerImageCache.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QBrush>
#include <QRegion>
#include <QRectF>

class QPainter;
class QPainterPath;

namespace tavrix {

/// `capsulePath(rect)` point for point, built without the general arc code a rounded rectangle
/// goes through (a fifth of a meter bar's fill): the live meters fill several a frame.
QPainterPath quarterArcCapsulePath(const QRectF& rect);
/// The same built into `path`, whatever it held: a path kept for it allocates nothing again.
void buildQuarterArcCapsulePath(const QRectF& rect, QPainterPath& path);
void fillCapsule(QPainter& p, const QRectF& rect, const QBrush& brush);
/// The same through a path the caller keeps, so the live meters' fills allocate no path.
void fillCapsule(QPainter& p, const QRectF& rect, const QBrush& brush, QPainterPath& scratch);
void strokeCapsule(QPainter& p, const QRectF& rect, const PaletteColor& color, double width);

/// A capsule filled whole into a kept image and copied from it while its shape, brush and the
/// painter's opacity stay. A copy costs a fraction of rasterizing the shape, and it leaves
/// exactly the pixels `fillCapsule` would on the same painter: a fill blends over the backdrop
/// in one layer, as the copy does (a stroke does not: its pieces overlap). It also keeps a
/// gradient whole: Qt steps one from where each pixel run starts, so filling only some columns
/// could leave them a unit off what a whole fill draws.
class KeptCapsule {
public:
    void fill(QPainter& p, const QRectF& rect, const QBrush& brush);

private:
    struct Key {
        QRectF rect;
        QBrush brush;
        double opacity = 1;
        bool operator==(const Key&) const = default;
    };

    Key key_;
    LayerImageCache image_;
};

/// Copies `image`'s part under `exposed` with its whole area marked opaque, drawing it first when stale.
void paintKeptStill(QPainter& p, const QRegion& exposed, QSize size, LayerImageCache& image,
                    const LayerImageCache::Draw& draw);

/// Layers beneath a live drawing, the first an opaque fill, drawn into a kept image and copied
/// while their inputs stay: over an opaque first fill the layers leave the same pixels whatever
/// lies beneath, so a copy that replaces the target's pixels shows exactly what drawing them
/// again would. `Inputs` holds every value the drawing reads, compared field by field.
template <class Inputs> class KeptStill {
public:
    /// Copies the part under `exposed`, drawing first through `draw` when the size or `inputs` changed.
    void paint(QPainter& p, const QRegion& exposed, QSize size, const Inputs& inputs, const LayerImageCache::Draw& draw) {
        if (!(inputs == inputs_)) {
            inputs_ = inputs;
            image_.invalidate();
        }
        paintKeptStill(p, exposed, size, image_, draw);
    }

private:
    Inputs inputs_{};
    LayerImageCache image_;
};

struct KnobLook {
    PaletteColor outline;
    double outlineWidth = 0.7;
    PaletteColor shadow;
    double shadowRadius = 1.8;
    double shadowOffsetY = 0.6;
};

/// A soft shadow under a rounded rectangle as widening, fading rounded rectangles, `radius`
/// wide, moved down by `offsetY`; it reaches outside `rect`, so the painter must have room.
void fillSoftShadow(QPainter& p, const QRectF& rect, double cornerRadius, double radius, double offsetY,
                    const PaletteColor& color);

/// A white circle with its look; `rect` is the knob's square.
void drawKnob(QPainter& p, const QRectF& rect, const KnobLook& look);
/// A rounded tick of corner radius 0.75.
void drawTick(QPainter& p, const QRectF& rect, const PaletteColor& color);

} // namespace tavrix
