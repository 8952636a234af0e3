#include "TavrixUI/Editor/EQEditorView.hpp"

#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Editor/CompareGroup.hpp"
#include "TavrixUI/Editor/EditorHeaderBar.hpp"
#include "TavrixUI/Editor/PresetDropOverlay.hpp"
#include "TavrixUI/Editor/EditorStatusBanner.hpp"
#include "TavrixUI/Editor/Model/EditorBanners.hpp"
#include "TavrixUI/Common/SilentTapPermissionBanner.hpp"
#include "TavrixUI/Editor/ProcessingCard.hpp"
#include "TavrixUI/Editor/SavePresetSheet.hpp"
#include "TavrixUI/Editor/ImportSheet.hpp"
#include "TavrixUI/Graph/BandHandle.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Inspector/BandInspectorDock.hpp"
#include "TavrixUI/Inspector/NumericEditPopover.hpp"
#include "TavrixUI/Profiles/ProfileLibraryView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace tavrix {

namespace {

constexpr GraphPaddings editorGraphPaddings{34, 14, 14, 22};

// Disabled ones too: they keep their place for when they are enabled.
/// What a title bar takes besides its title: the window's symbol, its three buttons, the margins.
constexpr int titleBarChrome = 120;

bool isTabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The stops under `parent` as a person reads them: its shown children row by row (those whose
// spans overlap share a row), left to right in a row, and each child's own stops in turn.
void appendStopsInReadingOrder(const QWidget* parent, std::vector<QWidget*>& out) {
    struct Child {
        QRect frame;
        std::vector<QWidget*> stops;
    };
    std::vector<Child> children;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || child->isHidden()) continue;
        Child c{child->geometry(), {}};
        if (isTabStop(child)) c.stops.push_back(child);
        appendStopsInReadingOrder(child, c.stops);
        if (!c.stops.empty()) children.push_back(std::move(c));
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.frame.top() < b.frame.top(); });
    for (size_t rowStart = 0; rowStart < children.size();) {
        size_t rowEnd = rowStart + 1;
        int rowBottom = children[rowStart].frame.bottom();
        while (rowEnd < children.size() && children[rowEnd].frame.top() <= rowBottom)
            rowBottom = std::max(rowBottom, children[rowEnd++].frame.bottom());
        std::stable_sort(children.begin() + long(rowStart), children.begin() + long(rowEnd),
                         [](const Child& a, const Child& b) { return a.frame.left() < b.frame.left(); });
        for (size_t i = rowStart; i < rowEnd; ++i)
            out.insert(out.end(), children[i].stops.begin(), children[i].stops.end());
        rowStart = rowEnd;
    }
}

} // namespace

EQEditorView::EQEditorView(EQStore& store, QWidget* parent) : WindowRootView(parent), store_(store) {
    setObjectName("rootView");
    setAutoFillBackground(false);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 14, 14, 14);
    column_->setSpacing(10);

    header_ = new EditorHeaderBar(store, local_, this);
    compare_ = new CompareGroup(store, haptics_);
    header_->setCompareGroup(compare_);
    column_->addWidget(header_);

    banners_ = new QVBoxLayout;
    banners_->setSpacing(10);
    column_->addLayout(banners_);

    graph_ = new ResponseGraphView(store, editorGraphPaddings, this);
    graph_->setObjectName("responseGraph");
    graph_->setTelemetryFeed(&store.telemetry());
    graph_->setMinimumHeight(230);
    graph_->setMaximumHeight(graphMaximumHeight);
    graph_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column_->addWidget(graph_, 1);

    card_ = new ProcessingCard(store, local_, haptics_, this);
    column_->addWidget(card_);

    numericEntry_ = new NumericEntryPresenter(store, local_, this);
    dock_ = new BandInspectorDock(store, local_, haptics_, *numericEntry_, this);
    column_->addWidget(dock_);
    // Space beyond the graph's tallest goes under the dock, so the sections stay together.
    column_->addStretch(0);
    new PresetDropOverlay(store, local_, this, [this] { return palette(); });

    bridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    localBridge_ = std::make_unique<EQStoreBridge>(local_.notifier);
    QObject::connect(localBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    store.setCloseEditorSheetsHook([this] {
        local_.showSaveSheet.set(false);
        local_.showDeletePresetConfirm.set(false);
    });
    applyTheme(theme_);
    refresh();
}

