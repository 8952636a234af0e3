/*
 * Exercises an undo history of preset snapshots that is fed by discrete changes, by coalesced runs
 * and by drags. Recording a change takes the state before and after the edit and stores the one
 * before. Undo and redo take the current state, put it on the opposite list and return the stored
 * one, so callers must pass what is really on screen. Times are plain seconds given by the caller,
 * which lets the tests place changes exactly around the window. The last tests cover the JSON
 * forms of the commit mode and the snapshot.
 */
#include "TavrixShared/Presets/EQUndoStack.hpp"

#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;

namespace {

// Snapshots told apart by their preamp.
EQUndoSnapshot state(double preamp) {
    EQUndoSnapshot s;
    // The preset id is the same in every snapshot made here, so equality hangs on the preamp and
    // removal by preset id needs its own helper further down.
    s.activePresetID = "p";
    s.preset.preamp = preamp;
    return s;
}

constexpr double kWindow = 0.65;
// Uses the same key as the direct recordCoalescedChange calls, so going through recordMutation
// must give the same merging.
const UndoCommitMode kGain = UndoCommitMode::Coalesced{"gain"};

} // namespace

TEST(EQUndoStack, DepthIsAtLeastOneAndTheOldestEntriesGo) {
    EXPECT_EQ(EQUndoStack(0).maxDepth(), 1);
    EXPECT_EQ(EQUndoStack(-5).maxDepth(), 1);

    EQUndoStack stack(50);
    // The 51 changes store the states before them, 0 to 50. With room for 50, state 0 is pushed
    // out and state 1 becomes the oldest.
    for (int i = 0; i < 51; ++i) EXPECT_TRUE(stack.recordDiscreteChange(state(i), state(i + 1)));
    EXPECT_EQ(stack.undoCount(), 50u);
    EXPECT_EQ(stack.undoEntries().front(), state(1));
    EQUndoSnapshot current = state(51);
    // Each returned state is fed back as the current one, as an editor would do. The redo list
    // thus receives 51 down to 2, which makes the 50 entries counted at the end.
    for (int i = 50; i >= 1; --i) {
        auto back = stack.undo(current);
        // A failed assertion leaves the test here, before the empty optional would be
        // dereferenced.
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, state(i));
        current = *back;
    }
    // With the list empty, undo returns nothing and must not put the current state on the redo
    // list either, so the redo count stays at 50.
    EXPECT_FALSE(stack.undo(current));
    EXPECT_EQ(stack.redoCount(), 50u);
}

TEST(EQUndoStack, SameKeyChangesCoalesceWithinTheWindowAndEachRestartsIt) {
    struct Row {
        double gap;
        size_t entries;
    };
    // Binary-exact gaps around the 0.65 s window.
    const Row rows[] = {{0.5, 1}, {0.625, 1}, {0.75, 2}, {0.7, 2}};
    for (const auto& r : rows) {
        EQUndoStack stack(50);
        EXPECT_TRUE(stack.recordCoalescedChange("gain", state(0), state(1), 10.0, kWindow));
        stack.recordCoalescedChange("gain", state(1), state(2), 10.0 + r.gap, kWindow);
        EXPECT_EQ(stack.undoCount(), r.entries) << r.gap;
        // Merged or not, the oldest entry is the state before the first change. A merge keeps the
        // first baseline and does not replace it with state 1.
        EXPECT_EQ(stack.undoEntries().front(), state(0));
    }

    EQUndoStack run(50);
    // The changes run from 0 to 9.5 s, far longer than the window, but each comes 0.5 s after the
    // last one. They stay one entry because the gap is measured from the previous change and not
    // from the start of the run.
    for (int i = 0; i < 20; ++i) run.recordMutation(kGain, state(i), state(i + 1), i * 0.5, kWindow);
    EXPECT_EQ(run.undoCount(), 1u);
    EXPECT_EQ(run.undo(state(20)), state(0));

    // Another key starts its own entry.
    EQUndoStack keys(50);
    // The second change comes after 0.25 s, well within the window, so only the different key can
    // be the reason for a second entry.
    keys.recordCoalescedChange("gain", state(0), state(1), 0, kWindow);
    keys.recordCoalescedChange("q", state(1), state(2), 0.25, kWindow);
    EXPECT_EQ(keys.undoCount(), 2u);
}

