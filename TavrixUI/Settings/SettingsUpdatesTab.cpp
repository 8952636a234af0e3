/*
 * Builds the updates page from two cards: one for update checks and their outcome, one for legal
 * texts and web links. Clicks go out to the store, the view model or the environment. What changes
 * comes back through the refresher given to the page, which reads the store again and replaces the
 * outcome panel when the outcome or the copied flag has changed. The closures hold references to
 * the context and what it refers to, so these must outlive the page.
 */
#include "TavrixUI/Settings/SettingsPage.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/UpdateDownloadButton.hpp"
#include "TavrixUI/Settings/Model/SettingsViewModel.hpp"
#include "TavrixUI/Settings/SettingsEnvironment.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavrix {

namespace {

// Wraps a palette getter so that the colour is looked up in whatever palette is passed at the time
// of use. The widgets can thus follow a theme change without being rebuilt.
PaletteRole role(PaletteColor (ThemePalette::*member)() const, double opacity = 1) {
    return [member, opacity](const ThemePalette& p) { return (p.*member)().opacity(opacity); };
}

/// Keeps a one-line label's whole text and shows it cut in the middle to the label's width,
/// so both the start and the end of a long command stay readable. A selection in it copies the
/// whole text through `copy`: the characters shown are not the command once cut.
class MiddleElision final : public QObject {
public:
    // The label is the parent, so Qt deletes this object together with it. Callers can create one
    // with new and keep no pointer.
    MiddleElision(QLabel& label, QString text, std::function<void(const QString&)> copy)
        : QObject(&label), label_(label), text_(std::move(text)), copy_(std::move(copy)) {
        label.installEventFilter(this);
        // The toolkit's menu would copy the shown text; Ctrl+C and the Copy button remain.
        label.setContextMenuPolicy(Qt::NoContextMenu);
        // The label may not have its final width yet; the resize event that brings it runs apply()
        // again.
        apply();
    }

protected:
    // Returning false lets the label handle the event as usual. Only the copy shortcut is
    // swallowed, as the label's own copy would take the shortened text.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
            apply();
            return false;
        // Qt sends ShortcutOverride before KeyPress. Accepting the first claims the key for this
        // label, so a window shortcut on the same keys does not take it; the copy itself waits for
        // the KeyPress, so one keystroke does not copy twice.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // With nothing selected, the shortcut passes through untouched.
            if (!key->matches(QKeySequence::Copy) || !label_.hasSelectedText()) return false;
            key->accept();
            if (event->type() == QEvent::KeyPress && copy_) copy_(text_);
            return true;
        }
        case QEvent::MouseButtonRelease:
            // After the label has put its selection where a middle click pastes it.
            if (QGuiApplication::clipboard()->supportsSelection())
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Looked up when the queued call runs, because the release itself may have
                        // cleared the selection. The whole text then replaces the shortened one
                        // that the label stored.
                        if (label_.hasSelectedText())
                            QGuiApplication::clipboard()->setText(text_, QClipboard::Selection);
                    },
                    Qt::QueuedConnection);
            return false;
        default:
            return false;
        }
    }

private:
    // Cuts from text_ and not from what the label shows, so a label that grows wider gets its
    // characters back.
    void apply() {
        const QString shown = label_.fontMetrics().elidedText(text_, Qt::ElideMiddle, label_.contentsRect().width());
        // Setting the same text again would cause needless layout work and drop the user's
        // selection.
        if (shown != label_.text()) label_.setText(shown);
    }

    QLabel& label_;
    QString text_;
    std::function<void(const QString&)> copy_;
};

/// A rounded panel behind one outcome.
RoundedPanel* outcomePanel(const ThemePalette& look, PaletteRole fill, PaletteRole stroke, double radius, QMargins margins) {
    return new RoundedPanel(look, radius, std::move(fill), std::move(stroke), 0.75, margins, 8);
}

