/*
 * Checks what commands that edit the curve do to the live preset, the active A/B slot, the
 * selection, the undo history and the engine's inputs. useLibrary makes a known curve active and
 * leaves stateChanges at zero, so a count read afterwards belongs to the command under test.
 * Commands address bands by UUID, which is why tests keep the starting curve and take the ids from
 * it. The tables list input next to expected result; their rows get a fresh world each, except for
 * auto preamp, which loads a new library into the same one.
 */
#include "PresetEditingWorld.hpp"

#include "TavrixShared/Model/FilterMath.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrix::test {
namespace {

using Mode = UndoCommitMode;

TEST(CoreControllerBandEdits, AddedBandsAreSnappedTypedAndNamedByTheirNumber) {
    struct Row {
        double freq, gain;
        double wantFreq, wantGain;
        FilterType wantType;
        double wantQ;
    };
    const double nan = std::nan("");
    // Frequencies are rounded to whole hertz before the type is chosen: 79.6 becomes 80 and is
    // peaking, 10000.4 becomes 10000 and is still peaking, 10000.5 becomes 10001 and is a high
    // shelf. Gains go to the nearest half decibel with ties away from zero, so 0.25 gives 0.5 and
    // -0.25 gives -0.5. Values out of range are limited, as 5 Hz to 20 and -30 dB to -24. A
    // frequency that is not finite becomes 1000, even infinity, and a NaN gain becomes 0.
    const Row rows[] = {
        {79.4, 0.24, 79, 0, FilterType::lowshelf, 0.71},
        {79.6, 0.25, 80, 0.5, FilterType::peaking, 1.0},
        {10000.4, -0.25, 10000, -0.5, FilterType::peaking, 1.0},
        {10000.5, 3.74, 10001, 3.5, FilterType::highshelf, 0.71},
        {15000, 3.75, 15000, 4.0, FilterType::highshelf, 0.71},
        {5, -30, 20, -24, FilterType::lowshelf, 0.71},
        {nan, 30, 1000, 24, FilterType::peaking, 1.0},
        {INFINITY, nan, 1000, 0, FilterType::peaking, 1.0},
    };
    for (const Row& row : rows) {
        PresetEditingWorld w;
        auto& c = *w.controller;
        w.useLibrary({w.entry("user_1", w.curve({1, 2, 3}))}, "user_1");
        c.handleCommand(1, UICommand::AddBand{row.freq, row.gain});
        ASSERT_EQ(c.state().preset.bands.size(), 4u);
        const EQBand& b = c.state().preset.bands.back();
        SCOPED_TRACE(row.freq);
        EXPECT_EQ(b.freq, row.wantFreq);
        EXPECT_EQ(b.gain, row.wantGain);
        EXPECT_EQ(b.type, row.wantType);
        EXPECT_EQ(b.q, row.wantQ);
        // The curve had three bands, so the new one is number four.
        EXPECT_EQ(b.name, "Band 4");
        EXPECT_TRUE(b.enabled);
        EXPECT_FALSE(b.dynamicRangeDB || b.dynamicThresholdDB);
        EXPECT_EQ(c.state().selectedBandID, b.id);
        // The slot holds its own copy of the curve, so an edit has to update both.
        EXPECT_EQ(c.state().slotAPreset, c.state().preset) << "the live curve is stored in its slot";
        EXPECT_TRUE(c.state().canUndo);
        EXPECT_EQ(w.stateChanges, 1);
    }
}

TEST(CoreControllerBandEdits, AThirtyThirdBandIsRefusedYetTheUIHearsBack) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    EQPreset full;
    // Fills the curve to exactly 32 bands, with gains cycling from 0 to 4.
    for (int i = 0; i < 32; ++i) full.bands.push_back(w.curve({double(i % 5)}).bands.front());
    w.useLibrary({w.entry("user_1", full)}, "user_1");
    c.handleCommand(1, UICommand::AddBand{1000, 3});
    EXPECT_EQ(c.state().preset, full);
    EXPECT_FALSE(c.state().canUndo);
    // A refused band is still announced once, unlike the removal of an unknown band, which
    // announces nothing.
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerBandEdits, NewBandIdsComeFromTheControllersSource) {
    PresetEditingWorld w;
    w.shutdown();
    const UUID fixed = *UUID::parse("0A1B2C3D-0000-4000-8000-000000000001");
    // The source is put in place before makeController, so the new controller is built with it. It
    // returns the same id each time, which is enough because only one band is added.
    w.uuidSource = [fixed] { return fixed; };
    w.makeController();
    w.controller->handleCommand(1, UICommand::AddBand{500, 1});
    EXPECT_EQ(w.controller->state().preset.bands.back().id, fixed);
}

TEST(CoreControllerBandEdits, RemovingABandMovesTheSelectionAndEndsItsSolo) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset start = w.curve({1, 2, 3});
    w.useLibrary({w.entry("user_1", start)}, "user_1");
    const UUID first = start.bands[0].id, second = start.bands[1].id;
    // The same band is selected and soloed, so removing it has to repair both references.
    w.selectBand(second);
    w.command(UICommand::ToggleBandSolo{second});
    ASSERT_EQ(c.state().selectedBandID, second);
    // Selecting and soloing may announce changes of their own, which must not count below.
    w.resetCounts();

    c.handleCommand(1, UICommand::RemoveBand{{UUID::random()}});
    EXPECT_EQ(w.stateChanges, 0) << "an unknown band changes nothing";

    c.handleCommand(2, UICommand::RemoveBand{{second}});
    EXPECT_EQ(c.state().preset.bands.size(), 2u);
    // The first and third bands remain, and the selection goes to the first of them.
    EXPECT_EQ(c.state().selectedBandID, first);
    EXPECT_FALSE(c.state().soloBandID);
    EXPECT_TRUE(c.state().canUndo);

    // Removes the selected band and then the last one. With no band left to fall back to, the
    // selection must become empty rather than keep a stale id.
    c.handleCommand(3, UICommand::RemoveBand{{first}});
    c.handleCommand(4, UICommand::RemoveBand{{start.bands[2].id}});
    EXPECT_TRUE(c.state().preset.bands.empty()) << "the last band may go";
    EXPECT_FALSE(c.state().selectedBandID);
}

