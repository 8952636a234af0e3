#pragma once
// The profile library: the editor's window-modal dialog of exactly 848 × 620 with a header
// (icon, title, count badge, subtitle, close), two tab pills, the reference or the online tab,
// a footer line and the drop highlight. It owns one view model for its life; showing it runs
// `prepareLibrary`, hiding it `teardownLibrary`. The close button, Escape, an apply, an import
// and a usable drop all dismiss it, which clears the store's `showProfileLibrary`. Files and
// text dropped on it go to the store's import. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Profiles/Model/ProfileDrop.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryViewModel.hpp"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QMimeData;
class QStackedWidget;

namespace tavrix {

class ApplyActionBar;
class EQStore;
class EQStoreBridge;

class ProfileBandListView;
class ProfileRowListModel;
class ReferenceProfilePreviewCurveView;
class ThemedButton;

/// The search row of a library tab: symbol, borderless field and clear button on a rounded box.
struct ProfileSearchRow {
    PaintedBox* box = nullptr;
    PaintedBox* icon = nullptr;
    QLineEdit* field = nullptr;
    ThemedButton* clear = nullptr;
};

class ProfileLibraryView final : public QDialog {
    Q_OBJECT

public:
    static constexpr int windowWidth = 848;
    static constexpr int windowHeight = 620;
    using ViewModelFactory = std::function<std::shared_ptr<ProfileLibraryViewModel>()>;

    /// A new view model from `makeViewModel`, else one with the default service.
    ProfileLibraryView(EQStore& store, QWidget* parent = nullptr, const ViewModelFactory& makeViewModel = nullptr);
    ~ProfileLibraryView() override;

    /// What every presentation uses to build its view model; none: the default service.
    static void setViewModelFactory(ViewModelFactory factory);
    static const ViewModelFactory& viewModelFactory();

    ProfileLibraryViewModel& viewModel() { return *vm_; }
    ThemePalette themePalette() const;
    void setColorScheme(ColorScheme scheme);

    /// The online tab, loading its index unless one with entries is shown.
    void openOnlineTab();
    /// Ends the presentation: clears the store's flag and hides the window.
    void dismiss();
    /// Hands the first usable item of a drop to the store's import; false refuses the drop.
    bool handleDrop(const QMimeData& data);

    // For tests and the host's probes.
    QLabel* countBadge() const { return badge_; }
    QLabel* subtitle() const { return subtitle_; }
    ThemedButton* closeButton() const { return close_; }
    ThemedButton* referencePill() const { return referencePill_; }
    ThemedButton* onlinePill() const { return onlinePill_; }
    QWidget* referenceTab() const;
    QWidget* onlineTab() const;
    QLineEdit* referenceSearchField() const { return refSearch_.field; }
    QLineEdit* onlineSearchField() const { return onlineSearch_.field; }
    QListView* referenceList() const { return refList_; }
    QListView* onlineList() const { return onlineList_; }
    /// The online main area's shown state.
    QWidget* onlineMainArea() const;
    QWidget* onlineErrorView() const { return onlineError_; }
    QWidget* onlineLoadingView() const { return onlineLoading_; }
    QWidget* onlineNoResultsView() const { return onlineNoResults_; }
    ThemedButton* onlineRetryButton() const { return indexRetry_; }
    ThemedButton* refreshButton() const { return refresh_; }
    QWidget* deviceBanner() const { return banner_; }
    ThemedButton* quickSearchButton() const { return quickSearch_; }
    QLabel* indexStatusLabel() const { return statusText_; }
    PaintedBox* indexStatusIcon() const { return statusIcon_; }
    PaletteColor indexStatusIconColor() const { return statusIconColor_; }
    QWidget* matchedDeviceCard() const { return matchedCard_; }
    ThemedButton* matchedApplyButton() const { return matchedApply_; }
    ThemedButton* referenceChip(ReferenceProfileCategoryFilter filter) const;
    ThemedButton* onlineChip(AutoEQSourceFilter filter) const;
    ApplyActionBar* referenceApplyBar() const { return refApplyBar_; }
    ApplyActionBar* onlineApplyBar() const { return onlineApplyBar_; }
    ThemedButton* importFileButton() const { return importFile_; }
    ThemedButton* importClipboardButton() const { return importClipboard_; }
    ThemedButton* onlineSearchButton() const { return onlineCTA_; }
    QLabel* referenceDetailTitle() const { return refTitle_; }
    QLabel* onlineDetailTitle() const { return onlineTitle_; }
    QWidget* onlineDetailState() const;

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
    QWidget* buildReferenceTab();
    QWidget* buildImporterCard();
    QWidget* buildOnlineTab();
    QWidget* buildOnlineDetail();
    void refresh();
    void refreshHeader(const ThemePalette& pal);
    void refreshReference(const ThemePalette& pal);
    void refreshOnline(const ThemePalette& pal);
    void dismissThenRun(std::function<void(EQStore&)> operation);
    void quickSearch();
    const std::vector<AutoEQCatalogEntry>& currentOnlineResults();
    const std::optional<EQPreset>& fetchedPreset();

    EQStore& store_;
    std::shared_ptr<ProfileLibraryViewModel> vm_;
    std::unique_ptr<EQStoreBridge> storeBridge_;
    std::unique_ptr<EQStoreBridge> modelBridge_;
    ColorScheme scheme_ = ColorScheme::light;
    bool refreshing_ = false;

