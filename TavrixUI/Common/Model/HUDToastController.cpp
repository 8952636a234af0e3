/*
 * Shows one toast at a time and takes it through display, fade, hiding and release. Each request
 * stores its content in the shared state and then goes through `present`, which reuses or builds
 * the panel, places it and starts the hide delay. That delay leads to the fade steps, then to
 * ordering out, then to the delayed release. A new request can interrupt this chain at any point,
 * so `present` cancels all three work items before it starts a new one.
 */
#include "TavrixUI/Common/Model/HUDToastController.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Policies/VolumeKeyPolicy.hpp"

#include <algorithm>

namespace tavrix {

// With no screens, a message fitting 120 × 30 grows to 180 × 46 and lands at x = 640 - 90 = 550, y
// = 800 - 46 - 28 = 726.
ScreenRect hudToastFrame(const ScreenRect& fitting, bool volumeMode, const ScreenSet& screens,
                         const std::optional<ScreenRect>& overWindow) {
    const double width = std::max(fitting.width, volumeMode ? HUDToastController::volumeMinimumWidth
                                                            : HUDToastController::messageMinimumWidth);
    const double height = std::max(fitting.height, HUDToastController::minimumHeight);
    ScreenRect visible{0, 0, 1280, 800};
    const ScreenInfo* holding = nullptr;
    // A window whose centre lies on no screen leaves `holding` null: the mouse's screen then sets
    // the limits, though the toast still aims at the window.
    if (overWindow)
        for (const ScreenInfo& s : screens.screens)
            if (s.frame.contains(overWindow->centre())) holding = &s;
    if (holding)
        visible = holding->visibleFrame;
    else if (const ScreenInfo* screen = screens.underMouse())
        visible = screen->visibleFrame;
    else if (const ScreenInfo* main = screens.main())
        visible = main->visibleFrame;
    const ScreenRect around = overWindow.value_or(visible);
    // The lower bound is applied last, so a toast larger than the visible frame starts at its left
    // or bottom edge. `std::clamp` would not allow the crossed bounds of that case.
    const auto inside = [](double v, double low, double high) { return std::max(low, std::min(v, high)); };
    return {inside(around.midX() - width / 2, visible.minX(), visible.maxX() - width),
            inside(around.maxY() - height - HUDToastController::belowVisibleTop, visible.minY(),
                   visible.maxY() - height),
            width, height};
}

HUDToastController::HUDToastController(ToastPanelFactory makePanel, std::function<ScreenSet()> screens)
    : makePanel_(std::move(makePanel)), screens_(std::move(screens)) {}

// Pending delays capture `this`, so they are cancelled here; the expired `alive_` token stops one
// that still runs afterwards.
HUDToastController::~HUDToastController() {
    hideWorkItem_.cancel();
    fadeWorkItem_.cancel();
    reclaimWorkItem_.cancel();
}

void HUDToastController::applyThemeMode(AppThemeMode mode) {
    // The mode is stored even without a panel, and `present` applies it to the next one built.
    state_.themeMode.set(mode);
    if (panel_) panel_->setAppearance(mode);
}

void HUDToastController::refreshAppearance() {
    if (panel_) panel_->setAppearance(state_.themeMode());
    state_.appearanceRevision.set(state_.appearanceRevision() + 1);
    if (panel_) panel_->invalidateShadow();
}

void HUDToastController::showMessage(const std::string& icon, const std::string& text, HUDTintName tint) {
    showMessage(icon, text, hudTintColor(tint));
}

void HUDToastController::showMessage(const std::string& icon, const std::string& text, const PaletteColor& tint) {
    // Content must be set before `present`, which measures the panel from this state to find its
    // frame.
    state_.content.set(HUDToastContent{HUDToastContent::Message{icon, text, tint}});
    present(false, messageSeconds);
}

void HUDToastController::showMessageOver(const ScreenRect& window, const std::string& icon,
                                         const std::string& text, HUDTintName tint) {
    state_.content.set(HUDToastContent{HUDToastContent::Message{icon, text, hudTintColor(tint)}});
    present(false, messageSeconds, window);
}

void HUDToastController::showVolume(const HUDVolumeRequest& request) {
    const auto& r = request.reading;
    std::string db = VolumeKeyPolicy::formattedDecibels(r.level, r.muted);
    // The formatted text is matched exactly, so a change to the formatter's minus-infinity text
    // must be repeated here.
    if (db == "-\u221E dB") db = request.silenceLabel;
    HUDToastContent::Volume volume;
    volume.level = r.level;
    volume.dbText = std::move(db);
    volume.muted = r.muted;
    volume.deviceName = r.deviceName.empty() ? request.fallbackDeviceName : r.deviceName;
    volume.deviceSymbol = r.deviceSymbol;
    volume.isSoftware = r.isSoftware;
    volume.eqActive = r.eqActive;
    volume.swMasterLabel = r.swMasterLabel;
    volume.activeEQLabel = r.activeEQLabel;
    state_.content.set(HUDToastContent{std::move(volume)});
    present(true, volumeSeconds);
}

bool HUDToastController::isVisible() const { return panel_ && panel_->isVisible(); }

void HUDToastController::present(bool volumeMode, double hideAfter,
                                 const std::optional<ScreenRect>& overWindow) {
    hideWorkItem_.cancel();
    // Without this an old release could cut the 6 s short: hidden at 0 s, shown at 1 s and hidden
    // again near 2.6 s, the panel would close at 6 s.
    reclaimWorkItem_.cancel();
    reclaimWorkItem_ = {};
    if (!panel_) {
        if (makePanel_) panel_ = makePanel_(state_);
        // With no factory, or none built, the request ends here with its content stored and no
        // delay started.
        if (!panel_) return;
        panel_->setAppearance(state_.themeMode());
    }
    panel_->setAppearance(state_.themeMode());
    // Tested before `lastWasVolumeMode_` is updated, as it needs the previous toast's kind. A
    // switch between message and volume, or a hidden panel, measures and places again.
    if (!(panel_->isVisible() && volumeMode && lastWasVolumeMode_)) {
        const ScreenRect fitting = panel_->fittingSize();
        panel_->setFrame(hudToastFrame(fitting, volumeMode, screens_ ? screens_() : ScreenSet{}, overWindow));
    }
    lastWasVolumeMode_ = volumeMode;
    // A fade under way is superseded: its completion must find the toast opaque and do nothing.
    fadeWorkItem_.cancel();
    fadeWorkItem_ = {};
    panel_->setAlpha(1);
    // Ordered front only after the frame and alpha are set, so it does not appear in its old place
    // or still transparent from the last fade.
    if (!panel_->isVisible()) panel_->orderFront();
    std::weak_ptr<bool> alive = weak();
    hideWorkItem_ = dispatch::WorkItem([this, alive] {
        if (!alive.expired()) hide();
    });
    dispatch::Queue::main().asyncAfter(hideAfter, hideWorkItem_);
}

void HUDToastController::hide() {
    if (!panel_) return;
    fadeStep(1);
}

// Step 1 runs at once with alpha 10/11, about 0.91; the later steps follow 0.02 s apart, and step
// 11 reaches 0 and completes the fade.
void HUDToastController::fadeStep(int step) {
    if (!panel_) return;
    panel_->setAlpha(std::max(0.0, 1.0 - double(step) / fadeSteps));
    if (step >= fadeSteps) {
        fadeWorkItem_ = {};
        fadeCompleted();
        return;
    }
    std::weak_ptr<bool> alive = weak();
    fadeWorkItem_ = dispatch::WorkItem([this, alive, step] {
        if (!alive.expired()) fadeStep(step + 1);
    });
    dispatch::Queue::main().asyncAfter(fadeOutSeconds / fadeSteps, fadeWorkItem_);
}

void HUDToastController::fadeCompleted() {
    // An alpha of 0.05 or more means the toast was shown again, so it stays.
    if (!panel_ || panel_->alpha() >= orderOutBelowAlpha) return;
    panel_->orderOut();
    scheduleReclaim();
    if (onHidden) onHidden();
}

void HUDToastController::scheduleReclaim() {
    reclaimWorkItem_.cancel();
    std::weak_ptr<bool> alive = weak();
    reclaimWorkItem_ = dispatch::WorkItem([this, alive] {
        // The panel is checked again when the delay ends, since it may be gone or visible by then.
        if (alive.expired() || !panel_ || panel_->isVisible()) return;
        panel_->close();
        panel_.reset();
        reclaimWorkItem_ = {};
    });
    dispatch::Queue::main().asyncAfter(reclaimSeconds, reclaimWorkItem_);
}

// Delays are cancelled before the panel goes. The controller stays usable: the next request builds
// a new panel.
void HUDToastController::tearDown() {
    hideWorkItem_.cancel();
    hideWorkItem_ = {};
    fadeWorkItem_.cancel();
    fadeWorkItem_ = {};
    reclaimWorkItem_.cancel();
    reclaimWorkItem_ = {};
    if (panel_) {
        panel_->orderOut();
        panel_->close();
        panel_.reset();
    }
}

} // namespace tavrix