TEST(EQUndoStack, AGapExactlyAsLongAsTheWindowStillCoalesces) {
    // 0.625 and 10.625 are exact in binary, so the first gap equals the window with no rounding.
    constexpr double window = 0.625;
    struct Row {
        double now;
        size_t entries;
    };
    // nextafter gives the closest double above 10.625, so the second row exceeds the window by the
    // smallest step there is. Together the rows pin the comparison to "not longer than", where
    // "shorter than" would fail the first.
    const Row rows[] = {{10.625, 1}, {std::nextafter(10.625, 11.0), 2}};
    for (const auto& r : rows) {
        EQUndoStack change(50);
        change.recordCoalescedChange("gain", state(0), state(1), 10.0, window);
        change.recordCoalescedChange("gain", state(1), state(2), r.now, window);
        EXPECT_EQ(change.undoCount(), r.entries) << r.now - 10.0;

        // The baseline form takes only the state before an edit and must obey the same limit. The
        // two baselines differ, so a missing second entry means a merge and not a skipped
        // duplicate.
        EQUndoStack baseline(50);
        baseline.recordCoalescedBaseline("gain", state(0), 10.0, window);
        baseline.recordCoalescedBaseline("gain", state(1), r.now, window);
        EXPECT_EQ(baseline.undoCount(), r.entries) << r.now - 10.0;
    }
}

TEST(EQUndoStack, UndoAndRedoEndACoalescingRun) {
    EQUndoStack stack(50);
    stack.recordCoalescedChange("gain", state(0), state(1), 0, kWindow);
    ASSERT_EQ(stack.undo(state(1)), state(0));
    // Within the window, yet a new entry: undo cleared the run.
    EXPECT_TRUE(stack.recordCoalescedChange("gain", state(0), state(2), 0.25, kWindow));
    // The undo above had put state 1 on the redo list. A newly recorded entry drops it, since
    // redoing would jump to a branch that was left.
    EXPECT_EQ(stack.redoCount(), 0u);
    // False means that the change was merged into the running entry, not that it was lost: the
    // undo below goes from state 3 straight to state 0.
    EXPECT_FALSE(stack.recordCoalescedChange("gain", state(2), state(3), 0.5, kWindow));

    ASSERT_EQ(stack.undo(state(3)), state(0));
    ASSERT_EQ(stack.redo(state(0)), state(3));
    // Only 0.25 s have passed since the last change with this key, so the new entry shows that
    // redo ended the run too. Redo had put state 0 back, hence the list of 0 and 3.
    EXPECT_TRUE(stack.recordCoalescedChange("gain", state(3), state(4), 0.75, kWindow));
    EXPECT_EQ(stack.undoEntries(), (std::vector<EQUndoSnapshot>{state(0), state(3)}));
}

TEST(EQUndoStack, NothingIsRecordedForAnEditThatChangesNothingOrHasNoMode) {
    const UndoCommitMode modes[] = {UndoCommitMode::None{}, UndoCommitMode::Discrete{}, kGain};
    for (const auto& mode : modes) {
        EQUndoStack stack(50);
        // Equal before and after states are refused in every mode, so an edit that ends where it
        // began costs the user no empty undo step.
        EXPECT_FALSE(stack.recordMutation(mode, state(1), state(1), 0, kWindow));
        EXPECT_FALSE(stack.canUndo());
    }
    EQUndoStack stack(50);
    EXPECT_FALSE(stack.recordMutation(UndoCommitMode::None{}, state(1), state(2), 0, kWindow));
    EXPECT_TRUE(stack.recordMutation(UndoCommitMode::Discrete{}, state(1), state(2), 0, kWindow));
    EXPECT_EQ(stack.undoCount(), 1u);
    // A push equal to the newest entry is skipped, though the call reports the hand-over.
    EXPECT_TRUE(stack.recordDiscreteChange(state(1), state(3)));
    EXPECT_EQ(stack.undoCount(), 1u);
}

