/*
 * Drives a band handle with pointer positions on a plot of known size and checks the band, the
 * crosshair, the haptic ticks and the undo messages. The first move opens a gesture and its undo
 * transaction, later moves edit the band in the store, and the end or the destruction of the
 * handle commits once. Positions are either built from a frequency and gain or worked out in
 * points from the drag's own scale. The store, the tick count and the sent messages last for a
 * whole test, so a test that sets up several drags must clear or account for what came before.
 */
#include "GraphBands.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Graph/Model/BandHandleDrag.hpp"
#include "TavrixUI/Graph/Model/GraphAxis.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Left, top, width and height in points: the plot ends at x 788 and y 308, and its 0 dB line lies
// at 10 + 298 / 2 = 159.
const PlotFrame plot{32, 10, 756, 298};

// Member order matters here. The scoped clock needs the clock built before it, and drag comes last
// so that it is destroyed first: a handle dropped mid-gesture still commits through the store into
// sent.
struct DragFixture : ::testing::Test {
    dispatch::FakeClock clock{1000.0};
    dispatch::ScopedClock scoped{clock};
    EQStore store;
    HapticPlayer haptics;
    std::vector<UIToCoreMessage> sent;
    std::unique_ptr<BandHandleDrag> drag;

    // Can be called again within a test. It replaces the preset and the handle but keeps sent and
    // the tick count. The new handle is built before the old one is destroyed.
    void withBand(EQBand band) {
        EQPreset p = EQPreset::flat();
        // The second band keeps the preset from becoming empty when a test deletes the dragged
        // one.
        p.bands = {band, peak(5000, 1)};
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
        // The constant 1.5 plays the displayed curve, so a crosshair reading of 1.5 dB can only
        // come from this callback.
        drag = std::make_unique<BandHandleDrag>(
            store, band.id, [](double) { return 1.5; }, haptics, [this] { return clock.now(); });
    }
    // Reads by position, not by id: once the dragged band is deleted, this is the 5000 Hz band.
    const EQBand& band() const { return store.preset().bands[0]; }
    // Uses the fixed plot above, so its points do not fit tests that pass a frame of another
    // height.
    GraphPoint at(double freq, double db) const {
        return {GraphAxis::x(freq, plot.padL, plot.plotW), GraphAxis::y(db, plot.padT, plot.plotH)};
    }
    template <class C> int count() const {
        int n = 0;
        for (const auto& m : sent)
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value))
                n += std::holds_alternative<C>(c->command.value);
        return n;
    }
    // Compares with the pending edit number at the time of the call, so it is meant to be asked
    // after the moves under test.
    bool marked(const UIToCoreMessage& m) const {
        return store.clientSeqState().pendingLocalEditSeq() ==
               std::get<UIToCoreMessage::Command>(m.value).clientSeq;
    }
};

} // namespace

// The axis spans 52 dB, so the top edge stands for +26 and is held to 24, just as a point far
// outside is. Frequency rounds to 1 Hz at 87.4 and to 5 Hz at 1237, which gives 1235; gain rounds
// to 0.1 dB.
TEST_F(DragFixture, AnAbsoluteDragPutsTheBandUnderThePointerRoundedAndWithinRange) {
    struct Case {
        GraphPoint point;
        double freq, gain;
    };
    const Case cases[] = {
        {{plot.padL, plot.padT}, 20, 24},                                        // top-left corner
        {{plot.padL + plot.plotW, plot.padT + plot.plotH}, 20000, -24},          // bottom-right corner
        {{-500, -500}, 20, 24},                                                  // far outside
        {at(87.4, 3), 87, 3},
        {at(1237, -6.04), 1235, -6.0},
    };
    // One handle serves all rows, since an absolute drag depends only on the current point and not
    // on the one before.
    withBand(peak(1000, 0));
    for (const Case& c : cases) {
        drag->move(c.point, {}, plot);
        EXPECT_NEAR(band().freq, c.freq, 1e-9) << c.freq;
        EXPECT_NEAR(band().gain, c.gain, 1e-9) << c.freq;
    }
}

