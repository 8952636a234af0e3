#pragma once
// The on-screen toast and volume HUD as the application controller uses them. Main thread only.

#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/HUDTintName.hpp"
#include "TavrixUI/Store/ScreenSet.hpp"

#include <functional>
#include <string>

namespace tavrix {

struct HUDVolumeRequest {
    /// The level, device and labels as the core sent them.
    CoreToUIMessage::ShowHUDVolume reading;
    /// Shown when `deviceName` is empty.
    std::string fallbackDeviceName;
    /// Shown instead of a minus-infinity decibel reading.
    std::string silenceLabel;
    bool operator==(const HUDVolumeRequest&) const = default;
};

class HUDToast {
public:
    static constexpr double messageSeconds = 1.35;
    static constexpr double volumeSeconds = 1.15;

    virtual ~HUDToast() = default;
    virtual void applyThemeMode(AppThemeMode mode) = 0;
    /// The system's appearance or the theme changed: draw again.
    virtual void refreshAppearance() {}
    /// Hides itself after `messageSeconds`.
    virtual void showMessage(const std::string& icon, const std::string& text, HUDTintName tint) = 0;
    /// The same over the window whose frame is `window` (points, bottom-left origin), so the
    /// answer appears where it was asked for.
    virtual void showMessageOver(const ScreenRect& window, const std::string& icon, const std::string& text,
                                 HUDTintName tint) {
        (void)window;
        showMessage(icon, text, tint);
    }
    /// Hides itself after `volumeSeconds`.
    virtual void showVolume(const HUDVolumeRequest& request) = 0;
    virtual bool isVisible() const = 0;
    virtual void tearDown() = 0;

    /// After a toast has faded out.
    std::function<void()> onHidden;
};

} // namespace tavrix
