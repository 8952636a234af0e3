/*
 * Exercises the scene state machine and the catalogue of recommended scenes. The machine tests
 * mostly run through SceneRig, which passes made-up clock times and lists of playing applications
 * to evaluate and carries the resulting preset into the next call, so each test reads as a
 * timeline in which every call builds on the earlier ones. The catalogue tests use
 * CatalogueFixture, which writes small application bundles to a temporary directory and finds them
 * through a simulated workspace. No test waits for real time to pass.
 */
#include "TavrixShared/Presets/AppSceneCatalog.hpp"
#include "TavrixShared/Presets/AppSceneStateMachine.hpp"

#include "Platform/Workspace/SimulatedWorkspace.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace tavrix;
using Action = AppSceneResolutionAction;

namespace {

AudioAppInfo playing(std::string key, std::string name = "") {
    AudioAppInfo a;
    // Set before the key is moved out below, because without a name this copies the key.
    a.displayName = name.empty() ? key : std::move(name);
    a.appKey = std::move(key);
    a.isRunningOutput = true;
    return a;
}

// Drives one machine through evaluations with a fixed rule set; the active preset follows
// the machine's answers as the core would apply them.
struct SceneRig {
    // Begins with the same preset as current. The debounce stays at its default of 3 seconds, and
    // the deadlines in the tests count on that.
    AppSceneStateMachine machine{"flat"};
    std::map<std::string, std::string> rules = {{"vlc", "cinema"}, {"spotify", "acoustic"}};
    // A rule starts a scene only if its preset is in this set. No default rule uses "night", which
    // leaves it free to play the user's own choice.
    std::set<std::string> valid = {"flat", "cinema", "acoustic", "night"};
    std::set<std::string> excluded;
    // The preset in effect. Tests overwrite it to act out a manual selection.
    std::string current = "flat";
    bool enabled = true;

    // Evaluates once at the given time in seconds, then stores the preset that the action asks
    // for. With noChange, current stays as it is. Skipping this step would tell the machine on the
    // next call that its last answer was never applied.
    AppSceneEvaluationResult at(double now, std::vector<AudioAppInfo> apps) {
        auto r = machine.evaluate(enabled, rules, apps, excluded, valid, current, now);
        if (auto* a = std::get_if<Action::ActivateScene>(&r.action.value)) current = a->presetID;
        if (auto* a = std::get_if<Action::RestoreBasePreset>(&r.action.value)) current = a->presetID;
        return r;
    }
};

// Builds an expected result from the action, the active scene's key, name and preset, and the next
// deadline. Arguments left out are compared as empty, so result(Action::noChange()) also states
// that no scene is active and no deadline is pending.
AppSceneEvaluationResult result(Action action, std::optional<std::string> key = {}, std::optional<std::string> name = {},
                                std::optional<std::string> preset = {}, std::optional<double> deadline = {}) {
    return {std::move(action), std::move(key), std::move(name), std::move(preset), deadline};
}

} // namespace

TEST(AppSceneStateMachine, StopDebounceHasAFloor) {
    // NaN has its own row because every ordered comparison with it is false: a plain "less than
    // 0.05" test would let it through as the stored value.
    const struct {
        double given, stored;
    } rows[] = {{0.01, 0.05}, {std::nan(""), 0.05}, {0.05, 0.05}, {-1, 0.05}, {3.0, 3.0}};
    for (const auto& r : rows) EXPECT_EQ(AppSceneStateMachine("flat", r.given).stopDebounceSeconds(), r.stored) << r.given;
    EXPECT_EQ(AppSceneStateMachine("flat").stopDebounceSeconds(), 3.0);
}

TEST(AppSceneStateMachine, AStoppedSceneHoldsForTheDebounceThenTheBaseComesBack) {
    SceneRig rig;
    EXPECT_EQ(rig.at(0, {playing("vlc", "VLC")}),
              result(Action::activateScene("vlc", "VLC", "cinema"), "vlc", "VLC", "cinema"));
    EXPECT_EQ(rig.at(5, {playing("vlc", "VLC")}), result(Action::noChange(), "vlc", "VLC", "cinema"));

    // The debounce counts from the first evaluation that misses the application: 10 + 3 = 13. The
    // call at 12.5 must not move it, or frequent evaluations could put off the restore for good.
    EXPECT_EQ(rig.at(10, {}), result(Action::noChange(), "vlc", "VLC", "cinema", 13.0));
    EXPECT_EQ(rig.at(12.5, {}), result(Action::noChange(), "vlc", "VLC", "cinema", 13.0));
    // A time equal to the deadline already counts as reached.
    EXPECT_EQ(rig.at(13, {}), result(Action::restoreBasePreset("flat")));
    EXPECT_FALSE(rig.machine.isSceneActive());
    EXPECT_EQ(rig.at(14, {}), result(Action::noChange()));
}

