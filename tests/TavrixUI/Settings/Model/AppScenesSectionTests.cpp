/*
 * Checks how the settings section for app scenes is derived from the store, and how its menus and
 * application picker write rules back. State arrives through givenCoreChange, section() computes a
 * fresh section from the store and a fake resolver of installed applications, and a user action is
 * played through a store method, a menu handler or a fake file panel. The result is then read from
 * the store, which updates before any answer from the core is fed in, and from `sent`, which
 * records the outgoing commands. Changes fed in by givenCoreChange do not show up in `sent`, so
 * the command counts cover user actions alone.
 */
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Settings/Model/AppScenesSection.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "tests/TavrixUI/Settings/Model/SettingsModelFixture.hpp"
#include "tests/TavrixUI/Store/FakeFilePanelPresenter.hpp"
#include "UITestSupport/TranslatedPresetNames.hpp"

#include <fstream>
#include <set>

#include <stdlib.h>

using namespace tavrix;
using tavrix::test::FakeFilePanelPresenter;
using tavrix::test::givenCoreChange;
using tavrix::test::SettingsModelFixture;
namespace fs = std::filesystem;

namespace {

AudioAppInfo app(std::string key, std::string name, bool systemGroup = false) {
    AudioAppInfo a;
    a.appKey = std::move(key);
    a.displayName = std::move(name);
    a.isSystemGroup = systemGroup;
    return a;
}

// Replaces the lookup of installed applications with a set the test controls. The resolver
// captures `this` and reads `installed` when called, so a change to the set takes effect in the
// next section().
struct ScenesFixture : SettingsModelFixture {
    std::set<std::string> installed;
    AppLocationResolver locate = [this](std::string_view id) -> std::optional<std::string> {
        // An id outside the set resolves to nothing, which the section treats as not installed.
        // For the others a made-up path is enough, so the outcome does not depend on the machine
        // running the tests.
        if (!installed.count(std::string(id))) return std::nullopt;
        return "/nonexistent/" + std::string(id) + ".app";
    };

    // Builds a new section on each call. One kept in a variable is therefore a snapshot that later
    // store changes leave alone, which the tests use to compare before and after.
    AppScenesSection section() const { return makeAppScenesSection(store, locate); }
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (auto& r : section().rows) names.push_back(r.displayName);
        return names;
    }
    /// The first `n` catalogue entries are installed.
    void install(size_t n) {
        // Clearing first makes the count absolute: install(2) followed by install(5) leaves five
        // entries, not seven. `n` must not exceed the catalogue's size, because the index is not
        // checked.
        installed.clear();
        for (size_t i = 0; i < n; ++i) installed.insert(RecommendedAppSceneCatalog::templates()[i].appKey);
    }
};

// Flattens a menu into strings so that its whole layout can be compared at once. A header gets the
// prefix "# ", an action is its bare title and whatever is left becomes "---", so a header cannot
// be mistaken for an action of the same title.
std::vector<std::string> titles(const std::vector<PillMenuItem>& items) {
    std::vector<std::string> out;
    for (auto& item : items) {
        if (auto* a = std::get_if<PillMenuItem::Action>(&item.value)) out.push_back(a->title);
        else if (auto* h = std::get_if<PillMenuItem::Header>(&item.value)) out.push_back("# " + h->title);
        else out.push_back("---");
    }
    return out;
}

// Runs the handler of the first action with this title and returns at once, so the failure below
// is reached only when no title matched. Headers are skipped even if their text is the same.
void choose(const std::vector<PillMenuItem>& items, const std::string& title) {
    for (auto& item : items)
        if (auto* a = std::get_if<PillMenuItem::Action>(&item.value); a && a->title == title) return a->handler();
    ADD_FAILURE() << "no item " << title;
}

} // namespace

