#pragma once
// The inspector card of the selected band: a top row of the title button (which switches the
// band on and off), the filter-type strip and the header buttons; a divider; and the row of
// value blocks. The card is updated in place for each redraw, so a track keeps its drag while
// the band it edits changes. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QAbstractButton>
#include <QWidget>

class QHBoxLayout;

namespace tavrix {

class BandRoundButton;
class BandValueBlock;
class EQStore;
class FilterTypeStrip;
class HapticPlayer;
class NumericEntryPresenter;
class DynamicEQBlock;

/// What the card shows: one band of the store's preset at its position.
struct BandCardContent {
    size_t index = 0;
    EQBand band;
    bool soloed = false;
    bool canRemove = false;
    /// The band is the selected one (the list mode's rows show it).
    bool selected = false;
    ThemePalette palette;
    AppLanguage lang = AppLanguage::en;
    bool operator==(const BandCardContent& o) const;
    /// Equal but for the band's frequency, gain and Q, each finite in both or in neither: all that
    /// the card and a row draw besides their values' readouts and tracks stays as it was.
    bool sameBesideValues(const BandCardContent& o) const;
};

/// The number badge and the numbered title with the type's name; pressing it flips `enabled`.
class BandTitleButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit BandTitleButton(QWidget* parent = nullptr);
    void setContent(const BandCardContent& content);
    QSize sizeHint() const override;
    /// The badge's centre, in the button's coordinates.
    QPointF badgeCentre() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BandCardContent content_;
    bool hasContent_ = false;
};

class SelectedBandCard final : public QWidget {
    Q_OBJECT

public:
    SelectedBandCard(EQStore& store, HapticPlayer& haptics, NumericEntryPresenter& presenter, QWidget* parent = nullptr);

    void setContent(const BandCardContent& content);
    const BandCardContent& content() const { return content_; }
    BandTitleButton* titleButton() const { return title_; }
    FilterTypeStrip* typeStrip() const { return typeStrip_; }
    BandRoundButton* enableButton() const { return enable_; }
    BandRoundButton* soloButton() const { return solo_; }
    BandRoundButton* removeButton() const { return remove_; }
    BandValueBlock* frequencyBlock() const { return frequency_; }
    BandValueBlock* gainBlock() const { return gain_; }
    BandValueBlock* qBlock() const { return q_; }
    DynamicEQBlock* dynamicBlock() const { return dynamic_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQStore& store_;
    BandCardContent content_;
    BandTitleButton* title_;
    QWidget* divider_;
    FilterTypeStrip* typeStrip_;
    BandRoundButton* enable_;
    BandRoundButton* solo_;
    BandRoundButton* remove_;
    BandValueBlock* frequency_;
    BandValueBlock* gain_;
    BandValueBlock* q_;
    DynamicEQBlock* dynamic_;
    QHBoxLayout* valueRow_;
};

/// The colour of a band card's title and of the dock's strong texts.
PaletteColor strongInk(const ThemePalette& palette);

} // namespace tavrix