// Every piece of the window may listen to the local state, which as a member goes before the
// children would.
EQEditorView::~EQEditorView() {
    store_.setCloseEditorSheetsHook(nullptr);
    closeDeleteAlert();
    delete library_;
    delete dock_;
    delete card_;
    delete numericEntry_;
    while (!children().isEmpty()) delete children().first();
}

ThemePalette EQEditorView::palette() const {
    return {theme_.systemScheme(), store_.themeMode(), theme_.reduceTransparency};
}

void EQEditorView::setHostCallbacks(std::function<void()> onOpenMixer, std::function<void(SettingsTab)> onOpenSettings,
                                    std::function<void()> onOpenAutoScenes) {
    header_->setCallbacks(std::move(onOpenMixer), std::move(onOpenSettings), std::move(onOpenAutoScenes));
}

PeakMeterBarView* EQEditorView::meter() const { return card_->meter(); }

void EQEditorView::setTestBench(std::shared_ptr<AcousticTestBenchPlayer> player) { card_->setTestBench(std::move(player)); }

void EQEditorView::applyTheme(const WindowTheme& theme) {
    theme_ = theme;
    graph_->setColorScheme(theme.systemScheme(), theme.reduceTransparency);
    header_->setColorScheme(theme.systemScheme(), theme.reduceTransparency);
    compare_->setColorScheme(theme.systemScheme(), theme.reduceTransparency);
    card_->setColorScheme(theme.systemScheme(), theme.reduceTransparency);
    dock_->setColorScheme(theme.systemScheme(), theme.reduceTransparency);
    numericEntry_->setPalette(palette());
    if (library_) library_->setColorScheme(theme.systemScheme());
    if (sectionsBuilt_) rebuildBanners(sections_);
    update();
}

std::vector<QWidget*> EQEditorView::sections() const {
    std::vector<QWidget*> out;
    for (int i = 0; i < column_->count(); ++i) {
        QLayoutItem* item = column_->itemAt(i);
        if (QWidget* w = item->widget()) {
            out.push_back(w);
        } else if (item->layout() == banners_) {
            for (int j = 0; j < banners_->count(); ++j)
                if (QWidget* b = banners_->itemAt(j)->widget()) out.push_back(b);
        }
    }
    return out;
}

// The sections and the dock make their controls again as the store changes, each new one at the
// chain's end: the chain is put in reading order again once the layout placed them, and before
// Tab follows it.
void EQEditorView::orderFocusChainLater() {
    if (focusChainOrderPending_) return;
    focusChainOrderPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            focusChainOrderPending_ = false;
            orderFocusChain();
        },
        Qt::QueuedConnection);
}