TEST(CoreControllerBandEdits, BandDynamicsAreLimitedAndOnlyGainBandsTakeThem) {
    struct Row {
        std::optional<double> startRange, startThreshold;
        std::optional<double> range, threshold;
        std::optional<double> wantRange, wantThreshold;
        bool changes;
    };
    // Ranges are limited to 24 and thresholds to -60 through 0. A tiny range such as 0.04, a
    // missing one and NaN all mean no range. An omitted threshold is kept while there is a range,
    // as in the third row, where -30 survives. Without a range only a threshold sent with the
    // command remains: the first row loses its -30, while the last stores -10. Where the result
    // equals the start, nothing is announced and no undo step is made.
    const Row rows[] = {
        {6, -30, 0.04, std::nullopt, std::nullopt, std::nullopt, true},
        {std::nullopt, std::nullopt, 30, std::nullopt, 24, std::nullopt, true},
        {std::nullopt, -30, 6, std::nullopt, 6, -30, true},
        {std::nullopt, std::nullopt, -6, -70, -6, -60, true},
        {std::nullopt, std::nullopt, -6, 5, -6, 0, true},
        {6, -30, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
        {std::nullopt, -30, std::nullopt, -20, std::nullopt, -20, true},
        {6, -30, 6, -30, 6, -30, false},
        {std::nullopt, std::nullopt, 0.01, std::nullopt, std::nullopt, std::nullopt, false},
        {std::nullopt, std::nullopt, NAN, -10, std::nullopt, -10, true},
    };
    for (const Row& row : rows) {
        PresetEditingWorld w;
        auto& c = *w.controller;
        EQPreset start = w.curve({3});
        start.bands[0].dynamicRangeDB = row.startRange;
        start.bands[0].dynamicThresholdDB = row.startThreshold;
        w.useLibrary({w.entry("user_1", start)}, "user_1");
        c.handleCommand(1, UICommand::SetBandDynamic{start.bands[0].id, row.range, row.threshold, Mode::Discrete{}});
        SCOPED_TRACE(::testing::Message() << row.range.value_or(-999) << " / " << row.threshold.value_or(-999));
        EXPECT_EQ(c.state().preset.bands[0].dynamicRangeDB, row.wantRange);
        EXPECT_EQ(c.state().preset.bands[0].dynamicThresholdDB, row.wantThreshold);
        // Checks only whether something was announced, not how often.
        EXPECT_EQ(w.stateChanges > 0, row.changes);
        EXPECT_EQ(c.state().canUndo, row.changes);
    }

    PresetEditingWorld w;
    auto& c = *w.controller;
    EQPreset notch = w.curve({0});
    // A notch has no gain for dynamics to move, so the command must leave the band as it is. The
    // second command names an unknown band and must do as little.
    notch.bands[0].type = FilterType::notch;
    w.useLibrary({w.entry("user_1", notch)}, "user_1");
    c.handleCommand(1, UICommand::SetBandDynamic{notch.bands[0].id, 6, -30, Mode::Discrete{}});
    c.handleCommand(2, UICommand::SetBandDynamic{UUID::random(), 6, -30, Mode::Discrete{}});
    EXPECT_EQ(c.state().preset, notch);
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerBandEdits, BassSettingsAreLimitedAndTheSameValuesSendNothing) {
    struct Row {
        double amount;
        std::optional<double> cutoff;
        std::optional<double> wantAmount, wantCutoff;
    };
    // Each row starts from amount 0.3 and cutoff 80. An amount up to 0.005, a negative one or NaN
    // removes the amount, while 0.0051 is kept and 1.7 is limited to 1. The cutoff is limited
    // separately to 55 through 130, also when the amount is removed. A missing or infinite cutoff
    // ends at the 80 it started from.
    const Row rows[] = {
        {0.005, std::nullopt, std::nullopt, 80},
        {0.0051, std::nullopt, 0.0051, 80},
        {1.7, std::nullopt, 1.0, 80},
        {-0.5, std::nullopt, std::nullopt, 80},
        {NAN, 200, std::nullopt, 130},
        {0.5, 40, 0.5, 55},
        {0.5, INFINITY, 0.5, 80},
    };
    for (const Row& row : rows) {
        PresetEditingWorld w;
        auto& c = *w.controller;
        EQPreset start = w.curve({1});
        start.bassMagicAmount = 0.3;
        start.bassMagicCutoffHz = 80;
        w.useLibrary({w.entry("user_1", start)}, "user_1");
        c.handleCommand(1, UICommand::SetBassMagic{row.amount, row.cutoff, Mode::Discrete{}});
        SCOPED_TRACE(row.amount);
        EXPECT_EQ(c.state().preset.bassMagicAmount, row.wantAmount);
        EXPECT_EQ(c.state().preset.bassMagicCutoffHz, row.wantCutoff);
        EXPECT_EQ(c.state().slotAPreset, c.state().preset);

        w.resetCounts();
        // The values have to be compared after limiting. A raw 1.7 differs from the stored 1, and
        // NaN differs even from itself, so comparing the raw input would announce a change each
        // time.
        c.handleCommand(2, UICommand::SetBassMagic{row.amount, row.cutoff, Mode::Discrete{}});
        EXPECT_EQ(w.stateChanges, 0) << "the same values again";
    }
}

TEST(CoreControllerBandEdits, AutoPreampSitsJustBelowTheCurvesPeak) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    struct Row {
        EQPreset curve;
        double wantPreamp;
    };
    EQPreset steep = w.curve({24, 24});
    // Brings the second 24 dB band to 100 Hz for the row that expects the preamp to stop at its
    // lower limit of -24.
    steep.bands[1].freq = 100;
    // The preamp moves in half decibels and rounds away from the peak: a 3.2 dB band gives -3.5,
    // while 3 dB gives exactly -3. A curve that only cuts, or has no bands, gets 0 and never a
    // boost.
    const Row rows[] = {
        {w.curve({3.2}, 2), -3.5},
        {w.curve({3}, 2), -3},
        {w.curve({-6, -1}, 4), 0},
        {w.curve({}, -2), 0},
        {steep, -24},
    };
    for (const Row& row : rows) {
        w.useLibrary({w.entry("user_1", row.curve)}, "user_1");
        // Used only to label a failing row; the expected preamps are written out in the table.
        const double peak =
            maxPresetCurvePeakDB(row.curve, c.state().quickEQOffset, c.state().currentSampleRate);
        SCOPED_TRACE(peak);
        c.handleCommand(1, UICommand::ApplyAutoPreamp{});
        EXPECT_EQ(c.state().preset.preamp, row.wantPreamp);
        // Negating a peak of zero gives -0, which compares equal to 0 and would pass the check
        // above, so the sign bit is tested as well.
        EXPECT_FALSE(std::signbit(c.state().preset.preamp) && c.state().preset.preamp == 0) << "0, not -0";
        EXPECT_EQ(c.state().slotAPreset.preamp, row.wantPreamp);
        EXPECT_EQ(w.stateChanges, 1) << "announced also when nothing moved";
    }

    w.useLibrary({w.entry("user_1", w.curve({2}))}, "user_1");
    w.command(UICommand::SetQuickEQGain{QuickEQZone::bass, 6, std::nullopt});
    c.handleCommand(2, UICommand::ApplyAutoPreamp{});
    // Only a bound is checked, because the exact peak depends on how the boost and the curve's own
    // band add up.
    EXPECT_LE(c.state().preset.preamp, -6) << "the Quick EQ boost counts";
}

