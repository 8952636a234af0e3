/*
 * Builds the onboarding window's content, slides between its two pages and keeps the window tall
 * enough for them. Clicks and window notices go to the view model or the store; their change
 * signals come back through two bridges to refreshWhenShown, which runs refresh or puts it off
 * while the view is hidden. refresh rereads everything and notices a new step by comparing it with
 * shownStep_, so no click handler moves a page itself. The pages have no layout of their own
 * around them: placePages sets their geometry from the slide's progress, and growWindowToFit then
 * adjusts the window.
 */
#include "TavrixUI/Onboarding/OnboardingView.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/LanguageMenuButton.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Onboarding/Model/OnboardingViewModel.hpp"
#include "TavrixUI/Onboarding/OnboardingStyle.hpp"
#include "TavrixUI/Onboarding/PermissionPage.hpp"
#include "TavrixUI/Onboarding/WelcomePage.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

/// Holds both pages and is as tall as the one shown.
class PageArea final : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* shown = nullptr;
    std::function<void()> onResize;
    /// The shown page's height changed after it was placed.
    std::function<void()> onPageHeightChanged;

    bool hasHeightForWidth() const override { return true; }
    // Only the shown page counts, so the other one, even while it slides out, never holds the
    // window taller. With no page yet the height is 0.
    int heightForWidth(int w) const override {
        if (!shown) return 0;
        return shown->hasHeightForWidth() ? shown->heightForWidth(w) : shown->sizeHint().height();
    }
    // The 44 is the 22 margin on each side of the page box in the constructor; the two must change
    // together.
    QSize sizeHint() const override { return {OnboardingView::viewWidth - 44, heightForWidth(OnboardingView::viewWidth - 44)}; }

    /// A page whose content changed its height asks to be placed again.
    void watch(QWidget* page) { page->installEventFilter(this); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize) onResize();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The area has no layout, so nothing else would react when a page's content asks for a new
        // height. Requests from the hidden page are passed over; it is measured again when it is
        // shown.
        if (event->type() == QEvent::LayoutRequest && watched == shown) {
            updateGeometry();
            if (onResize) onResize();
            if (onPageHeightChanged) onPageHeightChanged();
        }
        // Passes the event on, since the page's own layout still needs it.
        return QWidget::eventFilter(watched, event);
    }
};

// Fades a page through a graphics effect that exists only while it is partly transparent. At full
// opacity the effect is removed, which also deletes it, so a resting page is painted directly.
// During a slide the same effect is reused for each tick.
void setPageOpacity(QWidget* page, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    if (opacity >= 1) {
        if (effect) page->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

// The step indicator.

StepIndicator::StepIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName("stepIndicator");
    // Long capsule, gap and short capsule make 48. The two widths always add up to 42, so the size
    // holds at any progress.
    setFixedSize(28 + 6 + 14, 5);
    spring_ = new QVariantAnimation(this);
    // This curve runs past its end before settling, so progress_ can exceed 1 for a moment: at 1.1
    // the capsules are 12.6 and 29.4 wide, still 42 together.
    spring_->setEasingCurve(QEasingCurve::OutBack);
    QObject::connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
}

void StepIndicator::setStep(int step, bool animated) {
    // The same step is ignored only when the spring is at rest.
    if (step == step_ && !spring_->state()) return;
    step_ = step;
    const double target = step == 1 ? 1 : 0;
    spring_->stop();
    if (!animated || OnboardingView::transitionMilliseconds <= 0) {
        progress_ = target;
        update();
        return;
    }
    spring_->setDuration(int(OnboardingView::transitionMilliseconds * 0.93));
    // Starting from the current progress lets a quick Back turn the capsules round where they are,
    // without a jump.
    spring_->setStartValue(progress_);
    spring_->setEndValue(target);
    spring_->start();
}

void StepIndicator::setPalette(const ThemePalette& palette) {
    palette_ = palette;
    update();
}

QRectF StepIndicator::firstCapsule() const { return {0, 0, 28 - 14 * progress_, 5}; }

// Starts 6 after the first capsule's end. At progress 0.5 the first is 21 wide and this one runs
// from 27 to 48.
QRectF StepIndicator::secondCapsule() const {
    const double first = 28 - 14 * progress_;
    return {first + 6, 0, 14 + 14 * progress_, 5};
}

void StepIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(palette_.accentBlue()));
    p.drawRoundedRect(firstCapsule(), 2.5, 2.5);
    // The colour follows the step, not the progress, so it changes at once while the width still
    // moves.
    p.setBrush(toQColor(step_ == 1 ? palette_.accentBlue() : palette_.controlStroke()));
    p.drawRoundedRect(secondCapsule(), 2.5, 2.5);
}