// The first fine move only sets the anchor; later moves are scaled by 0.22 from there. Rounding is
// finer than in an absolute drag: 87.44 becomes 87.4 and 1237.4 becomes 1237.
TEST_F(DragFixture, AFineDragMovesAtAFifthOfThePointersSpeedFromWhereTheBandWas) {
    for (auto [target, written] : {std::pair{87.44, 87.4}, std::pair{1237.4, 1237.0}}) {
        withBand(peak(500, 2));
        const GraphPoint start{300, 150};
        drag->move(start, {true, false}, plot);
        EXPECT_DOUBLE_EQ(band().freq, 500) << "a fine start keeps the band where it was";
        EXPECT_NEAR(band().gain, 2, 1e-9);
        // Turns the wanted frequency back into pointer travel over a three-decade axis. For 87.44
        // Hz this is about -867 points, which takes the pointer far left of the plot, so the
        // travel must not be cut off at its edge.
        const double dx = (std::log10(target) - std::log10(500.0)) / (3 * 0.22) * plot.plotW;
        drag->move({start.x + dx, start.y - 10}, {true, false}, plot);
        EXPECT_NEAR(band().freq, written, 1e-9);
        // Ten points up is 10 / 298 * 52 * 0.22, about 0.38 dB, so a gain of 2 becomes 2.4 after
        // rounding.
        EXPECT_NEAR(band().gain, std::round((2 + 10.0 / plot.plotH * 52 * 0.22) * 10) / 10, 1e-9);
        drag->end(start, plot);
    }
}

TEST_F(DragFixture, ASmallGainSnapsFlatWithOneTickUnlessShiftIsHeld) {
    withBand(peak(1000, 3));
    drag->move(at(1000, 0.2), {}, plot);
    EXPECT_EQ(band().gain, 0);
    EXPECT_EQ(haptics.alignmentCount(), 1u);

    // A gain of 0.02 dB already counts as flat, so snapping to zero adds no tick to the one
    // counted above.
    withBand(peak(1000, 0.02));
    drag->move(at(1000, 0.2), {}, plot);
    EXPECT_EQ(band().gain, 0);
    EXPECT_EQ(haptics.alignmentCount(), 1u) << "the previous gain was already flat";

    withBand(peak(1000, 0));
    drag->move({400, 150}, {true, false}, plot);
    // About 5.2 points up, which is 0.2 dB at the fine speed. The same gain snapped to zero above
    // but is kept here.
    drag->move({400, 150 - 0.2 / (52 * 0.22) * plot.plotH}, {true, false}, plot);
    EXPECT_NEAR(band().gain, 0.2, 1e-9);
}

TEST_F(DragFixture, AHighPassDragChangesOnlyTheFrequency) {
    EQBand hp = graphBand(FilterType::highpass, 80, 0, 0.71);
    withBand(hp);
    drag->move(at(150, 12), {}, plot);
    EXPECT_EQ(band().freq, 150);
    EXPECT_EQ(band().gain, 0);
    EXPECT_EQ(band().q, 0.71);
    // The crosshair sits on the 0 dB line and reads the displayed curve.
    ASSERT_TRUE(store.crosshairState().point());
    // The pointer was at 12 dB, yet the crosshair stays at y 159 because this band has no gain to
    // follow.
    EXPECT_NEAR(store.crosshairState().point()->y, plot.padT + plot.plotH / 2, 1e-9);
    EXPECT_EQ(store.crosshairState().db(), 1.5);
}

