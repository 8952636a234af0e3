#pragma once
// The processing card's preamp row: caption, a compact precision track (−24…+12 dB, centred on
// 0 dB), the readout that resets on a double click, and the automatic-preamp capsule. Every
// change goes through the store. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

#include <memory>

class QAbstractButton;

namespace tavrix {

class EQStore;
class EQStoreBridge;
class HapticPlayer;
class StudioPrecisionTrack;

class PreampRow final : public QWidget {
    Q_OBJECT

public:
    PreampRow(EQStore& store, HapticPlayer& haptics, QWidget* parent = nullptr);
    ~PreampRow() override;

    void setColorScheme(ColorScheme scheme, bool reduceTransparency);
    StudioPrecisionTrack* track() const { return track_; }
    QWidget* readout() const { return readout_; }
    QAbstractButton* autoButton() const { return auto_; }
    QString readoutText() const;

private:
    void refresh();

    EQStore& store_;
    HapticPlayer& haptics_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    std::unique_ptr<EQStoreBridge> bridge_;
    QWidget* caption_;
    StudioPrecisionTrack* track_;
    QWidget* readout_;
    QAbstractButton* auto_;
};

} // namespace tavrix
