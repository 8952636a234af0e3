/*
 * Exercises undo and redo of equalizer edits through the controller: which edits become a step,
 * what a step brings back, and what it may write into the preset library. An edit sent as Discrete
 * is a step of its own, while edits between a begin and a commit join into one step that keeps the
 * curve from before the first. A step covers more than the curve, since the slots, the active slot
 * and the selected band come back with it. Some tests set state directly through heldState and
 * then let the commands run on it.
 */
#include "PresetEditingWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrix::test {
namespace {

using Mode = UndoCommitMode;

// Works on its own copy, so the caller's curve remains usable as the baseline. The band keeps its
// id, which lets whole presets be compared. The preset must have at least one band.
EQPreset withGain(EQPreset p, double gain) {
    p.bands[0].gain = gain;
    return p;
}

TEST(CoreControllerUndo, NothingToUndoOrRedoFiresNothing) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    w.useLibrary({w.entry("user_1", w.curve({1}))}, "user_1");
    // Comparing the whole edit state also catches a change that was made without a notification.
    const auto before = w.editState();
    c.handleCommand(1, UICommand::Undo{});
    c.handleCommand(2, UICommand::Redo{});
    EXPECT_EQ(w.stateChanges, 0);
    EXPECT_EQ(w.editState(), before);
}

TEST(CoreControllerUndo, ADragIsOneStepThatKeepsItsFirstBaseline) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset start = w.curve({0});
    w.useLibrary({w.entry("user_1", start)}, "user_1");

    c.handleCommand(1, UICommand::BeginUndoTransaction{});
    EXPECT_EQ(w.stateChanges, 0) << "beginning a drag announces nothing";
    for (int i = 1; i <= 4; ++i) {
        // Mode::None adds no step by itself; the open transaction is what makes these edits
        // undoable.
        c.handleCommand(1 + i, UICommand::ApplyPreset{withGain(start, i), std::nullopt, Mode::None{}});
        // A second begin arrives when the gain is 2. If it replaced the baseline, the undo below
        // would stop at 2 instead of 0.
        if (i == 2) c.handleCommand(10, UICommand::BeginUndoTransaction{});
    }
    // A coalesced edit inside the open transaction joins it as well, which is why the count below
    // is 1 and not 2.
    c.handleCommand(11, UICommand::ApplyPreset{withGain(start, 5), std::nullopt, Mode::Coalesced{"drag"}});
    c.handleCommand(12, UICommand::CommitUndoTransaction{});
    EXPECT_TRUE(c.state().canUndo);
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);

    c.handleCommand(13, UICommand::Undo{});
    EXPECT_EQ(c.state().preset.bands[0].gain, 0) << "back to before the drag, past the second begin";
    EXPECT_FALSE(c.state().canUndo);
    EXPECT_TRUE(c.state().canRedo);
    // Redo goes to the last value of the drag, including the coalesced edit, and passes through
    // none of the values between.
    c.handleCommand(14, UICommand::Redo{});
    EXPECT_EQ(c.state().preset.bands[0].gain, 5);
}

TEST(CoreControllerUndo, ADragThatEndsWhereItBeganLeavesNoStep) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset start = w.curve({0});
    w.useLibrary({w.entry("user_1", start)}, "user_1");
    c.handleCommand(1, UICommand::BeginUndoTransaction{});
    c.handleCommand(2, UICommand::ApplyPreset{withGain(start, 3), std::nullopt, Mode::None{}});
    // The gain has gone from 0 to 3 and back to 0, so at the commit the curve equals the baseline
    // and there is nothing to record.
    c.handleCommand(3, UICommand::ApplyPreset{start, std::nullopt, Mode::None{}});
    c.handleCommand(4, UICommand::CommitUndoTransaction{});
    EXPECT_FALSE(c.state().canUndo);
    EXPECT_EQ(c.state().undoStack.undoCount(), 0u);
}

