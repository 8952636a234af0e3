#pragma once
// The one toast and volume-HUD controller of the UI program. The core decides every toast; this
// puts it in a small click-through panel centred under the top of the screen under the mouse,
// keeps it 1.35 s (message) or 1.15 s (volume) after the latest request, fades it out over
// 0.22 s and orders it out, and releases the panel 6 s after that, so an idle program holds no
// toast window. A volume HUD replacing a visible volume HUD keeps its frame, so repeated volume
// keys do not make it jump. The panel comes from a factory, so tests count and drive fake
// panels. Main thread only; every delay runs on the main queue and holds the controller weakly.

#include "Platform/Dispatch/WorkItem.hpp"
#include "TavrixUI/Common/Model/HUDToastContent.hpp"
#include "TavrixUI/Store/HUDToast.hpp"
#include "TavrixUI/Store/ScreenSet.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

/// The toast's window as the controller drives it.
class ToastPanel {
public:
    virtual ~ToastPanel() = default;
    /// Lays the content out and gives its natural size in points.
    virtual ScreenRect fittingSize() = 0;
    /// Points, bottom-left origin; redraws at once.
    virtual void setFrame(const ScreenRect& frame) = 0;
    virtual ScreenRect frame() const = 0;
    virtual bool isVisible() const = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual double alpha() const = 0;
    /// Shows it above other windows without activating the program.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    /// Removes the content and closes the window for good.
    virtual void close() = 0;
    virtual void setAppearance(AppThemeMode mode) = 0;
    virtual void invalidateShadow() = 0;
};

/// Builds the panel over the controller's state; null when no window can be made.
using ToastPanelFactory = std::function<std::unique_ptr<ToastPanel>(HUDToastState& state)>;

/// The toast's frame: its fitting size grown to the minimums, centred on the visible frame of the
/// screen under the mouse (else the main one, else the first, else 1280 × 800 at the origin),
/// its top 28 pt below the top of that frame. Over a window: centred on the window, its top 28 pt
/// below the window's, kept inside the visible frame of the screen that holds the window's centre.
ScreenRect hudToastFrame(const ScreenRect& fittingSize, bool volumeMode, const ScreenSet& screens,
                         const std::optional<ScreenRect>& overWindow = std::nullopt);

class HUDToastController final : public HUDToast {
public:
    static constexpr double fadeOutSeconds = 0.22;
    static constexpr int fadeSteps = 11;
    static constexpr double orderOutBelowAlpha = 0.05;
    static constexpr double reclaimSeconds = 6.0;
    static constexpr double initialWidth = 320;
    static constexpr double initialHeight = 58;
    static constexpr double volumeMinimumWidth = 310;
    static constexpr double messageMinimumWidth = 180;
    static constexpr double minimumHeight = 46;
    static constexpr double belowVisibleTop = 28;

    HUDToastController(ToastPanelFactory makePanel, std::function<ScreenSet()> screens);
    ~HUDToastController() override;

    HUDToastState& state() { return state_; }
    const HUDToastState& state() const { return state_; }

    void applyThemeMode(AppThemeMode mode) override;
    /// The system's appearance changed: the panel and the content draw again.
    void refreshAppearance() override;
    void showMessage(const std::string& icon, const std::string& text, HUDTintName tint) override;
    void showMessage(const std::string& icon, const std::string& text, const PaletteColor& tint);
    void showMessageOver(const ScreenRect& window, const std::string& icon, const std::string& text,
                         HUDTintName tint) override;
    /// A minus-infinity reading shows the request's silence label; an empty name its fallback.
    void showVolume(const HUDVolumeRequest& request) override;
    bool isVisible() const override;
    /// Removes the toast at once without `onHidden`.
    void tearDown() override;

    ToastPanel* panel() const { return panel_.get(); }

private:
    void present(bool volumeMode, double hideAfter,
                 const std::optional<ScreenRect>& overWindow = std::nullopt);
    void hide();
    void fadeStep(int step);
    void fadeCompleted();
    void scheduleReclaim();
    std::weak_ptr<bool> weak() const { return alive_; }

    ToastPanelFactory makePanel_;
    std::function<ScreenSet()> screens_;
    HUDToastState state_;
    std::unique_ptr<ToastPanel> panel_;
    dispatch::WorkItem hideWorkItem_;
    dispatch::WorkItem fadeWorkItem_;
    dispatch::WorkItem reclaimWorkItem_;
    bool lastWasVolumeMode_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavrix
