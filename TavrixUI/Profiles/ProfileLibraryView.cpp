/*
 * Builds the dialog's widgets once, without text or colours, and lets refresh() fill them from the
 * store and the view model. A click on a pill or a drag over the window only writes view model
 * state; the two bridges connect change reports from the store and the view model to refresh(),
 * which reads that state back into the widgets. Showing and hiding the window prepare and tear
 * down the view model, and the close button, Escape and an accepted drop all go through dismiss().
 * A drop is judged first, then the dialog goes away, then the store imports.
 */
#include "TavrixUI/Profiles/ProfileLibraryView.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/KeyboardFocusRing.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryTexts.hpp"
#include "TavrixUI/Profiles/OnlineHeadphonesTab.hpp"
#include "TavrixUI/Profiles/ProfileLibraryPieces.hpp"
#include "TavrixUI/Profiles/ReferenceProfilesTab.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QDragEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace tavrix {

using namespace ProfileLibraryPieces;

// The order matters: vm_ has to exist before the tabs, which take a reference to it, and every
// widget has to exist before the closing refresh(), which dereferences them without null checks.
ProfileLibraryView::ProfileLibraryView(EQStore& store, QWidget* parent, const ViewModelFactory& makeViewModel)
    : QDialog(parent), store_(store) {
    installAccessibleControls();
    KeyboardFocusRing::install();
    if (makeViewModel) vm_ = makeViewModel();
    // Reached both when no factory was given and when the factory returned null, so vm_ is set
    // from here on.
    if (!vm_)
        vm_ = ProfileLibraryViewModel::make(ProfileLibraryViewModel::defaultService(),
                                            dispatch::Queue("com.tavrix.ui.profile-library"));
    setObjectName("profileLibrary");
    setWindowTitle(QString::fromStdString(txt(L10nKey::autoEQLibraryTitle, store_)));
    setWindowModality(Qt::WindowModal);
    setFixedSize(windowWidth, windowHeight);
    setAcceptDrops(true);
    // The scheme is read from the parent once; later changes have to arrive through
    // setColorScheme(). Without a parent it stays at the light default.
    if (parent) scheme_ = colorSchemeOf(*parent);

    auto* stack = column(this, 0);
    stack->addWidget(buildHeader());
    stack->addWidget(buildTabBar());
    separators_[0] = divider(this, false);
    stack->addWidget(separators_[0]);
    tabs_ = new QStackedWidget(this);
    referenceTab_ = new ReferenceProfilesTab(*this, store_, *vm_);
    onlineTab_ = new OnlineHeadphonesTab(*this, store_, *vm_);
    // The order of these two calls fixes the page numbers that refresh() uses: 0 for the reference
    // tab, 1 for the online tab.
    tabs_->addWidget(referenceTab_);
    tabs_->addWidget(onlineTab_);
    stack->addWidget(tabs_, 1);
    separators_[1] = divider(this, false);
    stack->addWidget(separators_[1]);
    stack->addWidget(buildFooter());

    dropOverlay_ = new PaintedBox(this);
    // The overlay covers the whole window when shown, so it has to let mouse events through to the
    // controls beneath it.
    dropOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropOverlay_->setGeometry(rect());

    storeBridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    modelBridge_ = std::make_unique<EQStoreBridge>(vm_->notifier);
    QObject::connect(storeBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    QObject::connect(modelBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

// The tabs are child widgets and are deleted by the base class destructor, after this body has run
// and vm_ has been released, so their destructors can't count on the view model.
ProfileLibraryView::~ProfileLibraryView() {
    // The lists' models go with the view; nothing may refresh into them meanwhile.
    modelBridge_.reset();
    storeBridge_.reset();
}

ThemePalette ProfileLibraryView::themePalette() const { return {scheme_, store_.themeMode(), false}; }

// Stores the scheme and repaints through refresh(), since the painters hold colours computed from
// the previous palette.
void ProfileLibraryView::setColorScheme(ColorScheme scheme) {
    scheme_ = scheme;
    refresh();
}

// Creates the header's widgets and keeps pointers to them; their text, fonts and colours come from
// refreshHeader(), so a language or theme change needs no rebuild.
QWidget* ProfileLibraryView::buildHeader() {
    auto* header = new QWidget(this);
    auto* l = row(header, 10, QMargins(16, 12, 16, 8));
    iconTile_ = new PaintedBox(header);
    iconTile_->setFixedSize(32, 32);
    l->addWidget(iconTile_, 0, Qt::AlignVCenter);
    auto* block = new QWidget(header);
    auto* b = column(block, 1.5);
    auto* titleLine = new QWidget(block);
    auto* t = row(titleLine, 6);
    title_ = label(titleLine);
    badge_ = label(titleLine);
    badge_->setObjectName("libraryCountBadge");
    badge_->setContentsMargins(6, 1, 6, 1);
    t->addWidget(title_);
    t->addWidget(badge_);
    t->addStretch(1);
    subtitle_ = label(block);
    b->addWidget(titleLine);
    b->addWidget(subtitle_);
    // The text block takes all the spare width, which keeps the icon at the leading edge and the
    // close button at the trailing one.
    l->addWidget(block, 1);
    close_ = new DrawnButton(header);
    close_->setObjectName("libraryClose");
    close_->setFixedSize(24, 24);
    l->addWidget(close_, 0, Qt::AlignVCenter);
    QObject::connect(close_, &QAbstractButton::clicked, this, [this] { dismiss(); });
    return header;
}

QWidget* ProfileLibraryView::buildTabBar() {
    auto* holder = new QWidget(this);
    auto* h = row(holder, 0, QMargins(16, 0, 16, 10));
    tabBar_ = new PaintedBox(holder);
    auto* l = row(tabBar_, 5, QMargins(4, 4, 4, 4));
    referencePill_ = new DrawnButton(tabBar_);
    referencePill_->setObjectName("referencePill");
    onlinePill_ = new DrawnButton(tabBar_);
    onlinePill_->setObjectName("onlinePill");
    for (DrawnButton* pill : {referencePill_, onlinePill_}) {
        pill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The pills can be reached with the Tab key, but a mouse click doesn't move the focus to
        // them.
        pill->setFocusPolicy(Qt::TabFocus);
        // Makes Qt send the HoverEnter and HoverLeave events that eventFilter() waits for; without
        // it the hover look might not follow the pointer.
        pill->setAttribute(Qt::WA_Hover);
        pill->installEventFilter(this);
    }
    pillDivider_ = new PaintedBox(tabBar_);
    pillDivider_->setFixedSize(1, 22);
    // Both pills have stretch 1 and an expanding width, so they share what the 1-pixel divider and
    // the spacing leave, whatever their captions.
    l->addWidget(referencePill_, 1);
    l->addWidget(pillDivider_, 0, Qt::AlignVCenter);
    l->addWidget(onlinePill_, 1);
    h->addWidget(tabBar_);
    // This pill only switches the tab, while the online pill goes through openOnlineTab(), because
    // that tab also has an index to load.
    QObject::connect(referencePill_, &QAbstractButton::clicked, this,
                     [this] { vm_->activeTab.set(ProfileLibraryTab::referenceProfiles); });
    QObject::connect(onlinePill_, &QAbstractButton::clicked, this, [this] { openOnlineTab(); });
    return holder;
}

QWidget* ProfileLibraryView::buildFooter() {
    auto* footer = new QWidget(this);
    auto* l = row(footer, 6, QMargins(14, 7, 14, 7));
    footerIcon_ = symbolBox(footer, 10);
    footerText_ = label(footer, true);
    footerText_->setMaximumHeight(30);
    l->addWidget(footerIcon_, 0, Qt::AlignVCenter);
    l->addWidget(footerText_, 1);
    return footer;
}

// Doesn't turn the page itself: refresh() reads activeTab and picks the page. The tab is set
// before the load starts, so the online tab is already the active one while its index loads.
void ProfileLibraryView::openOnlineTab() {
    vm_->activeTab.set(ProfileLibraryTab::onlineHeadphones);
    vm_->loadOnlineIndex(false, store_.language());
}

// Hides the window without deleting it, so the same view can be shown again. Hiding a visible
// window also leads to hideEvent(), which tears the library down.
void ProfileLibraryView::dismiss() {
    store_.closeProfileLibrary();
    hide();
}

void ProfileLibraryView::dismissThenRun(std::function<void(EQStore&)> operation) {
    dismiss();
    // The block captures a weak handle to the store and nothing of this view, so the dialog may be
    // deleted before it runs. If the store is gone by then, the operation is dropped.
    dispatch::Queue::main().async([weak = store_.weakHandle(), operation = std::move(operation)] {
        if (auto store = weak.lock()) operation(**store);
    });
}

// QDialog calls this for Escape and when a visible dialog is closed by its window controls. The
// base version isn't called, so the store's flag is cleared on these paths too, and no rejected()
// signal is sent.
void ProfileLibraryView::reject() { dismiss(); }

void ProfileLibraryView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Only a show made by the program prepares the library, and hideEvent() applies the
    // same test, so the two calls stay paired.
    if (!event->spontaneous()) vm_->prepareLibrary(store_);
}

void ProfileLibraryView::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) vm_->teardownLibrary();
}

