#pragma once
// Small helpers for the text of the drawn views: a label's colour and font in one call, and the
// painting of rounded cards (fill and stroke) that the windows draw behind their sections.
// Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QFont>
#include <QRectF>
#include <QString>

class QCheckBox;
class QLabel;
class QPainter;

namespace tavrix {

/// The colour as a style-sheet value, "rgba(r,g,b,a)".
QString cssColor(const PaletteColor& color);
/// Sets the label's text colour (on a clear background) and font.
void styleLabel(QLabel& label, const PaletteColor& color, const QFont& font);
/// A checkbox's text colour and font and its indicator drawn from the palette.
void styleCheckBox(QCheckBox& box, const ThemePalette& palette, const QFont& font, int indicatorSize);
/// A rounded rectangle with its stroke drawn inside the rectangle.
void paintCard(QPainter& painter, const QRectF& rect, double radius, const PaletteColor& fill,
               const PaletteColor& stroke, double strokeWidth);

} // namespace tavrix
