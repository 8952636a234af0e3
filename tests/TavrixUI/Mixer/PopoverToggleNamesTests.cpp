/*
 * Flips popover toggles through store changes and compares the controls' accessible names and
 * checked states before and after. The visible controls are walked on both sides of a change and
 * keyed by widget address, so a widget that survives the change is compared with itself. The event
 * loop runs between the change and the second walk, which lets updates the view has posted arrive
 * first.
 */
#include "Model/MixerRowFixture.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixUI/Mixer/MixerPopoverView.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"
#include "tests/TavrixUI/Common/AccessibilityWalk.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>

using namespace tavrix;
using namespace tavrix::test;

namespace {

struct PopoverToggleNames : MixerStoreFixture {
    PopoverToggleNames() {
        // Set before the view is built, so that resources looked up in the main bundle come from
        // the UI bundle.
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.canControlMasterVolume = true;
            core.masterVolume = 0.62f;
            core.engineState = EngineState::Active{};
            core.audioApps = {testApp("com.example.Player")};
            // Expanded at the start, so the first `true` of the "Compact" case is a real change of
            // layout.
            core.popoverMode = PopoverLayoutMode::expanded;
        });
        view = std::make_unique<MixerPopoverView>(store);
        view->show();
        QCoreApplication::processEvents();
    }
    // Name and state are copied out at the walk, so they can still be compared once the widget has
    // changed or gone.
    struct Seen {
        /// Null once the widget is gone: a new one may take its address.
        QPointer<QWidget> alive;
        QString name;
        bool checkable = false;
        bool checked = false;
    };
    // The address serves for lookup alone; whether it still means the same widget is told by
    // `alive`.
    std::map<QWidget*, Seen> controls() {
        std::map<QWidget*, Seen> out;
        for (const FoundControl& c : visibleControls(*view))
            out[c.widget] = {c.widget, c.name, bool(c.a->state().checkable), bool(c.a->state().checked)};
        return out;
    }
    std::unique_ptr<MixerPopoverView> view;
};

} // namespace

TEST_F(PopoverToggleNames, AToggleKeepsItsNameWhenItsStateFlipsAndTheStateSaysWhichWayItIs) {
    // Per toggle: the store change that flips it and the name it keeps both ways.
    struct Case {
        const char* name;
        std::function<void(bool)> set;
    };
    // The argument of `set` is the checked state expected afterwards, so the equalizer's case
    // inverts it: on = true stores isBypassed = false.
    const std::vector<Case> cases{
        {"Mute Output",
         [&](bool on) { givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterMuted = on; }); }},
        {"Switch the equalizer on, or bypass it",
         [&](bool on) { givenCoreChange(store, [&](CoreStateSnapshot& core) { core.isBypassed = !on; }); }},
        {"Switch the app mixer on or off",
         [&](bool on) { givenCoreChange(store, [&](CoreStateSnapshot& s) { s.mixerEnabled = on; }); }},
        {"Compact",
         [&](bool on) {
             givenCoreChange(store, [&](CoreStateSnapshot& s) {
                 s.popoverMode = on ? PopoverLayoutMode::compact : PopoverLayoutMode::expanded;
             });
         }},
        {"Bass",
         [&](bool on) {
             EQPreset p = store.preset();
             p.bassMagicAmount = on ? 0.35 : 0.0;
             givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
         }},
    };
    for (const Case& k : cases) {
        // true, false, true flips the toggle both ways, whichever state it starts in.
        for (bool on : {true, false, true}) {
            const auto before = controls();
            k.set(on);
            QCoreApplication::processEvents();
            const auto after = controls();
            int named = 0;
            for (const auto& [widget, seen] : after) {
                // Skips widgets that are new since the first walk, also one that was given a
                // deleted widget's address.
                if (before.count(widget) && before.at(widget).alive) {
                    EXPECT_EQ(seen.name.toStdString(), before.at(widget).name.toStdString()) << k.name << " set " << on;
                }
                if (seen.name != k.name) continue;
                ++named;
                EXPECT_TRUE(seen.checkable) << k.name;
                EXPECT_EQ(seen.checked, on) << k.name;
            }
            // A renamed or hidden toggle would be passed over by the loop above without a failure;
            // this count catches it.
            EXPECT_GE(named, 1) << k.name << " set " << on;
        }
    }
}
