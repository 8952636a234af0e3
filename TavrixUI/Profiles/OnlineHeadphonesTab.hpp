#pragma once
// The profile library's second tab: the suggestion banner for the output device that plays now,
// and the pane of the online index's results (or its loading, error or no-results state) with
// the detail of the selected headphone. It keeps no state of its own beyond caches of what it
// derives: it shows the view model and the store at each refresh and changes them through their
// operations. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryViewModel.hpp"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace tavrix {

class ApplyActionBar;
class EQStore;
class ProfileBandListView;
class ProfileLibraryView;
class ProfileTabPane;
class ReferenceProfilePreviewCurveView;
class DrawnButton;

class OnlineHeadphonesTab final : public QWidget {
    Q_OBJECT

public:
    /// Applies and imports through `library`, which it belongs to for its life.
    OnlineHeadphonesTab(ProfileLibraryView& library, EQStore& store, ProfileLibraryViewModel& vm);

    void refresh(const ThemePalette& pal);

    // For tests and the host's probes.
    ProfileTabPane* pane() const { return pane_; }
    QLineEdit* searchField() const;
    QListView* list() const;
    DrawnButton* chip(AutoEQSourceFilter filter) const;
    /// The main area's shown state.
    QWidget* mainArea() const;
    QWidget* errorView() const { return indexError_; }
    QWidget* loadingView() const { return indexLoading_; }
    QWidget* noResultsView() const;
    DrawnButton* retryButton() const { return indexRetry_; }
    DrawnButton* refreshButton() const { return refresh_; }
    QLabel* statusLabel() const { return statusText_; }
    PaintedBox* statusIcon() const { return statusIcon_; }
    PaletteColor statusIconColor() const { return statusIconColor_; }
    ApplyActionBar* applyBar() const { return applyBar_; }
    QLabel* detailTitle() const { return title_; }
    /// The right side's shown state: the prompt, or the detail's loading, error, loaded or empty state.
    QWidget* detailState() const;

private:
    QWidget* buildStatusRow(QWidget* parent);
    void buildIndexStates();
    QWidget* buildDetail(QWidget* parent);
    void refreshStatus(const ThemePalette& pal);
    void refreshDetail(const AutoEQCatalogEntry& chosen, const ThemePalette& pal);
    void quickSearch();
    const std::vector<AutoEQCatalogEntry>& currentResults();

    ProfileLibraryView& library_;
    EQStore& store_;
    ProfileLibraryViewModel& vm_;

    // The results for the text, chip and index they were searched with.
    struct ResultsKey {
        std::string text;
        AutoEQSourceFilter filter = AutoEQSourceFilter::all;
        const AutoEQSearchIndex* index = nullptr;
        bool operator==(const ResultsKey&) const = default;
    };
    std::optional<ResultsKey> resultsKey_;
    std::vector<AutoEQCatalogEntry> results_;

    PaintedBox* banner_ = nullptr;
    PaintedBox* bannerIcon_ = nullptr;
    QLabel* bannerText_ = nullptr;
    DrawnButton* quickSearch_ = nullptr;
    ProfileTabPane* pane_ = nullptr;
    DrawnButton* statusLoading_ = nullptr;
    PaintedBox* statusIcon_ = nullptr;
    PaletteColor statusIconColor_;
    QLabel* statusText_ = nullptr;
    DrawnButton* refresh_ = nullptr;
    QWidget* indexError_ = nullptr;
    PaintedBox* indexErrorIcon_ = nullptr;
    QLabel* indexErrorText_ = nullptr;
    DrawnButton* indexRetry_ = nullptr;
    DrawnButton* indexImport_ = nullptr;
    QWidget* indexLoading_ = nullptr;
    DrawnButton* indexLoadingSpinner_ = nullptr;
    QLabel* indexLoadingText_ = nullptr;
    QWidget* prompt_ = nullptr;
    PaintedBox* promptIcon_ = nullptr;
    QLabel* promptText_ = nullptr;
    QWidget* detail_ = nullptr;
    QLabel* title_ = nullptr;
    DrawnButton* sourceBadge_ = nullptr;
    QLabel* summary_ = nullptr;
    QStackedWidget* state_ = nullptr;
    QWidget* profileLoading_ = nullptr;
    DrawnButton* profileLoadingSpinner_ = nullptr;
    QLabel* profileLoadingText_ = nullptr;
    QWidget* profileError_ = nullptr;
    PaintedBox* profileErrorIcon_ = nullptr;
    QLabel* profileErrorText_ = nullptr;
    DrawnButton* profileRetry_ = nullptr;
    QWidget* profileLoaded_ = nullptr;
    ReferenceProfilePreviewCurveView* curve_ = nullptr;
    ProfileBandListView* bands_ = nullptr;
    QWidget* rule_ = nullptr;
    ApplyActionBar* applyBar_ = nullptr;
    QWidget* profileEmpty_ = nullptr;
};

} // namespace tavrix