TEST_F(ScenesFixture, TheSummaryListsAtMostThreeSuggestionsWhileApplyAdoptsThemAll) {
    const auto& t = RecommendedAppSceneCatalog::templates();
    install(0);
    EXPECT_TRUE(section().suggestions.empty());
    EXPECT_EQ(section().recommendedSummary, "");

    install(2);
    // One name serves both halves of the expected summary, so the first two catalogue entries must
    // suggest the same preset.
    const std::string cinema = *store.presetDisplayName(t[0].suggestedPresetID);
    EXPECT_EQ(section().recommendedSummary, t[0].displayName + " \u2192 " + cinema + " \u00b7 " + t[1].displayName +
                                                " \u2192 " + cinema);

    install(5);
    // Keeps the section as it was before adoption. Its applyMap is needed below, and by then a
    // fresh section has no suggestions left.
    const AppScenesSection five = section();
    ASSERT_EQ(five.suggestions.size(), 5u);
    // Three is the cut-off: the entry at index 2 is still named and the one at index 3 is not,
    // while applyMap carries all five.
    EXPECT_EQ(five.recommendedSummary.find(t[3].displayName), std::string::npos);
    EXPECT_NE(five.recommendedSummary.find(t[2].displayName), std::string::npos);
    EXPECT_EQ(five.applyMap.size(), 5u);

    store.applyRecommendedAppScenes(five.applyMap);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentAs<UICommand::ApplyRecommendedAppScenes>(0)->value.size(), 5u);
    EXPECT_TRUE(lastWasMarked());
    // No core change has been fed in since the call, so these five rules were put in place by the
    // store itself.
    EXPECT_EQ(store.appSceneRules().size(), 5u);
    EXPECT_TRUE(section().suggestions.empty()) << "an application with a rule is not suggested";
}

TEST_F(ScenesFixture, WithoutPresetsNothingIsSuggested) {
    // With fourteen applications installed, the empty result must come from the missing presets
    // and not from the resolver.
    install(14);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.presets = {}; });
    EXPECT_TRUE(section().suggestions.empty());
}

TEST_F(ScenesFixture, AdoptingOnlyKnownKeysKeepsTheirPresetsAndLeavesScenesAsTheyWere) {
    // The existing rule uses another preset than the one offered below, so an overwrite would be
    // visible. The switch starts off to show whether adoption touches it.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.appSceneRules = {{"org.videolan.vlc", "builtin_flat"}};
        s.autoAppScenesEnabled = false;
    });
    // The only key already has a rule, so nothing changes locally: the preset stays builtin_flat
    // and the switch stays off. The command is still sent, and with the map as given, not with the
    // known key filtered out.
    store.applyRecommendedAppScenes({{"org.videolan.vlc", "builtin_cinema"}});
    EXPECT_EQ(store.appSceneRules().at("org.videolan.vlc"), "builtin_flat");
    EXPECT_FALSE(store.autoAppScenesEnabled()) << "the core adds nothing, so it would switch scenes back off";
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentAs<UICommand::ApplyRecommendedAppScenes>(0)->value.at("org.videolan.vlc"), "builtin_cinema");

    // One new key among known ones is enough to switch scenes on. io.mpv is added with the offered
    // preset, while the VLC rule again keeps its own.
    store.applyRecommendedAppScenes({{"org.videolan.vlc", "builtin_cinema"}, {"io.mpv", "builtin_cinema"}});
    EXPECT_TRUE(store.autoAppScenesEnabled());
    EXPECT_EQ(store.appSceneRules().at("org.videolan.vlc"), "builtin_flat");
    EXPECT_EQ(store.appSceneRules().at("io.mpv"), "builtin_cinema");

    // Drops the commands of the calls above, so that an empty list proves an empty map sends
    // nothing.
    sent.clear();
    store.applyRecommendedAppScenes({});
    EXPECT_TRUE(sent.empty());
}

TEST_F(ScenesFixture, RulesAreOrderedByNameIgnoringCase) {
    // The data tells the possible orders apart. Sorting by key would give beta, Gamma, Alpha, and
    // a case-sensitive sort by name would give Alpha, Gamma, beta. Only a sort by name that
    // ignores case gives Alpha, beta, Gamma.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = {app("a.first.key", "beta"), app("z.last.key", "Alpha"), app("m.key", "Gamma")}; });
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.appSceneRules = {
            {"a.first.key", "builtin_flat"}, {"z.last.key", "builtin_flat"}, {"m.key", "builtin_flat"}};
    });
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
}

