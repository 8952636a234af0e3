/*
 * Builds the window's widgets once in the constructor; after that, refresh() only refills and
 * restyles them. Two bridges turn change notices from the store and from the view model into
 * refresh() calls, so language, theme, report and copy state reach the screen by one path. User
 * actions go the other way: the copy button and the check box call the view model, which sends
 * requests through the store. Reports and copy confirmations come back as window notices in
 * receive(), which hands them to the model, and the model's notifier leads to refresh() again.
 */
#include "TavrixUI/Diagnostics/DiagnosticsView.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Diagnostics/DiagnosticsReportPanel.hpp"
#include "TavrixUI/Diagnostics/Model/DiagnosticsViewModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrix {

// The model bridge takes vm_'s notifier, so vm_ has to be declared, and thereby constructed,
// before it. Destruction runs in reverse, so both bridges are gone before the model is. The folder
// function is written with its namespace because the member of the same name hides it here.
DiagnosticsView::DiagnosticsView(EQStore& store, QWidget* parent)
    : ThemedRootView(store, parent), homeDirectory(tavrix::homeDirectory()),
      vm_(std::make_unique<DiagnosticsViewModel>(store)),
      storeBridge_(std::make_unique<EQStoreBridge>(store.notifier())),
      modelBridge_(std::make_unique<EQStoreBridge>(vm_->notifier)) {
    setObjectName("diagnosticsView");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 14);
    root->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* tile = new PaintedBox(this);
    tile->setFixedSize(30, 30);
    // The palette is read inside the paint call, not captured, so a theme change needs only an
    // update() of the tile. The card below works the same way.
    tile->paint = [this](QPainter& p, const QRectF& r) {
        const ThemePalette pal = themePalette();
        paintCard(p, r, 8, pal.accentBlue().opacity(0.18), PaletteColor::clear(), 0);
        SymbolCatalog::paint(p, r.adjusted(8, 8, -8, -8), "stethoscope", toQColor(pal.accentBlue()));
    };
    iconTile_ = tile;
    header->addWidget(iconTile_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    title_ = new QLabel(this);
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName("diagnosticsSubtitle");
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    // The stretch of 1 gives the titles all spare width and keeps the two buttons at the right
    // edge.
    header->addLayout(titles, 1);
    header->addSpacing(6);
    openLog_ = new DrawnButton(this);
    openLog_->setObjectName("openLogButton");
    copy_ = new DrawnButton(this);
    copy_->setObjectName("copyReportButton");
    header->addWidget(openLog_);
    header->addWidget(copy_);
    root->addLayout(header);

    auto* card = new PaintedBox(this);
    card->paint = [this](QPainter& p, const QRectF& r) {
        const ThemePalette pal = themePalette();
        paintCard(p, r, 10, pal.panelFill(), pal.panelStroke(), 0.9);
    };
    card_ = card;
    auto* cardLayout = new QVBoxLayout(card_);
    // One pixel of margin leaves the card's 0.9 wide outline uncovered by the scroll area.
    cardLayout->setContentsMargins(1, 1, 1, 1);
    scroll_ = new QScrollArea(card_);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The panel follows the viewport's width. With the horizontal bar switched off, whatever is
    // wider than the viewport cannot be scrolled to.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet("QScrollArea { background: transparent; }");
    scroll_->viewport()->setAutoFillBackground(false);
    panel_ = new DiagnosticsReportPanel(store_, *vm_);
    scroll_->setWidget(panel_);
    // The scroll area fills what it holds; the card behind must show through.
    panel_->setAutoFillBackground(false);
    cardLayout->addWidget(scroll_);
    root->addWidget(card_, 1);

    auto* footer = new QVBoxLayout;
    footer->setSpacing(4);
    names_ = new QCheckBox(this);
    names_->setObjectName("includeNamesToggle");
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    footer->addWidget(names_);
    footer->addWidget(hint_);
    root->addLayout(footer);

    // The folder is read at the click, so a value assigned to the public field after construction
    // still counts.
    QObject::connect(openLog_, &QAbstractButton::clicked, this, [this] { openLogFile(homeDirectory); });
    QObject::connect(copy_, &QAbstractButton::clicked, this, [this] { vm_->copyReport(); });
    // The model sends a request even for an unchanged value, so the comparison keeps a toggle that
    // merely repeats the model's state from causing one.
    QObject::connect(names_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != vm_->includeAppAndDeviceNames()) vm_->setIncludeAppAndDeviceNames(on);
    });
    QObject::connect(storeBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    QObject::connect(modelBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    // Title, button looks and hint have no content until this first call. It comes last because it
    // touches every widget made above.
    refresh();
}

// The timer stops while the model still exists. The model's destructor stops it again, which does
// nothing once the timer is gone.
DiagnosticsView::~DiagnosticsView() { vm_->stopAutoRefresh(); }

void DiagnosticsView::receive(const WindowNotice& notice) {
    // The lambda is compiled once for each notice type, and the constexpr tests drop the branches
    // that do not fit. That is why n.report compiles although only some notices carry a report. A
    // notice named in no branch has no effect here.
    std::visit(
        [this](const auto& n) {
            using N = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<N, WindowNotice::Shown>) vm_->startAutoRefresh();
            if constexpr (std::is_same_v<N, WindowNotice::Closing> || std::is_same_v<N, WindowNotice::StopRefreshing>)
                vm_->stopAutoRefresh();
            if constexpr (std::is_same_v<N, WindowNotice::DiagnosticsReportArrived>) vm_->updateReport(n.report);
            if constexpr (std::is_same_v<N, WindowNotice::DiagnosticsReportCopied>) vm_->noteReportCopied();
        },
        notice.value);
}