// The view.

OnboardingView::OnboardingView(EQStore& store, OnboardingWindowActions actions, QWidget* parent)
    : OnboardingView(store, std::move(actions), OnboardingProfileSource::shared(), parent) {}

// The model starts on the welcome step outside recovery; the Shown notice brings the real values.
// modelBridge_ takes the notifier from vm_, so vm_ has to be declared ahead of it in the class.
OnboardingView::OnboardingView(EQStore& store, OnboardingWindowActions actions,
                               const OnboardingProfileSource& profiles, QWidget* parent)
    : ThemedRootView(store, parent), actions_(std::move(actions)),
      vm_(std::make_unique<OnboardingViewModel>(store, 0, false, profiles)),
      storeBridge_(std::make_unique<EQStoreBridge>(store.notifier())),
      modelBridge_(std::make_unique<EQStoreBridge>(vm_->notifier)) {
    setObjectName("onboardingView");
    setFixedWidth(viewWidth);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(22, 16, 22, 12);
    header->setSpacing(10);
    indicator_ = new StepIndicator(this);
    header->addWidget(indicator_, 0, Qt::AlignVCenter);
    stepText_ = new QLabel(this);
    stepText_->setObjectName("stepText");
    header->addWidget(stepText_);
    header->addStretch(1);
    language_ = new LanguageMenuButton(store_, false, true, 26, 9, this);
    language_->setObjectName("languagePill");
    header->addWidget(language_);
    root->addLayout(header);

    auto* area = new PageArea(this);
    area->setObjectName("pageArea");
    QSizePolicy areaPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    areaPolicy.setHeightForWidth(true);
    area->setSizePolicy(areaPolicy);
    // Both pages are children of the area and are placed by hand, so they can overlap its edges
    // while sliding.
    welcome_ = new WelcomePage(store_, area);
    permission_ = new PermissionPage(store_, *vm_, [this] { openProfileLibrary(); }, area);
    area->watch(welcome_);
    area->watch(permission_);
    // A resize during a slide keeps its progress; at rest the pages are placed as finished. slide_
    // is created further down, so the area must not be resized before that.
    area->onResize = [this] { placePages(slide_->state() == QAbstractAnimation::Running ? slide_->currentValue().toDouble() : 1); };
    // A page's actions wrap once it knows its width, after the refresh that sized the window.
    area->onPageHeightChanged = [this] { growWindowToFit(); };
    pageArea_ = area;
    auto* pageBox = new QHBoxLayout;
    pageBox->setContentsMargins(22, 0, 22, 0);
    pageBox->addWidget(pageArea_);
    root->addLayout(pageBox);
    slide_ = new QVariantAnimation(this);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { placePages(v.toDouble()); });

    root->addSpacing(12);
    divider_ = new PaintedBox(this);
    divider_->setFixedHeight(1);
    root->addWidget(divider_);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(22, 14, 22, 14);
    footer->setSpacing(12);
    welcomeFooter_ = new QWidget(this);
    auto* wf = new QHBoxLayout(welcomeFooter_);
    wf->setContentsMargins(0, 0, 0, 0);
    wf->setSpacing(8);
    startAtLogin_ = new QCheckBox(welcomeFooter_);
    startAtLogin_->setObjectName("startAtLogin");
    approval_ = new DrawnButton(welcomeFooter_);
    approval_->setObjectName("approvalLink");
    continue_ = new DrawnButton(welcomeFooter_);
    continue_->setObjectName("continueButton");
    wf->addWidget(startAtLogin_);
    wf->addWidget(approval_);
    wf->addStretch(1);
    wf->addWidget(continue_);
    permissionFooter_ = new QWidget(this);
    auto* pf = new QHBoxLayout(permissionFooter_);
    pf->setContentsMargins(0, 0, 0, 0);
    pf->setSpacing(12);
    back_ = new DrawnButton(permissionFooter_);
    back_->setObjectName("backButton");
    done_ = new DrawnButton(permissionFooter_);
    done_->setObjectName("doneButton");
    for (DrawnButton* b : {continue_, back_, done_}) b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pf->addWidget(back_);
    pf->addStretch(1);
    pf->addWidget(done_);
    footer->addWidget(welcomeFooter_, 1);
    footer->addWidget(permissionFooter_, 1);
    root->addLayout(footer);

    QObject::connect(continue_, &QAbstractButton::clicked, this, [this] { vm_->goToPermissionStep(); });
    QObject::connect(back_, &QAbstractButton::clicked, this, [this] { vm_->goBack(); });
    // Follows the same rule as OnboardingDoneLook::openMixer, read at the click because configure
    // can change the mode while the window is open.
    QObject::connect(done_, &QAbstractButton::clicked, this, [this] { complete(!vm_->isRecoveryMode()); });
    QObject::connect(startAtLogin_, &QCheckBox::toggled, this, [this](bool on) {
        // Writes only a real change, so a toggle that matches the store doesn't set the login item
        // again.
        if (on != store_.launchAtLoginEnabled()) store_.setLaunchAtLoginEnabled(on);
    });
    QObject::connect(approval_, &QAbstractButton::clicked, this,
                     [this] { store_.openLoginItemsSettings(); });
    QObject::connect(storeBridge_.get(), &EQStoreBridge::changed, this, [this] { refreshWhenShown(); });
    QObject::connect(modelBridge_.get(), &EQStoreBridge::changed, this, [this] { refreshWhenShown(); });
    // Fills in all texts and places the first page, without a slide because no step has been shown
    // yet.
    refresh();
}

