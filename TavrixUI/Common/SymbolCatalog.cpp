/*
 * Turns a symbol name into a tinted picture by way of an SVG renderer. The name is looked up in
 * the table, its file is loaded and drawn centred in a square image, and the drawn pixels are then
 * recoloured. Painting on a widget goes through the same image, made at the device's resolution.
 * Nothing is cached, so each call loads the file again.
 */
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include "TavrixUI/Common/Model/SymbolCatalogTable.hpp"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace tavrix {

namespace {

// Null stands for both an unmapped name and a file the renderer rejects, so callers need one
// check.
std::unique_ptr<QSvgRenderer> loadRenderer(std::string_view symbolName) {
    const auto url = SymbolCatalogTable::fileURL(symbolName);
    if (!url) return nullptr;
    auto renderer = std::make_unique<QSvgRenderer>(QString::fromStdString(url->string()));
    if (!renderer->isValid()) return nullptr;
    return renderer;
}

// Scales by the tighter side and centres the result: 16 x 8 in a 32 x 32 box scales by min(2, 4) =
// 2 to 32 x 16, placed 8 down. An empty natural size fills the box.
QRectF fitted(const QSizeF& natural, const QRectF& box) {
    if (natural.isEmpty()) return box;
    const double scale = std::min(box.width() / natural.width(), box.height() / natural.height());
    const QSizeF size = natural * scale;
    return {box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height()};
}

} // namespace

bool SymbolCatalog::canLoad(std::string_view symbolName) { return loadRenderer(symbolName) != nullptr; }

QImage SymbolCatalog::image(std::string_view symbolName, int pixelSize, const QColor& color) {
    auto renderer = loadRenderer(symbolName);
    if (!renderer || pixelSize <= 0) return {};
    QImage out(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    renderer->render(&p, fitted(renderer->defaultSize(), QRectF(0, 0, pixelSize, pixelSize)));
    // The icons are black line art: keep their coverage, take the tint's colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    return out;
}

void SymbolCatalog::paint(QPainter& painter, const QRectF& rect, std::string_view symbolName, const QColor& color) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so the image is not short of device pixels: 10.5 at a ratio of 1.5 is 15.75, so
    // 16. An empty rectangle gives 0, for which image() returns a null image.
    const int side = static_cast<int>(std::ceil(std::max(rect.width(), rect.height()) * ratio));
    QImage img = image(symbolName, side, color);
    if (img.isNull()) return;
    img.setDevicePixelRatio(ratio);
    const QSizeF logical(img.width() / ratio, img.height() / ratio);
    painter.drawImage(fitted(logical, rect), img);
}

} // namespace tavrix
