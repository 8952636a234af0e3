#pragma once
// A toast panel without a window: it records what the controller did to it, so tests count
// panels and read frames, alpha and visibility with the fake clock.

#include "TavrixUI/Common/Model/HUDToastController.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::test {

struct FakeToastPanels {
    int built = 0;
    int closed = 0;
    /// The natural size the next measurement reports.
    ScreenRect fitting{0, 0, 250, 40};
    int measured = 0;
    class Panel* current = nullptr;
};

class Panel final : public ToastPanel {
public:
    explicit Panel(std::shared_ptr<FakeToastPanels> log) : log_(std::move(log)) {}
    ~Panel() override {
        if (log_->current == this) log_->current = nullptr;
    }
    ScreenRect fittingSize() override {
        ++log_->measured;
        return log_->fitting;
    }
    void setFrame(const ScreenRect& f) override {
        frame_ = f;
        frames.push_back(f);
    }
    ScreenRect frame() const override { return frame_; }
    bool isVisible() const override { return visible_; }
    void setAlpha(double a) override { alpha_ = a; }
    double alpha() const override { return alpha_; }
    void orderFront() override { visible_ = true; }
    void orderOut() override { visible_ = false; }
    void close() override {
        visible_ = false;
        ++log_->closed;
    }
    void setAppearance(AppThemeMode mode) override { appearance = mode; }
    void invalidateShadow() override { ++shadowInvalidations; }

    std::vector<ScreenRect> frames;
    AppThemeMode appearance = AppThemeMode::system;
    int shadowInvalidations = 0;

private:
    std::shared_ptr<FakeToastPanels> log_;
    ScreenRect frame_;
    bool visible_ = false;
    double alpha_ = 1;
};

inline ToastPanelFactory fakeToastPanels(const std::shared_ptr<FakeToastPanels>& log) {
    return [log](HUDToastState&) -> std::unique_ptr<ToastPanel> {
        ++log->built;
        auto panel = std::make_unique<Panel>(log);
        log->current = panel.get();
        return panel;
    };
}

/// A toast that keeps the messages it was asked to show, for the windows that tell their own.
class RecordingToast final : public HUDToast {
public:
    struct Shown {
        std::string icon, text;
        HUDTintName tint;
        /// The window it was shown over, if any.
        std::optional<ScreenRect> over;
    };
    std::vector<Shown> shown;

    void applyThemeMode(AppThemeMode) override {}
    void showMessage(const std::string& icon, const std::string& text, HUDTintName tint) override {
        shown.push_back({icon, text, tint, std::nullopt});
    }
    void showMessageOver(const ScreenRect& window, const std::string& icon, const std::string& text,
                         HUDTintName tint) override {
        shown.push_back({icon, text, tint, window});
    }
    void showVolume(const HUDVolumeRequest&) override {}
    bool isVisible() const override { return !shown.empty(); }
    void tearDown() override {}
};

} // namespace tavrix::test