TEST(EQUndoStack, ADragIsOneEntryAndUndoInsideItReturnsItsBaseline) {
    EQUndoStack stack(50);
    stack.recordDiscreteChange(state(0), state(1));
    stack.beginDragTransaction(state(1));
    stack.beginDragTransaction(state(2)); // ignored: the first baseline stays
    EXPECT_TRUE(stack.isDragTransactionActive());
    // During a drag, coalesced changes are not recorded, because the whole gesture becomes one
    // entry with the drag's baseline.
    EXPECT_FALSE(stack.recordCoalescedChange("gain", state(2), state(3), 0, kWindow));
    EXPECT_EQ(stack.undoCount(), 1u);

    // State 3 differs from the baseline, so undo ends the drag and returns state 1. The earlier
    // entry, state 0, stays for the next undo.
    EXPECT_EQ(stack.undo(state(3)), state(1));
    EXPECT_FALSE(stack.isDragTransactionActive());
    EXPECT_EQ(stack.undoCount(), 1u); // the list was not popped
    EXPECT_EQ(stack.redoEntries(), std::vector<EQUndoSnapshot>{state(3)});

    EQUndoStack committed(50);
    committed.beginDragTransaction(state(1));
    // The undo list is still empty here. The open drag alone makes undo possible.
    EXPECT_TRUE(committed.canUndo());
    EXPECT_TRUE(committed.commitDragTransaction(state(4)));
    EXPECT_EQ(committed.undoEntries(), std::vector<EQUndoSnapshot>{state(1)});
    // The first commit closed the drag, so a second one has no baseline to store and reports
    // false.
    EXPECT_FALSE(committed.commitDragTransaction(state(5)));

    EQUndoStack unchanged(50);
    unchanged.beginDragTransaction(state(1));
    // A drag released where it started equals its baseline and leaves no entry.
    EXPECT_FALSE(unchanged.commitDragTransaction(state(1)));
    EXPECT_FALSE(unchanged.canUndo());

    // An undo in a drag that changed nothing steps back through the list instead.
    EQUndoStack still(50);
    still.recordDiscreteChange(state(0), state(1));
    still.beginDragTransaction(state(1));
    EXPECT_EQ(still.undo(state(1)), state(0));
}

TEST(EQUndoStack, ADiscreteChangeEndsADragSilentlyAndCancelKeepsTheRun) {
    EQUndoStack stack(50);
    stack.beginDragTransaction(state(1));
    EXPECT_TRUE(stack.recordDiscreteChange(state(2), state(3)));
    EXPECT_FALSE(stack.isDragTransactionActive());
    // The drag's baseline, state 1, is thrown away and not stored. Only the state before the
    // discrete change is in the list.
    EXPECT_EQ(stack.undoEntries(), std::vector<EQUndoSnapshot>{state(2)});

    EQUndoStack run(50);
    run.recordCoalescedChange("gain", state(0), state(1), 0, kWindow);
    // No drag is open, so this must do nothing. If it cleared the run, the change at 0.5 s would
    // get its own entry.
    run.cancelDragTransaction();
    EXPECT_FALSE(run.recordCoalescedChange("gain", state(1), state(2), 0.5, kWindow));
    run.beginDragTransaction(state(2));
    run.cancelDragTransaction();
    // Beginning the drag ended the run.
    EXPECT_TRUE(run.recordCoalescedChange("gain", state(2), state(3), 0.75, kWindow));
}

TEST(EQUndoStack, UndoAndRedoStepBothWays) {
    EQUndoStack stack(2);
    EXPECT_FALSE(stack.undo(state(0)));
    EXPECT_FALSE(stack.redo(state(0)));

    stack.recordDiscreteChange(state(0), state(1));
    stack.recordDiscreteChange(state(1), state(2));
    // The round trip must restore both lists: undo takes state 1 off and keeps state 2 for redo,
    // and redo puts the given state 1 back on the undo list.
    EXPECT_EQ(stack.undo(state(2)), state(1));
    EXPECT_EQ(stack.redo(state(1)), state(2));
    EXPECT_EQ(stack.undoEntries(), (std::vector<EQUndoSnapshot>{state(0), state(1)}));
    EXPECT_FALSE(stack.canRedo());

    stack.undo(state(2));
    EXPECT_TRUE(stack.canRedo());
    // Any new change after an undo empties the redo list, also when it starts from the very state
    // that undo returned.
    stack.recordDiscreteChange(state(1), state(9));
    EXPECT_FALSE(stack.canRedo());

    stack.clear();
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
}