TEST(AppSceneStateMachine, PlayingAgainBeforeTheDeadlineDropsThePendingRestore) {
    SceneRig rig;
    rig.at(0, {playing("vlc")});
    EXPECT_EQ(rig.at(1, {}).nextDeadline, 4.0);
    EXPECT_EQ(rig.at(2, {playing("vlc")}), result(Action::noChange(), "vlc", "vlc", "cinema"));
    // A fresh stop starts a fresh debounce.
    EXPECT_EQ(rig.at(3.5, {}).nextDeadline, 6.5);
    // 4 was the deadline of the first stop. Had the return at 2 not cancelled it, the base would
    // come back here instead of at 6.5.
    EXPECT_EQ(rig.at(4, {}).action, Action::noChange());
}

TEST(AppSceneStateMachine, AtTheDeadlineAnOlderStillPlayingSceneTakesOver) {
    SceneRig rig;
    rig.at(0, {playing("spotify")});
    // Spotify is still playing, but vlc started later and takes the scene.
    EXPECT_EQ(rig.at(1, {playing("spotify"), playing("vlc")}).action, Action::activateScene("vlc", "vlc", "cinema"));
    // Vlc is first missed here, so its scene holds until 2 + 3 = 5 even though spotify could take
    // over at once.
    EXPECT_EQ(rig.at(2, {playing("spotify")}).action, Action::noChange());
    EXPECT_EQ(rig.at(5, {playing("spotify")}),
              result(Action::activateScene("spotify", "spotify", "acoustic"), "spotify", "spotify", "acoustic"));
    // The base is still the preset from before any scene.
    EXPECT_EQ(rig.at(6, {}).action, Action::noChange());
    // Spotify was first missed at 6, which makes 9 its deadline.
    EXPECT_EQ(rig.at(9, {}).action, Action::restoreBasePreset("flat"));
}

TEST(AppSceneStateMachine, TheNewestStartedSceneApplicationWins) {
    SceneRig rig;
    // Same evaluation: the later one in the list is numbered higher.
    EXPECT_EQ(rig.at(0, {playing("vlc"), playing("spotify")}).action,
              Action::activateScene("spotify", "spotify", "acoustic"));
    // Here the two start in different evaluations: vlc, first heard at 1, beats spotify, playing
    // since 0.
    SceneRig other;
    other.at(0, {playing("spotify")});
    EXPECT_EQ(other.at(1, {playing("spotify"), playing("vlc")}).action, Action::activateScene("vlc", "vlc", "cinema"));
}

TEST(AppSceneStateMachine, AManualChoiceBlocksTheSceneAndTheRestoreUntilItsAppIsSilent) {
    SceneRig rig;
    rig.at(0, {playing("vlc")});
    // A manual choice takes two steps: the preset in effect changes, then the machine is told.
    // Passing false leaves "flat" as the base, so there is still something to restore later.
    rig.current = "night";
    rig.machine.recordManualUserPresetSelection("night", false);
    // The override belongs to the application whose scene was active at the time of the choice.
    EXPECT_EQ(rig.machine.manualOverrideAppKey(), "vlc");

    // Still playing: neither the scene nor the base comes back.
    EXPECT_EQ(rig.at(1, {playing("vlc")}), result(Action::noChange()));
    // The debounce runs for an override too. No scene is reported, only the deadline 2 + 3 = 5.
    EXPECT_EQ(rig.at(2, {}), result(Action::noChange(), {}, {}, {}, 5.0));
    EXPECT_EQ(rig.at(4, {}), result(Action::noChange(), {}, {}, {}, 5.0));
    // Playing again within the debounce keeps the override.
    EXPECT_EQ(rig.at(4.5, {playing("vlc")}), result(Action::noChange()));
    // The return at 4.5 dropped the deadline of 5, so this stop starts a new one at 6 + 3 = 9.
    rig.at(6, {});
    EXPECT_EQ(rig.at(9, {}), result(Action::restoreBasePreset("flat")));
    EXPECT_EQ(rig.machine.manualOverrideAppKey(), std::nullopt);
    // With the override gone, the same application can start its scene again.
    EXPECT_EQ(rig.at(10, {playing("vlc")}).action, Action::activateScene("vlc", "vlc", "cinema"));
}

