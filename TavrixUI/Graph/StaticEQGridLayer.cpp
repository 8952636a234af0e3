/*
 * Draws the vertical frequency lines and horizontal level lines of the graph, each with its label.
 * The drawing routine works from its arguments alone; the widget passes it its own size and input
 * and keeps the result in an image, which a differing input drops.
 */
#include "TavrixUI/Graph/StaticEQGridLayer.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"

#include <QPaintEvent>
#include <QPainter>

#include <string>

namespace tavrix {

StaticEQGridLayer::StaticEQGridLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StaticEQGridLayer::setInput(const StaticEQGridInput& input) {
    if (input == input_) return;
    input_ = input;
    // A repaint alone could show the old image again, so the cache is dropped first.
    cache_.invalidate();
    update();
}

void StaticEQGridLayer::paintEvent(QPaintEvent* event) {
    QPainter target(this);
    cache_.paint(target, event->region(), size(), devicePixelRatioF(),
                 [this](QPainter& p) { draw(p, size(), input_); });
}

// Touches no widget state, so it can draw into any painter at a given size. The painter's hints,
// pen and font are left changed.
void StaticEQGridLayer::draw(QPainter& p, QSizeF size, const StaticEQGridInput& input) {
    const GraphGeometry g{size.width(), size.height(), input.padL, input.padR, input.padT, input.padB};
    const ThemePalette palette{input.scheme, input.themeMode, input.reduceTransparency};
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const bool dark = !palette.isLightAppearance();
    const double plotW = g.plotW(), plotH = g.plotH();
    const QColor labelColor = toQColor(dark ? PaletteColor::white(0.56) : PaletteColor::black(0.6));
    const QColor line = toQColor(dark ? PaletteColor::white(0.07) : PaletteColor::black(0.085));
    const QColor strongLine = toQColor(dark ? PaletteColor::white(0.15) : PaletteColor::black(0.16));
    const QFont rounded = uiPixelFont(9, false);
    const QFont mono = uiPixelFont(9, true);

    for (double f : GraphAxis::frequencyGridLines) {
        const double x = g.x(f);
        p.setPen(QPen(f == 1000 ? strongLine : line, 0.75, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, g.padT), QPointF(x, g.padT + plotH));
        const int n = static_cast<int>(f);
        // Integer division suits whole thousands: 2000 becomes "2k", while 2500 would also read
        // "2k".
        const std::string label = f >= 1000 ? std::to_string(n / 1000) + "k" : std::to_string(n);
        p.setFont(rounded);
        p.setPen(labelColor);
        // Centred on the line and 10 above the bottom edge: at height 300 the box spans 284 to
        // 296.
        const QRectF box(x - 20, g.height - 10 - 6, 40, 12);
        p.drawText(box, Qt::AlignCenter, QString::fromStdString(label));
    }
    for (double L : GraphAxis::levelGridLines) {
        const double y = g.y(L);
        const bool zero = L == 0;
        p.setPen(QPen(zero ? toQColor(palette.faintStroke()) : line, zero ? 1.0 : 0.75, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(g.padL, y), QPointF(g.padL + plotW, y));
        const int n = static_cast<int>(L);
        // Negative numbers bring their own sign, so only positive ones get one added: 6 gives
        // "+6", 0 gives "0", -6 gives "-6".
        const std::string label = n > 0 ? "+" + std::to_string(n) : std::to_string(n);
        p.setFont(mono);
        p.setPen(labelColor);
        // The box ends 6 left of the plot. With padL 32 it runs from -14 to 26, and right
        // alignment keeps short labels inside the widget.
        const QRectF box(g.padL - 6 - 40, y - 6, 40, 12);
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(label));
    }
}

} // namespace tavrix
