#pragma once
// The panel between the graph and the band inspector: the output peak meter, a divider and
// the row of controls that act on the whole preset, on a rounded panel. Main thread only.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Graph/PeakMeterBarView.hpp"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace tavrix {

class EQStore;
class EQStoreBridge;
class HapticPlayer;
class BassMagicChip;
class CardValueRow;
class CrossfeedPill;
class LimiterChip;
class LoudnessControl;
class EQEditorLocalState;
class AcousticTestBenchPlayer;
class AcousticTestBenchControlView;

class ProcessingCard final : public QWidget {
    Q_OBJECT

public:
    ProcessingCard(EQStore& store, EQEditorLocalState& local, HapticPlayer& haptics, QWidget* parent = nullptr);
    ~ProcessingCard() override;

    void setColorScheme(ColorScheme scheme, bool reduceTransparency);
    PeakMeterBarView* meter() const { return meter_; }
    CardValueRow* preampRow() const { return preamp_; }
    CardValueRow* balanceRow() const { return balance_; }
    BassMagicChip* bassMagicChip() const { return bassMagic_; }
    CrossfeedPill* crossfeedPill() const { return crossfeed_; }
    LoudnessControl* loudnessControl() const { return loudness_; }
    LimiterChip* limiterChip() const { return limiter_; }
    /// The Quick EQ reset chip, shown while an offset is in effect.
    QWidget* quickEQChip() const { return quickEQ_; }
    /// Puts the test bench control at the end of the controls, on this player.
    void setTestBench(std::shared_ptr<AcousticTestBenchPlayer> player);
    AcousticTestBenchControlView* testBenchControl() const { return testBench_; }
    bool isWideLayout() const;
    int wideLayoutWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    ThemePalette palette() const;
    /// Whether `region` lies where the card is its fill alone, clear of its border and round corners.
    bool liesInFillOnlyArea(const QRegion& region) const;

    EQStore& store_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    std::optional<ThemePalette> painted_;
    /// What the chips' widths were last placed for.
    struct ChipTexts {
        QString crossfeed, loudness;
        bool loudnessDot;
        QString limiter;
        AppLanguage language;
        bool operator==(const ChipTexts&) const = default;
    };
    std::optional<ChipTexts> chipTexts_;
    std::optional<PeakMeterStyle> meterStyle_;
    bool meterBypassed_ = false;
    std::unique_ptr<EQStoreBridge> bridge_;
    PeakMeterBarView* meter_;
    QWidget* divider_;
    QWidget* controls_;
    QWidget* quickEQ_;
    CardValueRow* preamp_;
    CardValueRow* balance_;
    QWidget* rule_;
    BassMagicChip* bassMagic_;
    AcousticTestBenchControlView* testBench_ = nullptr;
    CrossfeedPill* crossfeed_;
    LoudnessControl* loudness_;
    LimiterChip* limiter_;
};

} // namespace tavrix
