/*
 * Checks that the editor header passes on the store's app scene badge only while the EQ is on and
 * neither kind of bypass is active.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Editor/Model/EditorHeaderModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using tavrix::test::givenCoreChange;

TEST(RowStates, TheHeadersSceneBadgeShowsOnlyWhileTheEqualizerIsAudible) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    L10n::clearBundleCache();
    EQStore store;
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
    NamedPreset scene;
    scene.id = "p1";
    scene.name = "Warm Room";
    // The active preset ID has to match the ID of a listed preset, here "p1", for the scene to be
    // found.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.presets = {scene};
        s.autoAppScenesEnabled = true;
        s.activeAutoSceneAppName = "Music";
        s.activeAutoScenePresetID = "p1";
    });
    // Taken once, before the on and bypass flags are changed, and used as the expected text, so
    // the test does not depend on the badge's wording.
    const std::optional<std::string> badge = store.activeAppSceneBadgeText();
    ASSERT_TRUE(badge);
    struct Case {
        bool on, bypassed, momentary, shown;
    };
    // Each hidden row departs from the shown one in a single flag, so a failing row points at the
    // condition that was missed.
    const Case cases[] = {
        {true, false, false, true}, {true, true, false, false}, {true, false, true, false}, {false, false, false, false},
    };
    for (const auto& c : cases) {
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.isOn = c.on;
            core.isBypassed = c.bypassed;
        });
        test::givenCoreChange(store,
                              [&](CoreStateSnapshot& core) { core.isMomentaryBypassed = c.momentary; });
        EXPECT_EQ(EditorHeaderModel::sceneBadgeText(store), c.shown ? badge : std::nullopt)
            << c.on << c.bypassed << c.momentary;
    }
}
