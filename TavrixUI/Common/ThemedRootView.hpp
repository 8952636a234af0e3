#pragma once
// A window's root view that draws with the host's theme in the store's appearance mode, over the
// window fill, and redraws whenever the theme changes. Main thread only.

#include "TavrixUI/Common/WindowRootView.hpp"

namespace tavrix {

class EQStore;

class ThemedRootView : public WindowRootView {
public:
    void applyTheme(const WindowTheme& theme) override;

protected:
    ThemedRootView(EQStore& store, QWidget* parent);

    ThemePalette themePalette() const;
    /// Brings every part up to date with the store, the view's model and the theme.
    virtual void refresh() = 0;
    void paintEvent(QPaintEvent* event) override;

    EQStore& store_;
    WindowTheme theme_;
};

} // namespace tavrix
