/*
 * Keeps the host's latest theme and combines it with the store's mode whenever a palette is asked
 * for, so painting and refreshing use current values.
 */
#include "TavrixUI/Common/ThemedRootView.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QPainter>

namespace tavrix {

ThemedRootView::ThemedRootView(EQStore& store, QWidget* parent) : WindowRootView(parent), store_(store) {}

void ThemedRootView::applyTheme(const WindowTheme& theme) {
    // Stored before refresh(), since the derived view's refresh may build its palette from it.
    theme_ = theme;
    refresh();
}

ThemePalette ThemedRootView::themePalette() const {
    return ThemePalette{theme_.systemScheme(), store_.themeMode(), theme_.reduceTransparency};
}

void ThemedRootView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(themePalette().windowFill()));
}

} // namespace tavrix
