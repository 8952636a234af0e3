#pragma once
// The profile library: the editor's window-modal dialog of exactly 848 × 620 with a header
// (icon, title, count badge, subtitle, close), two tab pills, the reference or the online tab
// (each a view of its own), a footer line and the drop highlight. It owns one view model for its
// life; showing it runs `prepareLibrary`, hiding it `teardownLibrary`. The close button, Escape,
// an apply, an import and a usable drop all dismiss it, which clears the store's
// `showProfileLibrary`. Files and text dropped on it go to the store's import. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Profiles/Model/ProfileDrop.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryViewModel.hpp"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QMimeData;
class QStackedWidget;

namespace tavrix {

class EQStore;
class EQStoreBridge;
class OnlineHeadphonesTab;
class ReferenceProfilesTab;
class DrawnButton;

class ProfileLibraryView final : public QDialog {
    Q_OBJECT

public:
    static constexpr int windowWidth = 848;
    static constexpr int windowHeight = 620;
    using ViewModelFactory = std::function<std::shared_ptr<ProfileLibraryViewModel>()>;

    /// A new view model from `makeViewModel`, else one with the default service.
    ProfileLibraryView(EQStore& store, QWidget* parent = nullptr, const ViewModelFactory& makeViewModel = nullptr);
    ~ProfileLibraryView() override;

    ProfileLibraryViewModel& viewModel() { return *vm_; }
    ThemePalette themePalette() const;
    void setColorScheme(ColorScheme scheme);

    /// The online tab, loading its index unless one with entries is shown.
    void openOnlineTab();
    /// Ends the presentation: clears the store's flag and hides the window.
    void dismiss();
    /// Hands the first usable item of a drop to the store's import; false refuses the drop.
    bool handleDrop(const QMimeData& data);

    /// Dismisses the window at once, then runs `operation` on the store on the next turn of the
    /// main queue, so that what it opens shows over the editor.
    void dismissThenRun(std::function<void(EQStore&)> operation);

    // For tests and the host's probes.
    QLabel* countBadge() const { return badge_; }
    QLabel* subtitle() const { return subtitle_; }
    DrawnButton* closeButton() const { return close_; }
    DrawnButton* referencePill() const { return referencePill_; }
    DrawnButton* onlinePill() const { return onlinePill_; }
    ReferenceProfilesTab* referenceTab() const { return referenceTab_; }
    OnlineHeadphonesTab* onlineTab() const { return onlineTab_; }

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildTabBar();
    QWidget* buildFooter();
    void refresh();
    void refreshHeader(const ThemePalette& pal);

    EQStore& store_;
    std::shared_ptr<ProfileLibraryViewModel> vm_;
    std::unique_ptr<EQStoreBridge> storeBridge_;
    std::unique_ptr<EQStoreBridge> modelBridge_;
    ColorScheme scheme_ = ColorScheme::light;
    bool refreshing_ = false;

    PaintedBox* iconTile_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* subtitle_ = nullptr;
    DrawnButton* close_ = nullptr;
    PaintedBox* tabBar_ = nullptr;
    DrawnButton* referencePill_ = nullptr;
    DrawnButton* onlinePill_ = nullptr;
    PaintedBox* pillDivider_ = nullptr;
    QWidget* separators_[2] = {};
    QStackedWidget* tabs_ = nullptr;
    ReferenceProfilesTab* referenceTab_ = nullptr;
    OnlineHeadphonesTab* onlineTab_ = nullptr;
    PaintedBox* footerIcon_ = nullptr;
    QLabel* footerText_ = nullptr;
    PaintedBox* dropOverlay_ = nullptr;
};

} // namespace tavrix
