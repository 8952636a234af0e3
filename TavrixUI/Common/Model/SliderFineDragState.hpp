#pragma once
// The fine-drag memory of one self-drawn slider track, shared by the mixer's tracks and the
// editor's and inspector's precision track. Main thread only.

#include <optional>

namespace tavrix {

/// The fine-drag memory of one track.
struct SliderFineDragState {
    bool isDragging = false;
    std::optional<double> fineAnchorX;
    double fineAnchorValue = 0;
    bool lastFineMode = false;

    void end() { *this = SliderFineDragState{}; }

    /// Where a fine move to `x` lands: the first fine move of a drag anchors at `value`, and the
    /// value then moves `span` for each `width` the pointer travels from the anchor.
    double fineValue(double x, double value, double width, double span) {
        if (!isDragging || !lastFineMode || !fineAnchorX) {
            fineAnchorX = x;
            fineAnchorValue = value;
            lastFineMode = true;
        }
        return fineAnchorValue + (x - *fineAnchorX) / width * span;
    }
    /// A coarse move: the next fine move anchors again.
    void dropFineAnchor() {
        lastFineMode = false;
        fineAnchorX.reset();
    }
    /// Marks the drag open; `opensDrag`, when given, learns whether this move opened it.
    void open(bool* opensDrag) {
        if (opensDrag) *opensDrag = !isDragging;
        isDragging = true;
    }
    /// Ends an open drag; whether one was open.
    bool close() {
        if (!isDragging) return false;
        end();
        return true;
    }
};

} // namespace tavrix
