#pragma once
// The toast's window: a frameless tool-tip window that stays on top, passes every click through,
// never takes focus and shows without activating the program, on a transparent background, with
// the toast's root view as its only content. Where the display blends no translucent window (no
// compositor) the window is cut to the capsule, drawn opaque without its shadow, rather than left
// on black. The frame arrives in points; the program hands in the one conversion to the
// toolkit's coordinates and the compositor's presence. Main thread only.

#include "TavrixUI/Common/Model/HUDToastController.hpp"

#include <QPointer>
#include <QRect>

#include <functional>

class QWidget;

namespace tavrix {

class HUDToastRootView;

class HUDToastPanel final : public ToastPanel {
public:
    using ToToolkit = std::function<QRect(const ScreenRect&)>;
    using FromToolkit = std::function<ScreenRect(const QRect&)>;
    /// Whether translucent windows show what is behind them, asked before each showing.
    using HasTranslucency = std::function<bool()>;

    HUDToastPanel(HUDToastState& state, ToToolkit toToolkit, FromToolkit fromToolkit,
                  HasTranslucency hasTranslucency = {});
    ~HUDToastPanel() override;

    ScreenRect fittingSize() override;
    void setFrame(const ScreenRect& frame) override;
    ScreenRect frame() const override;
    bool isVisible() const override;
    void setAlpha(double alpha) override;
    double alpha() const override { return alpha_; }
    void orderFront() override;
    void orderOut() override;
    void close() override;
    void setAppearance(AppThemeMode mode) override;
    void invalidateShadow() override;

    QWidget* window() const { return window_; }
    HUDToastRootView* rootView() const { return root_; }

private:
    void applyWindowForm();

    QPointer<QWidget> window_;
    HUDToastRootView* root_ = nullptr;
    ToToolkit toToolkit_;
    FromToolkit fromToolkit_;
    HasTranslucency hasTranslucency_;
    double alpha_ = 1;
};

} // namespace tavrix
