/*
 * Builds the general page: language and login item, menu bar behaviour, backup, and maintenance.
 * Controls act on the store, except for the two maintenance buttons, which only raise flags in the
 * view model. What depends on changing state, such as the approval badge, the popover mode and the
 * backup message, is set by callbacks registered on the page and run on refresh. The store,
 * palette and view model are captured by reference and must outlive the page.
 */
#include "TavrixUI/Settings/SettingsPage.hpp"

#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"
#include "TavrixUI/Common/LanguageMenuButton.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Settings/Model/SettingsViewModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavrix {

namespace {

/// The capsule that says the login item waits for the user's approval.
class ApprovalBadge final : public QWidget {
public:
    // The badge is a symbol and a text in a row, and paintEvent draws the capsule behind them. The
    // margins keep both clear of the rounded ends.
    ApprovalBadge(const SettingsContext& c, QWidget* parent = nullptr) : QWidget(parent), look_(c.look) {
        setObjectName("loginApprovalBadge");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(7, 3, 7, 3);
        row->setSpacing(5);
        row->addWidget(new SymbolView(c.look, "exclamationmark.triangle.fill", 10,
                                      [](const ThemePalette& p) { return p.accentOrange(); }, this));
        row->addWidget(new SettingsText(c.look, c.text(L10nKey::launchAtLoginRequiresApproval), 9.5, QFont::DemiBold,
                                        [](const ThemePalette& p) { return p.warningInk(); }, false, this));
        // Fixed in both directions, so the capsule hugs its text instead of stretching with the
        // row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half of the 0.7 wide outline, so the stroke falls inside the widget and isn't clipped at
        // its edges.
        const QRectF r = QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35);
        const QPainterPath shape = capsulePath(r, CapsuleEnds::halfHeight);
        p.fillPath(shape, toQColor(look_.warningFill()));
        p.strokePath(shape, QPen(toQColor(look_.warningStroke()), 0.7));
    }

private:
    // Read at each paint, so a theme change needs only a repaint here. The palette must outlive
    // the badge.
    const ThemePalette& look_;
};

QWidget* generalCard(const SettingsContext& c, SettingsPage& page) {
    EQStore& store = c.store;
    auto* card = new SectionCard(c.look, "globe", c.text(L10nKey::settingsTabGeneral), std::nullopt);
    // The button is given the store itself, so this card registers no refresh callback for the
    // language.
    auto* language = new LanguageMenuButton(store, false, true, 26, 9, card);
    language->setObjectName("languagePill");
    auto* languageRow =
        settingsRow({new SettingsText(c.look, c.text(L10nKey::languageMenuTitle), 11.5, QFont::Medium, primaryInk())}, true);
    // Added after the row's stretch, which pushes the pill to the right edge.
    languageRow->addWidget(language);
    card->addRow(languageRow);
    card->addRow(separator(c));

    auto* login = boundToggle(c, page, SettingsSwitch::launchAtLogin, QFont::Medium);
    auto* badge = new ApprovalBadge(c, card);
    card->addRow(settingsRow({login, badge}, true, 8));
    auto* open = capsuleButtonLabel(c.look, "arrow.up.forward.app", c.text(L10nKey::settingsLoginOpenButton), 4, card);
    open->setObjectName("loginOpenButton");
    QObject::connect(open, &QAbstractButton::clicked,
                     [&store] { store.openLoginItemsSettings(); });
    auto* openRow = new QHBoxLayout;
    // The leading stretch moves the button to the right, below the badge's row.
    openRow->addStretch(1);
    openRow->addWidget(open);
    card->addRow(openRow);
    // The badge and the button that opens the system's login items appear together, only while
    // approval is pending. Neither is hidden when it is created, so the first refresh must run
    // before the page is seen.
    page.onRefresh([&store, badge, open] {
        const bool waiting = store.launchAtLoginStatus() == LoginItemStatus::requiresApproval;
        badge->setVisible(waiting);
        open->setVisible(waiting);
    });
    return card;
}

QWidget* menuBarCard(const SettingsContext& c, SettingsPage& page) {
    EQStore& store = c.store;
    auto* card = new SectionCard(c.look, "menubar.rectangle", c.text(L10nKey::popoverModeMenuTitle), std::nullopt);
    card->addRow(settingsRow({boundToggle(c, page, SettingsSwitch::showEQMenuIcon, QFont::Medium)}, true));
    card->addRow(separator(c));
    card->addRow(
        settingsRow({boundToggle(c, page, SettingsSwitch::menuBarScrollEnabled, QFont::Medium)}, true));
    auto* invert = boundToggle(c, page, SettingsSwitch::menuBarScrollInverted, QFont::Medium,
                               SettingsToggle::Style::checkbox, 11);
    auto* invertRow = settingsRow({invert}, true);
    // A small indent sets the checkbox under the scrolling switch it belongs to. It has to come
    // after settingsRow, which sets the margins to zero.
    invertRow->setContentsMargins(4, 0, 0, 0);
    card->addRow(invertRow);
    card->addRow(separator(c));

    auto* picker = new SegmentedPicker(c.look, {c.text(L10nKey::popoverModeCompact), c.text(L10nKey::popoverModeExpanded)});
    picker->setObjectName("popoverModePicker");
    picker->setAccessibleName(c.text(L10nKey::popoverModeMenuTitle));
    // Segment 0 is compact and segment 1 expanded, as in the label list above. The refresh below
    // reads the same mapping backwards, so all three have to change together if a mode is added.
    QObject::connect(picker, &SegmentedPicker::chosen, [&store](int i) {
        store.setPopoverMode(i == 0 ? PopoverLayoutMode::compact : PopoverLayoutMode::expanded);
    });
    page.onRefresh([&store, picker] { picker->setSelected(store.popoverMode() == PopoverLayoutMode::compact ? 0 : 1); });
    // The picker's row and its hint form one block with tighter spacing, so the card treats them
    // as a single row.
    auto* block = new QVBoxLayout;
    block->setSpacing(5);
    auto* row = settingsRow({new SettingsText(c.look, c.text(L10nKey::popoverModeMenuTitle), 11.5, QFont::Medium, primaryInk())},
                            true);
    row->addWidget(picker, 1);
    block->addLayout(row);
    block->addWidget(caption(c, L10nKey::popoverModeHint));
    card->addRow(block);
    return card;
}