TEST(EQUndoStack, RemovingAPresetsEntriesKeepsTheOthersInOrderAndEndsTheRun) {
    // Snapshots with a chosen preset id as well as a preamp, since removal goes by the id while
    // the preamp keeps entries of one preset distinct.
    const auto named = [](std::string id, double preamp) {
        EQUndoSnapshot s = state(preamp);
        s.activePresetID = std::move(id);
        return s;
    };
    EQUndoStack stack(50);
    stack.recordDiscreteChange(named("gone", 0), named("kept", 1));
    stack.recordDiscreteChange(named("kept", 1), named("gone", 2));
    stack.recordDiscreteChange(named("gone", 2), named("gone", 3));
    stack.recordDiscreteChange(named("gone", 3), named("kept", 4));
    EXPECT_EQ(stack.undo(named("kept", 4)), named("gone", 3));
    EXPECT_EQ(stack.undo(named("gone", 3)), named("gone", 2));
    // undo: [gone 0, kept 1], redo: [kept 4, gone 3]
    stack.recordCoalescedChange("gain", named("kept", 5), named("kept", 6), 0, kWindow);
    // undo: [gone 0, kept 1, kept 5], redo cleared
    EXPECT_EQ(stack.removeEntries("nothing"), 0u);
    EXPECT_FALSE(stack.recordCoalescedChange("gain", named("kept", 6), named("kept", 7), 0.1, kWindow))
        << "removing nothing leaves the run going";

    // Only "gone 0" is left to remove. The "gone 3" snapshot was on the redo list, which the
    // coalesced change had already emptied.
    EXPECT_EQ(stack.removeEntries("gone"), 1u);
    EXPECT_EQ(stack.undoEntries(), (std::vector<EQUndoSnapshot>{named("kept", 1), named("kept", 5)}));
    EXPECT_TRUE(stack.recordCoalescedChange("gain", named("kept", 7), named("kept", 8), 0.2, kWindow))
        << "a removal ends the run, so the next change has its own entry";

    EQUndoStack both(50);
    both.recordDiscreteChange(named("gone", 0), named("kept", 1));
    both.recordDiscreteChange(named("kept", 1), named("gone", 2));
    both.undo(named("gone", 2));
    both.undo(named("kept", 1));
    // The list is in the order in which undo filled it, so the state to be redone next is the last
    // one.
    EXPECT_EQ(both.redoEntries(), (std::vector<EQUndoSnapshot>{named("gone", 2), named("kept", 1)}));
    both.beginDragTransaction(named("gone", 0));
    // The undo list holds nothing at this point, so the count of 2 shows that the redo list and an
    // open drag are searched as well. Losing its baseline also ends the drag.
    EXPECT_EQ(both.removeEntries("gone"), 2u) << "the redo entry and the drag baseline";
    EXPECT_FALSE(both.isDragTransactionActive());
    EXPECT_FALSE(both.canUndo());
    EXPECT_EQ(both.redoEntries(), std::vector<EQUndoSnapshot>{named("kept", 1)});
}

TEST(UndoCommitMode, OneKeyJSON) {
    struct Row {
        const char* json;
        std::optional<UndoCommitMode> mode;
    };
    // Exactly one known key must be present. An unknown key beside it, as "extra", is ignored, but
    // an unknown key alone, two known keys or a coalesced mode without its inner key fail.
    const Row rows[] = {
        {R"({"none":{}})", UndoCommitMode::None{}},
        {R"({"discrete":{},"extra":1})", UndoCommitMode::Discrete{}},
        {R"({"coalesced":{"key":"gain"}})", UndoCommitMode::Coalesced{"gain"}},
        {R"({"none":{},"discrete":{}})", std::nullopt},
        {R"({"other":{}})", std::nullopt},
        {R"({"coalesced":{}})", std::nullopt},
    };
    for (const auto& r : rows) {
        auto decoded = json::parse<UndoCommitMode>(r.json);
        // Must stop the row on a mismatch, because the lines below dereference the decoded value.
        ASSERT_EQ(decoded.ok(), r.mode.has_value()) << r.json;
        if (r.mode) {
            EXPECT_EQ(*decoded, *r.mode);
            EXPECT_EQ(json::parse<UndoCommitMode>(*json::encode(*r.mode)).value(), *r.mode);
        }
    }
    EXPECT_EQ(json::parse<UndoCommitMode>(R"({})").error().description(), json::kInvalidNumberOfKeys);
    EXPECT_EQ(json::parse<UndoCommitMode>(R"({"none":{},"discrete":{}})").error().description(),
              json::kInvalidNumberOfKeys);
}

TEST(EQUndoSnapshot, SelectedBandIsOptionalInJSON) {
    EQUndoSnapshot s = state(-3);
    s.activeSlot = ABSlot::b;
    s.quickEQOffset.bassDB = 2.5;
    auto text = json::encode(s);
    ASSERT_TRUE(text.ok());
    // An unset band is left out of the text entirely and not written as null.
    EXPECT_EQ(text->find("selectedBandID"), std::string::npos);
    EXPECT_EQ(json::parse<EQUndoSnapshot>(*text).value(), s);

    // The id is random because only the round trip counts: the decoded snapshot is compared with
    // the one that was encoded.
    s.selectedBandID = UUID::random();
    EXPECT_EQ(json::parse<EQUndoSnapshot>(*json::encode(s)).value(), s);
}
