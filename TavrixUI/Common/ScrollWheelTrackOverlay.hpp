#pragma once
// The scroll-wheel layer that slider tracks lay over themselves: it takes part in its window's
// scroll routing while it is in a window, hands each adjustment to `onScrollDelta`, and draws a
// capsule highlight in its tint while the pointer is over it. Main thread only.

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/WindowScrollWheelMonitor.hpp"

#include <QColor>
#include <QWidget>

#include <functional>

namespace tavrix {

class ScrollWheelTrackOverlay : public QWidget, public WindowScrollWheelTarget {
public:
    /// The highlight's fade; tests set it to 0.
    static inline double hoverAnimationSeconds = 0.14;

    std::function<void(double delta, bool isPrecise, bool isFine)> onScrollDelta;
    bool isDisabled = false;
    QColor hoverTintColor;
    ScrollWheelTargetContext context = ScrollWheelTargetContext::isolated;

    explicit ScrollWheelTrackOverlay(QWidget* parent = nullptr);
    ~ScrollWheelTrackOverlay() override;

    /// How far the highlight is on, 0 to 1.
    double hoverProgress() const { return hoverFade_.progress(); }
    bool isRegistered() const { return membership_.isRegistered(); }

    ScrollWheelTargetContext scrollContext() const override { return context; }
    bool isScrollDisabled() const override { return isDisabled; }
    ScrollHitInsets scrollHitInsets() const override { return {3, 2}; }
    ScrollHostGeometry scrollHostGeometry(ScrollWindowID window) const override;
    void handleScrollWheel(double delta, bool isPrecise, bool isFine, ScrollPoint location) override;

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHoverHighlight(bool on);

    WindowScrollWheelMonitor::Membership membership_;
    bool highlighted_ = false;
    HoverFade hoverFade_{*this, [this] { update(); }};
};

} // namespace tavrix
