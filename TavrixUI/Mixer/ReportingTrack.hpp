#pragma once
// How a track hands its model's reports on: drag values to `onChange`, bracketed by
// `onDragStateChanged`; key, scroll and accessibility steps to `onScrollChange` when set, else to
// `onChange`; a double-click to `onReset`. Each report plays its haptic first. The four tracks
// differ only in their model and their drawing. Main thread only.

#include "TavrixUI/Mixer/SliderTrack.hpp"

#include <functional>
#include <optional>

namespace tavrix {

template <class Model> class ReportingTrack : public SliderTrack {
public:
    using SliderTrack::SliderTrack;

    std::function<void(double)> onChange;
    std::function<void()> onReset;
    std::function<void(bool)> onDragStateChanged;
    std::function<void(double)> onScrollChange;

    const Model& model() const { return model_; }
    AccessibleSliderRange accessibleSliderRange() const override {
        const TrackAccessibleRange r = model_.accessibilityRange();
        return {r.current, r.minimum, r.maximum, r.step};
    }

protected:
    void widthChanged(double w) override { model_.setWidth(w); }
    void dragTo(double x, bool fine) override {
        const bool opens = !model_.dragState().isDragging;
        const std::optional<TrackReport> r = model_.drag(x, fine);
        if (!r) return;
        if (opens && onDragStateChanged) onDragStateChanged(true);
        playHaptic(*r);
        if (onChange) onChange(r->value);
    }
    void dragEnded() override {
        const bool wasDragging = model_.dragState().isDragging;
        model_.endDrag();
        if (wasDragging && onDragStateChanged) onDragStateChanged(false);
    }
    void keyStep(int direction, bool fine) override { step(model_.keyStep(direction, fine)); }
    void scrollBy(double delta, bool isPrecise, bool isFine) override { step(model_.scroll(delta, isPrecise, isFine)); }
    void accessibleStep(int direction) override { step(model_.accessibilityStep(direction)); }
    void accessibleSet(double value) override { step(model_.accessibilitySet(value)); }
    void resetRequested() override {
        if (onReset) onReset();
    }
    void forgetSteps() override { model_.forgetSteps(); }

    Model model_;

private:
    void step(const std::optional<TrackReport>& r) {
        if (!r) return;
        playHaptic(*r);
        if (onScrollChange)
            onScrollChange(r->value);
        else if (onChange)
            onChange(r->value);
        model_.stepDelivered(*r);
    }
};

} // namespace tavrix
