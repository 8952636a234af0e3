#pragma once
// The mixer's two small level displays. Each listens to the meter model itself and repaints
// only its own few points, and only when what it draws changed, so a live popover never
// redraws a row per frame. Neither takes the pointer; both are hidden from assistive tools.
// The meter model must outlive them. Main thread only.

#include "TavrixUI/Mixer/Model/MixerMeterLook.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <QWidget>

#include <QColor>
#include <QPainterPath>

#include <functional>
#include <string>
#include <vector>

namespace tavrix {

/// One view's subscription to the meter model's notices, ended with the view.
class MeterSubscription {
public:
    MeterSubscription() = default;
    MeterSubscription(const MeterSubscription&) = delete;
    MeterSubscription& operator=(const MeterSubscription&) = delete;
    ~MeterSubscription() { follow(nullptr, nullptr); }

    /// Whether the model changed.
    bool follow(MixerMeterModel* meters, std::function<void()> onFrame);
    const MixerMeterFrame& frame() const { return meters_ ? meters_->frame() : MixerMeterFrame::empty(); }

private:
    MixerMeterModel* meters_ = nullptr;
    ChangeNotifier::Token token_ = 0;
};

/// A thin level bar under an application's volume track.
class AppMiniMeterView final : public QWidget {
public:
    explicit AppMiniMeterView(QWidget* parent = nullptr);

    void setMeters(MixerMeterModel* meters);
    void setAppKey(std::string appKey);
    void setMuted(bool muted);
    void setCompact(bool compact);
    void setTheme(AppThemeMode mode, bool reduceTransparency);
    /// The solid fills the widgets beneath draw under the meter, bottom first, when they draw
    /// nothing else there. Given them the meter draws them itself and is opaque, so a frame
    /// repaints nothing beneath it; none leaves the backdrop to those widgets.
    void setBackdrop(std::vector<QColor> fills);

    const AppMiniMeterLook& look() const { return look_; }
    bool drawsItsBackdrop() const { return !backdrop_.empty(); }
    /// Repaints requested since creation (for tests of the live path).
    uint64_t repaintRequests() const { return repaintRequests_; }
    QSize sizeHint() const override { return {200, 3}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    ThemePalette palette() const;

    MeterSubscription meters_;
    /// The widget palette's scheme, read again only when the palette may have changed: reading
    /// it asks the window whether it is active, on every frame of every meter.
    ColorScheme scheme_ = ColorScheme::light;
    std::string appKey_;
    bool muted_ = false;
    bool compact_ = false;
    AppThemeMode themeMode_ = AppThemeMode::system;
    bool reduceTransparency_ = false;
    AppMiniMeterLook look_;
    std::vector<QColor> backdrop_;
    /// Kept: a frame moves the bar, not the groove.
    KeptCapsule groove_;
    /// The bar's and the glow's path, rebuilt in place each frame.
    QPainterPath capsule_;
    uint64_t repaintRequests_ = 0;
};

/// The two channel bars over the master track's fill; the track sizes it to the fill.
class MasterStereoShimmerOverlay final : public QWidget {
public:
    explicit MasterStereoShimmerOverlay(QWidget* parent = nullptr);

    void setMeters(MixerMeterModel* meters);
    void setMuted(bool muted);
    void setLightAppearance(bool light);

    const StereoShimmerLook& look() const { return look_; }
    uint64_t repaintRequests() const { return repaintRequests_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    MeterSubscription meters_;
    bool muted_ = false;
    bool light_ = false;
    StereoShimmerLook look_;
    /// The bars' path, rebuilt in place each frame.
    QPainterPath capsule_;
    uint64_t repaintRequests_ = 0;
};

} // namespace tavrix
