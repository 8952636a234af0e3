/*
 * Shows the settings as a tab bar above a scroll area that holds one page at a time. A tab click
 * just sets the view model's selected tab; its notifier leads to showSelectedTab, which swaps the
 * page. Pages are built on first use and parked under a hidden holder while another is shown.
 * Store changes are gathered into one queued refresh, and alerts are queued as well. Queued calls
 * and subscriptions reach the view through a weak pointer, so they do nothing once it is gone.
 */
#include "TavrixUI/Settings/SettingsView.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/AdaptiveGlassNavBarContainer.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Settings/HotKeysSettingsSection.hpp"
#include "TavrixUI/Settings/Model/HotKeysViewModel.hpp"
#include "TavrixUI/Settings/QtKeyMonitor.hpp"
#include "TavrixUI/Settings/SettingsEnvironment.hpp"
#include "TavrixUI/Settings/SettingsPage.hpp"
#include "TavrixUI/Settings/SettingsTabButton.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tavrix {

namespace {

struct TabSpec {
    SettingsTab tab;
    const char* symbol;
    L10nKey title;
};

// The order here is the order of the buttons in the bar, and so of the arrow keys. A tab needs an
// entry to get a button.
constexpr TabSpec tabSpecs[] = {
    {SettingsTab::general, "gearshape.fill", L10nKey::settingsTabGeneral},
    {SettingsTab::audio, "waveform.circle.fill", L10nKey::settingsTabAudio},
    {SettingsTab::controls, "command.square.fill", L10nKey::settingsTabControls},
    {SettingsTab::appearance, "paintbrush.fill", L10nKey::settingsTabAppearance},
    {SettingsTab::updates, "checkmark.seal.fill", L10nKey::settingsTabUpdates},
};

/// The rounded strip behind the tab buttons.
class TabStrip final : public QWidget {
public:
    TabStrip(const ThemePalette& look, QWidget* parent = nullptr) : QWidget(parent), look_(look) {
    }

protected:
    // look_ refers to the view's own palette, so a repaint is enough to pick up new colours.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedCard(p, QRectF(rect()), 12, toQColor(look_.panelFill()),
                         toQColor(look_.panelStroke()), 0.85);
    }

private:
    const ThemePalette& look_;
};

} // namespace

SettingsView::SettingsView(EQStore& store, std::shared_ptr<SettingsViewModel> vm, SettingsEnvironment& environment,
                           QWidget* parent)
    : WindowRootView(parent), store_(store), vm_(std::move(vm)),
      hotKeys_(std::make_unique<HotKeysViewModel>(store, qtKeyMonitorInstaller(), environment.setClipboardText)),
      env_(environment), builtLanguage_(store.language()) {
    setObjectName("settingsView");
    // The widgets keep a reference to look_, so it is filled before the tab bar is made, and later
    // palettes are assigned into this same object.
    look_ = ThemePalette{colorSchemeOf(*this), store.themeMode(), false};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTabBar();
    column->addWidget(tabBar_);
    column->addWidget(new SettingsDivider(look_, 0.22, 0.38, this));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("settingsScroll");
    // Sized by fitPage: the area's own resizing gives wrapping texts less height than they need.
    scroll_->setWidgetResizable(false);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The controls take keyboard focus, not the area around them.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    // Lets eventFilter see viewport size changes, on which the page's width and height depend.
    scroll_->viewport()->installEventFilter(this);
    // Parent of the pages that are not in the scroll area. As it stays hidden, they stay hidden
    // too and still have an owner.
    pageHolder_ = new QWidget(this);
    pageHolder_->hide();

    bridge_ = std::make_unique<EQStoreBridge>(store_.notifier());
    connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { scheduleRefresh(); });
    // Locking fails once the view is destroyed, so a late callback finds nothing to call.
    std::weak_ptr<SettingsView*> weak = lifetime_;
    vmToken_ = vm_->notifier.subscribe([weak](const PublishedField& field) {
        if (auto self = weak.lock()) (*self)->viewModelChanged(field);
    });
    hotKeysToken_ = hotKeys_->notifier.subscribe([weak](const PublishedField&) {
        if (auto self = weak.lock()) (*self)->scheduleRefresh();
    });
    showSelectedTab();
}

// The pages are deleted here and not left to Qt's parent-child cleanup, which would run after the
// members are gone, while the pages' closures still refer to the context, the hot key model and
// the palette. The shown page is taken out of the scroll area first.
SettingsView::~SettingsView() {
    stopHotKeyRecording();
    hotKeys_->notifier.unsubscribe(hotKeysToken_);
    vm_->notifier.unsubscribe(vmToken_);
    if (scroll_->widget()) scroll_->takeWidget();
    for (auto& [tab, page] : pages_) delete page;
}

std::optional<std::string> SettingsView::shownSection() const { return std::string(id(vm_->selectedTab())); }

