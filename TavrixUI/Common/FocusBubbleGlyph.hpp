#pragma once
// The target-like glyph of the per-application focus feature: an outer ring, an inner ring and
// a centre dot in one colour, solid and larger when active, the outer ring dashed when not.
// Main thread only (Qt painting).

#include <QColor>
#include <QRectF>

class QPainter;

namespace tavrix {

namespace FocusBubbleGlyph {
/// Draws the glyph centred in a square of `size` at `center`.
void paint(QPainter& painter, const QPointF& center, double size, bool isActive, const QColor& color);
} // namespace FocusBubbleGlyph

} // namespace tavrix