TEST(AppSceneStateMachine, AManualChoiceThatUpdatesTheBaseIsKeptAfterTheOverride) {
    SceneRig rig;
    rig.at(0, {playing("vlc")});
    rig.current = "night";
    rig.machine.recordManualUserPresetSelection("night", true);
    EXPECT_EQ(rig.machine.deviceBasePresetID(), "night");
    rig.at(1, {});
    // The override ends here, at 1 + 3. The base is now "night", which is already in effect, so
    // there is nothing to restore, unlike in the test above.
    EXPECT_EQ(rig.at(4, {}), result(Action::noChange()));
}

TEST(AppSceneStateMachine, SwitchingOffOrLosingTheRuleEndsTheSceneAtOnce) {
    SceneRig off;
    off.at(0, {playing("vlc")});
    off.enabled = false;
    // No debounce applies: vlc is still playing, and the base returns in the very evaluation that
    // sees the switch turned off.
    EXPECT_EQ(off.at(1, {playing("vlc")}), result(Action::restoreBasePreset("flat")));
    // The restore is reported once and not repeated while the feature stays off.
    EXPECT_EQ(off.at(2, {playing("vlc")}), result(Action::noChange()));

    SceneRig excluded;
    excluded.at(0, {playing("vlc")});
    excluded.excluded = {"vlc"};
    EXPECT_EQ(excluded.at(1, {playing("vlc")}), result(Action::restoreBasePreset("flat")));

    SceneRig invalid;
    invalid.valid.erase("cinema");
    EXPECT_EQ(invalid.at(0, {playing("vlc")}), result(Action::noChange()));

    SceneRig changed;
    changed.at(0, {playing("vlc")});
    // Changing the preset of a running scene's rule activates the new preset at the next
    // evaluation, without a stop in between.
    changed.rules["vlc"] = "night";
    EXPECT_EQ(changed.at(1, {playing("vlc")}).action, Action::activateScene("vlc", "vlc", "night"));
}

TEST(AppSceneStateMachine, OnlyApplicationsThatPlayOutputStartScenes) {
    SceneRig rig;
    // Both keys get a rule with a valid preset, so only the flags set below can keep them from
    // starting a scene: one is a system group despite playing output, the other only records.
    rig.rules["__system__"] = "night";
    rig.rules["mic"] = "night";
    AudioAppInfo system = playing("__system__");
    system.isSystemGroup = true;
    AudioAppInfo recorder = playing("mic");
    recorder.isRunningOutput = false;
    recorder.isRunningInput = true;
    EXPECT_EQ(rig.at(0, {system, recorder}), result(Action::noChange()));
}

TEST(AppSceneStateMachine, ResetForgetsEverythingButTheDebounce) {
    AppSceneStateMachine machine("flat", 1.0);
    const std::map<std::string, std::string> rules = {{"vlc", "cinema"}};
    const std::vector<AudioAppInfo> apps = {playing("vlc")};
    // Gives the machine an active scene, and the next call a manual override, so that the reset
    // has something to clear.
    machine.evaluate(true, rules, apps, {}, {"flat", "cinema"}, "flat", 0);
    machine.recordManualUserPresetSelection("cinema", false);
    machine.reset("night");
    // Comparing whole machines checks all state that their equality covers, not just what the
    // getters show. The debounce of 1.0 has to be given again here because reset keeps it.
    EXPECT_EQ(machine, AppSceneStateMachine("night", 1.0));
}