// Defined here, where the types held by the unique pointers are complete.
OnboardingView::~OnboardingView() = default;

// Picks the reaction by the notice's type at compile time; a kind without a branch is ignored.
void OnboardingView::receive(const WindowNotice& notice) {
    std::visit(
        [this](const auto& n) {
            using N = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<N, WindowNotice::Shown>) {
                // The first showing is the window coming on screen: on the permission step that is
                // the first probe's trigger, as a later request's configure is.
                vm_->configure(n.initialStep, n.isRecovery);
                // The model allows one automatic probe, so this call after configure can't play a
                // second chime.
                if (!shownOnce_ && vm_->step() == 1) vm_->triggerInitialPermissionProbeIfNeeded();
                shownOnce_ = true;
            }
            if constexpr (std::is_same_v<N, WindowNotice::ApplicationBecameActive>) vm_->handleAppDidBecomeActive();
            if constexpr (std::is_same_v<N, WindowNotice::Closing>) vm_->tearDown();
        },
        notice.value);
}

void OnboardingView::applyTheme(const WindowTheme& theme) {
    theme_ = theme;
    refreshWhenShown();
}

// A closed window's view would restyle every label on each store change, a drag's every
// step among them: it catches up once, when shown again. Before its first showing it follows
// at once, so the window is laid out from its final texts.
void OnboardingView::refreshWhenShown() {
    // Many changes while hidden leave a single flag, and showEvent settles them with one refresh.
    if (!isVisible() && shownOnce_) {
        stale_ = true;
        return;
    }
    stale_ = false;
    refresh();
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier, so that one is masked out; Shift or
    // Ctrl with Return goes to the base class.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget* focus = focusWidget();
        // A focused button wins, and a check box is one too, so Return toggles Start at login when
        // it has the focus. Any other focus falls to Continue or Done, depending on the visible
        // footer.
        auto* target = qobject_cast<QAbstractButton*>(focus && isAncestorOf(focus) ? focus : nullptr);
        if (!target) target = welcomeFooter_->isVisible() ? continue_ : done_;
        // A hidden or disabled target leaves the key to the base class.
        if (target->isVisible() && target->isEnabled()) {
            target->click();
            return;
        }
    }
    ThemedRootView::keyPressEvent(event);
}

