#pragma once
// The processing card's test bench control: a menu pill naming the playing signal (the test
// bench when idle) with the sweep's frequency and progress while it plays, and a round stop
// button beside it while anything plays. It keeps no playback state; it shows the player's
// published fields. When the editor window hides or closes the playback stops at once.
// Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Editor/Model/AcousticTestBenchSynthesizer.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>

class QAbstractButton;

namespace tavrix {

class AcousticTestBenchPlayer;
class DrawnButton;
class EQStore;
class EQStoreBridge;
class GlassMenuPill;

/// "l.circle.fill" and "r.circle.fill" (a disc with its letter cut out), else the catalogue's symbol.
void paintTestBenchSymbol(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& color);

class AcousticTestBenchControlView final : public QWidget {
    Q_OBJECT

public:
    AcousticTestBenchControlView(EQStore& store, std::shared_ptr<AcousticTestBenchPlayer> player,
                                 QWidget* parent = nullptr);
    ~AcousticTestBenchControlView() override;

    /// The host's handler of a chosen signal; unset, the player's toggle.
    std::function<void(AcousticTestSignal)> onToggleSignal;
    void setColorScheme(ColorScheme scheme, bool reduceTransparency);

    GlassMenuPill* pill() const { return pill_; }
    QAbstractButton* stopButton() const;
    QSize sizeHint() const override;

signals:
    /// The ideal size changed (a stop button came or went, the title changed).
    void sizeHintChanged();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layOut();

    EQStore& store_;
    std::shared_ptr<AcousticTestBenchPlayer> player_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    std::unique_ptr<EQStoreBridge> storeBridge_;
    std::unique_ptr<EQStoreBridge> playerBridge_;
    GlassMenuPill* pill_;
    QWidget* label_;
    DrawnButton* stop_;
};

} // namespace tavrix
