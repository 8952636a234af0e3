#pragma once
// A HUD without a panel: it keeps the latest request, counts as visible for as long as the
// toast would show, and reports the fade-out on the main queue, so the idle exit behaves as
// with a drawn toast. Main thread only.

#include "Platform/Dispatch/WorkItem.hpp"
#include "TavrixUI/Store/HUDToast.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace tavrix {

class TimedHUDToast final : public HUDToast {
public:
    TimedHUDToast();
    ~TimedHUDToast() override;

    void applyThemeMode(AppThemeMode mode) override { themeMode_ = mode; }
    void showMessage(const std::string& icon, const std::string& text, HUDTintName tint) override;
    void showVolume(const HUDVolumeRequest& request) override;
    bool isVisible() const override { return visible_; }
    void tearDown() override;

    AppThemeMode themeMode() const { return themeMode_; }
    const std::optional<HUDVolumeRequest>& lastVolume() const { return lastVolume_; }
    const std::optional<std::string>& lastMessage() const { return lastMessage_; }
    uint64_t showCount() const { return showCount_; }

private:
    void showFor(double seconds);

    std::shared_ptr<bool> alive_;
    dispatch::WorkItem hideWorkItem_;
    AppThemeMode themeMode_ = AppThemeMode::system;
    std::optional<HUDVolumeRequest> lastVolume_;
    std::optional<std::string> lastMessage_;
    uint64_t showCount_ = 0;
    bool visible_ = false;
};

} // namespace tavrix