namespace {

// Writes a folder holding only Contents/Info.plist, with the given entries inside its dict. Empty
// entries still give a well-formed plist, just one without any name.
std::filesystem::path writeBundle(const std::filesystem::path& dir, std::string_view folder, std::string_view entries) {
    const auto bundle = dir / folder;
    std::filesystem::create_directories(bundle / "Contents");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the path is returned.
    std::ofstream(bundle / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << entries << "</dict></plist>\n";
    return bundle;
}

// Sets up four installed bundles for each test and removes them afterwards. The installed map
// keeps their paths by application key, for registering them and for the expected values.
struct CatalogueFixture : ::testing::Test {
    std::filesystem::path dir;
    std::map<std::string, std::string> installed;
    workspace::SimulatedWorkspace workspace;

    void SetUp() override {
        // The test name in the path keeps tests apart when they run at the same time in separate
        // processes.
        dir = std::filesystem::temp_directory_path() /
              ("scene-catalogue-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that never reached TearDown may have left behind.
        std::filesystem::remove_all(dir);
        installed["org.videolan.vlc"] =
            writeBundle(dir, "VLC.app", "<key>CFBundleName</key><string>VLC media player</string>").string();
        // Carries both name keys, with different values, to show that the display name is
        // preferred.
        installed["com.spotify.client"] = writeBundle(dir, "Spotify.app",
                                                      "<key>CFBundleDisplayName</key><string>Spotify Premium</string>"
                                                      "<key>CFBundleName</key><string>Spotify</string>")
                                              .string();
        installed["com.apple.podcasts"] = writeBundle(dir, "Podcasts.app", "").string();
        installed["com.example.tool"] = writeBundle(dir, "Some Tool.app", "").string();
        for (const auto& [id, path] : installed) workspace.installApplication(id, path);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // What the settings window passes: the workspace's location of an installed application.
    AppLocationResolver resolver() const {
        // Captures this, so the resolver must not be used after the fixture is gone.
        return [this](std::string_view id) { return workspace.applicationPath(id); };
    }
};

} // namespace

TEST(RecommendedAppSceneCatalog, FourteenTemplatesInOrder) {
    const auto& t = RecommendedAppSceneCatalog::templates();
    ASSERT_EQ(t.size(), 14u);
    // Positions are part of the check: a template inserted earlier in the list shifts these
    // entries and fails the test.
    EXPECT_EQ(t[1], (RecommendedAppScene{"org.videolan.vlc", "VLC", "builtin_cinema",
                                         RecommendedAppScene::Category::video, std::nullopt}));
    EXPECT_EQ(t[12].suggestedPresetID, "builtin_studio_warmth");
    EXPECT_EQ(t[13], (RecommendedAppScene{"com.apple.podcasts", "Podcasts", "builtin_voice",
                                          RecommendedAppScene::Category::voice, std::nullopt}));
    EXPECT_EQ(recommendedAppSceneCategoryFromRaw("music"), RecommendedAppScene::Category::music);
    EXPECT_EQ(recommendedAppSceneCategoryFromRaw("Music"), std::nullopt);
}

TEST_F(CatalogueFixture, SuggestionsAreInstalledUnruledAndAvailableAndNamedByTheirBundles) {
    const std::set<std::string> available = {"builtin_cinema", "builtin_acoustic"};
    const auto found = RecommendedAppSceneCatalog::discoverInstalledSuggestions({}, available, resolver());
    // Of the four installed applications, com.example.tool is not suggested either.
    ASSERT_EQ(found.size(), 2u); // podcasts' preset is not available
    EXPECT_EQ(found[0].appKey, "org.videolan.vlc");
    EXPECT_EQ(found[0].displayName, "VLC media player");
    EXPECT_EQ(found[0].bundlePath, installed["org.videolan.vlc"]);
    EXPECT_EQ(found[1].displayName, "Spotify Premium");

    // Having a rule is enough to drop a suggestion, whatever the rule names: "x" is not an
    // available preset.
    const auto ruled =
        RecommendedAppSceneCatalog::discoverInstalledSuggestions({{"org.videolan.vlc", "x"}}, available, resolver());
    ASSERT_EQ(ruled.size(), 1u);
    EXPECT_EQ(ruled[0].appKey, "com.spotify.client");

    std::map<std::string, std::string> everyRule;
    for (const auto& t : RecommendedAppSceneCatalog::templates()) everyRule[t.appKey] = t.suggestedPresetID;
    EXPECT_TRUE(RecommendedAppSceneCatalog::discoverInstalledSuggestions(everyRule, available, resolver()).empty());
}

TEST_F(CatalogueFixture, LocalAppInfoFallsThroughRunningInstalledRuleCatalogueAndKey) {
    AudioAppInfo running = playing("org.videolan.vlc", "VLC (running)");
    // Differs from the installed path on purpose, so the first row shows that the running
    // application's details win.
    running.bundlePath = "/run/VLC.app";
    std::map<std::string, AppMixerRule> rules = {
        {"com.example.named", AppMixerRule::defaultRule("com.example.named", "Named By Rule")},
        {"io.mpv", AppMixerRule::defaultRule("io.mpv", "")},
    };
    const std::vector<AudioAppInfo> apps = {running};
    struct Row {
        const char* key;
        LocalAppInfo expected;
    };
    // Each row falls further than the one before: running application, name in the bundle, folder
    // name without ".app", rule, catalogue, bare key. The rule for io.mpv has an empty name and
    // must be passed over. From the rule onwards there is no path to report.
    const Row rows[] = {
        {"org.videolan.vlc", {"VLC (running)", "/run/VLC.app"}},
        {"com.spotify.client", {"Spotify Premium", installed["com.spotify.client"]}},
        {"com.example.tool", {"Some Tool", installed["com.example.tool"]}},
        {"com.example.named", {"Named By Rule", std::nullopt}},
        {"io.mpv", {"mpv", std::nullopt}},
        {"com.example.unknown", {"com.example.unknown", std::nullopt}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RecommendedAppSceneCatalog::resolveLocalAppInfo(r.key, apps, rules, resolver()), r.expected) << r.key;
}
