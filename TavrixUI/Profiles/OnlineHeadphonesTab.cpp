/*
 * Builds the online tab's widgets once and fills them from the view model and the store at each
 * refresh. Presses and typing go to the view model, the store or the library window; the widgets
 * show the outcome at the next refresh. The left column holds search, chips, index status and the
 * result list, the right one a prompt or the selected entry's detail. Two levels of stacked pages
 * pick what is visible, and the result list is kept between calls so that drawing rows does not
 * repeat the search.
 */
#include "TavrixUI/Profiles/OnlineHeadphonesTab.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Profiles/ApplyActionBar.hpp"
#include "TavrixUI/Profiles/Model/ApplyActionBarContent.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryTexts.hpp"
#include "TavrixUI/Profiles/ProfileBandListView.hpp"
#include "TavrixUI/Profiles/ProfileLibraryPieces.hpp"
#include "TavrixUI/Profiles/ProfileLibraryView.hpp"
#include "TavrixUI/Profiles/ProfileTabPane.hpp"
#include "TavrixUI/Profiles/ReferenceProfilePreviewCurveView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>
#include <chrono>

namespace tavrix {

using namespace ProfileLibraryPieces;

namespace {

// The chips in screen order. The pane reports a chip by its position, so the captions built in
// refresh and the lookup in onChip both have to follow this array.
constexpr std::array chipFilters = {AutoEQSourceFilter::all,           AutoEQSourceFilter::pellucor,
                                    AutoEQSourceFilter::ostrevin,      AutoEQSourceFilter::rtings,
                                    AutoEQSourceFilter::innerfidelity, AutoEQSourceFilter::superReview,
                                    AutoEQSourceFilter::other};

std::string formFactorSymbol(AutoEQFormFactor form) {
    switch (form) {
    case AutoEQFormFactor::overEar: return "headphones";
    case AutoEQFormFactor::inEar: return "earbuds";
    case AutoEQFormFactor::earbud: return "airpods";
    case AutoEQFormFactor::other: return "headphones.circle";
    }
    // Reached by a value outside the enumerators. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point out a new form.
    return "headphones.circle";
}

ButtonLook retryLook(const EQStore& store, const ThemePalette& pal) {
    return capsule(qs(txt(L10nKey::autoEQOnlineRetryButton, store)), uiFont(10.5, QFont::DemiBold),
                   pal.onAccentForeground(), pal.accentViolet(), 12, 5);
}

// A button look reduced to its spinner: without padding the widget can sit in a row or over a text
// without extra space. The status row uses size 10 and the centred states 20.
ButtonLook spinnerLook(const ThemePalette& pal, double size) {
    ButtonLook look;
    look.spinner = true;
    look.spinnerSize = size;
    look.ink = pal.mutedInk();
    look.padH = 0;
    look.padV = 0;
    return look;
}

// A centred state with a spinner over its text: the first index load, or a profile's fetch.
struct LoadingState {
    QWidget* widget;
    DrawnButton* spinner;
    QLabel* text;
};

// Builds the widgets without colours or wording, which styleLoadingState supplies at refresh,
// since theme and language can change while the tab exists.
LoadingState makeLoadingState(QWidget* parent, const char* name) {
    StateView loading = makeStateView(parent, 10, 0);
    loading.widget->setObjectName(name);
    auto* spinner = new DrawnButton(loading.widget);
    // The spinner is a button for its drawing alone, so mouse events pass through it.
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Position 1 puts the spinner right after the layout's first item. As in the other states
    // here, extra widgets go in before finishStateView.
    loading.layout->insertWidget(1, spinner, 0, Qt::AlignHCenter);
    finishStateView(loading);
    return {loading.widget, spinner, loading.text};
}

void styleLoadingState(DrawnButton& spinner, QLabel& text, L10nKey key, const EQStore& store, const ThemePalette& pal) {
    spinner.setLook(spinnerLook(pal, 20));
    setText(text, txt(key, store));
    styleLabel(text, pal.mutedInk(), uiFont(11, QFont::Medium));
}

} // namespace

// Creates the structure and the connections; texts, looks and the visible pages come with refresh.
// The library, store and view model are kept by reference and must outlive the tab.
OnlineHeadphonesTab::OnlineHeadphonesTab(ProfileLibraryView& library, EQStore& store, ProfileLibraryViewModel& vm)
    : QWidget(&library), library_(library), store_(store), vm_(vm) {
    auto* l = column(this, 0);
    const NoticeStrip suggestion = makeNoticeStrip(this, QMargins(14, 9, 14, 4), QMargins(12, 6, 12, 6));
    banner_ = suggestion.card;
    banner_->setObjectName("deviceSuggestionBanner");
    bannerIcon_ = suggestion.icon;
    bannerText_ = suggestion.text;
    quickSearch_ = suggestion.button;
    quickSearch_->setObjectName("quickSearch");
    QObject::connect(quickSearch_, &QAbstractButton::clicked, this, [this] { quickSearch(); });
    l->addWidget(suggestion.holder);

    // belowChips leads to buildStatusRow, which sets the status pointers that refreshStatus uses,
    // so the pane has to have called it before the first refresh.
    pane_ = new ProfileTabPane({.columnWidth = 342,
                                .columnSpacing = 7,
                                .chipCount = chipFilters.size(),
                                .chipsHugLeading = false,
                                .chipFontSize = 9.5,
                                .chipPadH = 7.5,
                                .chipPadV = 3,
                                .dotMark = false,
                                .rowInsetY = 5.5,
                                .belowChips = [this](QWidget* parent) { return buildStatusRow(parent); }},
                               this);
    pane_->onSearchText = [this](const std::string& text) { vm_.onlineSearchText.set(text); };
    // Pressing the chip already chosen leaves the model untouched.
    pane_->onChip = [this](size_t i) {
        if (vm_.onlineSourceFilter() != chipFilters[i]) vm_.onlineSourceFilter.set(chipFilters[i]);
    };
    // The row number belongs to the list as last drawn, while currentResults follows the model as
    // it is now and may already be shorter, hence the range check. An entry already shown is not
    // fetched again.
    pane_->onRowPressed = [this](size_t i) {
        const auto& results = currentResults();
        if (i < results.size()) vm_.fetchOnlineProfile(results[i], false, store_.language());
    };
    // Asks the file system about the row's cache file at each call, so the mark is not stored
    // anywhere and follows the cache when rows are drawn again.
    pane_->rows().showsMark = [this](size_t i) {
        const auto& results = currentResults();
        return i < results.size() && vm_.isProfileCached(results[i]);
    };
    pane_->list()->setObjectName("onlineList");
    pane_->noResultsView()->setObjectName("onlineNoResults");
    // Needs pane_, as the index pages are added to its main area.
    buildIndexStates();

    StateView prompt = makeStateView(pane_->right(), 8, 32);
    prompt.text->setContentsMargins(24, 0, 24, 0);
    finishStateView(prompt);
    prompt_ = prompt.widget;
    prompt_->setObjectName("onlineSelectPrompt");
    promptIcon_ = prompt.icon;
    promptText_ = prompt.text;
    // The right side has two pages, the prompt and the detail; refresh chooses by whether an entry
    // is selected.
    pane_->right()->addWidget(prompt_);
    pane_->right()->addWidget(buildDetail(pane_->right()));
    l->addWidget(pane_, 1);
}

QLineEdit* OnlineHeadphonesTab::searchField() const { return pane_->searchField(); }
QListView* OnlineHeadphonesTab::list() const { return pane_->list(); }
QWidget* OnlineHeadphonesTab::mainArea() const { return pane_->mainArea()->currentWidget(); }
QWidget* OnlineHeadphonesTab::noResultsView() const { return pane_->noResultsView(); }

// The inner stack keeps its last page while the prompt covers it, so the prompt is tested first.
QWidget* OnlineHeadphonesTab::detailState() const {
    return pane_->right()->currentWidget() == prompt_ ? prompt_ : state_->currentWidget();
}

DrawnButton* OnlineHeadphonesTab::chip(AutoEQSourceFilter filter) const { return pane_->chip(chipFilters, filter); }

QWidget* OnlineHeadphonesTab::buildStatusRow(QWidget* parent) {
    auto* status = new QWidget(parent);
    auto* sl = row(status, 6, QMargins(12, 0, 12, 0));
    statusLoading_ = new DrawnButton(status);
    statusLoading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusIcon_ = symbolBox(status, 9.5);
    statusText_ = label(status);
    statusText_->setObjectName("indexStatus");
    // With the Ignored policy a long status text does not widen the column; it takes what the
    // stretch gives it and leaves the refresh button its room.
    statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    refresh_ = new DrawnButton(status);
    refresh_->setObjectName("indexRefresh");
    sl->addWidget(statusLoading_, 0, Qt::AlignVCenter);
    sl->addWidget(statusIcon_, 0, Qt::AlignVCenter);
    sl->addWidget(statusText_, 1);
    sl->addSpacing(4);
    sl->addWidget(refresh_, 0, Qt::AlignVCenter);
    // Forced, because loadOnlineIndex would return at once while an index with entries is held.
    QObject::connect(refresh_, &QAbstractButton::clicked, this, [this] { vm_.loadOnlineIndex(true, store_.language()); });
    return status;
}

// Adds the error and first-load pages to the pane's main area, where refresh switches between
// them, the list and the no-results view.
void OnlineHeadphonesTab::buildIndexStates() {
    QStackedWidget* area = pane_->mainArea();
    StateView error = makeStateView(area, 10, 26);
    indexError_ = error.widget;
    indexError_->setObjectName("onlineIndexError");
    indexErrorIcon_ = error.icon;
    indexErrorText_ = error.text;
    auto* buttons = new QWidget(indexError_);
    auto* bl = row(buttons, 8);
    indexRetry_ = new DrawnButton(buttons);
    indexRetry_->setObjectName("indexRetry");
    indexImport_ = new DrawnButton(buttons);
    bl->addWidget(indexRetry_);
    bl->addWidget(indexImport_);
    error.layout->addWidget(buttons, 0, Qt::AlignHCenter);
    finishStateView(error);
    QObject::connect(indexRetry_, &QAbstractButton::clicked, this, [this] { vm_.loadOnlineIndex(true, store_.language()); });
    QObject::connect(indexImport_, &QAbstractButton::clicked, this,
                     [this] { library_.dismissThenRun([](EQStore& s) { s.presentPresetImportPanel(); }); });

    const LoadingState loading = makeLoadingState(area, "onlineIndexLoading");
    indexLoading_ = loading.widget;
    indexLoadingSpinner_ = loading.spinner;
    indexLoadingText_ = loading.text;
    area->addWidget(indexError_);
    area->addWidget(indexLoading_);
}

// The heading stays in place for a selected entry while the stack below it changes between
// loading, error, loaded and empty. The heading needs only the catalogue entry, so it is readable
// before the profile arrives.
QWidget* OnlineHeadphonesTab::buildDetail(QWidget* parent) {
    detail_ = new QWidget(parent);
    auto* d = column(detail_, 10, QMargins(14, 14, 14, 14));
    auto* head = new QWidget(detail_);
    auto* hl = column(head, 4);
    title_ = label(head, true);
    title_->setObjectName("onlineTitle");
    auto* badges = new QWidget(head);
    auto* bl = row(badges, 6);
    sourceBadge_ = new DrawnButton(badges);
    sourceBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    summary_ = label(badges);
    bl->addWidget(sourceBadge_);
    bl->addWidget(summary_);
    bl->addStretch(1);
    hl->addWidget(title_);
    hl->addWidget(badges);
    d->addWidget(head);

    state_ = new QStackedWidget(detail_);
    const LoadingState loading = makeLoadingState(state_, "profileLoading");
    profileLoading_ = loading.widget;
    profileLoadingSpinner_ = loading.spinner;
    profileLoadingText_ = loading.text;

    StateView error = makeStateView(state_, 10, 24);
    profileError_ = error.widget;
    profileError_->setObjectName("profileError");
    profileErrorIcon_ = error.icon;
    profileErrorText_ = error.text;
    profileRetry_ = new DrawnButton(profileError_);
    profileRetry_->setObjectName("profileRetry");
    error.layout->addWidget(profileRetry_, 0, Qt::AlignHCenter);
    finishStateView(error);
    QObject::connect(profileRetry_, &QAbstractButton::clicked, this, [this] {
        // The entry is copied out first, as fetchOnlineProfile writes the very field it is read
        // from. The retry is forced and goes to the entry selected at the moment of the press.
        if (auto entry = vm_.selectedOnlineEntry()) vm_.fetchOnlineProfile(*entry, true, store_.language());
    });

    profileLoaded_ = new QWidget(state_);
    profileLoaded_->setObjectName("profileLoaded");
    auto* ll = column(profileLoaded_, 10);
    const ProfilePreview preview = addProfilePreview(profileLoaded_, ll, 132);
    curve_ = preview.curve;
    bands_ = preview.bands;
    rule_ = preview.rule;
    applyBar_ = preview.applyBar;
    // The reference tab's applyReference reads the same field, so the binding choice is shared by
    // both tabs.
    applyBar_->onBindChanged = [this](bool on) { vm_.bindToCurrentDevice.set(on); };
    // The bar sits on the loaded page, which refreshDetail picks when there is a parsed preset.
    // Without a fetched profile the press does nothing and the window stays open.
    applyBar_->onApply = [this] {
        if (!vm_.fetchedOnlineProfile()) return;
        vm_.applyOnlineProfile(store_);
        library_.dismiss();
    };

    // A blank page, used as well when a profile arrived but its text gave no preset.
    profileEmpty_ = new QWidget(state_);
    for (QWidget* w : {profileLoading_, profileError_, profileLoaded_, profileEmpty_})
        state_->addWidget(w);
    d->addWidget(state_, 1);
    return detail_;
}

// Searches anew when the text, the filter or the index pointer differs from the last call's,
// otherwise returns the kept list. The row callbacks and refresh share it, so one search serves a
// whole drawing pass. The reference holds its contents until a call with another key replaces
// them.
const std::vector<AutoEQCatalogEntry>& OnlineHeadphonesTab::currentResults() {
    const ResultsKey key{vm_.onlineSearchText(), vm_.onlineSourceFilter(), vm_.onlineIndex().get()};
    if (!resultsKey_ || !(*resultsKey_ == key)) {
        results_ = onlineResults(vm_);
        resultsKey_ = key;
    }
    return results_;
}

// Puts the device's hint into the search field and opens the best hit at once. The chosen source
// chip still applies, so a device known to other sources alone gives no hit and leaves the
// selection as it was.
void OnlineHeadphonesTab::quickSearch() {
    const std::optional<std::string> hint = deviceSearchHint(store_);
    if (!hint) return;
    vm_.onlineSearchText.set(*hint);
    // The text is set by now, so an index that arrives later with nothing selected searches for it
    // in finishIndexLoad.
    if (!vm_.onlineIndex()) return;
    const auto found = vm_.onlineIndex()->search(*hint, vm_.onlineSourceFilter(), 1);
    if (!found.empty()) vm_.fetchOnlineProfile(found.front(), false, store_.language());
}

// Shows either the loading spinner with its text or the icon with the status line. With no load
// running and no index the status is empty, and the refresh button stands alone.
void OnlineHeadphonesTab::refreshStatus(const ThemePalette& pal) {
    const AppLanguage lang = store_.language();
    const bool loadingIndex = vm_.isLoadingOnlineIndex();
    const std::string status = indexStatusText(vm_, lang, std::chrono::system_clock::now());
    statusLoading_->setVisible(loadingIndex);
    ButtonLook spinning = spinnerLook(pal, 10);
    spinning.text = qs(txt(L10nKey::autoEQOnlineLoadingIndex, store_));
    spinning.font = uiFont(9.5, QFont::Medium);
    spinning.spacing = 6;
    spinning.minimumScale = 0.84;
    statusLoading_->setLook(spinning);
    statusIcon_->setVisible(!loadingIndex && !status.empty());
    statusText_->setVisible(!loadingIndex && !status.empty());
    // Colour and symbol answer separate questions: orange or green for a stale fallback or not,
    // the symbol for cache or network. A cached index that is not stale shows the drive symbol in
    // green.
    statusIconColor_ = vm_.onlineIsStaleFallback() ? pal.accentOrange() : pal.accentGreen();
    setSymbol(*statusIcon_, standIn(vm_.onlineFromCache() ? "internaldrive" : "checkmark.icloud"), statusIconColor_);
    setText(*statusText_, status);
    styleLabel(*statusText_, pal.mutedInk(), uiFont(9.5, QFont::Medium));
    ButtonLook refreshLook = capsule(qs(txt(L10nKey::autoEQOnlineRefreshButton, store_)), uiFont(9.5, QFont::DemiBold),
                                           pal.accentBlue(), pal.accentBlue().opacity(0.13), 7, 2.5);
    refreshLook.symbol = "arrow.clockwise";
    refreshLook.symbolSize = 9;
    refreshLook.spacing = 3;
    refresh_->setLook(refreshLook);
    // Disabled during a load, so a second press does not supersede the running one and start over.
    refresh_->setEnabled(!loadingIndex);
}

// Sets wording, looks and visible pages from the current state without relying on what the last
// refresh showed, so it can be repeated after a change of model, language or theme.
void OnlineHeadphonesTab::refresh(const ThemePalette& pal) {
    const AppLanguage lang = store_.language();
    const PaletteColor violet = pal.accentViolet();

    const bool showBanner = showsDeviceSuggestion(vm_, store_);
    // The card's parent is shown or hidden rather than the card, so no space laid out around it
    // stays behind.
    banner_->parentWidget()->setVisible(showBanner);
    if (showBanner) {
        // Painting happens later, so the colour is captured by value and not through the palette
        // reference.
        banner_->paint = [violet](QPainter& p, const QRectF& r) { paintCard(p, r, 8, violet.opacity(0.11), violet.opacity(0.3), 0.8); };
        banner_->update();
        setSymbol(*bannerIcon_, "headphones", violet);
        setText(*bannerText_, formatLocalized(L10nKey::autoEQOnlineConnectedHintFormat, lang, store_.currentDeviceName()));
        styleLabel(*bannerText_, pal.primaryInk(), uiFont(10.5, QFont::Medium));
        // The hint can be dereferenced here because showsDeviceSuggestion requires one.
        quickSearch_->setLook(capsule(qs(formatLocalized(L10nKey::autoEQOnlineQuickSearchButton, lang, *deviceSearchHint(store_))),
                                      uiFont(10, QFont::Bold), pal.onAccentForeground(), violet, 9, 3.5));
    }
    refreshStatus(pal);

    indexErrorIcon_->paint = [c = pal.accentOrange()](QPainter& p, const QRectF& r) {
        SymbolCatalog::paint(p, r, standIn("wifi.exclamationmark"), toQColor(c));
    };
    // Without an error the text is empty. The page is filled even while hidden, so it is ready
    // when the switch below picks it.
    setText(*indexErrorText_, vm_.onlineIndexError().value_or(""));
    styleLabel(*indexErrorText_, pal.primaryInk(), uiFont(11, QFont::Medium));
    indexRetry_->setLook(retryLook(store_, pal));
    indexImport_->setLook(capsule(qs(txt(L10nKey::importFromFileItem, store_)), uiFont(10.5, QFont::DemiBold), pal.primaryInk(),
                                  pal.raisedFill(), 10, 5));
    styleLoadingState(*indexLoadingSpinner_, *indexLoadingText_, L10nKey::autoEQOnlineLoadingIndex, store_, pal);

    const std::vector<AutoEQCatalogEntry>& results = currentResults();
    const std::optional<AutoEQCatalogEntry>& chosen = vm_.selectedOnlineEntry();
    ProfileTabPaneContent content;
    content.searchPlaceholder = txt(L10nKey::autoEQOnlineSearchPlaceholder, store_);
    content.searchText = vm_.onlineSearchText();
    for (AutoEQSourceFilter f : chipFilters) {
        // The caption count before the push is this chip's position: for rtings three captions are
        // already in, so selectedChip becomes 3.
        if (f == vm_.onlineSourceFilter()) content.selectedChip = content.chipCaptions.size();
        content.chipCaptions.push_back(chipLabel(f, lang));
    }
    content.noResultsText = txt(L10nKey::autoEQNoResults, store_);
    content.rows.reserve(results.size());
    // A selected entry outside the current results marks no row, yet its detail stays on the
    // right.
    for (const AutoEQCatalogEntry& e : results)
        content.rows.push_back(
            ProfileRow{e.id, formFactorSymbol(e.formFactor), e.modelName, e.sourceLabel(), chosen && chosen->id == e.id});
    pane_->setContent(std::move(content), violet, pal);
    QStackedWidget* area = pane_->mainArea();
    switch (onlineMainArea(vm_, !results.empty())) {
    case OnlineMainArea::indexError: area->setCurrentWidget(indexError_); break;
    case OnlineMainArea::indexLoading: area->setCurrentWidget(indexLoading_); break;
    case OnlineMainArea::results: area->setCurrentWidget(pane_->list()); break;
    case OnlineMainArea::noResults: area->setCurrentWidget(pane_->noResultsView()); break;
    }

    paintDivider(rule_, pal);
    setSymbol(*promptIcon_, "headphones.circle", pal.faintInk());
    setText(*promptText_, txt(L10nKey::autoEQOnlineSelectPrompt, store_));
    styleLabel(*promptText_, pal.mutedInk(), uiFont(11.5, QFont::Medium));
    // Without a selection refreshDetail is skipped and the detail page keeps its old contents
    // behind the prompt.
    pane_->right()->setCurrentWidget(chosen ? detail_ : prompt_);
    if (chosen) refreshDetail(*chosen, pal);
}

// Fills the heading from the catalogue entry and the rest from the fetched profile, which may be
// missing, failed or not importable. `chosen` refers to the model's own selection, so the model
// must not change during the call.
void OnlineHeadphonesTab::refreshDetail(const AutoEQCatalogEntry& chosen, const ThemePalette& pal) {
    const AppLanguage lang = store_.language();
    const PaletteColor violet = pal.accentViolet();
    setText(*title_, chosen.modelName);
    styleLabel(*title_, pal.adaptiveInk(0.06, 0.075, 0.105), uiFont(15, QFont::Bold));
    ButtonLook badge = capsule(qs(chosen.sourceLabel()), uiFont(9.5, QFont::DemiBold), violet, violet.opacity(0.15), 7, 2);
    badge.symbol = "checkmark.seal.fill";
    badge.symbolSize = 8.5;
    badge.spacing = 3.5;
    sourceBadge_->setLook(badge);
    const std::optional<EQPreset>& preset = vm_.fetchedOnlinePreset();
    // The band count and preamp come from the parsed preset, so the line is hidden while loading
    // and after a failure.
    summary_->setVisible(preset.has_value());
    if (preset)
        setText(*summary_, formatLocalized(L10nKey::autoEQBandsSummary, lang, int64_t(preset->bands.size()), preset->preamp));
    styleLabel(*summary_, pal.mutedInk(), uiMonoFont(10, QFont::Medium));

    switch (onlineDetailState(vm_)) {
    case OnlineDetailState::loading: state_->setCurrentWidget(profileLoading_); break;
    case OnlineDetailState::error: state_->setCurrentWidget(profileError_); break;
    // A loaded profile without a preset has nothing to draw or apply and gets the blank page.
    case OnlineDetailState::loaded: state_->setCurrentWidget(preset ? profileLoaded_ : profileEmpty_); break;
    case OnlineDetailState::empty: state_->setCurrentWidget(profileEmpty_); break;
    }
    styleLoadingState(*profileLoadingSpinner_, *profileLoadingText_, L10nKey::autoEQOnlineLoadingProfile, store_, pal);
    setSymbol(*profileErrorIcon_, "exclamationmark.triangle.fill", pal.accentOrange());
    setText(*profileErrorText_, vm_.onlineProfileError().value_or(""));
    styleLabel(*profileErrorText_, pal.primaryInk(), uiFont(11, QFont::Medium));
    profileRetry_->setLook(retryLook(store_, pal));
    // Without a preset the curve and the bands keep their earlier contents, which stay out of
    // sight because the loaded page is not shown then. The curve is computed for the store's
    // current sample rate.
    if (preset) {
        curve_->setContent(*preset, store_.currentSampleRate(), pal);
        bands_->setBands(preset->bands, lang, pal);
    }
    // Filled with or without a preset, as it depends on the binding choice and the current device
    // and not on the profile.
    applyBar_->setContent(ApplyActionBarContent::of(vm_.bindToCurrentDevice(), store_.currentDeviceName(),
                                                    ProfileLibraryTab::onlineHeadphones, lang, pal),
                          vm_.bindToCurrentDevice(), pal);
}

} // namespace tavrix
