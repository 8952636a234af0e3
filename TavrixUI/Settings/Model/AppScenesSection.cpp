/*
 * Builds plain values for the app-scenes card and its add-rule menu from the store.
 * makeAppScenesSection only reads the store: it gathers the suggestions, then the preset choices,
 * then one row per rule, and sorts the rows last. The menu builder returns items whose handlers
 * write a rule back through the store when pressed. Those handlers and the picker callback keep a
 * reference to the store, so the store must outlive them.
 */
#include "TavrixUI/Settings/Model/AppScenesSection.hpp"

#include "TavrixShared/Services/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <set>

namespace tavrix {

namespace {

constexpr std::string_view arrow = " \u2192 ";
constexpr std::string_view dot = " \u00b7 ";

// A preset the store cannot name is shown by its raw ID, so the text after the arrow does not
// depend on the preset still having a name.
std::string presetNameOrID(const EQStore& store, const std::string& id) {
    return store.presetDisplayName(id).value_or(id);
}

/// Secondary strength: letters and accents count, case does not.
std::unique_ptr<icu::Collator> caseInsensitiveCollator(AppLanguage language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(std::string(localeIdentifier(language)).c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        // ICU calls return at once when entered with a failed status, so it has to be cleared
        // before the root locale is tried.
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // The collator can still be null here if both attempts failed; the caller then compares by
    // case folding instead.
    if (collator) collator->setStrength(icu::Collator::SECONDARY);
    return collator;
}

} // namespace

AppScenesSection makeAppScenesSection(const EQStore& store, const AppLocationResolver& locate) {
    AppScenesSection section;
    std::set<std::string> available;
    for (const NamedPreset& preset : store.presets()) available.insert(preset.id);
    section.suggestions =
        RecommendedAppSceneCatalog::discoverInstalledSuggestions(store.appSceneRules(), available, locate);

    for (size_t i = 0; i < section.suggestions.size(); ++i) {
        const RecommendedAppScene& s = section.suggestions[i];
        // Filled before the cut-off below, which skips instead of leaving the loop: with five
        // suggestions of different keys the map gets five entries while the summary names three.
        section.applyMap[s.appKey] = s.suggestedPresetID;
        if (i >= 3) continue;
        if (i > 0) section.recommendedSummary += dot;
        section.recommendedSummary += s.displayName;
        section.recommendedSummary += arrow;
        section.recommendedSummary += presetNameOrID(store, s.suggestedPresetID);
    }

    for (const NamedPreset& preset : store.presets())
        section.presetChoices.push_back({preset.id, store.namedPresetDisplayName(preset)});

    const bool scenesOn = store.autoAppScenesEnabled();
    for (const auto& [key, presetID] : store.appSceneRules()) {
        LocalAppInfo info =
            RecommendedAppSceneCatalog::resolveLocalAppInfo(key, store.audioApps(), store.mixerRules(), locate);
        // A row is active only while automatic scenes are switched on, even if the store still
        // reports this key as the active one.
        section.rows.push_back(AppSceneRuleRow{key, std::move(info.displayName), std::move(info.bundlePath),
                                               scenesOn && store.activeAutoSceneAppKey() == key, presetID});
    }
    std::unique_ptr<icu::Collator> collator = caseInsensitiveCollator(store.language());
    std::vector<icu::UnicodeString> names;
    // Sorts indices instead of rows, so each name is converted to UTF-16 once and not at every
    // comparison. Rows named "beta" and "Alpha" start as order 0, 1 and end as 1, 0. Both names
    // and order run parallel to the rows, which must not move before the sort is done.
    std::vector<size_t> order(section.rows.size());
    for (size_t i = 0; i < section.rows.size(); ++i) {
        names.push_back(icu::UnicodeString::fromUTF8(section.rows[i].displayName));
        order[i] = i;
    }
    // Stable, so names that compare equal, such as "Mail" and "mail", keep the order in which the
    // rules were listed.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (!collator) return names[a].caseCompare(names[b], U_FOLD_CASE_DEFAULT) < 0;
        UErrorCode status = U_ZERO_ERROR;
        return collator->compare(names[a], names[b], status) == UCOL_LESS;
    });
    std::vector<AppSceneRuleRow> sorted;
    // Moving out of the rows is sound because each index occurs exactly once in the order.
    for (size_t i : order) sorted.push_back(std::move(section.rows[i]));
    section.rows = std::move(sorted);
    return section;
}