void EQEditorView::orderFocusChain() {
    std::vector<QWidget*> stops;
    appendStopsInReadingOrder(this, stops);
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

bool EQEditorView::focusNextPrevChild(bool next) {
    orderFocusChain();
    return WindowRootView::focusNextPrevChild(next);
}

void EQEditorView::refresh() {
    const EditorSections sections = editorSections(store_);
    if (!sectionsBuilt_ || !(sections == sections_)) {
        sections_ = sections;
        sectionsBuilt_ = true;
        rebuildBanners(sections);
    }
    followSelectionWithFocus();
    syncDeleteAlert();
    syncProfileLibrary();
    syncSaveSheet();
    syncImportSheet();
    orderFocusChainLater();
    // The window fill follows the theme; nothing else of the store is painted here.
    if (store_.themeMode() != paintedTheme_) {
        paintedTheme_ = store_.themeMode();
        if (sections_.importStatus || sections_.deletedPresetBanner || sections_.engineBypass) rebuildBanners(sections_);
        update();
    }
}

// The banners are made for what is present and freed when it goes, so a quiet window neither
// lays out nor draws them.
void EQEditorView::rebuildBanners(const EditorSections& sections) {
    const int roomBefore = bannerRoom();
    // The banners' lower edge on the screen: the graph's top.
    const int edgeBefore = graph_->mapToGlobal(QPoint(0, 0)).y();
    const int graphSpare = graph_->height() - graph_->minimumHeight();
    while (QLayoutItem* item = banners_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ThemePalette pal = palette();
    const std::vector<EditorBanner> banners = editorBanners(sections, store_.language());
    // The engine bypass banner, when there is one, comes before the silent-tap banner.
    size_t next = sections.engineBypass ? 1 : 0;
    for (size_t i = 0; i < next; ++i) banners_->addWidget(new EditorStatusBanner(store_, banners[i], pal, this));
    if (sections.silentTapBanner) addSilentTapBanner();
    for (; next < banners.size(); ++next) banners_->addWidget(new EditorStatusBanner(store_, banners[next], pal, this));
    // Shown now rather than on the layout's next turn, so the layout that the window's growth
    // runs below already has them and the graph does not take their room meanwhile.
    for (int i = 0; i < banners_->count(); ++i)
        if (QWidget* banner = banners_->itemAt(i)->widget()) banner->show();
    fitWindowToBanners(roomBefore, edgeBefore, graphSpare);
}

// The banners' own heights at the column's width: the layout's are those of its last pass.
int EQEditorView::bannerRoom() const {
    const int width = std::max(0, this->width() - column_->contentsMargins().left() - column_->contentsMargins().right());
    int room = 0;
    for (int i = 0; i < banners_->count(); ++i) {
        const QWidget* banner = banners_->itemAt(i)->widget();
        if (!banner) continue;
        room += (banner->hasHeightForWidth() ? banner->heightForWidth(width) : banner->sizeHint().height()) +
                (i == 0 ? column_->spacing() : banners_->spacing());
    }
    return room;
}

// A banner's room comes from the window, on the side away from the pointer, so nothing under it
// moves: the header stays while the pointer is on it, the graph and what follows it stay
// otherwise (at the screen's top the graph gives the room up). The title bar stays on the screen,
// and the room goes back where it came from, so the window ends where it was put.
void EQEditorView::fitWindowToBanners(int roomBefore, int edgeBefore, int graphSpare) {
    const int roomAfter = bannerRoom();
    const int delta = roomAfter - roomBefore;
    QWidget* window = this->window();
    if (delta == 0 || !window->isVisible() || window->isMaximized() || window->isFullScreen()) {
        if (roomAfter == 0) giveGraphItsRoom({});
        return;
    }
    const QRect frame = window->frameGeometry();
    QRect client = window->geometry();
    const QPoint pointer = QCursor::pos();
    BannerPointerSide side = BannerPointerSide::outside;
    if (frame.contains(pointer)) {
        if (pointer.y() >= edgeBefore)
            side = BannerPointerSide::below;
        else if (pointer.y() >= header_->mapToGlobal(QPoint(0, header_->height())).y())
            side = BannerPointerSide::banner;
        else
            side = BannerPointerSide::header;
    }
    const QScreen* screen = window->screen();
    const QRect visible = screen ? screen->availableGeometry() : frame;
    BannerRoomTaken taken = taken_;
    const BannerWindowSpan fitted = fitBannerRoom({frame.top(), client.top(), client.bottom()}, delta, side,
                                                  visible.top(), graphSpare, taken);
    giveGraphItsRoom(roomAfter == 0 ? BannerRoomTaken{} : taken);
    client.setTop(fitted.top);
    client.setBottom(fitted.bottom);
    window->setGeometry(client);
}

// The graph's height that went to the banners is held off it until they give it back.
void EQEditorView::giveGraphItsRoom(const BannerRoomTaken& taken) {
    taken_ = taken;
    graph_->setMaximumHeight(graphMaximumHeight - taken.graph);
}

// A selection made elsewhere (Add Band, a chip) takes the keyboard focus from the handle that
// held it to the selected band's, so no handle but the selected one shows the focus ring.
void EQEditorView::followSelectionWithFocus() {
    const std::optional<UUID> selected = store_.selectedBandID();
    if (selected == focusFollowedSelection_) return;
    focusFollowedSelection_ = selected;
    auto* focused = dynamic_cast<BandHandle*>(QApplication::focusWidget());
    if (!focused || !graph_->isAncestorOf(focused) || focused->bandID() == selected) return;
    if (BandHandle* next = selected ? graph_->handle(*selected) : nullptr) next->setFocus(Qt::OtherFocusReason);
    else focused->clearFocus();
}

void EQEditorView::addSilentTapBanner() {
    auto* banner = new SilentTapPermissionBanner(store_, false, this);
    banner->setColorScheme(theme_.systemScheme());
    banners_->addWidget(banner);
}

// The sheet is made when the window's state opens it and freed when that closes it, also from
// within the sheet's own buttons, hence later.
void EQEditorView::syncSaveSheet() {
    if (local_.showSaveSheet() == (saveSheet_ != nullptr)) return;
    if (saveSheet_) {
        saveSheet_->hide();
        saveSheet_->deleteLater();
        saveSheet_ = nullptr;
        return;
    }
    saveSheet_ = new SavePresetSheet(store_, local_, this);
    saveSheet_->open();
    saveSheet_->nameField()->setFocus();
}

// A newer import while the sheet is open replaces the sheet.
void EQEditorView::syncImportSheet() {
    const std::optional<AutoEQImportResult>& pending = store_.pendingAutoEQImport();
    if (pending == shownImport_ && (importSheet_ != nullptr) == pending.has_value()) {
        if (importSheet_) importSheet_->followName();
        return;
    }
    if (importSheet_) {
        importSheet_->hide();
        importSheet_->deleteLater();
        importSheet_ = nullptr;
    }
    shownImport_ = pending;
    if (!pending) return;
    importSheet_ = new ImportSheet(store_, palette(), this);
    importSheet_->open();
    importSheet_->nameField()->setFocus();
}

void EQEditorView::syncDeleteAlert() {
    if (!local_.showDeletePresetConfirm()) {
        closeDeleteAlert();
        deleteConfirmation_.close();
        return;
    }
    if (alert_) return;
    deleteConfirmation_.open(store_.activePresetID());
    // The desktop cuts a title too wide for its bar wherever it likes, through the name or the
    // question: a long name alone is shortened, and the alert is made as wide as its title needs.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const QString name = QString::fromStdString(store_.activePresetDisplayName());
    const DeletePresetAlertTexts texts = deletePresetAlertTexts(
        store_, metrics.elidedText(name, Qt::ElideRight, deleteAlertTitleNameWidth).toStdString());
    alert_ = new QMessageBox(this);
    alert_->setObjectName("deletePresetAlert");
    alert_->setIcon(QMessageBox::Warning);
    alert_->setWindowTitle(QString::fromStdString(texts.title));
    alert_->setText(QString::fromStdString(texts.title));
    alert_->setInformativeText(QString::fromStdString(texts.message));
    alertCancel_ = alert_->addButton(QString::fromStdString(texts.cancel), QMessageBox::RejectRole);
    alertDelete_ = alert_->addButton(QString::fromStdString(texts.destructive), QMessageBox::DestructiveRole);
    alert_->setDefaultButton(alertCancel_);
    alert_->setEscapeButton(alertCancel_);
    QObject::connect(alert_, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        const bool confirmed = button == alertDelete_;
        closeDeleteAlert();
        if (confirmed)
            DeletePresetConfirmation::confirm(deleteConfirmation_, store_, local_);
        else
            DeletePresetConfirmation::cancel(deleteConfirmation_, local_);
    });
    // Last: the texts lay the alert out again.
    if (auto* grid = qobject_cast<QGridLayout*>(alert_->layout()))
        grid->addItem(new QSpacerItem(deleteAlertTitleWidth(metrics, alert_->windowTitle()), 0),
                      grid->rowCount(), 0, 1, grid->columnCount());
    alert_->open();
}

int EQEditorView::deleteAlertTitleWidth(const QFontMetrics& metrics, const QString& title) {
    return metrics.horizontalAdvance(title) + titleBarChrome;
}

void EQEditorView::closeDeleteAlert() {
    if (!alert_) return;
    QMessageBox* alert = alert_;
    alert_ = nullptr;
    alertCancel_ = alertDelete_ = nullptr;
    alert->disconnect(this);
    alert->hide();
    alert->deleteLater();
}

// Each presentation is a new window with a new view model, so it opens on the reference tab.
void EQEditorView::syncProfileLibrary() {
    const bool wanted = store_.showProfileLibrary();
    if (wanted && !library_) {
        library_ = new ProfileLibraryView(store_, window());
        library_->setColorScheme(theme_.systemScheme());
        library_->show();
    } else if (!wanted && library_) {
        ProfileLibraryView* library = library_;
        library_ = nullptr;
        library->hide();
        library->deleteLater();
    }
}

// The host's least size is the content's, but its window draws a menu bar above the content: at
// the least height the sections would overlap, the card over the graph's frequency labels.
void EQEditorView::keepContentMinimumInWindow() {
    QWidget* window = this->window();
    if (window == this) return;
    const int chrome = window->height() - height();
    if (chrome <= 0) return;
    if (window->minimumHeight() < minimumContentHeight + chrome) window->setMinimumHeight(minimumContentHeight + chrome);
}

void EQEditorView::showEvent(QShowEvent* event) {
    WindowRootView::showEvent(event);
    keepContentMinimumInWindow();
    orderFocusChainLater();
}

void EQEditorView::resizeEvent(QResizeEvent* event) {
    WindowRootView::resizeEvent(event);
    keepContentMinimumInWindow();
    orderFocusChainLater();
}

void EQEditorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(palette().windowFill()));
}

} // namespace tavrix
