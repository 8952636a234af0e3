/*
 * Holds one ARGB32 picture of a widget or image and answers colour questions from it, so later
 * repaints do not show.
 */
#include "UITestSupport/GrabProbe.hpp"

#include <QPixmap>
#include <QWidget>

#include <cstdlib>

namespace tavrix::test {

GrabProbe::GrabProbe(QWidget& widget) {
    widget.ensurePolished();
    QImage grabbed = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Sampled in widget coordinates whatever the screen's pixel ratio.
    if (grabbed.devicePixelRatio() != 1.0)
        grabbed = grabbed.scaled(widget.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image_ = grabbed;
}

GrabProbe::GrabProbe(QImage image) : image_(image.convertToFormat(QImage::Format_ARGB32)) {}

QColor GrabProbe::pixel(int x, int y) const {
    // Outside the image the result is a QColor whose isValid() is false.
    if (!image_.valid(x, y)) return {};
    return image_.pixelColor(x, y);
}

std::optional<int> GrabProbe::firstRowMatching(int x, const QColor& color, int tolerance, int fromY) const {
    // A negative fromY starts at row 0, and one past the bottom skips the loop and gives nullopt.
    if (x < 0 || x >= image_.width()) return std::nullopt;
    for (int y = std::max(0, fromY); y < image_.height(); ++y)
        if (isNear(image_.pixelColor(x, y), color, tolerance)) return y;
    return std::nullopt;
}

// The limit is inclusive: with tolerance 2, reds of 100 and 102 match, 100 and 103 do not.
bool GrabProbe::isNear(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace tavrix::test