// The signature is tested first, then the ad hoc flag: an update with both shows "EdDSA" in green,
// one with neither shows "Unsigned" in orange. The three choices below repeat this order and must
// change together, or symbol, word and colour would disagree.
QWidget* signatureBadge(const SettingsContext& c, const UpdateCheckOutcome::UpdateAvailable& u) {
    const char* symbol = u.hasEdDSASignature ? "checkmark.seal.fill" : u.isAdHocBuild ? "sparkles" : "exclamationmark.shield";
    const char* text = u.hasEdDSASignature ? "EdDSA" : u.isAdHocBuild ? "Beta" : "Unsigned";
    const PaletteRole tint = u.hasEdDSASignature ? role(&ThemePalette::accentGreen)
                             : u.isAdHocBuild    ? role(&ThemePalette::accentBlue)
                                                 : role(&ThemePalette::accentOrange);
    // The English word doubles as the lookup key and is shown itself when the lookup finds no
    // translation. A button face is used just for its look.
    auto* badge = settingsButton(
        c.look, SettingsButtonFace::of(SettingsButtonFace::Style::capsule, symbol,
                                       QString::fromStdString(L10n::trRaw(text, c.store.language()).value_or(text)), 8.5,
                                       QFont::DemiBold)
                    .padded(5, 1.5)
                    .filled([tint](const ThemePalette& p) { return tint(p).opacity(0.14); })
                    .inked(tint));
    badge->setObjectName("signatureBadge");
    // Clicks fall through to the panel, so the badge does not act as a button.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return badge;
}

