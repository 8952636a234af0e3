#pragma once
// A graph-sized host that paints the canvas colour under its layer children, the fake frame
// feed the live layers listen to, and small pixel readers for the grabs.

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Store/GraphTelemetryFeed.hpp"

#include <QPainter>
#include <QWidget>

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
