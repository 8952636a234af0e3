#pragma once
// The output peak meter: the live canvas with its two channel bars, peak text, limiter pill, bass
// pill and clip light, repainted from the telemetry frames it listens to while shown (a frame
// that only moves the bars repaints only their moving ends, LiveEdgeDamage); and the
// row around it with the output label, the bypass badge and the channel letters. Takes no
// pointer events. Main thread only.

#include "TavrixUI/Common/LiveEdgeDamage.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/Model/PeakMeter.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class QLabel;

namespace tavrix {

struct PeakMeterStyle {
    AppLanguage lang = AppLanguage::en;
    ColorScheme scheme = ColorScheme::dark;
    AppThemeMode themeMode = AppThemeMode::system;
    bool reduceTransparency = false;
    bool bassMagicActive = false;
    bool operator==(const PeakMeterStyle&) const = default;
};

class PeakMeterLiveCanvas final : public QWidget {

public:
    static constexpr int meterHeight = 16;

    explicit PeakMeterLiveCanvas(QWidget* parent = nullptr);
    ~PeakMeterLiveCanvas() override;

    void setStyle(const PeakMeterStyle& style);
    void attach(GraphTelemetryFeed* feed);
    /// One frame; the listener passes none for `force`.
    void render(const LiveTelemetryFrame& frame, bool force);
    const PeakMeterState& state() const { return *state_; }
    QSize sizeHint() const override { return {240, meterHeight}; }
    /// The region the last frame asked to repaint.
    const QRegion& lastDamage() const { return lastDamage_; }
    /// One bar: the rounded track and, over it, the track's part up to `lit` from its left. With
    /// `columns`, the integer span [first, second] that holds every column the painter's clip lets
    /// through, a span clear of both rounded ends is filled from straight pieces cut at its edges,
    /// which put the same pixels there as the whole shapes where columns are whole device pixels;
    /// at a fractional device pixel ratio the whole shapes are drawn.
    static void paintBar(QPainter& p, const QRectF& track, double lit, const QColor& trackColor, const QBrush& litBrush,
                         std::optional<std::pair<int, int>> columns);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    GraphTelemetryFeed::FrameListener listener();
    /// Everything the canvas shows apart from the bars' lit lengths.
    struct Look {
        int width = 0;
        bool clipped = false, grVisible = false, textHot = false, hotLeft = false, hotRight = false;
        int bassStep = 0;
        std::string peakText, grText;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    /// Where a change from `drawn` to `now` repaints when it changes only the peak text or its
    /// colour and the text stays clear of the bars; none otherwise.
    std::optional<QRect> textArea(const Look& drawn, const Look& now, double barsWidth) const;
    /// Where the bars end (their right edge, their two rows and their length) for the frame.
    struct Bars {
        double width = 0, left = 0, right = 0;
        double leftTop = 0, rightTop = 0;
    };
    Bars bars() const;
    double barsLeft() const;

    PeakMeterStyle style_;
    bool styled_ = false;
    std::unique_ptr<PeakMeterState> state_;
    TelemetryListenerTokenBox listener_;
    std::optional<Look> drawnLook_;
    /// The lit lengths on screen: a frame that keeps them and the look changes no pixel.
    std::pair<double, double> drawnBars_{-1, -1};
    LiveEdgeDamage damage_{LiveEdgeDamage::Motion::horizontal, 2};
    QRegion lastDamage_;
};

class PeakMeterBarView final : public QWidget {

public:
    explicit PeakMeterBarView(QWidget* parent = nullptr);

    /// `embedded` drops the row's padding and background.
    void setContent(const PeakMeterStyle& style, bool isBypassed, bool embedded);
    PeakMeterLiveCanvas* canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemePalette palette_;
    bool embedded_ = false;
    QLabel* output_;
    QLabel* badge_;
    QLabel* letters_;
    PeakMeterLiveCanvas* canvas_;
};

} // namespace tavrix
