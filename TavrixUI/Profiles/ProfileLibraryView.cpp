#include "TavrixUI/Profiles/ProfileLibraryView.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/KeyboardFocusRing.hpp"
#include "TavrixShared/Model/FilterType.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/L10n.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/Model/ReferenceProfileSymbol.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/ThemedButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Profiles/ApplyActionBar.hpp"
#include "TavrixUI/Profiles/Model/ApplyActionBarContent.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryTexts.hpp"
#include "TavrixUI/Profiles/ProfileBandListView.hpp"
#include "TavrixUI/Profiles/ProfileRowList.hpp"
#include "TavrixUI/Profiles/ReferenceProfilePreviewCurveView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>

namespace tavrix {

namespace {

ProfileLibraryView::ViewModelFactory& factorySlot() {
    static ProfileLibraryView::ViewModelFactory factory;
    return factory;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string txt(L10nKey key, const EQStore& store) { return L10n::tr(key, store.language()); }

QHBoxLayout* row(QWidget* owner, double spacing, QMargins margins = {}) {
    auto* l = new QHBoxLayout(owner);
    l->setSpacing(int(spacing));
    l->setContentsMargins(margins);
    return l;
}

QVBoxLayout* column(QWidget* owner, double spacing, QMargins margins = {}) {
    auto* l = new QVBoxLayout(owner);
    l->setSpacing(int(spacing));
    l->setContentsMargins(margins);
    return l;
}

PaintedBox* symbolBox(QWidget* parent, double size) {
    auto* box = new PaintedBox(parent);
    box->setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

void setSymbol(PaintedBox& box, std::string symbol, PaletteColor color) {
    box.paint = [symbol = std::move(symbol), color](QPainter& p, const QRectF& r) {
        SymbolCatalog::paint(p, r, symbol, toQColor(color));
    };
    box.update();
}

QLabel* label(QWidget* parent, bool wrap = false) {
    auto* l = new QLabel(parent);
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    return l;
}

void setText(QLabel& l, const std::string& text) {
    const QString q = qs(text);
    if (l.text() != q) l.setText(q);
}

QWidget* divider(QWidget* parent, bool vertical) {
    auto* d = new PaintedBox(parent);
    if (vertical)
        d->setFixedWidth(1);
    else
        d->setFixedHeight(1);
    return d;
}

void paintDivider(QWidget* w, const ThemePalette& pal) {
    auto* box = static_cast<PaintedBox*>(w);
    const PaletteColor color = pal.panelStroke().opacity(pal.isLightAppearance() ? 0.4 : 0.25);
    box->paint = [color](QPainter& p, const QRectF& r) { p.fillRect(r, toQColor(color)); };
    box->update();
}

// The platform's symbol set lacks a few of the names; these stand in for them.
std::string standIn(std::string_view symbol) {
    if (symbol == "magnifyingglass" || symbol == "magnifyingglass.circle") return "search";
    if (symbol == "doc.badge.plus") return "doc.text";
    if (symbol == "doc.on.clipboard") return "doc.on.doc";
    if (symbol == "internaldrive") return "externaldrive.badge.timemachine";
    if (symbol == "checkmark.icloud") return "checkmark.seal.fill";
    if (symbol == "wifi.exclamationmark") return "exclamationmark.triangle.fill";
    return std::string(symbol);
}

L10nKey categoryKey(ReferenceProfileCategory category) {
    switch (category) {
    case ReferenceProfileCategory::macbook: return L10nKey::refCatMacBook;
    case ReferenceProfileCategory::display: return L10nKey::refCatDisplay;
    case ReferenceProfileCategory::appleAudio: return L10nKey::refCatStarter;
    case ReferenceProfileCategory::listening: return L10nKey::refCatStudio;
    }
    return L10nKey::refCatStudio;
}

std::string formFactorSymbol(AutoEQFormFactor form) {
    switch (form) {
    case AutoEQFormFactor::overEar: return "headphones";
    case AutoEQFormFactor::inEar: return "earbuds";
    case AutoEQFormFactor::earbud: return "airpods";
    case AutoEQFormFactor::other: return "headphones.circle";
    }
    return "headphones.circle";
}

L10nKey referenceChipKey(ReferenceProfileCategoryFilter filter) {
    switch (filter) {
    case ReferenceProfileCategoryFilter::all: return L10nKey::autoEQCategoryAll;
    case ReferenceProfileCategoryFilter::macHardware: return L10nKey::autoEQCategoryHeadphones;
    case ReferenceProfileCategoryFilter::appleAudio: return L10nKey::autoEQCategoryEarbuds;
    case ReferenceProfileCategoryFilter::listening: return L10nKey::autoEQCategorySpeakers;
    }
    return L10nKey::autoEQCategoryAll;
}

ThemedButtonLook capsule(const QString& text, QFont font, PaletteColor ink, PaletteColor fill, double padH, double padV) {
    ThemedButtonLook look;
    look.text = text;
    look.font = std::move(font);
    look.ink = ink;
    look.fill = fill;
    look.padH = padH;
    look.padV = padV;
    return look;
}

ProfileSearchRow makeSearchRow(QWidget* parent) {
    ProfileSearchRow r;
    r.box = new PaintedBox(parent);
    auto* l = row(r.box, 6, QMargins(9, 6, 9, 6));
    r.icon = symbolBox(r.box, 11);
    r.field = new QLineEdit(r.box);
    r.field->setFrame(false);
    r.field->setFont(uiFont(12));
    r.field->setAttribute(Qt::WA_MacShowFocusRect, false);
    r.clear = new ThemedButton(r.box);
    r.clear->setFixedSize(18, 18);
    l->addWidget(r.icon, 0, Qt::AlignVCenter);
    l->addWidget(r.field, 1);
    l->addWidget(r.clear, 0, Qt::AlignVCenter);
    return r;
}

void styleSearchRow(const ProfileSearchRow& r, const ThemePalette& pal, const std::string& placeholder, bool hasText) {
    const PaletteColor fill = pal.controlFill(), stroke = pal.controlStroke();
    r.box->paint = [fill, stroke](QPainter& p, const QRectF& rect) { paintCard(p, rect, 8, fill, stroke, 0.8); };
    r.box->update();
    setSymbol(*r.icon, standIn("magnifyingglass"), pal.mutedInk());
    r.field->setPlaceholderText(qs(placeholder));
    setAccessibleNameIfChanged(*r.field, qs(placeholder));
    r.field->setStyleSheet(QString("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(cssColor(pal.primaryInk())));
    ThemedButtonLook clear;
    clear.symbol = "xmark.circle.fill";
    clear.symbolSize = 11;
    clear.ink = pal.mutedInk();
    clear.padH = 3.5;
    clear.padV = 3.5;
    r.clear->setLook(clear);
    r.clear->setVisible(hasText);
}

// The two panes of a tab: a fixed-width column led by the search row, and room for the rest.
// Typing in the search field hands its text to `onSearchText`; the clear button hands "".
struct TabPanes {
    QWidget* panes;
    QHBoxLayout* row;
    QWidget* left;
    QVBoxLayout* column;
    ProfileSearchRow search;
};

TabPanes makeTabPanes(QWidget* tab, int leftWidth, double spacing,
                      const std::function<void(const std::string&)>& onSearchText) {
    TabPanes t;
    t.panes = new QWidget(tab);
    t.row = row(t.panes, 0);
    t.left = new QWidget(t.panes);
    t.left->setFixedWidth(leftWidth);
    t.column = column(t.left, spacing);
    t.search = makeSearchRow(t.left);
    auto* holder = new QWidget(t.left);
    column(holder, 0, QMargins(12, 8, 12, 0))->addWidget(t.search.box);
    t.column->addWidget(holder);
    QObject::connect(t.search.field, &QLineEdit::textEdited, tab,
                     [onSearchText](const QString& text) { onSearchText(text.toStdString()); });
    QObject::connect(t.search.clear, &QAbstractButton::clicked, tab, [onSearchText] { onSearchText(""); });
    return t;
}

// A centred state: flexible space, a symbol, a text (and whatever the caller adds), flexible space.
struct StateView {
    QWidget* widget;
    QVBoxLayout* layout;
    PaintedBox* icon;
    QLabel* text;
};

StateView makeStateView(QWidget* parent, double spacing, double symbolSize) {
    StateView s;
    s.widget = new QWidget(parent);
    s.layout = column(s.widget, spacing);
    s.layout->addStretch(1);
    s.icon = symbolSize > 0 ? symbolBox(s.widget, symbolSize) : nullptr;
    if (s.icon) s.layout->addWidget(s.icon, 0, Qt::AlignHCenter);
    s.text = label(s.widget, true);
    s.text->setAlignment(Qt::AlignHCenter);
    s.text->setContentsMargins(16, 0, 16, 0);
    // The full width, centred by its own alignment: placed at its size hint, a wrapped text
    // keeps one line's height and loses the rest.
    s.layout->addWidget(s.text);
    return s;
}

void finishStateView(StateView& s) { s.layout->addStretch(1); }

ThemedButtonLook retryLook(const EQStore& store, const ThemePalette& pal) {
    return capsule(qs(txt(L10nKey::autoEQOnlineRetryButton, store)), uiFont(10.5, QFont::DemiBold),
                   pal.onAccentForeground(), pal.accentViolet(), 12, 5);
}

ThemedButtonLook spinnerLook(const ThemePalette& pal, double size) {
    ThemedButtonLook look;
    look.spinner = true;
    look.spinnerSize = size;
    look.ink = pal.mutedInk();
    look.padH = 0;
    look.padV = 0;
    return look;
}

QScrollArea* clearScroll(QWidget* content, QWidget* parent, bool horizontal) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setStyleSheet("background: transparent;");
    content->setAutoFillBackground(false);
    if (horizontal) {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return scroll;
}

// A card strip above a tab's panes: a symbol, a text that yields its width, and a button.
struct NoticeStrip {
    QWidget* holder;
    PaintedBox* card;
    PaintedBox* icon;
    QLabel* text;
    ThemedButton* button;
};

NoticeStrip makeNoticeStrip(QWidget* tab, QMargins holderMargins, QMargins cardMargins) {
    NoticeStrip s;
    s.holder = new QWidget(tab);
    s.card = new PaintedBox(s.holder);
    column(s.holder, 0, holderMargins)->addWidget(s.card);
    auto* l = row(s.card, 8, cardMargins);
    s.icon = symbolBox(s.card, 11);
    s.text = label(s.card);
    s.text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    s.button = new ThemedButton(s.card);
    l->addWidget(s.icon, 0, Qt::AlignVCenter);
    l->addWidget(s.text, 1);
    l->addWidget(s.button, 0, Qt::AlignVCenter);
    return s;
}

// The filter chips of a tab in a row that scrolls sideways, one per filter; a click on a chip
// hands its filter to `choose`.
template <class Filter>
QScrollArea* makeFilterChips(QWidget* left, std::initializer_list<Filter> filters,
                             std::vector<std::pair<Filter, ThemedButton*>>& chipsOut, QObject* context,
                             std::function<void(Filter)> choose, bool endsWithStretch) {
    auto* chips = new QWidget(left);
    auto* cl = row(chips, 5, QMargins(12, 0, 12, 0));
    for (Filter f : filters) {
        auto* chip = new ThemedButton(chips);
        chip->setFocusPolicy(Qt::TabFocus);
        chipsOut.emplace_back(f, chip);
        cl->addWidget(chip);
        QObject::connect(chip, &QAbstractButton::clicked, context, [choose, f] { choose(f); });
    }
    if (endsWithStretch) cl->addStretch(1);
    return clearScroll(chips, left, true);
}

// A profile's preview in a detail pane: the curve, the band list that scrolls, a divider and the
// apply bar, added to `layout` in that order.
struct ProfilePreview {
    ReferenceProfilePreviewCurveView* curve;
    ProfileBandListView* bands;
    QWidget* rule;
    ApplyActionBar* applyBar;
};

ProfilePreview addProfilePreview(QWidget* pane, QVBoxLayout* layout, int curveHeight) {
    ProfilePreview p;
    p.curve = new ReferenceProfilePreviewCurveView(pane);
    p.curve->setFixedHeight(curveHeight);
    layout->addWidget(p.curve);
    p.bands = new ProfileBandListView;
    layout->addWidget(clearScroll(p.bands, pane, false), 1);
    p.rule = divider(pane, false);
    layout->addWidget(p.rule);
    p.applyBar = new ApplyActionBar(pane);
    layout->addWidget(p.applyBar);
    return p;
}

} // namespace

void ProfileLibraryView::setViewModelFactory(ViewModelFactory factory) { factorySlot() = std::move(factory); }
const ProfileLibraryView::ViewModelFactory& ProfileLibraryView::viewModelFactory() { return factorySlot(); }

ProfileLibraryView::ProfileLibraryView(EQStore& store, QWidget* parent, const ViewModelFactory& makeViewModel)
    : QDialog(parent), store_(store) {
    installAccessibleControls();
    KeyboardFocusRing::install();
    if (makeViewModel)
        vm_ = makeViewModel();
    else if (factorySlot())
        vm_ = factorySlot()();
    if (!vm_)
        vm_ = ProfileLibraryViewModel::make(ProfileLibraryViewModel::defaultService(),
                                            dispatch::Queue("com.tavrix.ui.profile-library"));
    setObjectName("profileLibrary");
    setWindowTitle(QString::fromStdString(txt(L10nKey::autoEQLibraryTitle, store_)));
    setWindowModality(Qt::WindowModal);
    setFixedSize(windowWidth, windowHeight);
    setAcceptDrops(true);
    if (parent) scheme_ = colorSchemeOf(*parent);

    auto* stack = column(this, 0);
    stack->addWidget(buildHeader());
    stack->addWidget(buildTabBar());
    separators_[0] = divider(this, false);
    stack->addWidget(separators_[0]);
    tabs_ = new QStackedWidget(this);
    tabs_->addWidget(buildReferenceTab());
    tabs_->addWidget(buildOnlineTab());
    stack->addWidget(tabs_, 1);
    separators_[1] = divider(this, false);
    stack->addWidget(separators_[1]);
    stack->addWidget(buildFooter());

    dropOverlay_ = new PaintedBox(this);
    dropOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropOverlay_->setGeometry(rect());

    storeBridge_ = std::make_unique<EQStoreBridge>(store.notifier);
    modelBridge_ = std::make_unique<EQStoreBridge>(vm_->notifier);
    QObject::connect(storeBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    QObject::connect(modelBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

ProfileLibraryView::~ProfileLibraryView() {
    // The lists' models go with the view; nothing may refresh into them meanwhile.
    modelBridge_.reset();
    storeBridge_.reset();
}

ThemePalette ProfileLibraryView::themePalette() const { return {scheme_, store_.themeMode(), false}; }

void ProfileLibraryView::setColorScheme(ColorScheme scheme) {
    scheme_ = scheme;
    refresh();
}

QWidget* ProfileLibraryView::referenceTab() const { return tabs_->widget(0); }
QWidget* ProfileLibraryView::onlineTab() const { return tabs_->widget(1); }
QWidget* ProfileLibraryView::onlineMainArea() const { return onlineArea_->currentWidget(); }
QWidget* ProfileLibraryView::onlineDetailState() const {
    return onlineRight_->currentWidget() == onlinePrompt_ ? onlinePrompt_ : onlineState_->currentWidget();
}

ThemedButton* ProfileLibraryView::referenceChip(ReferenceProfileCategoryFilter filter) const {
    for (const auto& [f, chip] : refChips_)
        if (f == filter) return chip;
    return nullptr;
}

ThemedButton* ProfileLibraryView::onlineChip(AutoEQSourceFilter filter) const {
    for (const auto& [f, chip] : onlineChips_)
        if (f == filter) return chip;
    return nullptr;
}

// MARK: - Window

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
    l->addWidget(block, 1);
    close_ = new ThemedButton(header);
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
    referencePill_ = new ThemedButton(tabBar_);
    referencePill_->setObjectName("referencePill");
    onlinePill_ = new ThemedButton(tabBar_);
    onlinePill_->setObjectName("onlinePill");
    for (ThemedButton* pill : {referencePill_, onlinePill_}) {
        pill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        pill->setFocusPolicy(Qt::TabFocus);
        pill->setAttribute(Qt::WA_Hover);
        pill->installEventFilter(this);
    }
    pillDivider_ = new PaintedBox(tabBar_);
    pillDivider_->setFixedSize(1, 22);
    l->addWidget(referencePill_, 1);
    l->addWidget(pillDivider_, 0, Qt::AlignVCenter);
    l->addWidget(onlinePill_, 1);
    h->addWidget(tabBar_);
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

void ProfileLibraryView::openOnlineTab() {
    vm_->activeTab.set(ProfileLibraryTab::onlineHeadphones);
    vm_->loadOnlineIndex(false, store_.language());
}

void ProfileLibraryView::dismiss() {
    store_.showProfileLibrary.set(false);
    hide();
}

void ProfileLibraryView::dismissThenRun(std::function<void(EQStore&)> operation) {
    dismiss();
    dispatch::Queue::main().async([weak = store_.weakHandle(), operation = std::move(operation)] {
        if (auto store = weak.lock()) operation(**store);
    });
}

void ProfileLibraryView::reject() { dismiss(); }

void ProfileLibraryView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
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
    p.fillRect(rect(), toQColor(pal.windowFill()));
}

void ProfileLibraryView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    dropOverlay_->setGeometry(rect());
}

bool ProfileLibraryView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == referencePill_ || watched == onlinePill_) &&
        (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave))
        refresh();
    return QDialog::eventFilter(watched, event);
}

namespace {

bool carriesUsableKind(const QMimeData& data) { return data.hasUrls() || data.hasText(); }

// Qt hands one item with URLs and text: each URL is an item offering a file URL, then the
// text is one more item.
std::vector<DropProvider> providersOf(const QMimeData& data) {
    std::vector<DropProvider> providers;
    for (const QUrl& url : data.urls())
        providers.push_back(DropProvider{url.toString(QUrl::FullyEncoded).toStdString(), std::nullopt});
    if (data.hasText()) providers.push_back(DropProvider{std::nullopt, data.text().toStdString()});
    return providers;
}

} // namespace

bool ProfileLibraryView::handleDrop(const QMimeData& data) {
    const DropOutcome outcome = chooseDrop(providersOf(data));
    if (std::holds_alternative<DropRefused>(outcome)) return false;
    if (const auto* file = std::get_if<DropImportFile>(&outcome)) {
        dismiss();
        store_.importPresetFile(file->path);
    } else if (const auto* text = std::get_if<DropImportText>(&outcome)) {
        dismiss();
        store_.importPresetText(text->text, std::nullopt);
    }
    return true;
}

void ProfileLibraryView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData() || !carriesUsableKind(*event->mimeData())) return;
    event->acceptProposedAction();
    vm_->isDropTargeted.set(true);
}

void ProfileLibraryView::dragLeaveEvent(QDragLeaveEvent*) { vm_->isDropTargeted.set(false); }

void ProfileLibraryView::dropEvent(QDropEvent* event) {
    vm_->isDropTargeted.set(false);
    if (event->mimeData() && handleDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// MARK: - Reference tab

QWidget* ProfileLibraryView::buildImporterCard() {
    importerCard_ = new PaintedBox(this);
    auto* c = column(importerCard_, 8, QMargins(12, 9, 12, 9));
    auto* top = new QWidget(importerCard_);
    auto* r1 = row(top, 10);
    importerTile_ = new PaintedBox(top);
    importerTile_->setFixedSize(32, 32);
    auto* texts = new QWidget(top);
    auto* tl = column(texts, 2);
    importerTitle_ = label(texts);
    importerText_ = label(texts, true);
    tl->addWidget(importerTitle_);
    tl->addWidget(importerText_);
    onlineCTA_ = new ThemedButton(top);
    onlineCTA_->setObjectName("onlineSearchCTA");
    r1->addWidget(importerTile_, 0, Qt::AlignVCenter);
    r1->addWidget(texts, 1);
    r1->addSpacing(4);
    r1->addWidget(onlineCTA_, 0, Qt::AlignVCenter);
    c->addWidget(top);

    auto* bottom = new QWidget(importerCard_);
    auto* r2 = row(bottom, 6);
    importFile_ = new ThemedButton(bottom);
    importFile_->setObjectName("importFromFile");
    importClipboard_ = new ThemedButton(bottom);
    importClipboard_->setObjectName("importFromClipboard");
    autoEQLink_ = new ThemedButton(bottom);
    graphLink_ = new ThemedButton(bottom);
    r2->addWidget(importFile_);
    r2->addWidget(importClipboard_);
    r2->addStretch(1);
    r2->addWidget(autoEQLink_);
    r2->addWidget(graphLink_);
    c->addWidget(bottom);

    QObject::connect(onlineCTA_, &QAbstractButton::clicked, this, [this] { openOnlineTab(); });
    QObject::connect(importFile_, &QAbstractButton::clicked, this,
                     [this] { dismissThenRun([](EQStore& s) { s.presentPresetImportPanel(); }); });
    QObject::connect(importClipboard_, &QAbstractButton::clicked, this, [this] {
        dismissThenRun([](EQStore& s) { s.importPresetFromClipboard(QGuiApplication::clipboard()->text().toStdString()); });
    });
    QObject::connect(autoEQLink_, &QAbstractButton::clicked, this, [] { openExternalURL(AppIdentity::autoEQWebURL); });
    QObject::connect(graphLink_, &QAbstractButton::clicked, this,
                     [] { openExternalURL(AppIdentity::plotwellLinkWebURL); });
    return importerCard_;
}

QWidget* ProfileLibraryView::buildReferenceTab() {
    auto* tab = new QWidget(this);
    auto* l = column(tab, 0);
    auto* cardHolder = new QWidget(tab);
    column(cardHolder, 0, QMargins(16, 10, 16, 8))->addWidget(buildImporterCard());
    l->addWidget(cardHolder);

    const NoticeStrip matched = makeNoticeStrip(tab, QMargins(16, 0, 16, 8), QMargins(12, 7, 12, 7));
    QWidget* matchedHolder = matched.holder;
    matchedCard_ = matched.card;
    matchedCard_->setObjectName("matchedDeviceCard");
    matchedIcon_ = matched.icon;
    matchedText_ = matched.text;
    matchedApply_ = matched.button;
    matchedApply_->setObjectName("matchedApply");
    QObject::connect(matchedApply_, &QAbstractButton::clicked, this, [this] {
        if (auto match = matchedEntry(*vm_, store_)) {
            vm_->applyMatchedReference(store_, *match);
            dismiss();
        }
    });
    l->addWidget(matchedHolder);
    matchedHolder->setObjectName("matchedHolder");

    const auto [panes, p, left, lc, search] =
        makeTabPanes(tab, 296, 8, [this](const std::string& text) { vm_->searchText.set(text); });
    refSearch_ = search;

    lc->addWidget(makeFilterChips<ReferenceProfileCategoryFilter>(
        left,
        {ReferenceProfileCategoryFilter::all, ReferenceProfileCategoryFilter::macHardware,
         ReferenceProfileCategoryFilter::appleAudio, ReferenceProfileCategoryFilter::listening},
        refChips_, this,
        [this](ReferenceProfileCategoryFilter f) {
            if (vm_->categoryFilter() != f) vm_->categoryFilter.set(f);
        },
        true));

    refListArea_ = new QStackedWidget(left);
    refList_ = makeProfileRowList(refRows_, [this](size_t i) {
        if (i < refRows_->rows().size()) vm_->selectedEntryID.set(refRows_->rows()[i].id);
    }, refListArea_);
    refList_->setObjectName("referenceList");
    StateView none = makeStateView(refListArea_, 6, 24);
    finishStateView(none);
    refNoResults_ = none.widget;
    noResultsIcons_.push_back(none.icon);
    noResultsTexts_.push_back(none.text);
    refListArea_->addWidget(refList_);
    refListArea_->addWidget(refNoResults_);
    lc->addWidget(refListArea_, 1);
    p->addWidget(left);
    refDividers_[0] = divider(panes, true);
    p->addWidget(refDividers_[0]);

    refRight_ = new QStackedWidget(panes);
    refDetail_ = new QWidget(refRight_);
    auto* d = column(refDetail_, 10, QMargins(14, 14, 14, 14));
    auto* head = new QWidget(refDetail_);
    auto* hl = column(head, 2);
    refTitle_ = label(head, true);
    refTitle_->setObjectName("referenceTitle");
    auto* badges = new QWidget(head);
    auto* bl = row(badges, 6);
    refCategory_ = label(badges);
    refCategory_->setContentsMargins(6, 2, 6, 2);
    refSummary_ = label(badges);
    bl->addWidget(refCategory_);
    bl->addWidget(refSummary_);
    bl->addStretch(1);
    hl->addWidget(refTitle_);
    hl->addWidget(badges);
    d->addWidget(head);
    refDescription_ = label(refDetail_, true);
    d->addWidget(refDescription_);
    const ProfilePreview preview = addProfilePreview(refDetail_, d, 126);
    refCurve_ = preview.curve;
    refBands_ = preview.bands;
    refDividers_[1] = preview.rule;
    refApplyBar_ = preview.applyBar;
    refApplyBar_->onBindChanged = [this](bool on) { vm_->bindToCurrentDevice.set(on); };
    refApplyBar_->onApply = [this] {
        if (auto entry = selectedEntry(*vm_, store_)) {
            vm_->applyReference(store_, *entry);
            dismiss();
        }
    };
    refNoSelection_ = label(refRight_);
    refNoSelection_->setAlignment(Qt::AlignCenter);
    refRight_->addWidget(refDetail_);
    refRight_->addWidget(refNoSelection_);
    p->addWidget(refRight_, 1);
    l->addWidget(panes, 1);
    return tab;
}

void ProfileLibraryView::refreshReference(const ThemePalette& pal) {
    const AppLanguage lang = store_.language();
    {
        const PaletteColor fill = pal.panelFill(), stroke = pal.accentViolet().opacity(0.32);
        importerCard_->paint = [fill, stroke](QPainter& p, const QRectF& r) { paintCard(p, r, 10, fill, stroke, 0.85); };
        importerCard_->update();
        const PaletteColor violet = pal.accentViolet();
        importerTile_->paint = [violet](QPainter& p, const QRectF& r) {
            QPainterPath tile;
            tile.addRoundedRect(r, 8, 8);
            p.fillPath(tile, toQColor(violet.opacity(0.16)));
            SymbolCatalog::paint(p, QRectF(r.center().x() - 7.5, r.center().y() - 7.5, 15, 15), "headphones.circle.fill",
                                 toQColor(violet));
        };
        importerTile_->update();
        setText(*importerTitle_, txt(L10nKey::profileImporterCardTitle, store_));
        styleLabel(*importerTitle_, pal.adaptiveInk(0.06, 0.075, 0.105), uiFont(11.5, QFont::Bold));
        setText(*importerText_, txt(L10nKey::profileImporterInstructions, store_));
        styleLabel(*importerText_, pal.mutedInk(), uiFont(10));
        ThemedButtonLook cta = capsule(qs(txt(L10nKey::autoEQOnlineSearchCTAButton, store_)), uiFont(10.5, QFont::Bold),
                                       pal.onAccentForeground(), pal.accentViolet(), 11, 5.5);
        cta.symbol = standIn("magnifyingglass");
        cta.spacing = 5;
        cta.minimumScale = 0.85;
        onlineCTA_->setLook(cta);
        auto pill = [&](ThemedButton& b, const char* symbol, L10nKey key) {
            ThemedButtonLook look = capsule(qs(txt(key, store_)), uiFont(10, QFont::DemiBold), pal.primaryInk(),
                                            pal.raisedFill(), 8, 4.5);
            look.symbol = standIn(symbol);
            look.cornerRadius = 7;
            look.stroke = pal.controlStroke();
            look.strokeWidth = 0.8;
            look.minimumScale = 0.84;
            b.setLook(look);
        };
        pill(*importFile_, "doc.badge.plus", L10nKey::importFromFileItem);
        pill(*importClipboard_, "doc.on.clipboard", L10nKey::importFromClipboardItem);
        auto link = [&](ThemedButton& b, L10nKey key, PaletteColor tint) {
            ThemedButtonLook look = capsule(qs(txt(key, store_)), uiFont(9.5, QFont::DemiBold), tint, tint.opacity(0.11), 7.5, 4);
            look.trailingSymbol = "arrow.up.right";
            look.spacing = 3;
            look.cornerRadius = 7;
            b.setLook(look);
        };
        link(*autoEQLink_, L10nKey::profileOpenAutoEQWeb, pal.accentBlue());
        link(*graphLink_, L10nKey::profileOpenGraphSite, pal.accentViolet());
    }

    const std::vector<ReferenceProfileEntry> entries = filteredEntries(*vm_, store_);
    const std::optional<ReferenceProfileEntry> match = matchedEntry(*vm_, store_);
    const std::optional<ReferenceProfileEntry> selected = selectedEntry(*vm_, store_);

    matchedCard_->parentWidget()->setVisible(match.has_value());
    if (match) {
        const PaletteColor green = pal.accentGreen();
        matchedCard_->paint = [green](QPainter& p, const QRectF& r) {
            paintCard(p, r, 8, green.opacity(0.12), green.opacity(0.3), 0.8);
        };
        matchedCard_->update();
        setSymbol(*matchedIcon_, "sparkles", green);
        const std::string text = formatLocalized(L10nKey::autoEQMatchedDeviceTitle, lang,
                                                 store_.currentDeviceName() + " \u2192 " + match->displayName(lang));
        const QFont font = uiFont(10.5, QFont::DemiBold);
        matchedText_->setToolTip(qs(text));
        setText(*matchedText_, QFontMetricsF(font).elidedText(qs(text), Qt::ElideRight, 560).toStdString());
        styleLabel(*matchedText_, pal.primaryInk(), font);
        matchedApply_->setLook(capsule(qs(txt(L10nKey::autoEQApplyAndBindButton, store_)), uiFont(10, QFont::Bold),
                                       pal.onAccentForeground(), green, 10, 4));
    }

    styleSearchRow(refSearch_, pal, txt(L10nKey::autoEQSearchPlaceholder, store_),
                   !vm_->searchText().empty());
    if (refSearch_.field->text().toStdString() != vm_->searchText()) refSearch_.field->setText(qs(vm_->searchText()));
    for (const auto& [f, chip] : refChips_) {
        const bool on = vm_->categoryFilter() == f;
        chip->setLook(capsule(qs(txt(referenceChipKey(f), store_)), uiFont(10, QFont::DemiBold),
                              on ? pal.onAccentForeground() : pal.mutedInk(), on ? pal.accentBlue() : pal.controlFill(), 8, 3.5));
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(refChips_.front().second->parentWidget()->parentWidget()->parentWidget()))
        scroll->setFixedHeight(refChips_.front().second->sizeHint().height());

    std::vector<ProfileRow> rows;
    rows.reserve(entries.size());
    for (const ReferenceProfileEntry& e : entries)
        rows.push_back(ProfileRow{e.id, categorySymbol(e.category), L10n::localizedProfileName(e.id, e.model, lang), e.brand,
                                  selected && selected->id == e.id});
    refRows_->setLook(ProfileRowLook{pal, pal.accentBlue(), true, 6});
    const std::optional<std::string> matchID = match ? std::optional(match->id) : std::nullopt;
    refRows_->showsMark = [this, matchID](size_t i) { return matchID && i < refRows_->rows().size() && refRows_->rows()[i].id == *matchID; };
    refRows_->setRows(std::move(rows));
    refListArea_->setCurrentWidget(entries.empty() ? refNoResults_ : static_cast<QWidget*>(refList_));

    paintDivider(refDividers_[0], pal);
    paintDivider(refDividers_[1], pal);
    setText(*refNoSelection_, txt(L10nKey::autoEQNoResults, store_));
    styleLabel(*refNoSelection_, pal.mutedInk(), uiFont(13));
    refRight_->setCurrentWidget(selected ? refDetail_ : static_cast<QWidget*>(refNoSelection_));
    if (!selected) return;

    setText(*refTitle_, selected->displayName(lang));
    styleLabel(*refTitle_, pal.adaptiveInk(0.06, 0.075, 0.105), uiFont(15, QFont::Bold));
    setText(*refCategory_, txt(categoryKey(selected->category), store_));
    refCategory_->setStyleSheet(QString("color: %1; background: %2; border-radius: 8px;")
                                    .arg(cssColor(pal.accentBlue()), cssColor(pal.accentBlue().opacity(0.14))));
    refCategory_->setFont(uiFont(9.5, QFont::DemiBold));
    setText(*refSummary_, formatLocalized(L10nKey::autoEQBandsSummary, lang, int64_t(selected->filters.size()), selected->preamp));
    styleLabel(*refSummary_, pal.mutedInk(), uiMonoFont(10, QFont::Medium));
    const std::string description = L10n::localizedProfileSummary(selected->id, selected->summary, lang);
    refDescription_->setVisible(!description.empty());
    setText(*refDescription_, description);
    styleLabel(*refDescription_, pal.mutedInk(), uiFont(10.5));
    const EQPreset preset = selected->makePreset(lang);
    refCurve_->setContent(preset, store_.currentSampleRate(), pal);
    refBands_->setBands(preset.bands, lang, pal);
    refApplyBar_->setContent(ApplyActionBarContent::of(vm_->bindToCurrentDevice(), store_.currentDeviceName(),
                                                       ProfileLibraryTab::referenceProfiles, lang, pal),
                             vm_->bindToCurrentDevice(), pal);
}

// MARK: - Online tab

QWidget* ProfileLibraryView::buildOnlineTab() {
    auto* tab = new QWidget(this);
    auto* l = column(tab, 0);
    const NoticeStrip suggestion = makeNoticeStrip(tab, QMargins(14, 9, 14, 4), QMargins(12, 6, 12, 6));
    banner_ = suggestion.card;
    banner_->setObjectName("deviceSuggestionBanner");
    bannerIcon_ = suggestion.icon;
    bannerText_ = suggestion.text;
    quickSearch_ = suggestion.button;
    quickSearch_->setObjectName("quickSearch");
    QObject::connect(quickSearch_, &QAbstractButton::clicked, this, [this] { quickSearch(); });
    l->addWidget(suggestion.holder);

    const auto [panes, p, left, lc, search] =
        makeTabPanes(tab, 342, 7, [this](const std::string& text) { vm_->onlineSearchText.set(text); });
    onlineSearch_ = search;

    lc->addWidget(makeFilterChips<AutoEQSourceFilter>(
        left,
        {AutoEQSourceFilter::all, AutoEQSourceFilter::pellucor, AutoEQSourceFilter::ostrevin, AutoEQSourceFilter::rtings,
         AutoEQSourceFilter::innerfidelity, AutoEQSourceFilter::superReview, AutoEQSourceFilter::other},
        onlineChips_, this,
        [this](AutoEQSourceFilter f) {
            if (vm_->onlineSourceFilter() != f) vm_->onlineSourceFilter.set(f);
        },
        false));

    auto* status = new QWidget(left);
    auto* sl = row(status, 6, QMargins(12, 0, 12, 0));
    statusLoading_ = new ThemedButton(status);
    statusLoading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusIcon_ = symbolBox(status, 9.5);
    statusText_ = label(status);
    statusText_->setObjectName("indexStatus");
    statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    refresh_ = new ThemedButton(status);
    refresh_->setObjectName("indexRefresh");
    sl->addWidget(statusLoading_, 0, Qt::AlignVCenter);
    sl->addWidget(statusIcon_, 0, Qt::AlignVCenter);
    sl->addWidget(statusText_, 1);
    sl->addSpacing(4);
    sl->addWidget(refresh_, 0, Qt::AlignVCenter);
    QObject::connect(refresh_, &QAbstractButton::clicked, this, [this] { vm_->loadOnlineIndex(true, store_.language()); });
    lc->addWidget(status);

    onlineArea_ = new QStackedWidget(left);
    StateView error = makeStateView(onlineArea_, 10, 26);
    onlineError_ = error.widget;
    onlineError_->setObjectName("onlineIndexError");
    onlineErrorIcon_ = error.icon;
    onlineErrorText_ = error.text;
    auto* buttons = new QWidget(onlineError_);
    auto* bl = row(buttons, 8);
    indexRetry_ = new ThemedButton(buttons);
    indexRetry_->setObjectName("indexRetry");
    indexImport_ = new ThemedButton(buttons);
    bl->addWidget(indexRetry_);
    bl->addWidget(indexImport_);
    error.layout->addWidget(buttons, 0, Qt::AlignHCenter);
    finishStateView(error);
    QObject::connect(indexRetry_, &QAbstractButton::clicked, this, [this] { vm_->loadOnlineIndex(true, store_.language()); });
    QObject::connect(indexImport_, &QAbstractButton::clicked, this,
                     [this] { dismissThenRun([](EQStore& s) { s.presentPresetImportPanel(); }); });

    StateView loading = makeStateView(onlineArea_, 10, 0);
    onlineLoading_ = loading.widget;
    onlineLoading_->setObjectName("onlineIndexLoading");
    onlineLoadingSpinner_ = new ThemedButton(onlineLoading_);
    onlineLoadingSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    loading.layout->insertWidget(1, onlineLoadingSpinner_, 0, Qt::AlignHCenter);
    onlineLoadingText_ = loading.text;
    finishStateView(loading);

    onlineList_ = makeProfileRowList(onlineRows_, [this](size_t i) {
        const auto& results = currentOnlineResults();
        if (i < results.size()) vm_->fetchOnlineProfile(results[i], false, store_.language());
    }, onlineArea_);
    onlineList_->setObjectName("onlineList");
    onlineRows_->showsMark = [this](size_t i) {
        const auto& results = currentOnlineResults();
        return i < results.size() && vm_->isProfileCached(results[i]);
    };

    StateView none = makeStateView(onlineArea_, 6, 24);
    finishStateView(none);
    onlineNoResults_ = none.widget;
    onlineNoResults_->setObjectName("onlineNoResults");
    noResultsIcons_.push_back(none.icon);
    noResultsTexts_.push_back(none.text);
    for (QWidget* w : {onlineError_, onlineLoading_, static_cast<QWidget*>(onlineList_), onlineNoResults_})
        onlineArea_->addWidget(w);
    lc->addWidget(onlineArea_, 1);
    p->addWidget(left);
    onlineDividers_[0] = divider(panes, true);
    p->addWidget(onlineDividers_[0]);

    onlineRight_ = new QStackedWidget(panes);
    StateView prompt = makeStateView(onlineRight_, 8, 32);
    prompt.text->setContentsMargins(24, 0, 24, 0);
    finishStateView(prompt);
    onlinePrompt_ = prompt.widget;
    onlinePrompt_->setObjectName("onlineSelectPrompt");
    onlinePromptIcon_ = prompt.icon;
    onlinePromptText_ = prompt.text;
    onlineRight_->addWidget(onlinePrompt_);
    onlineRight_->addWidget(buildOnlineDetail());
    p->addWidget(onlineRight_, 1);
    l->addWidget(panes, 1);
    return tab;
}

QWidget* ProfileLibraryView::buildOnlineDetail() {
    onlineDetail_ = new QWidget(onlineRight_);
    auto* d = column(onlineDetail_, 10, QMargins(14, 14, 14, 14));
    auto* head = new QWidget(onlineDetail_);
    auto* hl = column(head, 4);
    onlineTitle_ = label(head, true);
    onlineTitle_->setObjectName("onlineTitle");
    auto* badges = new QWidget(head);
    auto* bl = row(badges, 6);
    onlineSourceBadge_ = new ThemedButton(badges);
    onlineSourceBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    onlineSummary_ = label(badges);
    bl->addWidget(onlineSourceBadge_);
    bl->addWidget(onlineSummary_);
    bl->addStretch(1);
    hl->addWidget(onlineTitle_);
    hl->addWidget(badges);
    d->addWidget(head);

    onlineState_ = new QStackedWidget(onlineDetail_);
    StateView loading = makeStateView(onlineState_, 10, 0);
    profileLoading_ = loading.widget;
    profileLoading_->setObjectName("profileLoading");
    profileLoadingSpinner_ = new ThemedButton(profileLoading_);
    profileLoadingSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    loading.layout->insertWidget(1, profileLoadingSpinner_, 0, Qt::AlignHCenter);
    profileLoadingText_ = loading.text;
    finishStateView(loading);

    StateView error = makeStateView(onlineState_, 10, 24);
    profileError_ = error.widget;
    profileError_->setObjectName("profileError");
    profileErrorIcon_ = error.icon;
    profileErrorText_ = error.text;
    profileRetry_ = new ThemedButton(profileError_);
    profileRetry_->setObjectName("profileRetry");
    error.layout->addWidget(profileRetry_, 0, Qt::AlignHCenter);
    finishStateView(error);
    QObject::connect(profileRetry_, &QAbstractButton::clicked, this, [this] {
        if (auto entry = vm_->selectedOnlineEntry()) vm_->fetchOnlineProfile(*entry, true, store_.language());
    });

    profileLoaded_ = new QWidget(onlineState_);
    profileLoaded_->setObjectName("profileLoaded");
    auto* ll = column(profileLoaded_, 10);
    const ProfilePreview preview = addProfilePreview(profileLoaded_, ll, 132);
    onlineCurve_ = preview.curve;
    onlineBands_ = preview.bands;
    onlineDividers_[1] = preview.rule;
    onlineApplyBar_ = preview.applyBar;
    onlineApplyBar_->onBindChanged = [this](bool on) { vm_->bindToCurrentDevice.set(on); };
    onlineApplyBar_->onApply = [this] {
        if (!vm_->fetchedOnlineProfile()) return;
        vm_->applyOnlineProfile(store_);
        dismiss();
    };

    profileEmpty_ = new QWidget(onlineState_);
    for (QWidget* w : {profileLoading_, profileError_, profileLoaded_, profileEmpty_})
        onlineState_->addWidget(w);
    d->addWidget(onlineState_, 1);
    return onlineDetail_;
}

const std::vector<AutoEQCatalogEntry>& ProfileLibraryView::currentOnlineResults() {
    const ResultsKey key{vm_->onlineSearchText(), vm_->onlineSourceFilter(), vm_->onlineIndex().get()};
    if (!resultsKey_ || !(*resultsKey_ == key)) {
        results_ = onlineResults(*vm_);
        resultsKey_ = key;
    }
    return results_;
}

const std::optional<EQPreset>& ProfileLibraryView::fetchedPreset() {
    const auto& fetched = vm_->fetchedOnlineProfile();
    const std::optional<std::string> id = fetched ? std::optional(fetched->entry.id + "\n" + fetched->text) : std::nullopt;
    if (id != presetOf_) {
        presetOf_ = id;
        preset_.reset();
        if (fetched) {
            auto parsed = AutoEQParser::parse(fetched->text, fetched->suggestedName, store_.language());
            if (parsed.ok()) preset_ = parsed.value().preset;
        }
    }
    return preset_;
}

void ProfileLibraryView::quickSearch() {
    const std::optional<std::string> hint = deviceSearchHint(store_);
    if (!hint) return;
    vm_->onlineSearchText.set(*hint);
    if (!vm_->onlineIndex()) return;
    const auto found = vm_->onlineIndex()->search(*hint, vm_->onlineSourceFilter(), 1);
    if (!found.empty()) vm_->fetchOnlineProfile(found.front(), false, store_.language());
}

void ProfileLibraryView::refreshOnline(const ThemePalette& pal) {
    const AppLanguage lang = store_.language();
    const PaletteColor violet = pal.accentViolet();

    const bool showBanner = showsDeviceSuggestion(*vm_, store_);
    banner_->parentWidget()->setVisible(showBanner);
    if (showBanner) {
        banner_->paint = [violet](QPainter& p, const QRectF& r) { paintCard(p, r, 8, violet.opacity(0.11), violet.opacity(0.3), 0.8); };
        banner_->update();
        setSymbol(*bannerIcon_, "headphones", violet);
        setText(*bannerText_, formatLocalized(L10nKey::autoEQOnlineConnectedHintFormat, lang, store_.currentDeviceName()));
        styleLabel(*bannerText_, pal.primaryInk(), uiFont(10.5, QFont::Medium));
        quickSearch_->setLook(capsule(qs(formatLocalized(L10nKey::autoEQOnlineQuickSearchButton, lang, *deviceSearchHint(store_))),
                                      uiFont(10, QFont::Bold), pal.onAccentForeground(), violet, 9, 3.5));
    }

    styleSearchRow(onlineSearch_, pal,
                   txt(L10nKey::autoEQOnlineSearchPlaceholder, store_), !vm_->onlineSearchText().empty());
    if (onlineSearch_.field->text().toStdString() != vm_->onlineSearchText())
        onlineSearch_.field->setText(qs(vm_->onlineSearchText()));
    for (const auto& [f, chip] : onlineChips_) {
        const bool on = vm_->onlineSourceFilter() == f;
        chip->setLook(capsule(qs(chipLabel(f, lang)), uiFont(9.5, QFont::DemiBold),
                              on ? pal.onAccentForeground() : pal.mutedInk(), on ? violet : pal.controlFill(), 7.5, 3));
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(onlineChips_.front().second->parentWidget()->parentWidget()->parentWidget()))
        scroll->setFixedHeight(onlineChips_.front().second->sizeHint().height());

    const bool loadingIndex = vm_->isLoadingOnlineIndex();
    const std::string status = indexStatusText(*vm_, lang, std::chrono::system_clock::now());
    statusLoading_->setVisible(loadingIndex);
    ThemedButtonLook spinning = spinnerLook(pal, 10);
    spinning.text = qs(txt(L10nKey::autoEQOnlineLoadingIndex, store_));
    spinning.font = uiFont(9.5, QFont::Medium);
    spinning.spacing = 6;
    spinning.minimumScale = 0.84;
    statusLoading_->setLook(spinning);
    statusIcon_->setVisible(!loadingIndex && !status.empty());
    statusText_->setVisible(!loadingIndex && !status.empty());
    statusIconColor_ = vm_->onlineIsStaleFallback() ? pal.accentOrange() : pal.accentGreen();
    setSymbol(*statusIcon_, standIn(vm_->onlineFromCache() ? "internaldrive" : "checkmark.icloud"), statusIconColor_);
    setText(*statusText_, status);
    styleLabel(*statusText_, pal.mutedInk(), uiFont(9.5, QFont::Medium));
    ThemedButtonLook refreshLook = capsule(qs(txt(L10nKey::autoEQOnlineRefreshButton, store_)), uiFont(9.5, QFont::DemiBold),
                                           pal.accentBlue(), pal.accentBlue().opacity(0.13), 7, 2.5);
    refreshLook.symbol = "arrow.clockwise";
    refreshLook.symbolSize = 9;
    refreshLook.spacing = 3;
    refresh_->setLook(refreshLook);
    refresh_->setEnabled(!loadingIndex);

    onlineErrorIcon_->paint = [c = pal.accentOrange()](QPainter& p, const QRectF& r) {
        SymbolCatalog::paint(p, r, standIn("wifi.exclamationmark"), toQColor(c));
    };
    setText(*onlineErrorText_, vm_->onlineIndexError().value_or(""));
    styleLabel(*onlineErrorText_, pal.primaryInk(), uiFont(11, QFont::Medium));
    indexRetry_->setLook(retryLook(store_, pal));
    indexImport_->setLook(capsule(qs(txt(L10nKey::importFromFileItem, store_)), uiFont(10.5, QFont::DemiBold), pal.primaryInk(),
                                  pal.raisedFill(), 10, 5));
    ThemedButtonLook bigSpinner = spinnerLook(pal, 20);
    onlineLoadingSpinner_->setLook(bigSpinner);
    setText(*onlineLoadingText_, txt(L10nKey::autoEQOnlineLoadingIndex, store_));
    styleLabel(*onlineLoadingText_, pal.mutedInk(), uiFont(11, QFont::Medium));

    const std::vector<AutoEQCatalogEntry>& results = currentOnlineResults();
    const std::optional<AutoEQCatalogEntry>& chosen = vm_->selectedOnlineEntry();
    std::vector<ProfileRow> rows;
    rows.reserve(results.size());
    for (const AutoEQCatalogEntry& e : results)
        rows.push_back(ProfileRow{e.id, formFactorSymbol(e.formFactor), e.modelName, e.sourceLabel(), chosen && chosen->id == e.id});
    onlineRows_->setLook(ProfileRowLook{pal, violet, false, 5.5});
    onlineRows_->setRows(std::move(rows));
    switch (tavrix::onlineMainArea(*vm_, !results.empty())) {
    case OnlineMainArea::indexError: onlineArea_->setCurrentWidget(onlineError_); break;
    case OnlineMainArea::indexLoading: onlineArea_->setCurrentWidget(onlineLoading_); break;
    case OnlineMainArea::results: onlineArea_->setCurrentWidget(onlineList_); break;
    case OnlineMainArea::noResults: onlineArea_->setCurrentWidget(onlineNoResults_); break;
    }

    paintDivider(onlineDividers_[0], pal);
    paintDivider(onlineDividers_[1], pal);
    setSymbol(*onlinePromptIcon_, "headphones.circle", pal.faintInk());
    setText(*onlinePromptText_, txt(L10nKey::autoEQOnlineSelectPrompt, store_));
    styleLabel(*onlinePromptText_, pal.mutedInk(), uiFont(11.5, QFont::Medium));
    onlineRight_->setCurrentWidget(chosen ? onlineDetail_ : onlinePrompt_);
    if (!chosen) return;

    setText(*onlineTitle_, chosen->modelName);
    styleLabel(*onlineTitle_, pal.adaptiveInk(0.06, 0.075, 0.105), uiFont(15, QFont::Bold));
    ThemedButtonLook badge = capsule(qs(chosen->sourceLabel()), uiFont(9.5, QFont::DemiBold), violet, violet.opacity(0.15), 7, 2);
    badge.symbol = "checkmark.seal.fill";
    badge.symbolSize = 8.5;
    badge.spacing = 3.5;
    onlineSourceBadge_->setLook(badge);
    const std::optional<EQPreset>& preset = fetchedPreset();
    onlineSummary_->setVisible(preset.has_value());
    if (preset)
        setText(*onlineSummary_, formatLocalized(L10nKey::autoEQBandsSummary, lang, int64_t(preset->bands.size()), preset->preamp));
    styleLabel(*onlineSummary_, pal.mutedInk(), uiMonoFont(10, QFont::Medium));

    switch (tavrix::onlineDetailState(*vm_)) {
    case OnlineDetailState::loading: onlineState_->setCurrentWidget(profileLoading_); break;
    case OnlineDetailState::error: onlineState_->setCurrentWidget(profileError_); break;
    case OnlineDetailState::loaded: onlineState_->setCurrentWidget(preset ? profileLoaded_ : profileEmpty_); break;
    case OnlineDetailState::empty: onlineState_->setCurrentWidget(profileEmpty_); break;
    }
    profileLoadingSpinner_->setLook(bigSpinner);
    setText(*profileLoadingText_, txt(L10nKey::autoEQOnlineLoadingProfile, store_));
    styleLabel(*profileLoadingText_, pal.mutedInk(), uiFont(11, QFont::Medium));
    setSymbol(*profileErrorIcon_, "exclamationmark.triangle.fill", pal.accentOrange());
    setText(*profileErrorText_, vm_->onlineProfileError().value_or(""));
    styleLabel(*profileErrorText_, pal.primaryInk(), uiFont(11, QFont::Medium));
    profileRetry_->setLook(retryLook(store_, pal));
    if (preset) {
        onlineCurve_->setContent(*preset, store_.currentSampleRate(), pal);
        onlineBands_->setBands(preset->bands, lang, pal);
    }
    onlineApplyBar_->setContent(ApplyActionBarContent::of(vm_->bindToCurrentDevice(), store_.currentDeviceName(),
                                                          ProfileLibraryTab::onlineHeadphones, lang, pal),
                                vm_->bindToCurrentDevice(), pal);
}

// MARK: - Refresh

void ProfileLibraryView::refreshHeader(const ThemePalette& pal) {
    const bool online = vm_->activeTab() == ProfileLibraryTab::onlineHeadphones;
    const PaletteColor tint = online ? pal.accentViolet() : pal.accentBlue();
    const AppLanguage lang = store_.language();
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
    badge_->setVisible(badge.has_value());
    if (badge) {
        const PaletteColor color = badge->onlineTint ? pal.accentViolet() : pal.accentBlue();
        setText(*badge_, badge->text);
        badge_->setFont(uiMonoFont(10, QFont::Bold));
        badge_->setStyleSheet(QString("color: %1; background: %2; border-radius: 7px;").arg(cssColor(color), cssColor(color.opacity(0.16))));
    }
    setText(*subtitle_, librarySubtitle(*vm_, lang));
    styleLabel(*subtitle_, pal.mutedInk(), uiFont(10.5));
    ThemedButtonLook close;
    close.symbol = "xmark.circle.fill";
    close.symbolSize = 16;
    close.ink = pal.mutedInk();
    close.padH = 4;
    close.padV = 4;
    close_->setLook(close);
    setAccessibleNameIfChanged(*close_, QString::fromStdString(L10n::tr(L10nKey::menuClose, lang)));

    const PaletteColor barFill = pal.panelFill(), barStroke = pal.panelStroke();
    tabBar_->paint = [barFill, barStroke](QPainter& p, const QRectF& r) { paintCard(p, r, 10, barFill, barStroke, 0.85); };
    tabBar_->update();
    const bool dark = !pal.isLightAppearance();
    const PaletteColor dividerColor = pal.panelStroke().opacity(dark ? 0.95 : 0.85);
    pillDivider_->paint = [dividerColor](QPainter& p, const QRectF& r) { p.fillRect(r.adjusted(0, 2, 0, -2), toQColor(dividerColor)); };
    pillDivider_->update();
    auto pill = [&](ThemedButton& b, const char* symbol, const std::string& text, PaletteColor pillTint, bool selected) {
        ThemedButtonLook look;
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
    auto* overlay = static_cast<PaintedBox*>(dropOverlay_);
    overlay->paint = [blue](QPainter& p, const QRectF& r) {
        const QRectF area = r.adjusted(6, 6, -6, -6);
        QPainterPath shape;
        shape.addRoundedRect(area, 12, 12);
        p.fillPath(shape, toQColor(blue.opacity(0.08)));
        QPen pen(toQColor(blue), 2);
        pen.setDashPattern({3.5, 2.5});
        p.strokePath(shape, pen);
    };
    overlay->setVisible(vm_->isDropTargeted());
    overlay->raise();
    overlay->update();
}

void ProfileLibraryView::refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    const ThemePalette pal = themePalette();
    refreshHeader(pal);
    const bool online = vm_->activeTab() == ProfileLibraryTab::onlineHeadphones;
    tabs_->setCurrentIndex(online ? 1 : 0);
    for (QLabel* text : noResultsTexts_) {
        setText(*text, txt(L10nKey::autoEQNoResults, store_));
        styleLabel(*text, pal.mutedInk(), uiFont(11.5, QFont::Medium));
    }
    for (PaintedBox* icon : noResultsIcons_)
        setSymbol(*icon, standIn("magnifyingglass.circle"), pal.faintInk());
    if (online)
        refreshOnline(pal);
    else
        refreshReference(pal);
    update();
    refreshing_ = false;
}

} // namespace tavrix
