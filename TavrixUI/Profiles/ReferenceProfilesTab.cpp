/*
 * Builds the tab's widgets once in the constructor and fills them again at each refresh. The
 * user's acts go to the view model's fields or to operations of the store and the library, and the
 * handlers leave the labels alone, so the tab shows a change at the next refresh. That refresh
 * asks for the filtered entries, the matched entry and the selected one, hands the pane its rows
 * and chips, picks the pages and fills the detail when something is selected. The pane reports
 * plain indexes, which the tab turns back into a filter through chipFilters and into an entry id
 * through the row model.
 */
#include "TavrixUI/Profiles/ReferenceProfilesTab.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/Model/ReferenceProfileSymbol.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Profiles/ApplyActionBar.hpp"
#include "TavrixUI/Profiles/Model/ApplyActionBarContent.hpp"
#include "TavrixUI/Profiles/ProfileBandListView.hpp"
#include "TavrixUI/Profiles/ProfileLibraryPieces.hpp"
#include "TavrixUI/Profiles/ProfileLibraryView.hpp"
#include "TavrixUI/Profiles/ProfileTabPane.hpp"
#include "TavrixUI/Profiles/ReferenceProfilePreviewCurveView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>

namespace tavrix {

using namespace ProfileLibraryPieces;

namespace {

// The order of the chips on screen. The chip count, the captions, the press handler and chip() all
// go by an index into this array, so a filter moved here moves everywhere at once: index 2 is
// appleAudio for the caption as well as for the press.
constexpr std::array chipFilters = {ReferenceProfileCategoryFilter::all, ReferenceProfileCategoryFilter::macHardware,
                                    ReferenceProfileCategoryFilter::appleAudio, ReferenceProfileCategoryFilter::listening};

// The switch has no default, so a compiler can warn about a filter without a case. The return
// after it serves a value that none of the cases names.
L10nKey chipKey(ReferenceProfileCategoryFilter filter) {
    switch (filter) {
    case ReferenceProfileCategoryFilter::all: return L10nKey::autoEQCategoryAll;
    case ReferenceProfileCategoryFilter::macHardware: return L10nKey::autoEQCategoryHeadphones;
    case ReferenceProfileCategoryFilter::appleAudio: return L10nKey::autoEQCategoryEarbuds;
    case ReferenceProfileCategoryFilter::listening: return L10nKey::autoEQCategorySpeakers;
    }
    return L10nKey::autoEQCategoryAll;
}

// Built like chipKey, but for an entry's own category, which has no "all". A value outside the
// cases gets the same caption as listening.
L10nKey categoryKey(ReferenceProfileCategory category) {
    switch (category) {
    case ReferenceProfileCategory::macbook: return L10nKey::refCatMacBook;
    case ReferenceProfileCategory::display: return L10nKey::refCatDisplay;
    case ReferenceProfileCategory::appleAudio: return L10nKey::refCatStarter;
    case ReferenceProfileCategory::listening: return L10nKey::refCatStudio;
    }
    return L10nKey::refCatStudio;
}

} // namespace

// Stacks the importer card, the matched device strip and the pane from top to bottom. The three
// references are kept, not owned, so the library, store and view model have to outlive the tab.
// Most captions and colours are missing until the first refresh.
ReferenceProfilesTab::ReferenceProfilesTab(ProfileLibraryView& library, EQStore& store, ProfileLibraryViewModel& vm)
    : QWidget(&library), library_(library), store_(store), vm_(vm) {
    auto* l = column(this, 0);
    auto* cardHolder = new QWidget(this);
    column(cardHolder, 0, QMargins(16, 10, 16, 8))->addWidget(buildImporterCard());
    l->addWidget(cardHolder);

    const NoticeStrip matched = makeNoticeStrip(this, QMargins(16, 0, 16, 8), QMargins(12, 7, 12, 7));
    matchedCard_ = matched.card;
    matchedCard_->setObjectName("matchedDeviceCard");
    matchedIcon_ = matched.icon;
    matchedText_ = matched.text;
    matchedApply_ = matched.button;
    matchedApply_->setObjectName("matchedApply");
    // The match is looked up again at the click, since the device may have changed after the last
    // refresh. If there is none by then, nothing is applied and the library stays open. Dismissing
    // comes last, so the handler reads nothing of the tab after it.
    QObject::connect(matchedApply_, &QAbstractButton::clicked, this, [this] {
        if (auto match = matchedEntry(vm_, store_)) {
            vm_.applyMatchedReference(store_, *match);
            library_.dismiss();
        }
    });
    l->addWidget(matched.holder);
    matched.holder->setObjectName("matchedHolder");

    pane_ = new ProfileTabPane({.columnWidth = 296,
                                .columnSpacing = 8,
                                .chipCount = chipFilters.size(),
                                .chipsHugLeading = true,
                                .chipFontSize = 10,
                                .chipPadH = 8,
                                .chipPadV = 3.5,
                                .dotMark = true,
                                .rowInsetY = 6,
                                .belowChips = nullptr},
                               this);
    pane_->onSearchText = [this](const std::string& text) { vm_.searchText.set(text); };
    pane_->onChip = [this](size_t i) {
        // Pressing the chip that is already chosen sets nothing, so it causes no change in the
        // view model.
        if (vm_.categoryFilter() != chipFilters[i]) vm_.categoryFilter.set(chipFilters[i]);
    };
    pane_->onRowPressed = [this](size_t i) {
        // Reads the rows the pane holds now, not a newly filtered list, so the index means the row
        // the user saw. An index past the end is ignored: with 3 rows, index 3 selects nothing.
        const auto& rows = pane_->rows().rows();
        if (i < rows.size()) vm_.selectedEntryID.set(rows[i].id);
    };
    pane_->list()->setObjectName("referenceList");
    // The first page added to a stacked widget becomes its current one, so the empty detail is in
    // front until refresh chooses. refresh picks the page by its widget, so the order of adding
    // matters for nothing else.
    pane_->right()->addWidget(buildDetail(pane_->right()));
    noSelection_ = label(pane_->right());
    noSelection_->setAlignment(Qt::AlignCenter);
    pane_->right()->addWidget(noSelection_);
    // The stretch gives the pane the height that the two cards above leave over.
    l->addWidget(pane_, 1);
}

QLineEdit* ReferenceProfilesTab::searchField() const { return pane_->searchField(); }
QListView* ReferenceProfilesTab::list() const { return pane_->list(); }

DrawnButton* ReferenceProfilesTab::chip(ReferenceProfileCategoryFilter filter) const { return pane_->chip(chipFilters, filter); }

// Makes the card's widgets and connects its buttons, and leaves texts, fonts and colours to
// refreshImporterCard. It runs once, from the constructor, which puts the returned card into its
// holder.
QWidget* ReferenceProfilesTab::buildImporterCard() {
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
    onlineCTA_ = new DrawnButton(top);
    onlineCTA_->setObjectName("onlineSearchCTA");
    r1->addWidget(importerTile_, 0, Qt::AlignVCenter);
    // The stretch lets the texts take the free width, which keeps the online button at the
    // trailing edge.
    r1->addWidget(texts, 1);
    r1->addSpacing(4);
    r1->addWidget(onlineCTA_, 0, Qt::AlignVCenter);
    c->addWidget(top);

    auto* bottom = new QWidget(importerCard_);
    auto* r2 = row(bottom, 6);
    importFile_ = new DrawnButton(bottom);
    importFile_->setObjectName("importFromFile");
    importClipboard_ = new DrawnButton(bottom);
    importClipboard_->setObjectName("importFromClipboard");
    autoEQLink_ = new DrawnButton(bottom);
    graphLink_ = new DrawnButton(bottom);
    r2->addWidget(importFile_);
    r2->addWidget(importClipboard_);
    r2->addStretch(1);
    r2->addWidget(autoEQLink_);
    r2->addWidget(graphLink_);
    c->addWidget(bottom);

    QObject::connect(onlineCTA_, &QAbstractButton::clicked, this, [this] { library_.openOnlineTab(); });
    // The action gets the store as its argument and captures nothing of the tab, so it doesn't
    // depend on the tab still being there when the library runs it.
    QObject::connect(importFile_, &QAbstractButton::clicked, this,
                     [this] { library_.dismissThenRun([](EQStore& s) { s.presentPresetImportPanel(); }); });
    QObject::connect(importClipboard_, &QAbstractButton::clicked, this, [this] {
        // The clipboard is read inside the action, so what gets imported is its text when the
        // action runs, not at the click.
        library_.dismissThenRun(
            [](EQStore& s) { s.importPresetFromClipboard(QGuiApplication::clipboard()->text().toStdString()); });
    });
    QObject::connect(autoEQLink_, &QAbstractButton::clicked, this, [] { openExternalURL(AppIdentity::autoEQWebURL); });
    QObject::connect(graphLink_, &QAbstractButton::clicked, this,
                     [] { openExternalURL(AppIdentity::plotwellLinkWebURL); });
    return importerCard_;
}

// Makes the detail page with a head, a description and the shared preview parts, and keeps
// pointers to what refreshDetail fills later. Like the importer card it is built once and has no
// content of its own yet.
QWidget* ReferenceProfilesTab::buildDetail(QWidget* parent) {
    detail_ = new QWidget(parent);
    auto* d = column(detail_, 10, QMargins(14, 14, 14, 14));
    auto* head = new QWidget(detail_);
    auto* hl = column(head, 2);
    title_ = label(head, true);
    title_->setObjectName("referenceTitle");
    auto* badges = new QWidget(head);
    auto* bl = row(badges, 6);
    category_ = label(badges);
    // These margins are the badge's padding: the style sheet that refreshDetail sets has the
    // colours and the corner radius but no padding.
    category_->setContentsMargins(6, 2, 6, 2);
    summary_ = label(badges);
    bl->addWidget(category_);
    bl->addWidget(summary_);
    bl->addStretch(1);
    hl->addWidget(title_);
    hl->addWidget(badges);
    d->addWidget(head);
    description_ = label(detail_, true);
    d->addWidget(description_);
    const ProfilePreview preview = addProfilePreview(detail_, d, 126);
    curve_ = preview.curve;
    bands_ = preview.bands;
    rule_ = preview.rule;
    applyBar_ = preview.applyBar;
    applyBar_->onBindChanged = [this](bool on) { vm_.bindToCurrentDevice.set(on); };
    // Takes the entry selected at the press, not the one last shown. Without a selection nothing
    // is applied and the library stays open.
    applyBar_->onApply = [this] {
        if (auto entry = selectedEntry(vm_, store_)) {
            vm_.applyReference(store_, *entry);
            library_.dismiss();
        }
    };
    return detail_;
}

void ReferenceProfilesTab::refreshImporterCard(const ThemePalette& pal) {
    const PaletteColor fill = pal.panelFill(), stroke = pal.accentViolet().opacity(0.32);
    // The colours are captured by value because the closure runs later, at paint time, when the
    // caller's palette may be gone or changed. The other `paint` closures of this tab do the same.
    importerCard_->paint = [fill, stroke](QPainter& p, const QRectF& r) { paintCard(p, r, 10, fill, stroke, 0.85); };
    importerCard_->update();
    const PaletteColor violet = pal.accentViolet();
    importerTile_->paint = [violet](QPainter& p, const QRectF& r) {
        QPainterPath tile;
        tile.addRoundedRect(r, 8, 8);
        p.fillPath(tile, toQColor(violet.opacity(0.16)));
        // Centres a square of 15 in the tile by going back half its side from the centre: in a
        // tile of 32 the centre is 16, so the symbol runs from 8.5 to 23.5.
        SymbolCatalog::paint(p, QRectF(r.center().x() - 7.5, r.center().y() - 7.5, 15, 15), "headphones.circle.fill",
                             toQColor(violet));
    };
    importerTile_->update();
    setText(*importerTitle_, txt(L10nKey::profileImporterCardTitle, store_));
    styleLabel(*importerTitle_, pal.adaptiveInk(0.06, 0.075, 0.105), uiFont(11.5, QFont::Bold));
    setText(*importerText_, txt(L10nKey::profileImporterInstructions, store_));
    styleLabel(*importerText_, pal.mutedInk(), uiFont(10));
    ButtonLook cta = capsule(qs(txt(L10nKey::autoEQOnlineSearchCTAButton, store_)), uiFont(10.5, QFont::Bold),
                                   pal.onAccentForeground(), pal.accentViolet(), 11, 5.5);
    cta.symbol = standIn("magnifyingglass");
    cta.spacing = 5;
    cta.minimumScale = 0.85;
    onlineCTA_->setLook(cta);
    // Gives both import buttons one look, which differs in symbol and caption alone. The lambda
    // captures by reference, which is fine as it is called and dropped within this method.
    auto pill = [&](DrawnButton& b, const char* symbol, L10nKey key) {
        ButtonLook look =
            capsule(qs(txt(key, store_)), uiFont(10, QFont::DemiBold), pal.primaryInk(), pal.raisedFill(), 8, 4.5);
        look.symbol = standIn(symbol);
        look.cornerRadius = 7;
        look.stroke = pal.controlStroke();
        look.strokeWidth = 0.8;
        look.minimumScale = 0.84;
        b.setLook(look);
    };
    pill(*importFile_, "doc.badge.plus", L10nKey::importFromFileItem);
    pill(*importClipboard_, "doc.on.clipboard", L10nKey::importFromClipboardItem);
    // The two web links share a look too, with a tint of their own that also colours the
    // background at opacity 0.11.
    auto link = [&](DrawnButton& b, L10nKey key, PaletteColor tint) {
        ButtonLook look = capsule(qs(txt(key, store_)), uiFont(9.5, QFont::DemiBold), tint, tint.opacity(0.11), 7.5, 4);
        look.trailingSymbol = "arrow.up.right";
        look.spacing = 3;
        look.cornerRadius = 7;
        b.setLook(look);
    };
    link(*autoEQLink_, L10nKey::profileOpenAutoEQWeb, pal.accentBlue());
    link(*graphLink_, L10nKey::profileOpenGraphSite, pal.accentViolet());
}

// Shows the present state of the view model and the store from scratch, without comparing it with
// what was shown before, so it can be called after any change and any number of times.
void ReferenceProfilesTab::refresh(const ThemePalette& pal) {
    const AppLanguage lang = store_.language();
    refreshImporterCard(pal);

    const std::vector<ReferenceProfileEntry> entries = filteredEntries(vm_, store_);
    const std::optional<ReferenceProfileEntry> match = matchedEntry(vm_, store_);
    const std::optional<ReferenceProfileEntry> selected = selectedEntry(vm_, store_);

    // Hides the card's parent, not just the card, so that the layout keeps no room for the holder
    // either.
    matchedCard_->parentWidget()->setVisible(match.has_value());
    // Without a match the strip keeps its old text and look, which can't be seen while its holder
    // is hidden.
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
        // Cuts the text at a width of 560, measured in the font the label gets below; measured in
        // another font the cut would fall in the wrong place. The tooltip above keeps the full
        // text.
        setText(*matchedText_, QFontMetricsF(font).elidedText(qs(text), Qt::ElideRight, 560).toStdString());
        styleLabel(*matchedText_, pal.primaryInk(), font);
        matchedApply_->setLook(capsule(qs(txt(L10nKey::autoEQApplyAndBindButton, store_)), uiFont(10, QFont::Bold),
                                       pal.onAccentForeground(), green, 10, 4));
    }