// Runs again for every change, including each differing report of the poll, so it must create
// nothing and connect nothing.
void DiagnosticsView::refresh() {
    const AppLanguage lang = store_.language();
    // A key without a translation is shown as the key itself, never as an empty label.
    auto text = [&](const char* key) { return QString::fromStdString(L10n::trRaw(key, lang).value_or(key)); };
    const ThemePalette pal = themePalette();
    const PaletteColor strongInk = pal.adaptiveInk(0.06, 0.075, 0.105);

    setLabelTextIfChanged(*title_, text("diagnosticsWindowTitle"));
    styleLabel(*title_, strongInk, uiFont(13.5, QFont::Bold));
    const QFont subtitleFont = uiMonoFont(10.5, QFont::Medium);
    const QString subtitle = QString::fromStdString(diagnosticsSubtitle(vm_->report(), store_));
    setLabelTextIfChanged(*subtitle_, subtitle);
    subtitle_->setToolTip(subtitle);
    styleLabel(*subtitle_, pal.mutedInk(), subtitleFont);
    // A label otherwise asks for the full width of its text. The minimum of 40 lets a long
    // subtitle be cut instead of widening the window, and the tooltip still holds all of it.
    subtitle_->setMinimumWidth(40);

    ButtonLook log = ButtonLook::labelled("doc.text.magnifyingglass", 10.5,
                                                      text("diagnosticsOpenLog"), uiFont(10.5, QFont::Medium))
                               .padded(9, 5, 7)
                               .raised(pal, 0.8);
    log.minimumScale = 0.86;
    openLog_->setLook(log);

    // One flag picks symbol, text, ink, fill and outline together. When the model clears it, the
    // next refresh brings back the normal look.
    const bool copied = vm_->copiedFeedback();
    ButtonLook copy =
        ButtonLook::labelled(copied ? "checkmark.circle.fill" : "doc.on.doc", 11,
                                   text(copied ? "diagnosticsCopied" : "diagnosticsCopyReport"),
                                   uiFont(11, QFont::DemiBold))
            .padded(11, 5.5, 7);
    copy.spacing = 5;
    copy.strokeWidth = 0.9;
    copy.minimumScale = 0.86;
    copy.ink = copied ? pal.onAccentForeground() : strongInk;
    copy.fill = copied ? pal.accentGreen() : pal.accentBlue().opacity(0.22);
    copy.stroke = copied ? pal.accentGreen() : pal.accentBlue().opacity(0.45);
    copy_->setLook(copy);

    names_->setText(text("diagIncludeNamesToggle"));
    styleCheckBox(*names_, pal, uiFont(10.5, QFont::Medium), 11);
    // The model decides the state of the box. The blocker keeps this correction from being
    // reported as a toggle by the user.
    if (names_->isChecked() != vm_->includeAppAndDeviceNames()) {
        const QSignalBlocker block(names_);
        names_->setChecked(vm_->includeAppAndDeviceNames());
    }
    setLabelTextIfChanged(*hint_, QString::fromStdString(diagnosticsFooterHint(store_)));
    styleLabel(*hint_, pal.mutedInk(), uiFont(9.5));

    panel_->refresh(pal);
    iconTile_->update();
    card_->update();
    update();
}

} // namespace tavrix
