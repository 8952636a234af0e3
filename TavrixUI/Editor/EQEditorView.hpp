#pragma once
// The editor window's root view. It stacks, top to bottom: the header bar, the banners that are
// present (absent ones take no space), the response graph, the processing card and the band
// inspector dock; and it presents the delete-preset confirmation while the store asks for it.
// Everything shown comes from the store; the only state of its own is the window's
// `EQEditorLocalState`. Main thread only.

#include "TavrixShared/Protocol/SettingsTab.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/WindowRootView.hpp"
#include "TavrixUI/Editor/Model/DeletePresetConfirmation.hpp"
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"
#include "TavrixUI/Editor/Model/EditorBanners.hpp"
#include "TavrixUI/Store/PresetFileParser.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFontMetrics;
class QHBoxLayout;
class QMessageBox;
class QPushButton;
class QString;
class QVBoxLayout;

namespace tavrix {

class SavePresetSheet;
class ImportSheet;

class BandInspectorDock;
class CompareGroup;
class EditorHeaderBar;
class EQStore;
class EQStoreBridge;
class NumericEntryPresenter;
class PeakMeterBarView;
class ProfileLibraryView;
class ProcessingCard;
class AcousticTestBenchPlayer;
class ResponseGraphView;

class EQEditorView final : public WindowRootView {
    Q_OBJECT

public:
    static constexpr int minimumContentWidth = 860;
    static constexpr int minimumContentHeight = 580;
    static constexpr int graphMaximumHeight = 360;

    explicit EQEditorView(EQStore& store, QWidget* parent = nullptr);
    ~EQEditorView() override;

    /// The host's callbacks: open the mixer, the settings on a tab, the automatic scenes; an
    /// unset one leaves out the control that would call it.
    void setHostCallbacks(std::function<void()> onOpenMixer, std::function<void(SettingsTab)> onOpenSettings,
                          std::function<void()> onOpenAutoScenes);

    /// The store's test bench player, played from the processing card's control.
    void setTestBench(std::shared_ptr<AcousticTestBenchPlayer> player);

    void applyTheme(const WindowTheme& theme) override;
    ThemePalette palette() const;
    EQEditorLocalState& localState() { return local_; }
    HapticPlayer& haptics() { return haptics_; }

    EditorHeaderBar* header() const { return header_; }
    CompareGroup* compareGroup() const { return compare_; }
    ResponseGraphView* graph() const { return graph_; }
    ProcessingCard* processingCard() const { return card_; }
    PeakMeterBarView* meter() const;
    BandInspectorDock* dock() const { return dock_; }
    NumericEntryPresenter& numericEntry() const { return *numericEntry_; }
    /// The sections as they are stacked now, top to bottom.
    std::vector<QWidget*> sections() const;

    /// The delete confirmation while it is open, with its two buttons.
    QMessageBox* deleteAlert() const { return alert_; }
    /// The save-as-new-preset sheet while it is open.
    SavePresetSheet* saveSheet() const { return saveSheet_; }
    /// The import confirmation while a parsed import waits.
    ImportSheet* importSheet() const { return importSheet_; }
    QPushButton* deleteAlertCancelButton() const { return alertCancel_; }
    /// The most of a title bar's width the preset's name takes in the alert's title.
    static constexpr int deleteAlertTitleNameWidth = 240;
    /// The width of an alert whose title bar shows `title` whole.
    static int deleteAlertTitleWidth(const QFontMetrics& metrics, const QString& title);
    QPushButton* deleteAlertDeleteButton() const { return alertDelete_; }
    /// The profile library while the store asks for it.
    ProfileLibraryView* profileLibrary() const { return library_; }

    QSize sizeHint() const override { return {940, 660}; }
    QSize minimumSizeHint() const override { return {minimumContentWidth, minimumContentHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    /// Puts the focus chain of the window's controls in the order a person reads them.
    void orderFocusChain();
    void orderFocusChainLater();
    void refresh();
    void rebuildBanners(const EditorSections& sections);
    /// The height the banners take in the column, with the spacing after them.
    int bannerRoom() const;
    /// `edgeBefore`: the banners' lower edge on the screen before the change; `graphSpare`: what
    /// the graph's height was above its least.
    void fitWindowToBanners(int roomBefore, int edgeBefore, int graphSpare);
    void giveGraphItsRoom(const BannerRoomTaken& taken);
    /// Raises the host window's least height by what it draws above the content (its menu bar).
    void keepContentMinimumInWindow();
    void addSilentTapBanner();
    void followSelectionWithFocus();
    void syncDeleteAlert();
    void closeDeleteAlert();
    void syncProfileLibrary();
    void syncSaveSheet();
    void syncImportSheet();

    EQStore& store_;
    EQEditorLocalState local_;
    HapticPlayer haptics_;
    WindowTheme theme_;
    AppThemeMode paintedTheme_ = AppThemeMode::system;
    std::unique_ptr<EQStoreBridge> bridge_;
    std::unique_ptr<EQStoreBridge> localBridge_;
    NumericEntryPresenter* numericEntry_;
    EditorSections sections_;
    bool sectionsBuilt_ = false;
    bool focusChainOrderPending_ = false;
    /// Where the banners' room came from and has not gone back to.
    BannerRoomTaken taken_;
    std::optional<UUID> focusFollowedSelection_;
    QVBoxLayout* column_;
    EditorHeaderBar* header_;
    CompareGroup* compare_;
    QVBoxLayout* banners_;
    ResponseGraphView* graph_;
    ProcessingCard* card_;
    BandInspectorDock* dock_;
    DeletePresetConfirmation deleteConfirmation_;
    QMessageBox* alert_ = nullptr;
    SavePresetSheet* saveSheet_ = nullptr;
    ImportSheet* importSheet_ = nullptr;
    /// The result the open import sheet shows.
    std::optional<AutoEQImportResult> shownImport_;
    QPushButton* alertCancel_ = nullptr;
    QPushButton* alertDelete_ = nullptr;
    ProfileLibraryView* library_ = nullptr;
};

} // namespace tavrix