void OnboardingView::showEvent(QShowEvent* event) {
    ThemedRootView::showEvent(event);
    // The view already counts as visible inside its show event, so this refreshes instead of
    // marking it stale again.
    if (stale_) refreshWhenShown();
    // Keys reach the page, and Return its default button, before anything was clicked.
    if (QWidget* w = window(); w && !w->focusWidget()) setFocus(Qt::OtherFocusReason);
}

// The wrapped texts make the height depend on the width, so it is asked for at the fixed view
// width.
QSize OnboardingView::sizeHint() const { return {viewWidth, layout()->totalHeightForWidth(viewWidth)}; }

void OnboardingView::complete(bool openMixer) {
    store_.completeOnboarding(openMixer);
    if (actions_.closeWindow) actions_.closeWindow(true);
}

// Ends onboarding without opening the mixer, closes this window and brings up the editor before
// the store is asked for the library. Callbacks that weren't given are skipped.
void OnboardingView::openProfileLibrary() {
    store_.completeOnboarding(false);
    if (actions_.closeWindow) actions_.closeWindow(false);
    if (actions_.showEditor) actions_.showEditor();
    store_.openProfileLibrary();
}

// Starts the move to the model's step. The very first call, with shownStep_ still negative, and a
// transition time of 0 both place the pages at once.
void OnboardingView::stepChanged() {
    const int step = vm_->step();
    const bool first = shownStep_ < 0;
    shownStep_ = step;
    // Set before updateGeometry and placePages, since the area's height is taken from this page.
    static_cast<PageArea*>(pageArea_)->shown = step == 0 ? static_cast<QWidget*>(welcome_) : permission_;
    indicator_->setStep(step, !first);
    pageArea_->updateGeometry();
    if (first || transitionMilliseconds <= 0) {
        slide_->stop();
        placePages(1);
        return;
    }
    slide_->stop();
    slide_->setDuration(transitionMilliseconds);
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    slide_->start();
}

// Places both pages for a progress from 0 to 1. In an area 400 wide, going forward at 0.25, the
// permission page sits at 300 with opacity 0.25 and the welcome page at -100 with 0.75. Their
// offsets always differ by the width, apart from rounding, so they move edge to edge.
void OnboardingView::placePages(double progress) {
    const int w = pageArea_->width();
    const bool forward = vm_->step() == 1;
    QWidget* incoming = forward ? static_cast<QWidget*>(permission_) : welcome_;
    QWidget* outgoing = forward ? static_cast<QWidget*>(welcome_) : permission_;
    // Forward, the welcome page leaves to the leading side and the permission page comes in from
    // the trailing one; Back is the reverse.
    const int sign = forward ? 1 : -1;
    const int h = pageArea_->heightForWidth(w);
    incoming->setGeometry(int(std::lround(sign * w * (1 - progress))), 0, w, h);
    incoming->setVisible(true);
    setPageOpacity(incoming, progress);
    if (progress >= 1) {
        outgoing->setVisible(false);
        // Drops the fade from the hidden page, so that it carries no leftover opacity.
        setPageOpacity(outgoing, 1);
    } else {
        // The leaving page keeps its own height, so its content isn't squeezed into that of the
        // arriving one.
        const int oh = outgoing->hasHeightForWidth() ? outgoing->heightForWidth(w) : outgoing->height();
        outgoing->setGeometry(int(std::lround(-sign * w * progress)), 0, w, oh);
        outgoing->setVisible(true);
        setPageOpacity(outgoing, 1 - progress);
    }
}