TEST_F(DragFixture, AnOptionDragEditsTheDynamicRangeAndSnapsNearZeroOff) {
    const PlotFrame tall{32, 10, 756, 200};
    withBand(peak(1000, 3));
    // Sets the mode and the anchor at y 150. Later points in this gesture are measured from here,
    // not from the previous move.
    drag->move({400, 150}, {false, true}, tall);
    EXPECT_EQ(drag->mode(), BandHandleDrag::Mode::dynamicRange);
    drag->move({400, 100}, {false, false}, tall); // releasing Option keeps the mode
    // The height stands for 28 dB of range: 50 points up out of 200 gives 7.
    EXPECT_EQ(band().dynamicRangeDB, std::optional<double>(7.0));
    EXPECT_EQ(band().freq, 1000);
    EXPECT_EQ(store.bandInteraction().dynamicDragRangeDB(), std::optional<double>(7.0));

    // About 2.4 points above the anchor is 0.34 dB, near enough to zero to switch the range off.
    drag->move({400, 150 - 0.34 / 28 * 200}, {false, true}, tall);
    EXPECT_EQ(band().dynamicRangeDB, std::nullopt);
    // The band stores no range at all, while the live drag reports 0, so a running drag at zero
    // can be told from no drag.
    EXPECT_EQ(store.bandInteraction().dynamicDragRangeDB(), std::optional<double>(0));
    drag->end(GraphPoint{400, 150}, tall);
    EXPECT_EQ(store.bandInteraction().dynamicDragBandID(), std::nullopt);

    // A notch band has no range: Option moves its frequency.
    withBand(graphBand(FilterType::notch, 1000, 0, 4));
    drag->move(at(2000, 0), {false, true}, plot);
    EXPECT_EQ(drag->mode(), BandHandleDrag::Mode::freqGain);
    EXPECT_EQ(band().freq, 2000);
}

TEST_F(DragFixture, AGestureIsOneUndoStepEvenWhenItsBandOrItsMarkerGoesMidway) {
    withBand(peak(1000, 3));
    drag->move(at(900, 3), {}, plot);
    drag->move(at(800, 4), {}, plot);
    drag->end(at(800, 4), plot);
    EXPECT_EQ(count<UICommand::BeginUndoTransaction>(), 1);
    EXPECT_EQ(count<UICommand::CommitUndoTransaction>(), 1);
    for (const auto& m : sent) {
        const auto& command = std::get<UIToCoreMessage::Command>(m.value).command.value;
        if (std::holds_alternative<UICommand::BeginUndoTransaction>(command) ||
            std::holds_alternative<UICommand::CommitUndoTransaction>(command)) {
            // Opening and committing the transaction must not count as the pending local edit;
            // that mark is for changes to the band.
            EXPECT_FALSE(marked(m));
        }
    }
    EXPECT_EQ(store.bandInteraction().draggingBandID(), std::nullopt);
    EXPECT_TRUE(store.crosshairState().point()) << "released inside the plot";

    // The band is deleted by a snapshot mid-drag: moves do nothing, the end still commits once.
    withBand(peak(1000, 3));
    // The counts add up over the whole test, so the first gesture's commit has to go before this
    // one is counted.
    sent.clear();
    drag->move(at(900, 3), {}, plot);
    EQPreset p = store.preset();
    p.bands.erase(p.bands.begin());
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    drag->move(at(700, 3), {}, plot);
    // The end needs neither the band nor a point inside the plot to commit; the outside point only
    // removes the crosshair.
    drag->end(GraphPoint{-10, -10}, plot);
    EXPECT_EQ(count<UICommand::CommitUndoTransaction>(), 1);
    EXPECT_FALSE(store.crosshairState().point()) << "released outside the plot";

    // An undo shortcut clears the marker mid-drag: no second transaction is opened.
    withBand(peak(1000, 3));
    sent.clear();
    drag->move(at(900, 3), {}, plot);
    // The open transaction belongs to the handle, not to this marker, so the next move must carry
    // on without a second begin.
    store.bandInteraction().draggingBandID.set(std::nullopt);
    drag->move(at(800, 3), {}, plot);
    drag->end(at(800, 3), plot);
    EXPECT_EQ(count<UICommand::BeginUndoTransaction>(), 1);
    EXPECT_EQ(count<UICommand::CommitUndoTransaction>(), 1);

    // The handle is destroyed mid-drag: it commits once and releases the marker.
    withBand(peak(1000, 3));
    sent.clear();
    drag->move(at(900, 3), {}, plot);
    // Destruction stands in for the missing end call, so the transaction cannot stay open.
    drag.reset();
    EXPECT_EQ(count<UICommand::CommitUndoTransaction>(), 1);
    EXPECT_EQ(store.bandInteraction().draggingBandID(), std::nullopt);
}

