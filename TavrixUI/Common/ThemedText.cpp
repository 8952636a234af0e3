/*
 * Converts palette colours into style sheets for labels and checkboxes, and into pens and brushes
 * for cards. The functions keep no state, so callers apply them again when the palette changes.
 */
#include "TavrixUI/Common/ThemedText.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>

namespace tavrix {

// Channels from 0 to 1 become rounded bytes, 0.5 giving int(128.0) = 128; alpha is written
// unscaled.
QString cssColor(const PaletteColor& c) {
    return QString("rgba(%1,%2,%3,%4)")
        .arg(int(c.red * 255 + 0.5))
        .arg(int(c.green * 255 + 0.5))
        .arg(int(c.blue * 255 + 0.5))
        .arg(c.alpha);
}

void styleLabel(QLabel& label, const PaletteColor& c, const QFont& font) {
    label.setFont(font);
    label.setStyleSheet(QString("color: %1; background: transparent;").arg(cssColor(c)));
}

void styleCheckBox(QCheckBox& box, const ThemePalette& pal, const QFont& font, int indicatorSize) {
    box.setFont(font);
    // The box itself is the application style's, in the window's palette: a style sheet that
    // fills the indicator would draw it without its tick.
    box.setStyleSheet(QString("QCheckBox { color: %1; background: transparent; spacing: 6px; }"
                              "QCheckBox::indicator { width: %2px; height: %2px; }")
                          .arg(cssColor(pal.primaryInk()))
                          .arg(indicatorSize));
}

void paintCard(QPainter& p, const QRectF& rect, double radius, const PaletteColor& fill, const PaletteColor& stroke,
               double strokeWidth) {
    // A pen is centred on its path, so the path moves in by half the stroke: a width of 2 insets
    // each side by 1.
    const double inset = strokeWidth / 2;
    // No pen at width zero, because Qt would draw a zero-width pen as a one-pixel line.
    p.setPen(strokeWidth > 0 ? QPen(toQColor(stroke), strokeWidth) : Qt::NoPen);
    p.setBrush(toQColor(fill));
    p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
}

} // namespace tavrix