void ProfileLibraryView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A dialog of its own has no window material behind it: the opaque fill stands in.
    const ThemePalette pal = themePalette();
    p.fillRect(rect(), toQColor(ThemePalette{pal.scheme, pal.themeMode, true}.windowFill()));
    // Painted over the opaque base, so any transparency in this fill blends with that base and not
    // with what lies behind the window.
    p.fillRect(rect(), toQColor(pal.windowFill()));
}

void ProfileLibraryView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The overlay is in no layout, so nothing else keeps it at the window's size.
    dropOverlay_->setGeometry(rect());
}

bool ProfileLibraryView::eventFilter(QObject* watched, QEvent* event) {
    // The pill's colours depend on underMouse(), which is read only in refreshHeader(), so
    // entering or leaving a pill needs a refresh. The event is still passed on, and the button
    // handles it as usual.
    if ((watched == referencePill_ || watched == onlinePill_) &&
        (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave))
        refresh();
    return QDialog::eventFilter(watched, event);
}

namespace {

// Looks only at which kinds of data are offered, not at their content, so a drag can be accepted
// here and its drop still be refused by chooseDrop().
bool carriesUsableKind(const QMimeData& data) { return data.hasUrls() || data.hasText(); }

// Qt hands one item with URLs and text: each URL is an item offering a file URL, then the
// text is one more item.
std::vector<DropProvider> providersOf(const QMimeData& data) {
    std::vector<DropProvider> providers;
    // The URL stays fully encoded: a file named "my eq.txt" arrives with "%20" for the space, so
    // the string is a URL and not yet a path. Two files dropped together with text give three
    // providers, with the text last.
    for (const QUrl& url : data.urls())
        providers.push_back(DropProvider{url.toString(QUrl::FullyEncoded).toStdString(), std::nullopt});
    if (data.hasText()) providers.push_back(DropProvider{std::nullopt, data.text().toStdString()});
    return providers;
}

} // namespace

