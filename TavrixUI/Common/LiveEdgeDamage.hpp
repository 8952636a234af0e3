#pragma once
// The live half of a live layer: the region a drawing changed from one frame to the next, for
// drawings that differ between frames only near a moving edge — the spectrum's outline, which
// moves up and down in every column, or a meter bar's end, which moves along its row. The layer
// is cut into lanes across the edge's movement (columns for an edge that moves vertically, rows
// for one that moves horizontally); each frame marks the span its edge takes in the lanes it
// crosses, and the region to repaint is, lane by lane, the hull of the last frame's span and this
// one's: what lies beyond both edges looks the same in both frames. Main thread only.

#include <QRegion>
#include <QSize>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrix {

class LiveEdgeDamage {
public:
    /// The direction the edge moves in.
    enum class Motion { vertical, horizontal };

    /// Without a cost, neighbouring lanes merge while their hull adds less than a small square;
    /// with one, the lanes are grouped the way whose area plus `rectCost` pixels a rectangle is
    /// least.
    LiveEdgeDamage(Motion motion, int laneSize, std::optional<int64_t> rectCost = std::nullopt);

    /// A new size forgets every span.
    void resize(QSize layerSize);
    /// Extends this frame's span to [alongFrom, alongTo] in every lane that [acrossFrom, acrossTo]
    /// touches. "Along" is the direction of motion.
    void mark(double acrossFrom, double acrossTo, double alongFrom, double alongTo);
    /// Marks a whole rectangle of this frame (a shape that changes as a whole, or appears).
    void markRect(const QRectF& rect);
    /// The region to repaint, each lane's hull grown by `margin` along and across; this frame
    /// becomes the last and the next frame starts empty.
    QRegion commit(int margin);
    /// Drops the last frame's spans, as after a full repaint.
    void forgetLast();

private:
    struct Span {
        double from = 0, to = 0;
    };
    /// Lanes [a0, a1) across, [from, to) along.
    struct Run {
        int a0, a1, from, to;
        int64_t area() const { return int64_t(a1 - a0) * (to - from); }
        Run hull(const Run& r) const {
            return {std::min(a0, r.a0), std::max(a1, r.a1), std::min(from, r.from), std::max(to, r.to)};
        }
    };
    int laneCount() const;
    int alongLength() const;
    void mergeNeighbours();
    void groupCheapest(int64_t rectCost);

    Motion motion_;
    int laneSize_;
    std::optional<int64_t> rectCost_;
    QSize size_;
    std::vector<std::optional<Span>> last_, current_;
    std::vector<Run> lanes_, runs_;
    std::vector<int64_t> best_;
    std::vector<size_t> groupStart_;
};

} // namespace tavrix