// The band leaves the preset mid-drag (an undo, another window's delete) and a later snapshot
// brings it back while the button is still down: the drag picks it up under the pointer again,
// marked as the dragged band, inside the one undo step the gesture opened.
TEST_F(DragFixture, ADragResumesWhenItsBandComesBackMidway) {
    for (bool markerClearedMeanwhile : {false, true}) {
        withBand(peak(1000, 3));
        // Copied before the drag starts, so the band returns at 1000 Hz with the same id, and it
        // is by that id that the drag finds it again.
        const EQPreset whole = store.preset();
        drag->move(at(900, 3), {}, plot);
        EQPreset without = whole;
        without.bands.erase(without.bands.begin());
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = without; });
        if (markerClearedMeanwhile) store.bandInteraction().draggingBandID.set(std::nullopt);
        // Nothing can be edited while the band is gone, and this move must neither end the gesture
        // nor open another.
        drag->move(at(700, 6), {}, plot);
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = whole; });
        drag->move(at(600, -4), {}, plot);
        // The first move after the return takes the band straight to the pointer, and the marker
        // is set again even if it had been cleared.
        EXPECT_EQ(band().freq, 600) << markerClearedMeanwhile;
        EXPECT_EQ(band().gain, -4) << markerClearedMeanwhile;
        EXPECT_EQ(store.bandInteraction().draggingBandID(), whole.bands[0].id) << markerClearedMeanwhile;
        drag->move(at(500, -5), {}, plot);
        EXPECT_EQ(band().freq, 500) << markerClearedMeanwhile;
        drag->end(at(500, -5), plot);
        EXPECT_EQ(count<UICommand::BeginUndoTransaction>(), 1) << markerClearedMeanwhile;
        EXPECT_EQ(count<UICommand::CommitUndoTransaction>(), 1) << markerClearedMeanwhile;
        // The second pass counts its own begin and commit, so the first pass's messages must go.
        sent.clear();
    }
}

// A short plot moves the range no faster than an 80-point one: a drag across the whole of a
// small window must not sweep the full ±24 dB.
TEST_F(DragFixture, TheDynamicRangeDragOnAShortPlotKeepsTheSensitivityOfAnEightyPointOne) {
    struct Case {
        double plotHeight, up;
        double range;
    };
    // The range is up * 28 / max(height, 80). At height 40, 20 points give 7 rather than 14; at
    // 160 the real height applies and the same 20 points give 3.5.
    const Case cases[] = {
        {40, 20, 7}, {40, -20, -7}, {60, 10, 3.5}, {80, 20, 7}, {80, -40, -14}, {160, 20, 3.5}, {20, 10, 3.5},
    };
    for (const Case& c : cases) {
        const PlotFrame shortPlot{32, 10, 756, c.plotHeight};
        withBand(peak(1000, 3));
        // Starts halfway down the plot. Only the distance from here matters to the range.
        const GraphPoint start{400, 10 + c.plotHeight / 2};
        drag->move(start, {false, true}, shortPlot);
        drag->move({start.x, start.y - c.up}, {false, true}, shortPlot);
        EXPECT_EQ(band().dynamicRangeDB, std::optional<double>(c.range)) << c.plotHeight << " by " << c.up;
        drag->end(start, shortPlot);
    }
}

// A change in frequency alone does not count: 2000 Hz arrives with small steps of 0.2 points and
// 0.01 dB, so nobody is notified and 1000 stays stored.
TEST(CrosshairHUDState, UpdateSkipsMovesBelowAQuarterPointAndTwoHundredthsOfADecibel) {
    CrosshairHUDState c;
    c.update(1000, 3, {100, 50});
    const auto notices = c.notifier.noticeCount();
    c.update(2000, 3.01, {100.2, 50.2});
    EXPECT_EQ(c.notifier.noticeCount(), notices);
    EXPECT_EQ(c.freq(), std::optional<double>(1000));
    // Now 0.03 dB from the stored 3, which is enough by itself although the point has barely
    // moved.
    c.update(2000, 3.03, {100.2, 50.2});
    EXPECT_EQ(c.db(), std::optional<double>(3.03));
    // The gain is unchanged, so it is the horizontal step, 0.3 points from the last position
    // given, that lets this update through.
    c.update(2000, 3.03, {100.5, 50.2});
    EXPECT_EQ(c.point(), std::optional<GraphPoint>(GraphPoint{100.5, 50.2}));
}