TEST(CoreControllerUndo, UndoAcrossASlotSwitchRestoresBothSlotsAndTheActiveOne) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset a = w.curve({1}), b = w.curve({-1});
    w.useLibrary({w.entry("user_1", a)}, "user_1");
    // Slot B is filled directly, so that the switch below is the first step on the stack.
    heldState(c).slotBPreset = b;

    c.handleCommand(1, UICommand::SwitchABSlot{ABSlot::b});
    ASSERT_EQ(c.state().undoStack.undoCount(), 1u) << "the switch is one step";
    c.handleCommand(2, UICommand::ApplyPreset{withGain(b, -6), std::nullopt, Mode::Discrete{}});
    // An edit goes into the active slot's own curve too; otherwise switching away and back would
    // lose it.
    EXPECT_EQ(c.state().slotBPreset.bands[0].gain, -6);

    // The first undo returns slot B to its -1 curve, the second goes back to slot A. The redos
    // below take the same two steps forward.
    c.handleCommand(3, UICommand::Undo{});
    c.handleCommand(4, UICommand::Undo{});
    EXPECT_EQ(c.state().activeSlot, ABSlot::a);
    EXPECT_EQ(c.state().preset, a);
    EXPECT_EQ(c.state().slotAPreset, a);
    EXPECT_EQ(c.state().slotBPreset, b);

    c.handleCommand(5, UICommand::Redo{});
    c.handleCommand(6, UICommand::Redo{});
    EXPECT_EQ(c.state().activeSlot, ABSlot::b);
    EXPECT_EQ(c.state().preset, withGain(b, -6));
    EXPECT_EQ(c.state().slotBPreset, withGain(b, -6));
    EXPECT_EQ(c.state().slotAPreset, a);
}

TEST(CoreControllerUndo, UndoEndsABandSoloAndTheRunningSceneAndKeepsASelectionThatExists) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset start = w.curve({1, 2});
    w.useLibrary({w.entry("user_1", start)}, "user_1");
    c.handleCommand(1, UICommand::AddBand{2000, 3});
    // The second band is selected only after AddBand has recorded its step, so the undo must bring
    // back the first band, the selection from before it.
    w.selectBand(start.bands[1].id);
    w.command(UICommand::ToggleBandSolo{start.bands[0].id});
    // Marks a scene as running without any app playing. All three fields are set because the undo
    // has to clear them together.
    heldState(c).activeAutoSceneAppKey = "com.example.game";
    heldState(c).activeAutoSceneAppName = "Game";
    heldState(c).activeAutoScenePresetID = "user_1";
    // Set directly, just off zero; after the undo and redo below it must read exactly 0.
    heldState(c).quickEQOffset.bassDB = 0.04;

    c.handleCommand(2, UICommand::Undo{});
    EXPECT_EQ(c.state().preset, start);
    EXPECT_FALSE(c.state().soloBandID);
    EXPECT_FALSE(c.state().activeAutoSceneAppKey || c.state().activeAutoSceneAppName ||
                 c.state().activeAutoScenePresetID);
    EXPECT_EQ(c.state().selectedBandID, start.bands[0].id) << "the snapshot's own selection";
    EXPECT_EQ(c.state().engine->state().inputs.equalizer.preset, start);
    EXPECT_EQ(w.find("user_1")->preset, start) << "slot A's library entry takes the restored curve";

    c.handleCommand(3, UICommand::Redo{});
    EXPECT_EQ(c.state().preset.bands.size(), 3u);
    EXPECT_EQ(c.state().quickEQOffset.bassDB, 0) << "restored offsets are normalized";
}

