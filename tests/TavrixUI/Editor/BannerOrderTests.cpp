/*
 * Puts an editor into seven mixes of engine state, permission, deleted preset and import outcome,
 * and compares the banners it stacks with the expected list. Engine, permission and undo state
 * arrive through a core change, the import outcome through the store. bannerNames() then turns the
 * view's sections into short names that can be compared as a vector.
 */
#include "EditorTestFixture.hpp"

#include "TavrixUI/Common/SilentTapPermissionBanner.hpp"
#include "TavrixUI/Editor/EditorStatusBanner.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// The banners between the header and the graph, top to bottom, by what each one says.
std::vector<std::string> bannerNames(const EQEditorView& view) {
    std::vector<std::string> out;
    // The names follow the order of sections(), not positions on screen. Sections of other types,
    // such as the graph, match neither cast and are left out.
    for (QWidget* w : view.sections()) {
        if (qobject_cast<SilentTapPermissionBanner*>(w)) {
            out.push_back("permission");
        } else if (auto* b = qobject_cast<EditorStatusBanner*>(w)) {
            // There is no default branch: a new kind without a case here would add no name, and
            // the lists would come out one short.
            switch (b->banner().kind) {
            case EditorBanner::Kind::exclusive: out.push_back("exclusive"); break;
            case EditorBanner::Kind::surround: out.push_back("surround"); break;
            case EditorBanner::Kind::deletedPreset: out.push_back("deleted"); break;
            case EditorBanner::Kind::importError: out.push_back("importError"); break;
            case EditorBanner::Kind::importSuccess: out.push_back("imported"); break;
            }
        }
    }
    return out;
}

} // namespace

// The engine's bypass banner leads, the permission banner follows it (or leads without it),
// then the deleted preset's undo, then the import's outcome, whichever of them show.
TEST(BannerOrder, SeveralBannersStackEngineThenPermissionThenDeletedPresetThenImport) {
    enum class Engine { active, exclusive, surround };
    enum class Permission { granted, suspected, refused };
    struct Case {
        Engine engine;
        Permission permission;
        bool deleted;
        // Three states in one field: empty for no import, false for a successful one, true for an
        // error.
        std::optional<bool> importIsError;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {Engine::active, Permission::suspected, true, false, {"permission", "deleted", "imported"}},
        {Engine::active, Permission::refused, false, true, {"permission", "importError"}},
        {Engine::active, Permission::granted, true, true, {"deleted", "importError"}},
        {Engine::exclusive, Permission::granted, true, false, {"exclusive", "deleted", "imported"}},
        {Engine::surround, Permission::suspected, true, true, {"surround", "permission", "deleted", "importError"}},
        {Engine::exclusive, Permission::suspected, false, false, {"exclusive", "permission", "imported"}},
        {Engine::surround, Permission::refused, false, std::nullopt, {"surround", "permission"}},
    };
    for (const Case& c : cases) {
        // A new editor for each case, so no banner is left over from the case before.
        EditorFixture f;
        givenCoreChange(f.store, [&](CoreStateSnapshot& core) {
            // Engine::active matches neither condition and leaves the engine state the fixture
            // began with.
            if (c.engine == Engine::exclusive) core.engineState = EngineState::ExclusiveBypass{"USB DAC"};
            if (c.engine == Engine::surround) core.engineState = EngineState::SurroundBypass{"HDMI TV", 6};
            // Suspected and refused set different flags but lead to the same banner, so both
            // appear as "permission" in the expected lists.
            core.isSilentTapPermissionSuspected = c.permission == Permission::suspected;
            core.isHardTCCPermissionDenied = c.permission == Permission::refused;
            if (c.deleted) core.deletedPresetUndoBanner = "Deleted \"Mix\"";
        });
        // The condition asks whether there is a value, not what it is, so a stored false still
        // shows the success banner.
        if (c.importIsError) f.store.showImportStatus("Bass Lift", *c.importIsError);
        QApplication::processEvents();
        EXPECT_EQ(bannerNames(*f.view), c.expected)
            << int(c.engine) << " " << int(c.permission) << " " << c.deleted << " " << c.importIsError.has_value();
    }
}