// Brings every part in line with the store and the model, and can be called at any time. A changed
// step comes first, because the page heights used at the end depend on which page is shown.
void OnboardingView::refresh() {
    const ThemePalette pal = themePalette();
    if (vm_->step() != shownStep_) stepChanged();
    indicator_->setPalette(pal);
    // Steps count from 0 in the model and from 1 in the text, so the permission step reads as 2.
    stepText_->setText(QString::fromStdString(
        formatLocalized(L10nKey::onboardingStepIndicator, store_.language(), int64_t(vm_->step() + 1))));
    styleLabel(*stepText_, pal.mutedInk(), uiFont(10.5, QFont::DemiBold));
    welcome_->refresh(pal);
    permission_->refresh(pal);
    const bool dark = !pal.isLightAppearance();
    // Captures by value, since the box paints later, when these locals are gone. The line's
    // opacity comes to 0.1 on dark and 0.175 on light.
    static_cast<PaintedBox*>(divider_)->paint = [pal, dark](QPainter& p, const QRectF& r) {
        p.fillRect(r, toQColor(pal.primaryInk().opacity(0.5 * (dark ? 0.2 : 0.35))));
    };
    divider_->update();

    const bool onWelcome = vm_->step() == 0;
    welcomeFooter_->setVisible(onWelcome);
    permissionFooter_->setVisible(!onWelcome);

    {
        // Without the blocker, setChecked would emit toggled and run the handler meant for the
        // user's clicks.
        const QSignalBlocker block(startAtLogin_);
        startAtLogin_->setChecked(store_.launchAtLoginEnabled());
    }
    startAtLogin_->setText(onboardingText(store_, "onboardingStartAtLogin"));
    styleCheckBox(*startAtLogin_, pal, uiFont(11.5, QFont::Medium), 12);
    ButtonLook approval =
        ButtonLook::labelled(onboardingText(store_, "launchAtLoginRequiresApproval"),
                                   uiFont(10, QFont::DemiBold))
            .padded(2, 2);
    approval.font.setUnderline(true);
    approval.ink = pal.accentOrange();
    approval_->setLook(approval);
    // Appears only while the system still waits for the user to approve the login item.
    approval_->setVisible(store_.launchAtLoginStatus() == LoginItemStatus::requiresApproval);

    ButtonLook cont = ButtonLook::labelled(onboardingText(store_, "onboardingContinueButton"),
                                                       uiFont(12, QFont::DemiBold))
                                .padded(16, 7, 9)
                                .accented(pal, pal.accentBlue());
    cont.trailingSymbol = "arrow.right";
    cont.trailingSymbolSize = 10.5;
    cont.spacing = 5;
    continue_->setLook(cont);

    back_->setLook(ButtonLook::labelled("chevron.left", 10,
                                              onboardingText(store_, "onboardingBackButton"),
                                              uiFont(11.5, QFont::Medium))
                       .padded(12, 6.5, 8)
                       .raised(pal, 0.8));
    // Recovery offers no way back to the welcome page.
    back_->setVisible(!vm_->isRecoveryMode());

    const OnboardingDoneLook doneLook = OnboardingDoneLook::of(vm_->isRecoveryMode(), store_.audioPermissionProbeStatus());
    ButtonLook done =
        ButtonLook::labelled(doneLook.showsCheckmark ? "checkmark.circle.fill" : "", 11.5,
                                   onboardingText(store_, doneLook.textKey), uiFont(12, QFont::DemiBold))
            .padded(16, 7, 9)
            .accented(pal, toneColor(doneLook.fill, pal));
    done.spacing = 6;
    done_->setLook(done);

    pageArea_->updateGeometry();
    updateGeometry();
    // A running slide places the pages on its own ticks; placing them as finished here would cut
    // it short.
    if (slide_->state() != QAbstractAnimation::Running) placePages(1);
    // Comes last, when texts and visible footers are settled and the needed height is final.
    growWindowToFit();
    update();
}

// Makes the window taller when the content needs it and never shorter, so going back to a lower
// page leaves its height alone.
void OnboardingView::growWindowToFit() {
    // The window takes the view's ideal height: a card that appears makes it taller.
    layout()->invalidate();
    const int needed = sizeHint().height();
    QWidget* w = window();
    // Nothing to do without a separate window around the view, before the view has a height, or
    // when the content already fits.
    if (!w || w == this || height() <= 0 || needed <= height()) return;
    // Adds only what is lacking, so whatever the window holds besides the view keeps its room: a
    // view of 500 that needs 540 in a window of 528 gives 568.
    const int grown = w->height() + needed - height();
    // The window is not resizable by the user: its fixed height moves with the content.
    if (w->minimumHeight() == w->maximumHeight())
        w->setFixedHeight(grown);
    else
        w->resize(w->width(), grown);
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
    WindowRootView::resizeEvent(event);
    // The pages aren't in a layout, so a new size has to be passed to them here, at the slide's
    // present progress.
    placePages(slide_->state() == QAbstractAnimation::Running ? slide_->currentValue().toDouble() : 1);
}

} // namespace tavrix
