#pragma once
// The onboarding window's content: a header (the two step capsules, the step text and the
// language pill), the page of the current step sliding in from its side, a divider and the
// footer (start at login and Continue on the welcome step; Back and Done on the permission
// step). It owns the window's model: the host's show notices configure it, becoming active
// brings the return from the privacy settings, and closing tears it down. Done and the
// headphone card's browse button end onboarding through the store and close the window.
// Main thread only.

#include "TavrixUI/Common/ThemedRootView.hpp"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QVariantAnimation;

namespace tavrix {

class EQStore;
class EQStoreBridge;
class LanguageMenuButton;
class OnboardingViewModel;
class PermissionPage;
class StepIndicator;
class DrawnButton;
class WelcomePage;
struct OnboardingProfileSource;

/// What the window does for the view when onboarding ends.
struct OnboardingWindowActions {
    /// Closes the onboarding window; with true the idle exit is scheduled.
    std::function<void(bool scheduleIdleExit)> closeWindow;
    /// Creates or raises the equalizer editor.
    std::function<void()> showEditor;
};

class OnboardingView final : public ThemedRootView {
    Q_OBJECT

public:
    static constexpr int viewWidth = 524;
    /// The page slide and the capsules' spring; tests set 0.
    static inline int transitionMilliseconds = 300;

    OnboardingView(EQStore& store, OnboardingWindowActions actions, QWidget* parent = nullptr);
    OnboardingView(EQStore& store, OnboardingWindowActions actions, const OnboardingProfileSource& profiles,
                   QWidget* parent = nullptr);
    ~OnboardingView() override;

    void receive(const WindowNotice& notice) override;
    void applyTheme(const WindowTheme& theme) override;
    QSize sizeHint() const override;

    OnboardingViewModel& model() { return *vm_; }
    StepIndicator* stepIndicator() const { return indicator_; }
    QLabel* stepText() const { return stepText_; }
    WelcomePage* welcomePage() const { return welcome_; }
    PermissionPage* permissionPage() const { return permission_; }
    DrawnButton* continueButton() const { return continue_; }
    DrawnButton* backButton() const { return back_; }
    DrawnButton* doneButton() const { return done_; }
    QCheckBox* startAtLogin() const { return startAtLogin_; }
    DrawnButton* approvalLink() const { return approval_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    /// Return presses the focused button as Space does, and otherwise the page's default one.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh() override;
    void refreshWhenShown();
    void stepChanged();
    void growWindowToFit();
    void placePages(double progress);
    void complete(bool openMixer);
    void openProfileLibrary();

    OnboardingWindowActions actions_;
    std::unique_ptr<OnboardingViewModel> vm_;
    std::unique_ptr<EQStoreBridge> storeBridge_;
    std::unique_ptr<EQStoreBridge> modelBridge_;
    bool shownOnce_ = false;
    /// A change came while hidden: the next show brings every part up to date.
    bool stale_ = false;
    int shownStep_ = -1;
    StepIndicator* indicator_;
    QLabel* stepText_;
    LanguageMenuButton* language_;
    QWidget* pageArea_;
    WelcomePage* welcome_;
    PermissionPage* permission_;
    QVariantAnimation* slide_;
    QWidget* divider_;
    QWidget* welcomeFooter_;
    QWidget* permissionFooter_;
    QCheckBox* startAtLogin_;
    DrawnButton* approval_;
    DrawnButton* continue_;
    DrawnButton* back_;
    DrawnButton* done_;
};

/// The two capsules of the header: the current step's is 28 wide, the other 14; the second is
/// grey on the welcome step. The widths spring to their new values.
class StepIndicator final : public QWidget {
public:
    explicit StepIndicator(QWidget* parent = nullptr);
    void setStep(int step, bool animated);
    void setPalette(const ThemePalette& palette);
    /// The capsules as drawn now.
    QRectF firstCapsule() const;
    QRectF secondCapsule() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemePalette palette_;
    int step_ = 0;
    double progress_ = 0;
    QVariantAnimation* spring_;
};

} // namespace tavrix
