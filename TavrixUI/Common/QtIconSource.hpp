#pragma once
// Application icons for the icon cache: the image file the workspace names for a bundle or
// executable path (or a running process's), drawn into a 48 × 48 premultiplied ARGB bitmap
// with smooth scaling and handed out as a 24 × 24-point pixmap of device pixel ratio 2.
// Main thread only.

#include "Platform/Workspace/Workspace.hpp"
#include "TavrixUI/Store/IconSource.hpp"

#include <QImage>
#include <QPixmap>

namespace tavrix {

/// A loaded icon file, not yet rasterized.
struct QtIconImage final : PlatformImage {
    explicit QtIconImage(QImage i) : image(std::move(i)) {}
    QImage image;
};

/// A rasterized icon, what the cache keeps.
struct QtIconPixmap final : PlatformImage {
    explicit QtIconPixmap(QPixmap p) : pixmap(std::move(p)) {}
    QPixmap pixmap;
};

class QtIconSource final : public IconSource {
public:
    static constexpr int pixelSize = 48;
    static constexpr qreal devicePixelRatio = 2;

    explicit QtIconSource(const workspace::Workspace& workspace) : workspace_(workspace) {}

    PlatformImageRef iconForFile(std::string_view path) override;
    PlatformImageRef iconForRunningApplication(int32_t pid) override;
    PlatformImageRef rasterize(const PlatformImage& icon) override;

private:
    const workspace::Workspace& workspace_;
};

} // namespace tavrix
