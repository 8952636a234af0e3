#pragma once
// The themed surface under each window's and the panel's root view, shared by the window host
// and the panel host: installed once, switched between its opaque and translucent forms as the
// theme and the compositor change, keeping the root view and the frame. Main thread only.

#include <QObject>

class QWidget;

namespace tavrix {

class EQStore;
class WindowRootView;
class WindowSurface;

/// The surface of a window or the panel, if it has one.
WindowSurface* shellSurface(QWidget* window);
/// The root view on the surface of a window or the panel.
WindowRootView* shellRootView(QWidget* window);

/// Puts `content` on a new surface of `window`; the surface reads the store's theme while `guard`
/// lives.
void installShellSurface(QWidget& window, QWidget* content, const EQStore& store, QObject* guard, bool isPanel,
                         double radius);
/// The toolkit's control colours for the store's theme.
void applyControlColors(const EQStore& store);
/// Themes the root view and gives the window the surface form its theme asks for.
void applySurfaceTheme(QWidget& window, const EQStore& store, QObject* guard, bool isPanel, double radius);

} // namespace tavrix
