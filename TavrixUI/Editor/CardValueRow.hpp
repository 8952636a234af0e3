#pragma once
// A row of the processing card's preamp-and-balance group: caption, a compact precision track,
// a readout that resets on a double click (with the alignment haptic) and, for the preamp, the
// automatic-preamp capsule. What the row shows and writes comes from its kind's control model;
// every change goes through the store. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;

namespace tavrix {

class EQStore;
class EQStoreBridge;
class HapticPlayer;
class StudioPrecisionTrack;

class CardValueRow final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { preamp, balance };
    CardValueRow(Kind kind, EQStore& store, HapticPlayer& haptics, QWidget* parent = nullptr);
    ~CardValueRow() override;

    void setColorScheme(ColorScheme scheme, bool reduceTransparency);
    StudioPrecisionTrack* track() const { return track_; }
    QWidget* readout() const { return readout_; }
    /// The automatic-preamp capsule; none on the balance row.
    QAbstractButton* autoButton() const { return auto_; }
    QString readoutText() const;

private:
    struct RowInputs {
        double value;
        AppThemeMode themeMode;
        AppLanguage lang;
        ColorScheme scheme;
        bool reduceTransparency;
    };

    void refresh();

    Kind kind_;
    EQStore& store_;
    HapticPlayer& haptics_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    std::unique_ptr<EQStoreBridge> bridge_;
    QWidget* caption_;
    StudioPrecisionTrack* track_;
    QWidget* readout_;
    QAbstractButton* auto_ = nullptr;
    std::optional<RowInputs> shownInputs_;
};

} // namespace tavrix
