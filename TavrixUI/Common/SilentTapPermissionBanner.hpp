#pragma once
// The warning card for a missing capture permission or a suspected silent tap: symbol, title and
// subtitle, a test button (the verification chime), for a suspected silent tap only a close
// symbol and a dismiss button, and the note that this desktop has no settings pane for the
// capture permission. Regular in the editor and the diagnostics panel, compact in the mixer
// popover; the buttons go into one row or a stack, whichever first fits the width. It keeps no
// state: it reads the store and redraws when the store changes. Its hosts show it while
// silentTapBannerWanted() holds; its height follows its width. Main thread only.

#include "TavrixUI/Common/Model/SilentTapBanner.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace tavrix {

class EQStore;
class EQStoreBridge;
class DrawnButton;

class SilentTapPermissionBanner final : public QWidget {
    Q_OBJECT

public:
    SilentTapPermissionBanner(EQStore& store, bool compact, QWidget* parent = nullptr);
    ~SilentTapPermissionBanner() override;

    /// The host's appearance; without one the store's theme and the surroundings' scheme.
    void setColorScheme(ColorScheme scheme);
    void setReduceTransparency(bool reduce);
    ThemePalette themePalette() const;

    SilentTapBannerLook look() const { return look_; }
    BannerButtonArrangement arrangement() const { return arrangement_; }
    DrawnButton* testButton() const { return test_; }
    QLabel* noSettingsPaneNote() const { return noSettingsPane_; }
    DrawnButton* dismissButton() const { return dismiss_; }
    DrawnButton* closeButton() const { return close_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    /// Places the children for `width` when `apply`; gives the height.
    int layoutFor(int width, bool apply) const;

    EQStore& store_;
    bool compact_;
    SilentTapBannerMetrics metrics_;
    std::optional<ColorScheme> scheme_;
    bool reduceTransparency_ = false;
    std::unique_ptr<EQStoreBridge> bridge_;
    SilentTapBannerLook look_;
    mutable BannerButtonArrangement arrangement_ = BannerButtonArrangement::oneRow;
    QLabel* title_;
    QLabel* subtitle_;
    DrawnButton* close_;
    DrawnButton* test_;
    QLabel* noSettingsPane_;
    DrawnButton* dismiss_;
};

} // namespace tavrix