bool SettingsView::isRecordingHotKey() const { return hotKeys_->isRecording(); }

void SettingsView::stopHotKeyRecording() {
    hotKeys_->stopRecording();
    hotKeys_->clearConflictWarning();
}

void SettingsView::hideEvent(QHideEvent* event) {
    WindowRootView::hideEvent(event);
    // Off screen, no key reaches the recorder, and a warning would greet the next opening.
    stopHotKeyRecording();
}

void SettingsView::changeEvent(QEvent* event) {
    WindowRootView::changeEvent(event);
    // Desktops may not report every layout switch: activation counts as one too.
    if (event->type() == QEvent::KeyboardLayoutChange || event->type() == QEvent::ActivationChange)
        hotKeys_->keyboardLayoutDidChange();
}

void SettingsView::receive(const WindowNotice& notice) {
    if (const auto* open = std::get_if<WindowNotice::OpenSection>(&notice.value)) {
        const std::optional<SettingsTab> tab = json::fromRaw<SettingsTab>(open->section);
        const bool hasAnchor = open->anchor && !open->anchor->empty();
        // An unknown section name keeps the current tab, and an empty anchor counts as none.
        vm_->open(tab.value_or(vm_->selectedTab()), hasAnchor ? open->anchor : std::nullopt);
    } else if (std::holds_alternative<WindowNotice::StopHotKeyRecording>(notice.value)) {
        stopHotKeyRecording();
    }
}

void SettingsView::buildTabBar() {
    auto* strip = new TabStrip(look_);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    for (const TabSpec& spec : tabSpecs) {
        // The tiles must be direct children of the strip: their arrow key handling looks for
        // neighbours there.
        auto* button = new SettingsTabButton(look_, spec.symbol, QString::fromStdString(L10n::tr(spec.title, store_.language())), strip);
        button->setObjectName(QString::fromLatin1("tab:") + QString::fromUtf8(id(spec.tab).data(), qsizetype(id(spec.tab).size())));
        // The highlight is not set here. It follows from showSelectedTab, so a tab chosen by other
        // means lights up the same way.
        connect(button, &QAbstractButton::clicked, this, [this, tab = spec.tab] { vm_->selectedTab.set(tab); });
        // Equal stretch lets the tiles share the spare width evenly.
        row->addWidget(button, 1);
        buttons_[spec.tab] = button;
    }
    auto* bar = new AdaptiveGlassNavBarContainer(look_, 6, strip, this);
    tabBar_ = new QWidget(this);
    auto* padded = new QVBoxLayout(tabBar_);
    padded->setContentsMargins(16, 12, 16, 10);
    padded->addWidget(bar);
}

SettingsTabButton* SettingsView::tabButton(SettingsTab tab) const {
    auto it = buttons_.find(tab);
    return it == buttons_.end() ? nullptr : it->second;
}

// Returns the kept page or builds it on first request. A new page is parked under the hidden
// holder and refreshed once, since its builder leaves the current values to the refreshers.
SettingsPage* SettingsView::page(SettingsTab tab) {
    if (auto it = pages_.find(tab); it != pages_.end()) return it->second;
    // The tabs' closures keep the context: it lives as long as the view.
    if (!context_) context_ = std::make_unique<SettingsContext>(SettingsContext{store_, *vm_, env_, look_, this});
    const SettingsContext& context = *context_;
    SettingsPage* made = nullptr;
    switch (tab) {
    case SettingsTab::general: made = makeGeneralTab(context); break;
    case SettingsTab::audio: made = makeAudioTab(context); break;
    case SettingsTab::controls:
        made = makeControlsTab(context, *hotKeys_);
        made->setPadded(true);
        break;
    case SettingsTab::appearance: made = makeAppearanceTab(context); break;
    case SettingsTab::updates: made = makeUpdatesTab(context); break;
    }
    made->setParent(pageHolder_);
    made->refresh();
    pages_[tab] = made;
    return made;
}

void SettingsView::showSelectedTab() {
    const SettingsTab tab = vm_->selectedTab();
    // Done before the early return, so the highlights are right even when the page stays.
    for (auto& [t, button] : buttons_) button->setSelected(t == tab);
    // rebuildPages clears shownTab_ to get past this test with the tab unchanged.
    if (shownTab_ == tab && scroll_->widget()) return;
    // QScrollArea deletes the widget it holds when given another, so the old page is taken out
    // first; pages_ still points to it.
    if (QWidget* current = scroll_->takeWidget()) {
        current->setParent(pageHolder_);
        if (auto* left = qobject_cast<SettingsPage*>(current); left && left->onShown) left->onShown(false);
    }
    SettingsPage* next = page(tab);
    next->refresh();
    scroll_->setWidget(next);
    // The area fills what it holds; the cards sit on the window's surface.
    next->setAutoFillBackground(false);
    // Installing the same filter again on a later visit does not make it run twice.
    next->installEventFilter(this);
    // Needs the page inside the scroll area, because it reads the page and the viewport from
    // there.
    fitPage();
    // Needed because a scroll area that is already visible does not show a newly set widget by
    // itself.
    next->show();
    if (next->onShown) next->onShown(true);
    shownTab_ = tab;
}