TEST_F(ScenesFixture, ARowIsActiveOnlyWhileScenesAreOnAndItsSceneRuns) {
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        // The rule for io.mpv names a preset the library lacks. Its row must survive with that id
        // still selected instead of being dropped or moved to another preset.
        s.appSceneRules = {{"com.spotify.client", "builtin_acoustic"}, {"io.mpv", "gone_preset"}};
        s.activeAutoSceneAppKey = "io.mpv";
        s.autoAppScenesEnabled = false;
    });
    // The core already reports io.mpv as the running scene here, yet no row may be active while
    // the switch is off.
    for (auto& row : section().rows) EXPECT_FALSE(row.isActive) << row.appKey;
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoAppScenesEnabled = true; });
    for (auto& row : section().rows) {
        // Comparing the two booleans covers both rows in one line: true for io.mpv and false for
        // Spotify.
        EXPECT_EQ(row.isActive, row.appKey == "io.mpv") << row.appKey;
        if (row.appKey == "io.mpv") {
            EXPECT_EQ(row.selectedPresetID, "gone_preset") << "an unknown preset stays listed";
        }
    }
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"mpv", "Spotify"})) << "names from the catalogue";
}

TEST_F(ScenesFixture, TheRunningSectionOffersOnlyRealApplicationsWithoutARule) {
    // One application for each outcome: a system group, one that already has a rule and one that
    // is free. Only the last may be offered.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = {app("system", "System Sounds", true), app("com.ruled", "Ruled"), app("com.free", "Free")}; });
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.appSceneRules = {{"com.ruled", "builtin_flat"}}; });
    // The empty callback is fine here because the chooser entry is only read by its title and
    // never chosen.
    const auto items = appSceneAddRuleMenuItems(store, {}, nullptr);
    EXPECT_EQ(titles(items), (std::vector<std::string>{"# " + text(L10nKey::appsHeader), "Free", "---",
                                                       text(L10nKey::appSceneChooseAppButton)}));
}

TEST_F(ScenesFixture, WithNothingRunningTheMenuStartsWithTheSuggestionsOrHoldsOnlyTheChooser) {
    // With no running applications and no suggestions, the header and the separator go as well, so
    // the menu does not open with a divider above its single entry.
    EXPECT_EQ(titles(appSceneAddRuleMenuItems(store, {}, nullptr)),
              (std::vector<std::string>{text(L10nKey::appSceneChooseAppButton)}));
    install(1);
    // Taken by value, as the section it comes from is a temporary that ends with this statement.
    const auto suggestions = section().suggestions;
    const auto items = appSceneAddRuleMenuItems(store, suggestions, nullptr);
    const std::string entry = suggestions[0].displayName + " \u2192 " + *store.presetDisplayName("builtin_cinema");
    EXPECT_EQ(titles(items), (std::vector<std::string>{"# " + text(L10nKey::appSceneRecommendedTitle), entry, "---",
                                                       text(L10nKey::appSceneChooseAppButton)}));
    // Choosing a suggestion stores its rule straight away, with the preset the catalogue suggests
    // for that application.
    choose(items, entry);
    EXPECT_EQ(store.appSceneRules().at(suggestions[0].appKey), suggestions[0].suggestedPresetID);
}

