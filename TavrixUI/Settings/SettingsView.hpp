#pragma once
// The settings window's root view: the tab bar, a divider and the scroll area with the selected
// tab's cards over the window's surface. It serves the view model's scroll anchor after the main-queue
// hop and the first layout, and runs the reset and uninstall confirmations while their flags
// are set. The shell opens a tab and an anchor with an `OpenSection` notice and reads the tab on
// screen as its shown section. Main thread only.

#include "TavrixUI/Common/WindowRootView.hpp"
#include "TavrixUI/Settings/Model/SettingsViewModel.hpp"
#include "TavrixUI/Settings/SettingsKit.hpp"

#include <QPointer>

#include <map>
#include <memory>

class QScrollArea;
class QVariantAnimation;

namespace tavrix {

class EQStore;
class EQStoreBridge;
class SettingsPage;
class SettingsTabButton;
struct SettingsContext;
struct SettingsEnvironment;

class HotKeysViewModel;

class SettingsView final : public WindowRootView {
    Q_OBJECT

public:
    /// Scrolling to an anchor is animated over this long; tests set 0.
    static inline double scrollAnimationSeconds = 0.22;

    SettingsView(EQStore& store, std::shared_ptr<SettingsViewModel> vm, SettingsEnvironment& environment,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    void applyTheme(const WindowTheme& theme) override;
    /// Opens sections and ends a recording (the window closes, or the core asks).
    void receive(const WindowNotice& notice) override;
    /// The selected tab's wire text.
    std::optional<std::string> shownSection() const override;
    bool isRecordingHotKey() const override;
    QSize sizeHint() const override { return {644, 564}; }
    QSize minimumSizeHint() const override { return {600, 500}; }

    SettingsViewModel& viewModel() const { return *vm_; }
    HotKeysViewModel& hotKeys() const { return *hotKeys_; }
    QScrollArea* scrollArea() const { return scroll_; }
    /// The page of a tab; built when first needed.
    SettingsPage* page(SettingsTab tab);
    SettingsTabButton* tabButton(SettingsTab tab) const;
    const ThemePalette& look() const { return look_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopHotKeyRecording();
    void buildTabBar();
    void showSelectedTab();
    void viewModelChanged(const PublishedField& field);
    void scheduleRefresh();
    void refresh();
    void serveAnchor();
    void scrollToAnchor(const std::string& anchor);
    void presentPendingAlert();
    void rebuildPages();
    /// The page takes the viewport's width and the height its wrapped texts need.
    void fitPage();

    EQStore& store_;
    std::shared_ptr<SettingsViewModel> vm_;
    std::unique_ptr<HotKeysViewModel> hotKeys_;
    std::unique_ptr<SettingsContext> context_;
    ChangeNotifier::Token hotKeysToken_ = 0;
    SettingsEnvironment& env_;
    ThemePalette look_;
    std::unique_ptr<EQStoreBridge> bridge_;
    ChangeNotifier::Token vmToken_ = 0;
    QWidget* tabBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* pageHolder_ = nullptr;
    std::map<SettingsTab, SettingsTabButton*> buttons_;
    std::map<SettingsTab, SettingsPage*> pages_;
    std::optional<SettingsTab> shownTab_;
    AppLanguage builtLanguage_;
    QVariantAnimation* scrollAnimation_ = nullptr;
    bool refreshQueued_ = false;
    bool alertQueued_ = false;
    bool presentingAlert_ = false;
    std::shared_ptr<SettingsView*> lifetime_ = std::make_shared<SettingsView*>(this);
};

} // namespace tavrix