TEST(CoreControllerBandEdits, ASoloMakesTheEqualizerAudibleAndASecondToggleEndsIt) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset start = w.curve({1, 2});
    w.useLibrary({w.entry("user_1", start)}, "user_1");
    // With bypass on, a solo could not be heard, so starting one has to end the bypass.
    c.setBypass(true);
    const UUID band = start.bands[1].id;

    c.handleCommand(1, UICommand::ToggleBandSolo{{band}});
    EXPECT_EQ(c.state().soloBandID, band);
    EXPECT_FALSE(c.state().isBypassed);
    // The engine holds its own copy of the solo, so the controller's state alone would not show
    // that it arrived.
    EXPECT_EQ(c.state().engine->state().inputs.equalizer.soloBandID, band);

    c.handleCommand(2, UICommand::ToggleBandSolo{{band}});
    EXPECT_FALSE(c.state().soloBandID);
    // Ending the solo does not bring the earlier bypass back.
    EXPECT_FALSE(c.state().isBypassed);
    EXPECT_FALSE(c.state().engine->state().inputs.equalizer.soloBandID);
    EXPECT_FALSE(c.state().canUndo) << "a solo is no edit";
}

TEST(CoreControllerBandEdits, AnAppliedCurveIsCleanedAndKeepsOrMovesTheSelection) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset start = w.curve({1, 2, 3});
    w.useLibrary({w.entry("user_1", start)}, "user_1");

    EQPreset edited = start;
    // Three values beyond their limits: the preamp of 40 must end at 12, the gain of -99 at -24
    // and the Q of 0 at 0.1.
    edited.preamp = 40;
    edited.bands[0].gain = -99;
    edited.bands[1].q = 0;
    w.selectBand(start.bands[1].id);
    c.handleCommand(1, UICommand::ApplyPreset{edited, std::nullopt, Mode::Discrete{}});
    EXPECT_EQ(c.state().preset.preamp, 12);
    EXPECT_EQ(c.state().preset.bands[0].gain, -24);
    EXPECT_EQ(c.state().preset.bands[1].q, 0.1);
    EXPECT_EQ(c.state().selectedBandID, start.bands[1].id) << "a band that is still there stays selected";
    EXPECT_EQ(c.state().slotAPreset, c.state().preset);

    EQPreset shorter = c.state().preset;
    // Drops the selected middle band, leaving the first and third.
    shorter.bands.erase(shorter.bands.begin() + 1);
    c.handleCommand(2, UICommand::ApplyPreset{shorter, std::nullopt, Mode::None{}});
    EXPECT_EQ(c.state().selectedBandID, start.bands[0].id) << "the selection falls back to the first band";

    c.handleCommand(3, UICommand::ApplyPreset{shorter, start.bands[2].id, Mode::None{}});
    EXPECT_EQ(c.state().selectedBandID, start.bands[2].id) << "the command's band wins when it exists";
    // An id that is not in the curve is ignored, and the third band chosen by the previous command
    // stays selected.
    c.handleCommand(4, UICommand::ApplyPreset{shorter, UUID::random(), Mode::None{}});
    EXPECT_EQ(c.state().selectedBandID, start.bands[2].id);

    heldState(c).selectedBandID.reset();
    c.handleCommand(5, UICommand::ApplyPreset{start, std::nullopt, Mode::None{}});
    EXPECT_FALSE(c.state().selectedBandID) << "no selection stays none";

    c.switchABSlot(ABSlot::b);
    // Taken after the switch, so it shows slot A as it was when slot B became active.
    const EQPreset slotA = c.state().slotAPreset;
    c.handleCommand(6, UICommand::ApplyPreset{shorter, std::nullopt, Mode::None{}});
    EXPECT_EQ(c.state().slotBPreset, c.state().preset);
    EXPECT_EQ(c.state().slotAPreset, slotA) << "only the active slot follows";
}

