/*
 * Builds, finds and re-themes the surface between a window and its root view. The surface is
 * located through the widget tree on each call, so no pointer to it is kept here. Re-theming keeps
 * the surface while its opacity stays the same; otherwise the root view moves to a new surface
 * from the same install function a new window uses.
 */
#include "TavrixUI/Shell/ShellSurfaces.hpp"

#include "TavrixUI/Common/WindowRootView.hpp"
#include "TavrixUI/Shell/ApplicationStyle.hpp"
#include "TavrixUI/Shell/Model/SurfaceTheme.hpp"
#include "TavrixUI/Shell/SystemAppearance.hpp"
#include "TavrixUI/Shell/WindowSurface.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QLayout>
#include <QMainWindow>
#include <QPointer>

namespace tavrix {

WindowSurface* shellSurface(QWidget* w) {
    if (!w) return nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(w)) return qobject_cast<WindowSurface*>(main->centralWidget());
    // Direct children only, so a surface nested deeper inside the content is not taken for the
    // window's own.
    return w->findChild<WindowSurface*>(QString(), Qt::FindDirectChildrenOnly);
}

WindowRootView* shellRootView(QWidget* w) {
    WindowSurface* s = shellSurface(w);
    return s ? qobject_cast<WindowRootView*>(s->content()) : nullptr;
}

void installShellSurface(QWidget& w, QWidget* content, const EQStore& store, QObject* guard, bool isPanel,
                         double radius) {
    const bool opaque = isOpaqueSurface(store.themeMode(), SystemAppearance::reduceTransparency());
    auto* s = new WindowSurface(content, opaque, isPanel, radius);
    QPointer<QObject> weak(guard);
    const EQStore* theme = &store;
    s->resolveSurfaceColor = [weak, theme, isPanel] {
        // The store is held by plain pointer, so the guard is tested first; once it is gone a
        // neutral grey is returned and the store is not touched.
        if (!weak) return PaletteColor{0.5, 0.5, 0.5, 1};
        return surfaceFill(theme->themeMode(), SystemAppearance::isDark(), SystemAppearance::reduceTransparency(),
                           isPanel);
    };
    if (auto* main = qobject_cast<QMainWindow*>(&w)) {
        main->setCentralWidget(s);
    } else {
        // A widget that is not a main window must already have a layout here.
        w.layout()->addWidget(s);
    }
}

void applyControlColors(const EQStore& store) {
    if (ApplicationStyle* style = ApplicationStyle::current())
        style->setColors(controlColors(store.themeMode(), SystemAppearance::isDark()));
}

void applySurfaceTheme(QWidget& w, const EQStore& store, QObject* guard, bool isPanel, double radius) {
    const AppThemeMode theme = store.themeMode();
    WindowSurface* current = shellSurface(&w);
    if (!current) return;
    if (auto* root = qobject_cast<WindowRootView*>(current->content()))
        root->applyTheme(WindowTheme{theme, SystemAppearance::isDark(), SystemAppearance::reduceTransparency()});
    const bool opaque = isOpaqueSurface(theme, SystemAppearance::reduceTransparency());
    if (current->isOpaque() == opaque) {
        current->setCorner(isPanel, radius);
        return;
    }
    // The root view and the frame survive the new surface.
    const QRect frame = w.geometry();
    // Taken out first: the old surface would otherwise delete its content along with itself.
    QWidget* content = current->takeContent();
    if (!qobject_cast<QMainWindow*>(&w)) {
        w.layout()->removeWidget(current);
        delete current;
    }
    // A main window deletes its previous central widget itself.
    installShellSurface(w, content, store, guard, isPanel, radius);
    if (w.geometry() != frame) w.setGeometry(frame);
}

} // namespace tavrix