    ProfileTabPaneContent content;
    content.searchPlaceholder = txt(L10nKey::autoEQSearchPlaceholder, store_);
    content.searchText = vm_.searchText();
    for (ReferenceProfileCategoryFilter f : chipFilters) {
        // The size before the push is the index this caption is about to get: at the third filter
        // two captions are in, so selectedChip becomes 2. If no filter equals the current one, it
        // stays 0.
        if (f == vm_.categoryFilter()) content.selectedChip = content.chipCaptions.size();
        content.chipCaptions.push_back(txt(chipKey(f), store_));
    }
    content.noResultsText = txt(L10nKey::autoEQNoResults, store_);
    content.rows.reserve(entries.size());
    for (const ReferenceProfileEntry& e : entries)
        content.rows.push_back(ProfileRow{e.id, categorySymbol(e.category), L10n::localizedProfileName(e.id, e.model, lang),
                                          e.brand, selected && selected->id == e.id});
    // The closure below outlives this call, so it gets its own copy of the id rather than a
    // reference to the local `match`.
    const std::optional<std::string> matchID = match ? std::optional(match->id) : std::nullopt;
    // Marks the row of the matched entry, which need not be the selected one. It is set before the
    // new rows go in, so a row asked about during setContent is already judged by the new match.
    // The index is checked against the rows held at the time of the call.
    pane_->rows().showsMark = [this, matchID](size_t i) {
        const auto& rows = pane_->rows().rows();
        return matchID && i < rows.size() && rows[i].id == *matchID;
    };
    pane_->setContent(std::move(content), pal.accentBlue(), pal);
    // The list side goes by the filtered entries and the right side, further down, by the
    // selection; each page is chosen on its own.
    pane_->mainArea()->setCurrentWidget(entries.empty() ? pane_->noResultsView() : static_cast<QWidget*>(pane_->list()));