std::string defaultNewScenePresetID(const EQStore& store) {
    for (const NamedPreset& preset : store.presets())
        if (preset.id == "builtin_cinema") return preset.id;
    return store.activePresetID();
}

std::vector<PillMenuItem> appSceneAddRuleMenuItems(EQStore& store, const std::vector<RecommendedAppScene>& suggestions,
                                                   std::function<void(const std::string&)> chooseApplication) {
    const AppLanguage lang = store.language();
    // Settled when the menu is built and copied into the handlers, so a change of the active
    // preset while the menu is open does not alter what an item assigns.
    const std::string defaultPresetID = defaultNewScenePresetID(store);
    std::vector<PillMenuItem> items;

    std::vector<const AudioAppInfo*> running;
    // System groups are left out, and so are applications that already have a rule.
    for (const AudioAppInfo& app : store.audioApps())
        if (!app.isSystemGroup && !store.appSceneRules().count(app.appKey)) running.push_back(&app);
    if (!running.empty()) {
        items.push_back({PillMenuItem::Header{L10n::tr(L10nKey::appsHeader, lang)}});
        for (const AudioAppInfo* app : running) {
            PillMenuItem::Action action;
            action.title = app->displayName;
            action.icon = "app.fill";
            // Copies the key, since the handler runs long after the local list of pointers has
            // gone.
            action.handler = [&store, key = app->appKey, defaultPresetID] { store.setAppSceneRule(key, defaultPresetID); };
            items.push_back({std::move(action)});
        }
        // Added only together with its group, so the menu neither starts with a separator nor
        // shows two in a row; the chooser item below always follows it.
        items.push_back({PillMenuItem::Separator{}});
    }

    if (!suggestions.empty()) {
        items.push_back({PillMenuItem::Header{L10n::tr(L10nKey::appSceneRecommendedTitle, lang)}});
        for (const RecommendedAppScene& s : suggestions) {
            PillMenuItem::Action action;
            action.title = s.displayName + std::string(arrow) + presetNameOrID(store, s.suggestedPresetID);
            action.icon = "sparkles";
            action.handler = [&store, key = s.appKey, presetID = s.suggestedPresetID] {
                store.setAppSceneRule(key, presetID);
            };
            items.push_back({std::move(action)});
        }
        items.push_back({PillMenuItem::Separator{}});
    }

    PillMenuItem::Action choose;
    choose.title = L10n::tr(L10nKey::appSceneChooseAppButton, lang);
    choose.icon = "folder";
    choose.handler = [chooseApplication = std::move(chooseApplication), defaultPresetID] {
        // An empty callback is allowed and makes the item do nothing.
        if (chooseApplication) chooseApplication(defaultPresetID);
    };
    items.push_back({std::move(choose)});
    return items;
}

void addSceneRuleFromApplicationPicker(EQStore& store, std::optional<std::string> directory,
                                       const std::string& defaultPresetID) {
    // The picked bundle identifier serves directly as the rule's key, and the picker's second
    // argument is not used. The preset is copied because the callback may run after this function
    // has returned.
    store.presentApplicationPicker(std::move(directory), [&store, defaultPresetID](const std::string& bundleIdentifier,
                                                                                  const std::string&) {
        store.setAppSceneRule(bundleIdentifier, defaultPresetID);
    });
}

} // namespace tavrix