TEST(CoreControllerUndo, UndoingPastADeletionNeverWritesTheDeletedCurveIntoAnotherPreset) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset one = w.curve({1}), two = w.curve({2});
    w.useLibrary({w.entry("user_1", one), w.entry("user_2", two), w.entry("builtin_a", w.curve({3}), true)},
                 "user_1");
    // Collects each curve that user_2 was given on purpose. Any other curve found in its entry
    // must have leaked from the deleted preset.
    std::vector<EQPreset> userTwoCurves = {two};

    // user_1 gets gains 10 and 11, then user_2 gets 20, and user_1 is selected again and deleted.
    // The history thus mixes edits of both presets when user_2 becomes active.
    c.handleCommand(1, UICommand::ApplyPreset{withGain(one, 10), std::nullopt, Mode::Discrete{}});
    c.handleCommand(2, UICommand::ApplyPreset{withGain(one, 11), std::nullopt, Mode::Discrete{}});
    c.handleCommand(3, UICommand::SelectPreset{"user_2", false});
    c.handleCommand(4, UICommand::ApplyPreset{withGain(two, 20), std::nullopt, Mode::Discrete{}});
    userTwoCurves.push_back(withGain(two, 20));
    c.handleCommand(5, UICommand::SelectPreset{"user_1", false});
    ASSERT_EQ(w.find("user_2")->preset, userTwoCurves.back());
    c.handleCommand(6, UICommand::DeleteActiveCustomPreset{});
    ASSERT_EQ(c.state().activePresetID, "user_2");

    // Looks the entry up anew on each call, since undo and redo may rewrite the library.
    const auto ownCurve = [&] {
        return std::find(userTwoCurves.begin(), userTwoCurves.end(), w.find("user_2")->preset) != userTwoCurves.end();
    };
    int steps = 0;
    // The limits here and in the redo loop end the test even if the stack never runs empty. The
    // redo loop goes on counting from the same variable.
    while (c.state().canUndo && steps < 60) {
        c.handleCommand(10 + steps, UICommand::Undo{});
        ++steps;
        EXPECT_TRUE(ownCurve()) << "after undo " << steps;
        EXPECT_EQ(c.state().activePresetID, "user_2");
    }
    // Without at least one undo, the checks inside the loop would pass without having run.
    EXPECT_GT(steps, 0) << "user_2's own steps remain";
    while (c.state().canRedo && steps < 120) {
        c.handleCommand(100 + steps, UICommand::Redo{});
        ++steps;
        EXPECT_TRUE(ownCurve()) << "after redo";
    }
    // The same rule is then checked on the stored library, after the pending saves are done.
    w.settle();
    const PresetSettings saved = w.settings.load().presets;
    const auto stored = std::find_if(saved.presets.begin(), saved.presets.end(),
                                     [](const NamedPreset& p) { return p.id == "user_2"; });
    ASSERT_NE(stored, saved.presets.end());
    EXPECT_NE(std::find(userTwoCurves.begin(), userTwoCurves.end(), stored->preset), userTwoCurves.end());
}

TEST(CoreControllerUndo, AStateWhosePresetIsGoneRestoresTheSoundButNoLibraryEntry) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset one = w.curve({1}), two = w.curve({2});
    w.useLibrary({w.entry("user_1", one), w.entry("user_2", two)}, "user_2");
    // A state recorded under a preset that has left the library since.
    const auto current = w.editState();
    // Differs from the current state only in the preset id and the curve. The curve is set both as
    // the playing preset and as slot A's, so the snapshot agrees with itself.
    EQUndoSnapshot old = current;
    old.activePresetID = "user_gone";
    old.preset = old.slotAPreset = w.curve({9});
    // Put straight onto the stack, with old as the state to return to.
    heldState(c).undoStack.recordDiscreteChange(old, current);
    c.handleCommand(1, UICommand::Undo{});
    EXPECT_EQ(c.state().preset, old.preset);
    EXPECT_EQ(c.state().activePresetID, "user_2");
    EXPECT_EQ(w.find("user_gone"), nullptr) << "the gone preset does not come back";
    // The undo's save commits what now plays to the active preset, as every save does.
    EXPECT_EQ(w.find("user_2")->preset, c.state().preset);
}

} // namespace
} // namespace tavrix::test