// Makes a new widget for the outcome, with an object name that tells the cases apart. The widget
// has no parent yet; the caller's layout adopts it. Three kinds return early and the fourth is
// taken with std::get, which throws for any other alternative, so a new kind of outcome needs a
// branch of its own before that line.
QWidget* outcomeView(const SettingsContext& c, const UpdateCheckOutcome& outcome) {
    EQStore& store = c.store;
    const AppLanguage lang = store.language();
    if (outcome.is<UpdateCheckOutcome::SparkleManaged>()) {
        auto* text = caption(c, L10nKey::updatesSparkleOpened);
        text->setObjectName("updateOutcome:sparkleManaged");
        return text;
    }
    if (auto* up = std::get_if<UpdateCheckOutcome::UpToDate>(&outcome.value)) {
        auto* panel = outcomePanel(c.look, role(&ThemePalette::accentGreen, 0.11), nullptr, 7, {8, 8, 8, 8});
        panel->setObjectName("updateOutcome:upToDate");
        panel->column()->addLayout(settingsRow(
            {new SymbolView(c.look, "checkmark.circle.fill", 11, role(&ThemePalette::accentGreen)),
             new SettingsText(c.look, QString::fromStdString(formatLocalized(L10nKey::updatesUpToDateFormat, lang, up->currentVersion)),
                              10.5, QFont::DemiBold, role(&ThemePalette::accentGreen))},
            true));
        return panel;
    }
    if (auto* failed = std::get_if<UpdateCheckOutcome::Unavailable>(&outcome.value)) {
        auto* panel = outcomePanel(c.look, role(&ThemePalette::warningFill), role(&ThemePalette::warningStroke), 7,
                                       {8, 8, 8, 8});
        panel->setObjectName("updateOutcome:unavailable");
        auto* row = settingsRow({new SymbolView(c.look, "exclamationmark.triangle.fill", 10.5, role(&ThemePalette::accentOrange))},
                                false);
        // The stretch of 1 gives the message the width that the symbol leaves.
        row->addWidget(new SettingsText(c.look,
                                        QString::fromStdString(formatLocalized(L10nKey::updatesCheckFailedFormat, lang,
                                                                               failed->reason.localizedMessage(lang))),
                                        10, QFont::Medium, role(&ThemePalette::warningInk), true),
                       1);
        panel->column()->addLayout(row);
        return panel;
    }
    const auto& update = std::get<UpdateCheckOutcome::UpdateAvailable>(outcome.value);
    auto* panel = outcomePanel(c.look, role(&ThemePalette::accentBlue, 0.12), nullptr, 7, {8, 8, 8, 8});
    panel->setObjectName("updateOutcome:updateAvailable");
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2.5);
    texts->addLayout(settingsRow(
        {new SettingsText(c.look, QString::fromStdString(formatLocalized(L10nKey::aboutUpdateAvailableFormat, lang, update.latestVersion)),
                          10.5, QFont::Bold, role(&ThemePalette::accentBlue)),
         signatureBadge(c, update)},
        true));
    SettingsEnvironment& env = c.env;
    if (update.releaseNotesURL) {
        auto* notes = settingsButton(c.look, SettingsButtonFace::of(SettingsButtonFace::Style::plain, "",
                                                                    QString::fromStdString(*update.releaseNotesURL), 9.5,
                                                                    QFont::Normal)
                                                 .inked(mutedInk()));
        notes->setObjectName("releaseNotesLink");
        // The address is copied into the closure, since the button outlives this call and the
        // outcome may be replaced meanwhile.
        QObject::connect(notes, &QAbstractButton::clicked,
                         [url = *update.releaseNotesURL] { openExternalURL(url); });
        texts->addWidget(notes, 0, Qt::AlignLeft);
    }
    auto* download = settingsButton(c.look, SettingsButtonFace::of(SettingsButtonFace::Style::capsule, "",
                                                                   updateDownloadButtonLabel(10.5, lang).text, 10.5,
                                                                   QFont::DemiBold)
                                                .filled(role(&ThemePalette::accentBlue))
                                                .padded(10, 4));
    download->setObjectName("downloadUpdateButton");
    // Although update is a reference, this capture copies the whole struct, so the click does not
    // depend on the outcome passed in.
    QObject::connect(download, &QAbstractButton::clicked, [update] { openUpdateDownload(update.isAdHocBuild, update.downloadURL); });
    auto* block = new QHBoxLayout;
    block->setSpacing(8);
    block->addLayout(texts, 1);
    block->addWidget(download, 0, Qt::AlignVCenter);
    panel->column()->addLayout(block);

    // Ad hoc builds get a second row with a command to copy, in addition to the download button.
    if (update.isAdHocBuild) {
        auto* commandRow = outcomePanel(c.look, role(&ThemePalette::controlFill), role(&ThemePalette::panelStroke), 6,
                                            {8, 5, 8, 5});
        commandRow->setObjectName("installCommandRow");
        // Built from pointer and length, so the conversion does not rely on a terminating zero.
        const QString full = QString::fromUtf8(AppIdentity::oneLineUpdateCommand.data(),
                                               qsizetype(AppIdentity::oneLineUpdateCommand.size()));
        auto* command = new SettingsText(c.look, full, 9.5, QFont::Medium, primaryInk());
        command->setObjectName("installCommandText");
        QFont mono = command->font();
        mono.setFamily(uiFontFamily(true));
        command->setFont(mono);
        // This gives the label the mouse selection that MiddleElision looks for before it copies.
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        command->setMinimumWidth(40);
        // Ignored keeps the command's full length out of the layout's width, so a long command
        // cannot widen the card. It also keeps the elided text from influencing the width it was
        // cut to; the minimum of 40 stops the label from collapsing.
        command->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Created after the monospaced font is set, so the first cut is already measured in it.
        // The callback is looked up in the environment when a copy happens, and an empty one is
        // skipped.
        new MiddleElision(*command, full, [&env](const QString& text) {
            if (env.setClipboardText) env.setClipboardText(text.toStdString());
        });
        const SettingsButtonFace copyFace =
            SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "", {}, 10, QFont::DemiBold);
        auto* copy = settingsButton(c.look, copyFace);
        copy->setObjectName("copyUpdateCommandButton");
        SettingsViewModel& vm = c.vm;
        QObject::connect(copy, &QAbstractButton::clicked, [&vm, &env] { vm.copyUpdateCommand(env.setClipboardText); });
        // The face starts without symbol or title; showing() supplies both according to the copied
        // flag.
        auto refreshCopy = [&c = c, &vm, copy, copyFace] {
            setSettingsButtonFace(*copy, c.look,
                                  copyFace.showing(vm.copiedUpdateCommand() ? "checkmark" : "doc.on.doc",
                                                   c.text(vm.copiedUpdateCommand() ? L10nKey::updatesCommandCopied
                                                                                   : L10nKey::updatesCopyCommandButton)));
        };
        // Run once per panel. When the copied flag flips later, the page's refresher builds a new
        // panel, and its button starts with the matching face.
        refreshCopy();
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(command, 1);
        row->addSpacing(4);
        row->addWidget(copy);
        commandRow->column()->addLayout(row);
        panel->column()->addWidget(commandRow);
    }
    return panel;
}

} // namespace

