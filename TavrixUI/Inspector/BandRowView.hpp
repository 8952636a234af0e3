#pragma once
// One band as a row of the dock's list mode: the number (the band's on/off switch), the solo
// badge, the stored name with the dynamic badge over the filter-type menu, the frequency, gain
// (or a note for a type without gain) and Q columns with compact tracks, and the remove button.
// A click elsewhere on the row selects the band. Every edit writes the band into the store's
// preset and commits it. Main thread only.

#include "TavrixUI/Inspector/BandValueBlock.hpp"
#include "TavrixUI/Inspector/NumericEditPopover.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Store/PillMenuItem.hpp"

#include <QAbstractButton>
#include <QWidget>

namespace tavrix {

class EQStore;
class FilterShapeGlyphView;
class GlassMenuPill;
class HapticPlayer;
class StudioPrecisionTrack;

/// A row's caption and value on one line, typed into on a double click.
class RowValueLine final : public BandQuantityReadout {
    Q_OBJECT

public:
    RowValueLine(EQStore& store, NumericEntryPresenter& presenter, DockQuantity quantity, QWidget* parent = nullptr);
    QString valueText() const;
    PaletteColor valueColor() const;
    QSize sizeHint() const override;
    QRectF valueRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A round badge of the row: the number (on/off) or the solo badge.
class RowBadgeButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { number, solo, remove };
    RowBadgeButton(Kind kind, QWidget* parent = nullptr);
    void setContent(const BandCardContent& content);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Kind kind_;
    BandCardContent content_;
};

class BandRowView final : public QWidget {
    Q_OBJECT

public:
    BandRowView(EQStore& store, HapticPlayer& haptics, NumericEntryPresenter& presenter, QWidget* parent = nullptr);

    void setContent(const BandCardContent& content);
    const BandCardContent& content() const { return content_; }
    const UUID& bandID() const { return content_.band.id; }

    RowBadgeButton* numberBadge() const { return number_; }
    RowBadgeButton* soloBadge() const { return solo_; }
    RowBadgeButton* removeButton() const { return remove_; }
    GlassMenuPill* typePill() const { return typePill_; }
    /// The band's name with its dynamic badge.
    QWidget* nameLine() const { return nameLine_; }
    RowValueLine* valueLine(DockQuantity quantity) const;
    StudioPrecisionTrack* track(DockQuantity quantity) const;
    /// The note standing in for the gain column, while it is shown.
    QWidget* typeNote() const { return note_; }
    /// The type menu's items as they are built when it opens.
    std::vector<PillMenuItem> filterTypeMenuItems();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    EQStore& store_;
    BandCardContent content_;
    RowBadgeButton* number_;
    RowBadgeButton* solo_;
    QWidget* nameLine_;
    GlassMenuPill* typePill_;
    QWidget* typeLabel_;
    QWidget* columns_[3];
    RowValueLine* lines_[3];
    StudioPrecisionTrack* tracks_[3];
    QWidget* note_;
    RowBadgeButton* remove_;
};

/// The process-wide menu image of a filter type, made once per type.
const PillMenuImage& filterTypeMenuImage(FilterType type);

} // namespace tavrix
