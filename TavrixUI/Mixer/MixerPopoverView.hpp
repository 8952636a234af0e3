#pragma once
// The mixer panel's content: the header, the silent-tap permission banner while it is due, the
// master volume card and the application list in the compact or the expanded layout, drawn on
// the window fill with 14-point rounded corners.
// It keeps no state of its own: everything comes from the store and every change goes through
// a store operation. Its height for the panel's width is what the panel is sized to.
// Main thread only.

#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/WindowRootView.hpp"
#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QPointer>

#include <map>
#include <optional>
#include <string>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace tavrix {

class AdaptiveMicrophoneBar;
class AppRowBase;
class MasterVolumeTrack;
class MixerBanner;
class MixerPopoverHeader;
class MixerSectionHeader;
class MixerSoundMagicStrip;
class EQStatusControls;
class DrawnButton;
class SilentTapPermissionBanner;
class RowBadgeView;
class TextLine;

class MixerPopoverView final : public WindowRootView {
    Q_OBJECT

public:
    /// The spring of the four animated values; tests set it to 0.
    static inline double springSeconds = 0.24;

    explicit MixerPopoverView(EQStore& store, QWidget* parent = nullptr);

    void applyTheme(const WindowTheme& theme) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    /// The content's least width, and no least height: the host sets the height, and a least
    /// height from the last layout would hold the panel at it when a section goes.
    QSize minimumSizeHint() const override;

    /// What the gear menu and the sections open; set by the shell.
    MixerPopoverModel::PopoverCallbacks callbacks;

    bool isCompact() const { return store_.popoverMode() == PopoverLayoutMode::compact; }
    ThemePalette palette() const { return {scheme_, store_.themeMode(), reduceTransparency_}; }
    MasterVolumeTrack* masterTrack() const { return masterTrack_; }
    DrawnButton* masterMuteButton() const { return masterMute_; }
    TextLine* masterReadout() const { return masterReadout_; }
    RowBadgeView* masterSoftwareBadge() const { return masterBadge_; }
    /// The rows now listed, top to bottom.
    std::vector<AppRowBase*> rows() const;
    QWidget* emptyCard() const { return emptyCard_; }
    DrawnButton* showAllButton() const { return showAll_; }
    /// The compact silent-tap permission banner while the store wants it, else none.
    SilentTapPermissionBanner* silentTapBanner() const { return silentTapBanner_; }
    MixerPopoverHeader* header() const { return header_; }
    MixerSectionHeader* sectionHeader() const { return sectionHeader_; }
    MixerBanner* engineBanner() const { return engineBanner_; }
    MixerBanner* appBanner() const { return appBanner_; }
    MixerBanner* pausedBanner() const { return pausedBanner_; }
    AdaptiveMicrophoneBar* microphoneBar() const { return micBar_; }
    MixerSoundMagicStrip* soundStrip() const { return strip_; }
    EQStatusControls* eqSection() const { return eqSection_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshMaster();
    void refreshList();
    /// Where the layout puts the list's top once the panel fits the content.
    int listTopInLayout() const;
    /// While the pointer is over the list, a section that comes or goes above it moves the list's
    /// top and not its rows: the list gives up or takes that much room at its top and scrolls by
    /// as much, so its bottom and the panel's height stay too, until the pointer leaves the
    /// popover or a section moves the list while the pointer is elsewhere.
    void keepRowsInPlace();
    /// Whether the pointer still lies over `widget` that the toolkit says it left, as under a
    /// menu opened from a row; the menu's closing is then watched, to see where the pointer went.
    bool stillUnderPointer(QWidget& widget);
    /// The list at its own height, scrolled back by what it was held by; whether it was held.
    bool releaseHeldRows();
    Qt::ScrollBarPolicy listScrollBarPolicy() const;
    void syncSilentTapBanner();
    /// The panel's fill, drawn in its opaque form: without a compositor nothing shows through it.
    QColor panelFill() const;
    /// The height the content wants at the fixed width of the current layout.
    int fittingHeight() const;

    EQStore& store_;
    ColorScheme scheme_ = ColorScheme::dark;
    bool reduceTransparency_ = false;
    HapticPlayer haptics_;
    QVBoxLayout* root_;
    MixerPopoverHeader* header_;
    SilentTapPermissionBanner* silentTapBanner_ = nullptr;
    MixerBanner* engineBanner_;
    MixerSectionHeader* sectionHeader_;
    MixerBanner* appBanner_;
    MixerBanner* pausedBanner_;
    QWidget* masterCard_;
    DrawnButton* masterMute_;
    MasterVolumeTrack* masterTrack_;
    TextLine* masterReadout_;
    RowBadgeView* masterBadge_;
    QScrollArea* list_;
    QWidget* listBody_;
    QVBoxLayout* listLayout_;
    QWidget* emptyCard_;
    TextLine* emptyText_;
    DrawnButton* showAll_;
    AdaptiveMicrophoneBar* micBar_;
    MixerSoundMagicStrip* strip_;
    QWidget* eqCard_;
    EQStatusControls* eqSection_;
    std::map<std::string, AppRowBase*> rows_;
    std::vector<std::string> order_;
    /// While the pointer is over the list (a held control keeps it there until its release), the
    /// rows keep their order; the store's comes in when it leaves or the popover opens again.
    bool pointerOverList_ = false;
    QPointer<QWidget> watchedMenu_;
    int listTop_ = -1;
    int rowsTopBefore_ = 0;
    int listHeight_ = 0;
    /// How far the list's top moved down while its rows were kept in place, and the room added
    /// above the rows where it moved up further than the list was scrolled.
    int heldShift_ = 0;
    int heldInset_ = 0;
    /// A scroll bar that comes with the list's held height would narrow the rows under the pointer.
    bool scrollBarHeldOff_ = false;
    bool listCompact_ = false;
    int lastFittingHeight_ = -1;
    /// What the spring follows: Quick EQ open, EQ active, microphone busy, the open tone tray.
    struct SpringKeys {
        bool quickEQ = false, eqActive = false, micBusy = false;
        std::optional<std::string> toneApp;
        bool operator==(const SpringKeys&) const = default;
    };
    SpringKeys springKeys_;
    QVariantAnimation* spring_ = nullptr;
    int springHeight_ = -1;
};

} // namespace tavrix