TEST_F(ScenesFixture, ANewRuleTakesCinemaWhenTheLibraryHasItElseTheActivePreset) {
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = {app("com.free", "Free")}; });
    // The active preset differs from builtin_cinema, so the checks can tell the preferred default
    // from the fallback.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.activePresetID = "builtin_flat"; });
    std::optional<std::string> chooserDefault;
    // The callback records the preset id handed to the application chooser, which must be the same
    // default that a running application gets.
    auto items = appSceneAddRuleMenuItems(store, {}, [&](const std::string& id) { chooserDefault = id; });
    choose(items, "Free");
    choose(items, text(L10nKey::appSceneChooseAppButton));
    EXPECT_EQ(store.appSceneRules().at("com.free"), "builtin_cinema");
    EXPECT_EQ(chooserDefault, std::string("builtin_cinema"));

    std::vector<NamedPreset> presets = store.presets();
    // Removes the preferred preset from a copy of the library, which then replaces the store's
    // list. The rules are emptied in the same change, because "Free" has one by now and would no
    // longer be offered.
    std::erase_if(presets, [](const NamedPreset& p) { return p.id == "builtin_cinema"; });
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.presets = presets;
        s.appSceneRules = {};
    });
    // The menu is built again from the changed library. With builtin_cinema gone, the new rule
    // falls back to the active preset, builtin_flat.
    items = appSceneAddRuleMenuItems(store, {}, nullptr);
    choose(items, "Free");
    EXPECT_EQ(store.appSceneRules().at("com.free"), "builtin_flat");
}

TEST_F(ScenesFixture, ThePickersItemsAreTheLibrarysPresetsByTheirShownNames) {
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        // user_2 stands before user_1, and Podcast before Night, so the expected choices hold only
        // if the library's own order is kept and nothing is sorted by id or name.
        s.presets = {NamedPreset{"user_2", "Podcast", false, {}}, NamedPreset{"user_1", "Night", false, {}}};
    });
    const AppScenesSection before = section();
    EXPECT_EQ(before.presetChoices, (std::vector<ScenePresetChoice>{{"user_2", "Podcast"}, {"user_1", "Night"}}));
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.presets = {NamedPreset{"user_2", "Podcast", false, {}},
                     NamedPreset{"user_1", "Late Night", false, {}}};
    });
    EXPECT_NE(section(), before) << "a renamed preset is a new section, so the rows are rebuilt";
    EXPECT_EQ(section().presetChoices.back().displayName, "Late Night");
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        // A preset that leaves the library leaves the choices too, and the remaining one keeps its
        // name.
        s.presets = {NamedPreset{"user_1", "Late Night", false, {}}};
    });
    EXPECT_EQ(section().presetChoices, (std::vector<ScenePresetChoice>{{"user_1", "Late Night"}}));
}

TEST_F(ScenesFixture, TheFirstRuleSwitchesScenesOnAndRemovingTheLastLeavesTheSwitchAlone) {
    // Scenes start switched off, so the first rule has something to switch on.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoAppScenesEnabled = false; });
    store.setAppSceneRule("com.free", "builtin_flat");
    EXPECT_TRUE(store.autoAppScenesEnabled());
    // An empty preset removes the rule. The switch stays on although no rule is left, so adding
    // and removing are not mirror images.
    store.setAppSceneRule("com.free", std::nullopt);
    EXPECT_TRUE(store.appSceneRules().empty());
    EXPECT_TRUE(store.autoAppScenesEnabled());
    EXPECT_TRUE(section().rows.empty());
}

TEST_F(ScenesFixture, ClearAllEmptiesTheRulesAndTheRunningSceneButKeepsTheSwitch) {
    // Fills in the running scene as well as the rules, since clearing has to reset its key, name
    // and preset together. Resetting only some of them would leave a scene that appears to run
    // without a rule.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.appSceneRules = {{"a", "builtin_flat"}, {"b", "builtin_flat"}};
        s.autoAppScenesEnabled = true;
        s.activeAutoSceneAppKey = "a";
        s.activeAutoSceneAppName = "A";
        s.activeAutoScenePresetID = "builtin_flat";
    });
    store.clearAllAppSceneRules();
    EXPECT_TRUE(store.appSceneRules().empty());
    EXPECT_EQ(store.activeAutoSceneAppKey(), std::nullopt);
    EXPECT_EQ(store.activeAutoSceneAppName(), std::nullopt);
    EXPECT_EQ(store.activeAutoScenePresetID(), std::nullopt);
    EXPECT_TRUE(store.autoAppScenesEnabled());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sentAs<UICommand::ClearAllAppSceneRules>(0), nullptr);
    EXPECT_TRUE(lastWasMarked());
}

