/*
 * Finds icon files through the workspace and makes pixmaps of them in two steps: a lookup loads
 * the file at its own size, and rasterize() draws that image into the fixed bitmap. A null result
 * means no icon, whether the path, the process or a readable file is lacking.
 */
#include "TavrixUI/Common/QtIconSource.hpp"

#include <QColorSpace>
#include <QPainter>

namespace tavrix {

PlatformImageRef QtIconSource::iconForFile(std::string_view path) {
    const std::optional<std::string> file = workspace_.iconPath(path);
    if (!file) return nullptr;
    QImage image(QString::fromStdString(*file));
    if (image.isNull()) return nullptr;
    return std::make_shared<QtIconImage>(std::move(image));
}

PlatformImageRef QtIconSource::iconForRunningApplication(int32_t pid) {
    const std::optional<workspace::RunningApplication> app = workspace_.runningApplication(pid);
    if (!app) return nullptr;
    // The executable is tried only when there is no bundle path; a bundle whose icon cannot be
    // loaded ends in null.
    if (app->bundlePath && !app->bundlePath->empty()) return iconForFile(*app->bundlePath);
    if (app->executablePath && !app->executablePath->empty()) return iconForFile(*app->executablePath);
    return nullptr;
}

PlatformImageRef QtIconSource::rasterize(const PlatformImage& icon) {
    // Only a loaded QtIconImage is accepted; an already rasterized QtIconPixmap gives null.
    const auto* source = dynamic_cast<const QtIconImage*>(&icon);
    if (!source || source->image.isNull()) return nullptr;
    QImage bitmap(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return nullptr;
    bitmap.setColorSpace(QColorSpace::SRgb);
    bitmap.fill(Qt::transparent);
    {
        // The block ends the painter before the bitmap is moved from below.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(QRectF(0, 0, pixelSize, pixelSize), source->image, QRectF(source->image.rect()));
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(bitmap));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return std::make_shared<QtIconPixmap>(std::move(pixmap));
}

} // namespace tavrix
