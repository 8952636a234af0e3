#pragma once
// A graph-sized host that paints the canvas colour under its layer children, the fake frame
// feed the live layers listen to, and small pixel readers for the grabs.

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Store/GraphTelemetryFeed.hpp"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace tavrix::test {

class GraphHost final : public QWidget {
public:
    explicit GraphHost(ThemePalette palette, QSize size = {800, 330}) : palette_(palette) { resize(size); }

    template <class Layer> Layer* add(Layer* layer) {
        layer->setParent(this);
        layer->setGeometry(rect());
        layer->show();
        return layer;
    }
    const ThemePalette& palette() const { return palette_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), toQColor(palette_.graphCanvasFill().withAlpha(1)));
    }

private:
    ThemePalette palette_;
};

class FakeTelemetryFeed final : public GraphTelemetryFeed {
public:
    UUID addFrameListener(FrameListener listener) override {
        const UUID token = UUID::random();
        listeners[token] = std::move(listener);
        listeners[token](latest);
        return token;
    }
    void removeFrameListener(const UUID& token) override { listeners.erase(token); }
    void commit(const GraphTelemetryFrame& frame) {
        latest = frame;
        auto copy = listeners;
        for (auto& [token, listener] : copy) listener(latest);
    }

    GraphTelemetryFrame latest;
    std::map<UUID, FrameListener> listeners;
};

/// Pixels that differ by more than the last bit or two a gradient's stepping may round to
/// differently when a repaint starts its rows elsewhere.
inline int visiblyDifferingPixels(const QImage& a, const QImage& b) {
    const auto near = [](const QColor& c, const QColor& d) {
        return std::abs(c.red() - d.red()) <= 2 && std::abs(c.green() - d.green()) <= 2 &&
               std::abs(c.blue() - d.blue()) <= 2 && std::abs(c.alpha() - d.alpha()) <= 2;
    };
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (!near(a.pixelColor(x, y), b.pixelColor(x, y))) ++n;
    return n;
}

inline ThemePalette darkPalette() { return {ColorScheme::dark, AppThemeMode::dark, false}; }

/// Rows of column x where `match` holds, as their centre; -1 when none.
template <class Match> double rowCentre(const QImage& image, int x, Match match, int fromY = 0, int toY = -1) {
    double sum = 0;
    int n = 0;
    const int end = toY < 0 ? image.height() : toY;
    for (int y = fromY; y < end; ++y)
        if (match(image.pixelColor(x, y))) {
            sum += y + 0.5;
            ++n;
        }
    return n ? sum / n : -1;
}

} // namespace tavrix::test
