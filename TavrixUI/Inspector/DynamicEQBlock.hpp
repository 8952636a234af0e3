#pragma once
// The fourth value block of a band card: the dynamic EQ's switch, help and live gain pill over
// the range and threshold, each a caption row that can be typed into and a compact track. Every
// change goes through the store's dynamic write. The block shows whether the band's dynamic EQ
// is active (cyan card), available but off, or not applicable to its type. Main thread only.

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Inspector/Model/DynamicEQActions.hpp"
#include "TavrixUI/Inspector/NumericEditPopover.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"

#include <QWidget>

class QGraphicsOpacityEffect;

namespace tavrix {

class EQStore;
class FeatureHelpPopoverButton;
class HapticPlayer;
class StudioPrecisionTrack;

/// The band's dynamic gain change now, from the live telemetry, while it is shown.
class LiveGainPillView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int pillWidth = 44;

    LiveGainPillView(GraphTelemetryFeed& feed, QWidget* parent = nullptr);
    ~LiveGainPillView() override;
    void setContent(size_t bandIndex, const ThemePalette& palette);
    const LiveGainPill& pill() const { return pill_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void take(const GraphTelemetryFrame& frame);

    GraphTelemetryFeed& feed_;
    TelemetryListenerTokenBox listener_;
    size_t bandIndex_ = 0;
    ThemePalette palette_;
    LiveGainPill pill_;
    std::vector<float> lastDeltas_;
};

/// The caption row above a dynamic track: label and value, typed into on a double click.
class DynamicCaption final : public NumericReadout {
    Q_OBJECT

public:
    DynamicCaption(EQStore& store, NumericEntryPresenter& presenter, DynamicTrack track, QWidget* parent = nullptr);
    void setContent(const BandCardContent& content);
    QString valueText() const;
    PaletteColor valueColor() const;
    QSize sizeHint() const override;

    std::optional<BandEditTarget> numericTarget() const override;
    QRectF valueRect() const override;

protected:
    const EQBand& drawnBand() const override { return content_.band; }
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicTrack track_;
    BandCardContent content_;
};

class DynamicEQBlock final : public QWidget {
    Q_OBJECT

public:
    DynamicEQBlock(EQStore& store, HapticPlayer& haptics, NumericEntryPresenter& presenter, QWidget* parent = nullptr);
    ~DynamicEQBlock() override;

    void setContent(const BandCardContent& content);
    /// 1 active, 0.65 available but off, 0.35 not applicable.
    double bodyOpacity() const;
    DrawnButton* toggle() const { return toggle_; }
    LiveGainPillView* livePill() const { return pill_; }
    DynamicCaption* rangeCaption() const { return rangeCaption_; }
    DynamicCaption* thresholdCaption() const { return thresholdCaption_; }
    StudioPrecisionTrack* rangeTrack() const { return range_; }
    StudioPrecisionTrack* thresholdTrack() const { return threshold_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQStore& store_;
    BandCardContent content_;
    DockBandActions::BandDragLatch dragLatch_;
    DrawnButton* toggle_;
    FeatureHelpPopoverButton* help_;
    LiveGainPillView* pill_;
    QWidget* body_;
    QGraphicsOpacityEffect* bodyFade_;
    DynamicCaption* rangeCaption_;
    DynamicCaption* thresholdCaption_;
    StudioPrecisionTrack* range_;
    StudioPrecisionTrack* threshold_;
};

} // namespace tavrix