// Creates the widgets without reading the store's current update state; the refresher does that,
// so the page must be refreshed before it is shown. SettingsView::page does so right after the
// call and also gives the page its parent.
SettingsPage* makeUpdatesTab(const SettingsContext& c) {
    EQStore& store = c.store;
    SettingsEnvironment& env = c.env;
    auto* page = new SettingsPage;

    auto* updates = new SectionCard(c.look, "arrow.triangle.2.circlepath", c.text(L10nKey::aboutCheckUpdatesButton), std::nullopt);
    auto* autoCheck = new SettingsToggle(c.look, SettingsToggle::Style::switchStyle, c.text(L10nKey::updatesAutoCheckToggle),
                                         11.5, QFont::Medium, updates);
    autoCheck->setObjectName("updatesAutoCheckToggle");
    QObject::connect(autoCheck, &SettingsToggle::toggledByUser,
                     [&store](bool on) { store.setAutomaticUpdateChecksEnabled(on); });
    updates->addRow(settingsRow({autoCheck}, true));
    auto* hint = caption(c, L10nKey::updatesAutoCheckHint, 9.5);
    hint->setObjectName("updatesHint");
    updates->addRow(hint);
    updates->addRow(separator(c));
    const SettingsButtonFace checkFace =
        SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "arrow.triangle.2.circlepath",
                               c.text(L10nKey::aboutCheckUpdatesButton), 11, QFont::DemiBold);
    auto* checkNow = settingsButton(c.look, checkFace, updates);
    checkNow->setObjectName("checkNowButton");
    QObject::connect(checkNow, &QAbstractButton::clicked, [&store] { store.checkForUpdatesManual(); });
    auto* actions = settingsRow({checkNow}, false, 10);
    // Tested while the page is built: a handler set later brings no button until the page is built
    // again.
    if (env.openDiagnostics) {
        auto* diagnostics = settingsButton(c.look,
                                           SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "stethoscope",
                                                                  c.text(L10nKey::diagnosticsMenuItem), 11, QFont::Medium),
                                           updates);
        diagnostics->setObjectName("diagnosticsButton");
        QObject::connect(diagnostics, &QAbstractButton::clicked, [&env] { env.openDiagnostics(); });
        actions->addWidget(diagnostics);
    }
    actions->addStretch(1);
    updates->addRow(actions);
    // Keeps the outcome's place in the card while the widget inside it is replaced.
    auto* outcomeHolder = new QWidget(updates);
    outcomeHolder->setObjectName("updateOutcomeHolder");
    auto* outcomeLayout = new QVBoxLayout(outcomeHolder);
    outcomeLayout->setContentsMargins(0, 0, 0, 0);
    updates->addRow(outcomeHolder);
    // What was last drawn must survive from one refresh to the next. The refresher's closure
    // shares ownership of both values, so they go away with it.
    auto shown = std::make_shared<std::optional<std::optional<UpdateCheckOutcome>>>();
    auto shownCopied = std::make_shared<bool>(false);
    page->onRefresh([&c = c, &store, autoCheck, hint, checkNow, checkFace, outcomeHolder, outcomeLayout, shown,
                     shownCopied] {
        // An ad hoc build shows the switch off and locked, whatever choice the store holds, and
        // the hint below changes to match.
        autoCheck->setValue(!store.isAdHocBuild() && store.automaticUpdateChecksEnabled());
        autoCheck->setEnabled(!store.isAdHocBuild());
        hint->setText(c.text(store.isAdHocBuild() ? L10nKey::updatesAdHocBetaHint : L10nKey::updatesAutoCheckHint));
        checkNow->setEnabled(!store.isCheckingForUpdates());
        // The spinner of a running check: the symbol gives way to an hourglass.
        setSettingsButtonFace(*checkNow, c.look,
                              checkFace.showing(store.isCheckingForUpdates() ? "hourglass" : "arrow.triangle.2.circlepath",
                                                c.text(L10nKey::aboutCheckUpdatesButton)));
        const bool copied = c.vm.copiedUpdateCommand();
        // While the same outcome stays on screen and the copied flag is unchanged, the panel keeps
        // its widgets, and with them a selection made in the command text.
        if (*shown == std::optional(store.latestUpdateOutcome()) && *shownCopied == copied) return;
        *shown = store.latestUpdateOutcome();
        *shownCopied = copied;
        // takeAt hands over the layout item but not its widget, so both need disposal. The widget
        // is hidden at once and deleted from the event loop, which spares a button that is still
        // handling its click.
        while (QLayoutItem* item = outcomeLayout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
            delete item;
        }
        outcomeHolder->setVisible(store.latestUpdateOutcome().has_value());
        // Adding the view to the layout makes the holder its parent, so it is destroyed with the
        // card if no refresh replaces it first.
        if (store.latestUpdateOutcome()) outcomeLayout->addWidget(outcomeView(c, *store.latestUpdateOutcome()));
    });
    page->addCard(updates);

    auto* legal = new SectionCard(c.look, "doc.text.fill", c.text(L10nKey::aboutLegalButton), std::nullopt);
    auto* legalButton = settingsButton(c.look,
                                       SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "doc.text",
                                                              c.text(L10nKey::aboutLegalButton), 11, QFont::DemiBold),
                                       legal);
    legalButton->setObjectName("legalButton");
    SettingsViewModel& vm = c.vm;
    // This only raises a flag. SettingsView::viewModelChanged sees it, presents the sheet and
    // lowers the flag again on dismissal.
    QObject::connect(legalButton, &QAbstractButton::clicked, [&vm] { vm.showLegalSheet.set(true); });
    auto* first = settingsRow({legalButton}, false, 10);
    if (env.openAbout) {
        auto* about = settingsButton(c.look,
                                     SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "info.circle",
                                                            c.text(L10nKey::aboutMenuItem), 11, QFont::Medium),
                                     legal);
        about->setObjectName("aboutButton");
        QObject::connect(about, &QAbstractButton::clicked, [&env] { env.openAbout(); });
        first->addWidget(about);
    }
    first->addStretch(1);
    legal->addRow(first);
    legal->addRow(separator(c));
    // The outer lambda captures by reference and is used only while this function runs. The click
    // closure copies the string view, not its characters, so the address passed in must live as
    // long as the button.
    auto pill = [&](const char* symbol, L10nKey title, std::string_view url) {
        SettingsButtonFace face =
            SettingsButtonFace::of(SettingsButtonFace::Style::capsule, symbol, c.text(title), 10.5, QFont::Medium)
                .filled(role(&ThemePalette::accentBlue, 0.12))
                .inked(role(&ThemePalette::accentBlue))
                .padded(8, 4);
        face.symbolSize = 10;
        face.trailingSymbol = "arrow.up.right";
        face.trailingSymbolSize = 8.5;
        auto* button = settingsButton(c.look, face, legal);
        const std::string_view raw = toRaw(title);
        // The label key serves as object name, which also makes the button a possible target for
        // SettingsView::scrollToAnchor.
        button->setObjectName(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
        QObject::connect(button, &QAbstractButton::clicked, [url] { openExternalURL(url); });
        return static_cast<QWidget*>(button);
    };
    auto* links = new QVBoxLayout;
    links->setSpacing(6);
    links->addLayout(settingsRow({pill("safari", L10nKey::settingsWebsiteLink, AppIdentity::websiteURL),
                                  pill("lifepreserver", L10nKey::settingsSupportLink, AppIdentity::supportURL),
                                  pill("hand.raised", L10nKey::settingsPrivacyLink, AppIdentity::privacyURL)},
                                 true, 8));
    links->addLayout(settingsRow({pill("doc.plaintext", L10nKey::settingsTermsLink, AppIdentity::termsURL)}, true, 8));
    legal->addRow(links);
    page->addCard(legal);
    return page;
}

} // namespace tavrix
