#pragma once
// The platform's symbol images by name, drawn from the bootstrap-icons files that
// SymbolCatalogTable maps and tinted to one colour. Main thread only (Qt painting).

#include <QColor>
#include <QImage>
#include <QRectF>

#include <string_view>

class QPainter;

namespace tavrix {

namespace SymbolCatalog {
/// Whether the name is mapped and its file loads as an image.
bool canLoad(std::string_view symbolName);
/// The symbol in `color`, fitted into a square of `pixelSize` with its aspect kept (transparent
/// around it); a null image for an unmapped name or an unreadable file.
QImage image(std::string_view symbolName, int pixelSize, const QColor& color);
/// Draws the symbol into `rect` of the painter; draws nothing for an unmapped name.
void paint(QPainter& painter, const QRectF& rect, std::string_view symbolName, const QColor& color);
} // namespace SymbolCatalog

} // namespace tavrix