TEST(CoreControllerBandEdits, EditsUnderOneKeyWithinTheWindowAreOneUndoStep) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset start = w.curve({0});
    w.useLibrary({w.entry("user_1", start)}, "user_1");
    EQPreset edited = start;
    for (int i = 1; i <= 5; ++i) {
        edited.bands[0].gain = i;
        c.handleCommand(i, UICommand::ApplyPreset{edited, std::nullopt, Mode::Coalesced{"gain"}});
        // Each edit follows the last by half a second, yet the fifth comes two seconds after the
        // first. They still form one step although a pause of 1.5 seconds ends it, so the window
        // is measured from the latest edit and not from the first.
        w.manual->advance(0.5);
    }
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);
    // Together with the half second at the end of the loop this makes a pause of 1.5 seconds.
    w.manual->advance(1.0);
    edited.bands[0].gain = 9;
    c.handleCommand(9, UICommand::ApplyPreset{edited, std::nullopt, Mode::Coalesced{"gain"}});
    EXPECT_EQ(c.state().undoStack.undoCount(), 2u) << "a pause longer than the window starts a new step";

    // The first undo goes from 9 back to 5 and the second from 5 to 0, skipping the gains in
    // between.
    c.handleCommand(10, UICommand::Undo{});
    c.handleCommand(11, UICommand::Undo{});
    EXPECT_EQ(c.state().preset.bands[0].gain, 0);
}

TEST(CoreControllerBandEdits, TheFirstEditSwitchesProcessingOnButNeverOverridesTheUser) {
    PresetEditingWorld w(true);
    auto& c = *w.controller;
    w.useLibrary({w.entry("user_1", w.curve({1}))}, "user_1");
    ASSERT_FALSE(c.state().isOn);
    ASSERT_FALSE(c.state().didStartEngineProcessing);
    c.handleCommand(1, UICommand::ApplyPreset{w.curve({2}), std::nullopt, Mode::None{}});
    EXPECT_TRUE(c.state().isOn);
    EXPECT_TRUE(c.state().didStartEngineProcessing);

    // isOn is false again as at the beginning, but processing has been started once by now. That
    // difference is what keeps the next edits from switching the equalizer on.
    c.setEnabled(false);
    c.handleCommand(2, UICommand::ApplyPreset{w.curve({3}), std::nullopt, Mode::None{}});
    c.handleCommand(3, UICommand::SetBassMagic{0.5, std::nullopt, Mode::None{}});
    EXPECT_FALSE(c.state().isOn) << "once started, an equalizer the user switched off stays off";
}

TEST(CoreControllerBandEdits, AnEditReachesTheEngineAtOnce) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    w.useLibrary({w.entry("user_1", w.curve({1}))}, "user_1");
    c.handleCommand(1, UICommand::AddBand{2000, 4});
    // No queued work is run between the command and this check, so the curve has to reach the
    // engine within handleCommand itself.
    EXPECT_EQ(c.state().engine->state().inputs.equalizer.preset, c.state().preset);
    c.handleCommand(2, UICommand::SetBassMagic{0.4, 90, Mode::None{}});
    EXPECT_EQ(c.state().engine->state().inputs.equalizer.preset, c.state().preset);
}

} // namespace
} // namespace tavrix::test
