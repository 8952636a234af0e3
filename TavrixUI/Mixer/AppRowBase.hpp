#pragma once
// What the full and the compact application rows share: the application and the store, the row
// values worked out anew on every store change, the surface with its outline and shadow, the
// row's opacity, the pointer's hover in the store's hover model, the context menu, and the
// volume line's mute button, volume track, level meter and readout, wired to the row actions.
// Subclasses lay these out and add what only they show. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Mixer/Model/AppRowLook.hpp"

#include "TavrixUI/Store/IconSource.hpp"

#include <QColor>
#include <QWidget>

#include <optional>

namespace tavrix {

class AppMiniMeterView;
class EQStoreBridge;
class HapticPlayer;
class MenuPresenter;
class MixerVolumeTrack;
class DrawnButton;
class TextLine;

/// The application's icon, or the placeholder of a rounded square with a symbol.
class AppIconView final : public QWidget {
public:
    AppIconView(double size, double imageRadius, double placeholderRadius, double symbolSize, QWidget* parent);
    /// `icon` from the icon cache; none draws the placeholder.
    void setContent(bool isSystemGroup, const ThemePalette& palette, PlatformImageRef icon);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double imageRadius_, placeholderRadius_, symbolSize_;
    bool isSystemGroup_ = false;
    ThemePalette palette_;
    PlatformImageRef icon_;
};

class AppRowBase : public QWidget {
    Q_OBJECT

public:
    /// The row's focus ease; tests set it to 0.
    static inline double focusEaseSeconds = 0.18;

    AppRowBase(EQStore& store, AudioAppInfo app, bool compact, QWidget* parent);
    ~AppRowBase() override;

    const AudioAppInfo& app() const { return app_; }
    /// A new report of the same application (its name or state changed).
    void setApp(const AudioAppInfo& app);
    void setTheme(ColorScheme scheme, bool reduceTransparency);
    void setHaptics(HapticPlayer* haptics);
    /// The opaque fill the row lies on, when the widgets beneath draw only that under it.
    void setListFill(std::optional<QColor> fill);
    /// Tests present the context menu through their own presenter.
    static inline MenuPresenter* menuPresenter = nullptr;

    const AppRowValues& values() const { return values_; }
    const AppRowSurface& surface() const { return surface_; }
    ThemePalette palette() const { return {scheme_, store_.themeMode(), reduceTransparency_}; }
    MixerVolumeTrack* volumeTrack() const { return track_; }
    AppMiniMeterView* meter() const { return meter_; }
    DrawnButton* muteButton() const { return mute_; }
    TextLine* readout() const { return readout_; }
    /// Builds and runs the context menu at a global point.
    void openContextMenu(const QPoint& globalPosition);

protected:
    /// Re-reads the store; subclasses extend it for what they add.
    virtual void refresh();
    EQStore& store() const { return store_; }
    const std::string& title() const { return title_; }
    /// The mute button beside the volume track over its meter, in one line.
    QWidget* buildVolumeLine(int spacing, int trackSpacing, bool withReadout);
    /// The margins around the row's content (the shadow draws into them).
    virtual QMargins surfaceMargins() const = 0;
    virtual double cornerRadius() const = 0;
    virtual double shadowRadius() const = 0;
    virtual double shadowOffset() const = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    bool compact_;

private:
    void applyOpacity();
    /// The card inside the surface margins.
    QRectF cardBody() const;
    /// The body inside half the outline, where the row is its fill alone.
    QRectF outlinedBody() const;
    /// Hands the meter what lies beneath it while that is the list's and the row's fills alone:
    /// no shadow under the fill, no opacity effect over it, the meter clear of the outline.
    void placeMeterBackdrop();

    EQStore& store_;
    AudioAppInfo app_;
    AppRowValues values_;
    AppRowSurface surface_;
    std::string title_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    EQStoreBridge* bridge_;
    EQStoreBridge* hoverBridge_;
    DrawnButton* mute_;
    MixerVolumeTrack* track_;
    AppMiniMeterView* meter_;
    TextLine* readout_;
    double shownOpacity_ = 1;
    std::optional<QColor> listFill_;
};

} // namespace tavrix
