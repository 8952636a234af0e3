#pragma once
// The root view of a window or of the mixer panel: what a window family puts inside the frame the
// shell's window host keeps. The host tells it the theme; everything else it reads from the store
// itself. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

namespace tavrix {

/// The appearance a root view draws with.
struct WindowTheme {
    AppThemeMode mode = AppThemeMode::system;
    bool systemDark = false;
    bool reduceTransparency = false;

    bool dark() const { return resolvesDark(mode, systemDark); }
    ColorScheme systemScheme() const { return systemDark ? ColorScheme::dark : ColorScheme::light; }
};

class WindowRootView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    /// The host's theme changed, or the system's appearance; also called once before showing.
    virtual void applyTheme(const WindowTheme& theme) { (void)theme; }
};

} // namespace tavrix