// Fields are told apart by address, so the comparisons hold for this view model's own members and
// not for equal values elsewhere.
void SettingsView::viewModelChanged(const PublishedField& field) {
    if (&field == &vm_->selectedTab) showSelectedTab();
    else if (&field == &vm_->pendingScrollAnchor) serveAnchor();
    else if (&field == &vm_->copiedUpdateCommand) scheduleRefresh();
    else if (&field == &vm_->showLegalSheet && vm_->showLegalSheet()) {
        // The sheet may be dismissed after the view is gone, hence the weak pointer. With no
        // presenter set, the flag is lowered at once, so the request does not stay pending.
        std::weak_ptr<SettingsView*> weak = lifetime_;
        auto dismiss = [weak] {
            if (auto self = weak.lock()) (*self)->vm_->showLegalSheet.set(false);
        };
        if (env_.presentLegalSheet) env_.presentLegalSheet(this, look_.reduceTransparency, dismiss);
        else dismiss();
    }
    else if (&field == &vm_->showResetConfirm || &field == &vm_->showUninstallStep1 ||
             &field == &vm_->showUninstallStep2) {
        // The three flags share one queued call, so several changes before it runs lead to one
        // pass. Queuing also keeps the dialog from opening inside the notifier's callback.
        if (alertQueued_) return;
        alertQueued_ = true;
        std::weak_ptr<SettingsView*> weak = lifetime_;
        dispatch::Queue::main().async([weak] {
            if (auto self = weak.lock()) (*self)->presentPendingAlert();
        });
    }
}

// Asks for one raised flag at a time: reset, then the first uninstall step, then the second. A
// change made while a dialog is open may queue another call, which presentingAlert_ turns away;
// the check at the end picks up what is still raised. A flag that stays set after its resolve call
// is therefore asked again. Without a confirm handler the flags are left as they are.
void SettingsView::presentPendingAlert() {
    alertQueued_ = false;
    if (presentingAlert_ || !env_.confirm) return;
    auto text = [this](L10nKey key) { return QString::fromStdString(L10n::tr(key, store_.language())); };
    presentingAlert_ = true;
    if (vm_->showResetConfirm()) {
        const bool ok = env_.confirm(this, {text(L10nKey::settingsResetConfirmTitle), text(L10nKey::settingsResetConfirmMessage),
                                            text(L10nKey::cancelButton), text(L10nKey::resetButton)});
        vm_->resolveResetConfirm(ok, store_);
    } else if (vm_->showUninstallStep1()) {
        const bool ok = env_.confirm(this, {text(L10nKey::settingsUninstallConfirmTitle),
                                            text(L10nKey::settingsUninstallConfirmMessage), text(L10nKey::cancelButton),
                                            text(L10nKey::onboardingContinueButton)});
        vm_->resolveUninstallStep1(ok);
    } else if (vm_->showUninstallStep2()) {
        const bool ok = env_.confirm(this, {text(L10nKey::settingsUninstallFinalTitle),
                                            text(L10nKey::settingsUninstallFinalMessage), text(L10nKey::cancelButton),
                                            text(L10nKey::settingsUninstallProceedButton)});
        vm_->resolveUninstallStep2(ok, store_);
    }
    presentingAlert_ = false;
    // The final uninstall step follows as soon as the first closes.
    if (vm_->showResetConfirm() || vm_->showUninstallStep1() || vm_->showUninstallStep2()) presentPendingAlert();
}

// Ten store changes before the queue runs cause one refresh, not ten.
void SettingsView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    std::weak_ptr<SettingsView*> weak = lifetime_;
    dispatch::Queue::main().async([weak] {
        if (auto self = weak.lock()) (*self)->refresh();
    });
}

void SettingsView::refresh() {
    // Cleared before the work, so a change made during the refresh can queue the next one.
    refreshQueued_ = false;
    // Page texts are set when a page is built, so another language calls for new pages.
    if (store_.language() != builtLanguage_) return rebuildPages();
    // Just the theme mode can differ here; scheme and transparency are carried over from look_,
    // which applyTheme updates.
    const ThemePalette palette{look_.scheme, store_.themeMode(), look_.reduceTransparency};
    if (!(palette.scheme == look_.scheme && palette.themeMode == look_.themeMode)) {
        look_ = palette;
        refreshSettingsLook(*this);
    }
    // The parked pages are left alone, as showSelectedTab refreshes a page when it comes back.
    if (shownTab_) page(*shownTab_)->refresh();
}

