#pragma once
// Reads a widget's pixels after it drew itself: grab once, then sample colours at points or look
// for the first row in a column that has a colour. Coordinates are the widget's, top-left origin.

#include <QColor>
#include <QImage>

#include <optional>

class QWidget;

namespace tavrix::test {

class GrabProbe {
public:
    /// Lays the widget out at its current size and renders it.
    explicit GrabProbe(QWidget& widget);
    explicit GrabProbe(QImage image);

    const QImage& image() const { return image_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    QColor pixel(int x, int y) const;
    /// The first y from `fromY` downwards in column x whose colour is within `tolerance` of
    /// `color` in each of red, green, blue and alpha (0 to 255).
    std::optional<int> firstRowMatching(int x, const QColor& color, int tolerance, int fromY = 0) const;

    static bool isNear(const QColor& a, const QColor& b, int tolerance);

private:
    QImage image_;
};

} // namespace tavrix::test