    // The online results for the text, chip and index they were searched with.
    struct ResultsKey {
        std::string text;
        AutoEQSourceFilter filter = AutoEQSourceFilter::all;
        const AutoEQSearchIndex* index = nullptr;
        bool operator==(const ResultsKey&) const = default;
    };
    std::optional<ResultsKey> resultsKey_;
    std::vector<AutoEQCatalogEntry> results_;
    std::optional<std::string> presetOf_;
    std::optional<EQPreset> preset_;

    PaintedBox* iconTile_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* subtitle_ = nullptr;
    ThemedButton* close_ = nullptr;
    PaintedBox* tabBar_ = nullptr;
    ThemedButton* referencePill_ = nullptr;
    ThemedButton* onlinePill_ = nullptr;
    PaintedBox* pillDivider_ = nullptr;
    QWidget* separators_[2] = {};
    QStackedWidget* tabs_ = nullptr;
    PaintedBox* footerIcon_ = nullptr;
    QLabel* footerText_ = nullptr;
    QWidget* dropOverlay_ = nullptr;

    // Reference tab.
    PaintedBox* importerCard_ = nullptr;
    PaintedBox* importerTile_ = nullptr;
    QLabel* importerTitle_ = nullptr;
    QLabel* importerText_ = nullptr;
    ThemedButton* onlineCTA_ = nullptr;
    ThemedButton* importFile_ = nullptr;
    ThemedButton* importClipboard_ = nullptr;
    ThemedButton* autoEQLink_ = nullptr;
    ThemedButton* graphLink_ = nullptr;
    PaintedBox* matchedCard_ = nullptr;
    PaintedBox* matchedIcon_ = nullptr;
    QLabel* matchedText_ = nullptr;
    ThemedButton* matchedApply_ = nullptr;
    ProfileSearchRow refSearch_;
    std::vector<std::pair<ReferenceProfileCategoryFilter, ThemedButton*>> refChips_;
    QStackedWidget* refListArea_ = nullptr;
    QListView* refList_ = nullptr;
    ProfileRowListModel* refRows_ = nullptr;
    QWidget* refNoResults_ = nullptr;
    QWidget* refDividers_[2] = {};
    QStackedWidget* refRight_ = nullptr;
    QWidget* refDetail_ = nullptr;
    QLabel* refNoSelection_ = nullptr;
    QLabel* refTitle_ = nullptr;
    QLabel* refCategory_ = nullptr;
    QLabel* refSummary_ = nullptr;
    QLabel* refDescription_ = nullptr;
    ReferenceProfilePreviewCurveView* refCurve_ = nullptr;
    ProfileBandListView* refBands_ = nullptr;
    ApplyActionBar* refApplyBar_ = nullptr;

    // Online tab.
    PaintedBox* banner_ = nullptr;
    PaintedBox* bannerIcon_ = nullptr;
    QLabel* bannerText_ = nullptr;
    ThemedButton* quickSearch_ = nullptr;
    ProfileSearchRow onlineSearch_;
    std::vector<std::pair<AutoEQSourceFilter, ThemedButton*>> onlineChips_;
    ThemedButton* statusLoading_ = nullptr;
    PaintedBox* statusIcon_ = nullptr;
    PaletteColor statusIconColor_;
    QLabel* statusText_ = nullptr;
    ThemedButton* refresh_ = nullptr;
    QStackedWidget* onlineArea_ = nullptr;
    QWidget* onlineError_ = nullptr;
    PaintedBox* onlineErrorIcon_ = nullptr;
    QLabel* onlineErrorText_ = nullptr;
    ThemedButton* indexRetry_ = nullptr;
    ThemedButton* indexImport_ = nullptr;
    QWidget* onlineLoading_ = nullptr;
    ThemedButton* onlineLoadingSpinner_ = nullptr;
    QLabel* onlineLoadingText_ = nullptr;
    QListView* onlineList_ = nullptr;
    ProfileRowListModel* onlineRows_ = nullptr;
    QWidget* onlineNoResults_ = nullptr;
    QWidget* onlineDividers_[2] = {};
    QStackedWidget* onlineRight_ = nullptr;
    QWidget* onlinePrompt_ = nullptr;
    PaintedBox* onlinePromptIcon_ = nullptr;
    QLabel* onlinePromptText_ = nullptr;
    QWidget* onlineDetail_ = nullptr;
    QLabel* onlineTitle_ = nullptr;
    ThemedButton* onlineSourceBadge_ = nullptr;
    QLabel* onlineSummary_ = nullptr;
    QStackedWidget* onlineState_ = nullptr;
    QWidget* profileLoading_ = nullptr;
    ThemedButton* profileLoadingSpinner_ = nullptr;
    QLabel* profileLoadingText_ = nullptr;
    QWidget* profileError_ = nullptr;
    PaintedBox* profileErrorIcon_ = nullptr;
    QLabel* profileErrorText_ = nullptr;
    ThemedButton* profileRetry_ = nullptr;
    QWidget* profileLoaded_ = nullptr;
    ReferenceProfilePreviewCurveView* onlineCurve_ = nullptr;
    ProfileBandListView* onlineBands_ = nullptr;
    ApplyActionBar* onlineApplyBar_ = nullptr;
    QWidget* profileEmpty_ = nullptr;
    std::vector<QLabel*> noResultsTexts_;
    std::vector<PaintedBox*> noResultsIcons_;
};

} // namespace tavrix
