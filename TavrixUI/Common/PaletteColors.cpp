#include "TavrixUI/Common/PaletteColors.hpp"

#include <QWidget>

namespace tavrix {

QColor toQColor(const PaletteColor& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

ColorScheme colorSchemeOf(const QWidget& widget) {
    return widget.palette().color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

QFont uiFont(double size, QFont::Weight weight) {
    QFont f("DejaVu Sans");
    // Point sizes at the 96 dpi Qt assumes for pixels, so fractional sizes survive.
    f.setPointSizeF(size * 72.0 / 96.0);
    f.setWeight(weight);
    return f;
}

QFont uiMonoFont(double size, QFont::Weight weight) {
    QFont f = uiFont(size, weight);
    f.setFamily("DejaVu Sans Mono");
    return f;
}

} // namespace tavrix