TEST_F(ScenesFixture, ThePickerOpensInTheGivenFolderAndAddsOnlyForeignApplications) {
    auto presenter = std::make_shared<FakeFilePanelPresenter>();
    store.setFilePanelPresenter(presenter);
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the path
    // may be taken from `pattern` only after the call.
    std::string pattern = (fs::temp_directory_path() / "tavrix-scenes-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    // Writes the least an application bundle needs here: a Contents/Info.plist that holds the
    // bundle identifier. The stream is a temporary, so the file is closed and complete before the
    // path is returned.
    auto makeApp = [&](const std::string& folder, const std::string& id) {
        fs::create_directories(dir / folder / "Contents");
        std::ofstream(dir / folder / "Contents/Info.plist")
            << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" << id
            << "</string></dict></plist>\n";
        return dir / folder;
    };

    addSceneRuleFromApplicationPicker(store, dir.string(), "builtin_cinema");
    ASSERT_EQ(presenter->shown.size(), 1u);
    EXPECT_EQ(presenter->shown[0].request.directory, dir.string());
    EXPECT_TRUE(presenter->shown[0].request.choosesApplicationBundles);
    EXPECT_EQ(presenter->shown[0].request.title, text(L10nKey::appSceneChooseAppTitle));
    // Asking again while a panel is open adds no second one. Finishing the panel, with either
    // response, lets the next request through.
    addSceneRuleFromApplicationPicker(store, dir.string(), "builtin_cinema");
    EXPECT_EQ(presenter->shown.size(), 1u) << "one panel at a time";
    // The program's own bundle identifier is turned down even though the user confirmed it: no
    // rule is stored and no command is sent.
    presenter->finish(ModalResponse::ok, makeApp("Own.app", "com.tavrix.app"));
    EXPECT_TRUE(store.appSceneRules().empty());
    EXPECT_TRUE(sent.empty());

    addSceneRuleFromApplicationPicker(store, dir.string(), "builtin_cinema");
    presenter->finish(ModalResponse::cancel);
    EXPECT_TRUE(sent.empty());

    // The application already has a rule with another preset. Unlike adopting recommendations,
    // picking it by hand replaces the preset, from builtin_flat to builtin_cinema.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.appSceneRules = {{"com.example.player", "builtin_flat"}};
    });
    addSceneRuleFromApplicationPicker(store, dir.string(), "builtin_cinema");
    presenter->finish(ModalResponse::ok, makeApp("Player.app", "com.example.player"));
    EXPECT_EQ(store.appSceneRules(), (std::map<std::string, std::string>{{"com.example.player", "builtin_cinema"}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentAs<UICommand::SetAppSceneRule>(0)->appKey, "com.example.player");
    fs::remove_all(dir);
}

// The scene pickers name a built-in preset in the UI's language, whatever name the library
// stored for it, and a preset of the user's by the name the user gave it.
TEST_F(ScenesFixture, ThePickersNameBuiltInPresetsInTheUILanguageAndTheUsersOwnAsTheyAre) {
    const auto& t = RecommendedAppSceneCatalog::templates();
    // The summary expected in the loop uses the translated cinema name, so the test stops here if
    // the first catalogue entry ever suggests another preset.
    ASSERT_EQ(t[0].suggestedPresetID, "builtin_cinema");
    install(1);
    for (const auto& c : test::translatedPresetNames()) {
        // Language and presets change together, and the section is built only afterwards, so its
        // names come from the new language.
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.language = c.language;
            s.presets = test::builtInAndOwnPresets();
        });
        const AppScenesSection s = section();
        // The user's preset is called "Night", like the built-in one in English. It has to stay
        // "Night" in each language, which shows that translation goes by preset id and not by
        // name.
        EXPECT_EQ(s.presetChoices, (std::vector<ScenePresetChoice>{
                                       {"builtin_cinema", c.cinema}, {"builtin_night", c.night}, {"user_1", "Night"}}))
            << json::toRaw(c.language);
        EXPECT_EQ(s.recommendedSummary, t[0].displayName + " \u2192 " + c.cinema) << json::toRaw(c.language);
    }
}