// Drops the built pages and shows the selected tab anew, at the same scroll position. The tab
// buttons stay and get new titles.
void SettingsView::rebuildPages() {
    builtLanguage_ = store_.language();
    const int offset = scroll_->verticalScrollBar()->value();
    if (QWidget* current = scroll_->takeWidget()) current->setParent(pageHolder_);
    for (auto& [tab, page] : pages_) page->deleteLater();
    pages_.clear();
    for (const TabSpec& spec : tabSpecs)
        buttons_[spec.tab]->setTitle(QString::fromStdString(L10n::tr(spec.title, store_.language())));
    shownTab_.reset();
    showSelectedTab();
    // Restored last: the new page must have its size before the bar's range can hold the old
    // offset, and a value beyond that range is clamped.
    scroll_->verticalScrollBar()->setValue(offset);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    // The page's hints reach the viewport as a layout request, since the viewport has no layout.
    const bool viewportResized = watched == scroll_->viewport() &&
                                 (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest);
    const bool pageRelaid = watched == scroll_->widget() && event->type() == QEvent::LayoutRequest;
    if (viewportResized || pageRelaid) fitPage();
    // The filter just observes; the events still reach their widgets.
    return WindowRootView::eventFilter(watched, event);
}

// Gives the page the viewport's width and the largest of three heights: what its layout wants at
// that width, the layout's minimum and the viewport. A page wanting 400 in a viewport of 600
// becomes 600 high and fills it; one wanting 900 stays 900 and scrolls.
void SettingsView::fitPage() {
    QWidget* page = scroll_->widget();
    if (!page || !page->layout()) return;
    const int width = scroll_->viewport()->width();
    QLayout* l = page->layout();
    // Brings the layout up to date before its heights are read.
    l->activate();
    int height = l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
    height = std::max({height, l->totalMinimumSize().height(), scroll_->viewport()->height()});
    // Resizing only on a difference avoids needless layout rounds, as this runs from layout
    // events.
    if (page->size() != QSize(width, height)) page->resize(width, height);
}

// Takes the scheme, mode and transparency flag together, and updates the parked pages as well as
// the shown one.
void SettingsView::applyTheme(const WindowTheme& theme) {
    look_ = ThemePalette{theme.systemScheme(), theme.mode, theme.reduceTransparency};
    // The glass row reads the reduce-transparency flag of the theme.
    for (auto& [tab, page] : pages_) page->refresh();
    refreshSettingsLook(*this);
    for (auto& [tab, page] : pages_) refreshSettingsLook(*page);
}

void SettingsView::showEvent(QShowEvent* event) {
    WindowRootView::showEvent(event);
    serveAnchor();
}

void SettingsView::serveAnchor() {
    // Returns before taking the anchor, so one that arrives while the view is hidden stays pending
    // for showEvent.
    if (!isVisible()) return;
    const std::optional<std::string> anchor = vm_->takePendingScrollAnchor();
    if (!anchor) return;
    std::weak_ptr<SettingsView*> weak = lifetime_;
    // Queued so that the change that brought the anchor can finish before the scrolling starts.
    dispatch::Queue::main().async([weak, anchor = *anchor] {
        if (auto self = weak.lock()) (*self)->scrollToAnchor(anchor);
    });
}

void SettingsView::scrollToAnchor(const std::string& anchor) {
    QWidget* content = scroll_->widget();
    if (!content) return;
    // An anchor is the object name of a widget on the shown page, such as "updatesHint" on the
    // updates tab. An unknown name leaves the position as it is.
    QWidget* target = content->findChild<QWidget*>(QString::fromStdString(anchor));
    if (!target) return;
    // The first layout may still be pending when the window has only just been shown, and
    // wrapping texts settle their heights over more than one pass.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QLayout* l = layout()) l->activate();
        fitPage();
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    // A target near the end cannot reach the top: at 900 with a bar maximum of 700, the page
    // scrolls to 700.
    const int targetY = std::min(target->mapTo(content, QPoint(0, 0)).y(), bar->maximum());
    // A duration of zero or less jumps straight to the target.
    if (scrollAnimationSeconds <= 0) {
        bar->setValue(targetY);
        return;
    }
    // Created once and reused, so the value connection is made a single time.
    if (!scrollAnimation_) {
        scrollAnimation_ = new QVariantAnimation(this);
        scrollAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
        connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
                [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    }
    // A request during a running scroll stops it and goes on from the position reached so far.
    scrollAnimation_->stop();
    scrollAnimation_->setDuration(int(scrollAnimationSeconds * 1000));
    scrollAnimation_->setStartValue(bar->value());
    scrollAnimation_->setEndValue(targetY);
    scrollAnimation_->start();
}

} // namespace tavrix