    paintDivider(rule_, pal);
    setText(*noSelection_, txt(L10nKey::autoEQNoResults, store_));
    styleLabel(*noSelection_, pal.mutedInk(), uiFont(13));
    pane_->right()->setCurrentWidget(selected ? detail_ : static_cast<QWidget*>(noSelection_));
    // Without a selection the detail keeps its former content behind the other page, and the next
    // selection overwrites it.
    if (selected) refreshDetail(*selected, pal);
}

void ReferenceProfilesTab::refreshDetail(const ReferenceProfileEntry& selected, const ThemePalette& pal) {
    const AppLanguage lang = store_.language();
    setText(*title_, selected.displayName(lang));
    styleLabel(*title_, pal.adaptiveInk(0.06, 0.075, 0.105), uiFont(15, QFont::Bold));
    setText(*category_, txt(categoryKey(selected.category), store_));
    // The sheet sets colours and radius and names no font, so the font is set on the label itself
    // in the line after.
    category_->setStyleSheet(QString("color: %1; background: %2; border-radius: 8px;")
                                 .arg(cssColor(pal.accentBlue()), cssColor(pal.accentBlue().opacity(0.14))));
    category_->setFont(uiFont(9.5, QFont::DemiBold));
    setText(*summary_, formatLocalized(L10nKey::autoEQBandsSummary, lang, int64_t(selected.filters.size()), selected.preamp));
    styleLabel(*summary_, pal.mutedInk(), uiMonoFont(10, QFont::Medium));
    const std::string description = L10n::localizedProfileSummary(selected.id, selected.summary, lang);
    // An empty description hides its label, so the layout leaves no gap between the head and the
    // curve.
    description_->setVisible(!description.empty());
    setText(*description_, description);
    styleLabel(*description_, pal.mutedInk(), uiFont(10.5));
    // The curve and the band list get the same preset, made once here, so they can't show
    // different bands.
    const EQPreset preset = selected.makePreset(lang);
    curve_->setContent(preset, store_.currentSampleRate(), pal);
    bands_->setBands(preset.bands, lang, pal);
    applyBar_->setContent(ApplyActionBarContent::of(vm_.bindToCurrentDevice(), store_.currentDeviceName(),
                                                    ProfileLibraryTab::referenceProfiles, lang, pal),
                          vm_.bindToCurrentDevice(), pal);
}

} // namespace tavrix
