/*
 * Converts palette colours to QColor and calls a widget dark when its window colour's lightness is
 * below 0.5; exactly 0.5 counts as light.
 */
#include "TavrixUI/Common/PaletteColors.hpp"

#include <QWidget>

namespace tavrix {

QColor toQColor(const PaletteColor& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

ColorScheme colorSchemeOf(const QWidget& widget) {
    return widget.palette().color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

} // namespace tavrix
