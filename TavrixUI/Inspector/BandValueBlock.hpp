#pragma once
// The frequency, gain and Q blocks of a band card: a header with the caption and the value as
// text over one precision track. The block maps the band's value onto the track and sends each
// gesture through the dock's band actions; it keeps no state between redraws. Main thread only.

#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Inspector/NumericEditPopover.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"

#include <QWidget>

class QHBoxLayout;

namespace tavrix {

class EQStore;
class HapticPlayer;
class StudioPrecisionTrack;
struct StudioTrackAccessibleScale;

/// A band's frequency (Hz), gain (dB) or Q as assistive tools read and set a track of it.
StudioTrackAccessibleScale dockAccessibleScale(const EQBand& band, DockQuantity quantity);

/// The value text of a band's frequency, gain or Q, typed into on a double click (a gain only
/// for a type with gain).
class BandQuantityReadout : public NumericReadout {
    Q_OBJECT

public:
    BandQuantityReadout(EQStore& store, NumericEntryPresenter& presenter, DockQuantity quantity, QWidget* parent);
    void setContent(const BandCardContent& content);
    std::optional<BandEditTarget> numericTarget() const override;

protected:
    const EQBand& drawnBand() const override { return content_.band; }

    DockQuantity quantity_;
    BandCardContent content_;
};

/// What a block's header shows: the caption in capitals and the readout.
class BandValueHeader final : public BandQuantityReadout {
    Q_OBJECT

public:
    BandValueHeader(EQStore& store, NumericEntryPresenter& presenter, DockQuantity quantity, QWidget* parent = nullptr);
    QString captionText() const;
    QString readoutText() const;
    /// The readout's colour, as drawn.
    PaletteColor readoutColor() const;
    QSize sizeHint() const override;
    QRectF valueRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class BandValueBlock final : public QWidget {
    Q_OBJECT

public:
    BandValueBlock(EQStore& store, HapticPlayer& haptics, NumericEntryPresenter& presenter, DockQuantity quantity,
                   QWidget* parent = nullptr);
    ~BandValueBlock() override;

    void setContent(const BandCardContent& content);
    DockQuantity quantity() const { return quantity_; }
    BandValueHeader* header() const { return header_; }
    StudioPrecisionTrack* track() const { return track_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQStore& store_;
    HapticPlayer& haptics_;
    DockQuantity quantity_;
    BandCardContent content_;
    DockBandActions::BandDragLatch dragLatch_;
    BandValueHeader* header_;
    StudioPrecisionTrack* track_;
};

} // namespace tavrix