// The request is made at the click, so the title follows the language of that moment. The panel
// accepts plain JSON as well as the bundle's own extension, and the outcome goes to a completion
// that the store supplies.
void importBackup(EQStore& store) {
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::open;
    request.title = L10n::tr(L10nKey::settingsImportBackupButton, store.language());
    request.allowedExtensions = {"json", std::string(TavrixBackupBundle::fileExtension)};
    store.presentFilePanel(request, true, store.backupImportPanelCompletion());
}

QWidget* backupCard(const SettingsContext& c, SettingsPage& page) {
    EQStore& store = c.store;
    auto* card = new SectionCard(c.look, "externaldrive.badge.timemachine", c.text(L10nKey::settingsBackupSection),
                                 std::nullopt);
    card->addRow(caption(c, L10nKey::settingsBackupHint, 10.5));
    auto* exportButton = settingsButton(c.look,
                                        SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "square.and.arrow.up",
                                                               c.text(L10nKey::settingsExportBackupButton), 11, QFont::DemiBold),
                                        card);
    exportButton->setObjectName("exportBackupButton");
    auto* importButton = settingsButton(c.look,
                                        SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "square.and.arrow.down",
                                                               c.text(L10nKey::settingsImportBackupButton), 11, QFont::DemiBold),
                                        card);
    importButton->setObjectName("importBackupButton");
    // Neither button reports a result itself. The outcome reaches the card as the store's status
    // message, which the refresh callback below shows.
    QObject::connect(exportButton, &QAbstractButton::clicked,
                     [&store] { store.requestBackupExport(); });
    QObject::connect(importButton, &QAbstractButton::clicked, [&store] { importBackup(store); });
    card->addRow(settingsRow({exportButton, importButton}, true, 10));
    auto* status = new StatusMessageRow(c.look, card);
    status->setObjectName("backupStatusRow");
    card->addRow(status);
    page.onRefresh([&store, status] {
        const auto& message = store.backupStatusMessage();
        // The row takes up space only while there is a message. When the message goes away the row
        // is hidden and keeps its old text, which is replaced before it shows again.
        status->setVisible(message.has_value());
        if (message) status->setMessage(QString::fromStdString(*message), store.backupStatusIsError());
    });
    return card;
}

// Takes no page, unlike the other cards, because nothing in it depends on state that a refresh
// would change.
QWidget* maintenanceCard(const SettingsContext& c) {
    SettingsViewModel& vm = c.vm;
    auto* card = new SectionCard(c.look, "trash.circle", c.text(L10nKey::settingsMaintenanceSection),
                                 PaletteRole([](const ThemePalette&) { return StandardColors::red; }));
    auto* reset = settingsButton(c.look,
                                 SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "arrow.counterclockwise",
                                                        c.text(L10nKey::settingsResetAllButton), 11, QFont::DemiBold),
                                 card);
    reset->setObjectName("resetAllButton");
    // Only the ink is red. The frame and fill stay those of the reset button beside it.
    auto* uninstall = settingsButton(c.look,
                                     SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "trash",
                                                            c.text(L10nKey::settingsUninstallButton), 11, QFont::DemiBold)
                                         .inked([](const ThemePalette&) { return StandardColors::red; }),
                                     card);
    uninstall->setObjectName("uninstallButton");
    // Nothing is reset or uninstalled here. The two clicks only set flags in the view model, and
    // the code that watches them carries on from there.
    QObject::connect(reset, &QAbstractButton::clicked, [&vm] { vm.showResetConfirm.set(true); });
    QObject::connect(uninstall, &QAbstractButton::clicked, [&vm] { vm.showUninstallStep1.set(true); });
    card->addRow(settingsRow({reset, uninstall}, true, 10));
    return card;
}

} // namespace

// The page is created first because three of the card builders register refresh callbacks on it.
SettingsPage* makeGeneralTab(const SettingsContext& c) {
    auto* page = new SettingsPage;
    page->addCard(generalCard(c, *page));
    page->addCard(menuBarCard(c, *page));
    page->addCard(backupCard(c, *page));
    page->addCard(maintenanceCard(c));
    return page;
}

} // namespace tavrix
