#pragma once
// Shapes, fonts and symbols the dock's pieces share. Main thread only (Qt painting).

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

#include <string_view>

class QPainter;

namespace tavrix {

QPainterPath capsulePath(const QRectF& rect);
QPainterPath roundedPath(const QRectF& rect, double radius);
/// The system font at `size` points, monospaced when asked.
/// A capsule filled and outlined in one colour at two opacities.
void paintTintedCapsule(QPainter& painter, const QRectF& rect, const QColor& tint, double fillOpacity,
                        double strokeOpacity, double lineWidth);
QFont dockFont(double size, QFont::Weight weight, bool monospaced = false);
/// Whether two palettes draw alike, so a piece given the same again need not repaint.
inline bool samePalette(const ThemePalette& a, const ThemePalette& b) {
    return a.scheme == b.scheme && a.themeMode == b.themeMode && a.reduceTransparency == b.reduceTransparency;
}
/// A symbol of the catalogue in `color`.
void paintDockSymbol(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& color);

} // namespace tavrix