bool ProfileLibraryView::handleDrop(const QMimeData& data) {
    const DropOutcome outcome = chooseDrop(providersOf(data));
    // A refused drop leaves the dialog open and the store untouched.
    if (std::holds_alternative<DropRefused>(outcome)) return false;
    if (const auto* file = std::get_if<DropImportFile>(&outcome)) {
        // The dialog is dismissed before the import starts, so whatever the import shows isn't
        // behind a window-modal dialog.
        dismiss();
        store_.importPresetFile(file->path);
    } else if (const auto* text = std::get_if<DropImportText>(&outcome)) {
        dismiss();
        store_.importPresetText(text->text, std::nullopt);
    }
    return true;
}

void ProfileLibraryView::dragEnterEvent(QDragEnterEvent* event) {
    // Returning without accepting tells Qt that this window isn't a target for the drag, so the
    // highlight isn't switched on either.
    if (!event->mimeData() || !carriesUsableKind(*event->mimeData())) return;
    event->acceptProposedAction();
    vm_->isDropTargeted.set(true);
}

void ProfileLibraryView::dragLeaveEvent(QDragLeaveEvent*) { vm_->isDropTargeted.set(false); }

void ProfileLibraryView::dropEvent(QDropEvent* event) {
    // A drop ends the drag without a leave event, so the highlight has to be cleared here, whether
    // the drop is then taken or refused.
    vm_->isDropTargeted.set(false);
    if (event->mimeData() && handleDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Styles everything outside the two tabs: header, pills, separators, footer and drop overlay. It
// can run often, since it only updates existing widgets.
void ProfileLibraryView::refreshHeader(const ThemePalette& pal) {
    const bool online = vm_->activeTab() == ProfileLibraryTab::onlineHeadphones;
    const PaletteColor tint = online ? pal.accentViolet() : pal.accentBlue();
    const AppLanguage lang = store_.language();
    // The painters run later, when Qt repaints, so they capture colours and flags by value; a
    // reference to pal or a local would be dangling by then.
    iconTile_->paint = [tint, online](QPainter& p, const QRectF& r) {
        QPainterPath tile;
        tile.addRoundedRect(r, 9, 9);
        p.fillPath(tile, toQColor(tint.opacity(0.18)));
        SymbolCatalog::paint(p, QRectF(r.center().x() - 7.5, r.center().y() - 7.5, 15, 15),
                             online ? "headphones.circle.fill" : "waveform.and.magnifyingglass", toQColor(tint));
    };
    iconTile_->update();
    setText(*title_, txt(L10nKey::autoEQLibraryTitle, store_));
    styleLabel(*title_, pal.adaptiveInk(0.06, 0.075, 0.105), uiFont(14, QFont::Bold));
    const std::optional<LibraryCountBadge> badge = libraryCountBadge(*vm_, lang);
    // With no count to show, the badge is hidden and its old text stays in place unseen; the text
    // is replaced before the badge is shown again with a new count.
    badge_->setVisible(badge.has_value());
    if (badge) {
        const PaletteColor color = badge->onlineTint ? pal.accentViolet() : pal.accentBlue();
        setText(*badge_, badge->text);
        badge_->setFont(uiMonoFont(10, QFont::Bold));
        badge_->setStyleSheet(QString("color: %1; background: %2; border-radius: 7px;").arg(cssColor(color), cssColor(color.opacity(0.16))));
    }
    setText(*subtitle_, librarySubtitle(*vm_, lang));
    styleLabel(*subtitle_, pal.mutedInk(), uiFont(10.5));
    close_->setLook(symbolButton("xmark.circle.fill", 16, pal.mutedInk(), 4));
    setAccessibleNameIfChanged(*close_, QString::fromStdString(L10n::tr(L10nKey::menuClose, lang)));

    const PaletteColor barFill = pal.panelFill(), barStroke = pal.panelStroke();
    tabBar_->paint = [barFill, barStroke](QPainter& p, const QRectF& r) { paintCard(p, r, 10, barFill, barStroke, 0.85); };
    tabBar_->update();
    const bool dark = !pal.isLightAppearance();
    const PaletteColor dividerColor = pal.panelStroke().opacity(dark ? 0.95 : 0.85);
    pillDivider_->paint = [dividerColor](QPainter& p, const QRectF& r) { p.fillRect(r.adjusted(0, 2, 0, -2), toQColor(dividerColor)); };
    pillDivider_->update();
    // Captures by reference, which holds because it is called only within this method and is never
    // stored.
    auto pill = [&](DrawnButton& b, const char* symbol, const std::string& text, PaletteColor pillTint, bool selected) {
        ButtonLook look;
        look.symbol = symbol;
        look.symbolSize = 11.5;
        look.text = qs(text);
        look.font = uiFont(11.5, selected ? QFont::Bold : QFont::Medium);
        look.spacing = 6;
        look.padH = 10;
        look.padV = 6.5;
        look.cornerRadius = 7.5;
        look.strokeWidth = 0.85;
        look.minimumScale = 0.84;
        const PaletteColor strong = pal.adaptiveInk(0.06, 0.075, 0.105);
        // Selection is tested before hover, so the pointer doesn't change the look of the active
        // pill.
        if (selected) {
            look.ink = strong;
            look.fill = pillTint.opacity(dark ? 0.19 : 0.14);
            look.stroke = pillTint.opacity(0.42);
        } else if (b.underMouse()) {
            look.ink = pal.primaryInk();
            look.fill = pal.controlFill().opacity(0.85);
            look.stroke = pal.controlStroke().opacity(0.75);
        } else {
            look.ink = pal.mutedInk();
            look.fill = pal.controlFill().opacity(0);
            look.stroke = PaletteColor::clear();
        }
        b.setLook(look);
    };
    pill(*referencePill_, "laptopcomputer", txt(L10nKey::profileTabReferenceTitle, store_), pal.accentBlue(), !online);
    pill(*onlinePill_, "headphones.circle.fill", onlinePillTitle(*vm_, lang), pal.accentViolet(), online);

    paintDivider(separators_[0], pal);
    paintDivider(separators_[1], pal);
    setSymbol(*footerIcon_, online ? "checkmark.shield" : "info.circle", pal.mutedInk());
    setText(*footerText_, txt(online ? L10nKey::autoEQOnlineAttributionFooter : L10nKey::profileHonestDisclaimer, store_));
    styleLabel(*footerText_, pal.mutedInk(), uiFont(9.5));

    const PaletteColor blue = pal.accentBlue();
    PaintedBox* overlay = dropOverlay_;
    overlay->paint = [blue](QPainter& p, const QRectF& r) {
        // In a window of 848 × 620 the highlight covers 836 × 608, which leaves its outline clear
        // of the edges.
        const QRectF area = r.adjusted(6, 6, -6, -6);
        QPainterPath shape;
        shape.addRoundedRect(area, 12, 12);
        p.fillPath(shape, toQColor(blue.opacity(0.08)));
        QPen pen(toQColor(blue), 2);
        // Qt measures dash patterns in pen widths, so with the pen of 2 this gives dashes of 7 and
        // gaps of 5; a change of width scales both.
        pen.setDashPattern({3.5, 2.5});
        p.strokePath(shape, pen);
    };
    overlay->setVisible(vm_->isDropTargeted());
    // Raised above its siblings each time, so the highlight is drawn over the tabs.
    overlay->raise();
    overlay->update();
}

void ProfileLibraryView::refresh() {
    // A call that arrives while a refresh is running returns at once and isn't queued, which stops
    // a change made during the refresh from recursing into it.
    if (refreshing_) return;
    refreshing_ = true;
    const ThemePalette pal = themePalette();
    refreshHeader(pal);
    const bool online = vm_->activeTab() == ProfileLibraryTab::onlineHeadphones;
    tabs_->setCurrentIndex(online ? 1 : 0);
    // Only the tab on show is refreshed. The other one may be out of date until it is selected,
    // and the refresh that follows the switch brings it up to date.
    if (online)
        onlineTab_->refresh(pal);
    else
        referenceTab_->refresh(pal);
    update();
    // Has to be reached on every path: an early return added above would leave the flag set and
    // block all later refreshes.
    refreshing_ = false;
}

} // namespace tavrix
