/*
 * Exercises the four slider models behind the mixer's tracks without any widget. A test sets the
 * width and the current value, sends an input (drag, scroll, key step or accessibility step) and
 * reads the value and the haptic flag from the returned report. A report is a proposal: the owner
 * decides what becomes of it and feeds the result back through setValue, and after a step also
 * calls stepDelivered. The helpers and loops here play that owner.
 */
#include "TavrixUI/Mixer/Model/MasterVolumeTrackModel.hpp"
#include "TavrixUI/Mixer/Model/MixerVolumeTrackModel.hpp"
#include "TavrixUI/Mixer/Model/QuickEQMacroTrackModel.hpp"
#include "TavrixUI/Mixer/Model/TactileIntensityTrackModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace tavrix;

namespace {

// Width and value are both set before an input or a layout is asked for, since positions are
// mapped over the width.
MixerVolumeTrackModel volumeTrack(double width, double volume, bool muted = false) {
    MixerVolumeTrackModel m;
    m.setWidth(width);
    m.setValue(volume, muted);
    return m;
}

MasterVolumeTrackModel masterTrack(double width, double volume, bool muted = false) {
    MasterVolumeTrackModel m;
    m.setWidth(width);
    m.setValue(volume, muted);
    return m;
}

QuickEQMacroTrackModel toneTrack(double width, double db) {
    QuickEQMacroTrackModel m;
    m.setWidth(width);
    m.setValue(db);
    return m;
}

TactileIntensityTrackModel intensityTrack(double width, double value) {
    TactileIntensityTrackModel m;
    m.setWidth(width);
    m.setValue(value);
    return m;
}

} // namespace

TEST(MixerVolumeTrackModel, ClicksMapThroughUnityAtTwoThirds) {
    struct Case {
        double x, expected;
    };
    for (const Case c : {Case{198, 1.0}, {195, 1.0}, {300, 2.0}, {340, 2.0}, {99, 0.5}, {-4, 0}, {249, 1.5}}) {
        auto m = volumeTrack(300, 0.3);
        EXPECT_NEAR(m.drag(c.x, false).value, c.expected, 1e-9) << c.x;
    }
}

// A fine drag moves 0.0015 per point at this width, counted from the place where it began: 100
// points take 0.80 to 0.95. The last move, to 175, would give 1.0025 and is held at unity.
TEST(MixerVolumeTrackModel, AFineDragMovesFromItsAnchorAndPlaysTheHapticOnReachingUnity) {
    auto m = volumeTrack(300, 0.80);
    double x = 40;
    // Feeds each report back as the owner would, so the next move can tell whether unity has only
    // just been reached.
    auto move = [&](double to) {
        x = to;
        const TrackReport r = m.drag(x, true);
        m.setValue(r.value, false);
        return r;
    };
    EXPECT_NEAR(move(40).value, 0.80, 1e-9);
    const TrackReport at95 = move(140);
    EXPECT_NEAR(at95.value, 0.95, 1e-9);
    EXPECT_FALSE(at95.playsHaptic);
    int haptics = 0;
    // Goes point by point, because the count must show a single haptic for the whole approach, not
    // one for each move that stays on unity.
    for (double to = 141; to <= 175; ++to) haptics += move(to).playsHaptic;
    EXPECT_NEAR(m.volume(), 1.0, 1e-9);
    EXPECT_EQ(haptics, 1);
}

// The fine anchor is set where shift comes in, at x = 79.2 with 0.40, so the switch itself causes
// no jump; 60 points on at 0.0015 each give 0.49. Ending the drag has to drop the anchor too, or a
// later fine drag could start from the old place.
TEST(MixerVolumeTrackModel, ShiftPressedMidDragContinuesFromTheCurrentValue) {
    auto m = volumeTrack(300, 0.1);
    const TrackReport coarse = m.drag(0.40 * 0.66 * 300, false);
    ASSERT_NEAR(coarse.value, 0.40, 1e-9);
    m.setValue(coarse.value, false);
    const double x = 0.40 * 0.66 * 300;
    EXPECT_NEAR(m.drag(x, true).value, 0.40, 1e-9);
    EXPECT_NEAR(m.drag(x + 60, true).value, 0.49, 1e-9);
    m.endDrag();
    EXPECT_FALSE(m.dragState().isDragging);
    EXPECT_FALSE(m.dragState().fineAnchorX);
}

// A line of scrolling is 0.04, or 0.01 when fine, and a precise unit is 0.0045. From 0.95 a line
// gives 0.99, which snaps to 1.0, whereas a fine step landing on the same 0.99 stays there. A step
// up from unity is not pulled back, and reaching 0 or 2 plays no haptic here.
TEST(MixerVolumeTrackModel, ScrollStepsSnapOntoUnityFromEitherSide) {
    struct Case {
        double from, delta;
        bool precise, fine;
        double expected;
        bool haptic;
    };
    const Case cases[] = {
        {0.95, 1, false, false, 1.0, true},   {1.00, 1, false, false, 1.04, false},
        {1.05, -1, false, false, 1.0, true},  {0.98, 1, false, true, 0.99, false},
        {0.5, 2, true, false, 0.509, false},  {1.99, 1, false, false, 2.0, false},
        {0.02, -1, false, false, 0, false},
    };
    for (const Case& c : cases) {
        auto m = volumeTrack(300, c.from);
        const TrackReport r = m.scroll(c.delta, c.precise, c.fine);
        EXPECT_NEAR(r.value, c.expected, 1e-9) << c.from << " " << c.delta;
        EXPECT_EQ(r.playsHaptic, c.haptic) << c.from << " " << c.delta;
    }
}

// A muted track counts as being at 0, so the first step up gives 0.05, or 0.01 with shift, rather
// than a jump to just above the stored 0.8.
TEST(MixerVolumeTrackModel, KeyStepsStartFromZeroWhileMuted) {
    EXPECT_NEAR(volumeTrack(300, 0.8, true).keyStep(+1, false).value, 0.05, 1e-9);
    EXPECT_NEAR(volumeTrack(300, 0.8, true).keyStep(+1, true).value, 0.01, 1e-9);
    EXPECT_NEAR(volumeTrack(300, 1.98).keyStep(+1, false).value, 2.0, 1e-9);
    EXPECT_NEAR(volumeTrack(300, 0.03).accessibilityStep(-1).value, 0, 1e-9);
}

// The argument is the wording for a muted track; it replaces the percentage whatever the stored
// volume.
TEST(MixerVolumeTrackModel, AccessibilityValueIsTheClampedPercentage) {
    EXPECT_EQ(volumeTrack(300, 1.37).accessibilityValue("Muted"), "137%");
    EXPECT_EQ(volumeTrack(300, 2.6).accessibilityValue("Muted"), "200%");
    EXPECT_EQ(volumeTrack(300, -1).accessibilityValue("Muted"), "0%");
    EXPECT_EQ(volumeTrack(300, 1.37, true).accessibilityValue("Muted"), "Muted");
}

TEST(MixerVolumeTrackModel, LayoutPutsTheKnobCentreOnThePosition) {
    const auto unity = volumeTrack(300, 1.0).layout();
    EXPECT_NEAR(unity.knobLeft + unity.knobDiameter / 2, 198, 1e-9);
    EXPECT_NEAR(unity.unityX, 198, 1e-9);
    const auto boost = volumeTrack(300, 1.5).layout();
    EXPECT_NEAR(boost.fillWidth, 249, 1e-9);
    EXPECT_NEAR(boost.gradientUnityStop, 198.0 / 249.0, 1e-9);
    EXPECT_NEAR(volumeTrack(300, 1.9, true).layout().knobLeft, 0, 1e-9);
    EXPECT_NEAR(volumeTrack(300, 2.0).layout().knobLeft, 300 - 13, 1e-9);
}

// Reports are optional here, unlike those of the other three models, hence the arrows. A fine drag
// of 20 points over 200 adds 0.025, which makes a quarter of the range for the full width.
TEST(MasterVolumeTrackModel, DragsScrollsAndStepsFollowTheKnobTravel) {
    auto m = masterTrack(200, 0.2);
    EXPECT_NEAR(m.drag(100, false)->value, 0.50, 1e-9);
    auto f = masterTrack(200, 0.5);
    EXPECT_NEAR(f.drag(60, true)->value, 0.5, 1e-9);
    EXPECT_NEAR(f.drag(80, true)->value, 0.525, 1e-9);
    EXPECT_NEAR(masterTrack(200, 0.5).scroll(3, true, false)->value, 0.513, 1e-9);
    EXPECT_NEAR(masterTrack(200, 0.8, true).keyStep(+1, false)->value, 0.05, 1e-9);
    EXPECT_NEAR(masterTrack(200, 0.8, true).keyStep(+1, true)->value, 0.01, 1e-9);
    EXPECT_NEAR(masterTrack(200, 0.5).drag(500, false)->value, 1.0, 1e-9);
}

// Unlike the app volume track, this one plays the haptic at its ends. A disabled track returns an
// empty report for each kind of input; EXPECT_FALSE tests for that absence, not for a value of
// zero.
TEST(MasterVolumeTrackModel, EndsPlayTheHapticAndADisabledTrackReportsNothing) {
    EXPECT_TRUE(masterTrack(200, 0.97).keyStep(+1, false)->playsHaptic);
    EXPECT_TRUE(masterTrack(200, 0.03).keyStep(-1, false)->playsHaptic);
    EXPECT_FALSE(masterTrack(200, 0.5).keyStep(+1, false)->playsHaptic);
    auto d = masterTrack(200, 0.5);
    d.setDisabled(true);
    EXPECT_FALSE(d.drag(100, false));
    EXPECT_FALSE(d.keyStep(+1, false));
    EXPECT_FALSE(d.scroll(1, false, false));
    EXPECT_FALSE(d.accessibilityStep(+1));
}

// The knob's left edge starts at 2 and travels 178 points, so halfway it is at 91. The fill is the
// travelled part plus 22: 111 at half, and exactly the full 200 at the end. Muting removes the
// fill although the value is 0.5.
TEST(MasterVolumeTrackModel, LayoutFillEndsTwoPointsPastTheKnob) {
    const auto l = masterTrack(200, 0.5).layout();
    EXPECT_NEAR(l.knobLeft, 2 + 89, 1e-9);
    EXPECT_NEAR(l.fillWidth, 89 + 22, 1e-9);
    EXPECT_TRUE(l.hasFill);
    EXPECT_FALSE(masterTrack(200, 0.5, true).layout().hasFill);
    EXPECT_NEAR(masterTrack(200, 1).layout().fillWidth, 200, 1e-9);
    EXPECT_EQ(masterTrack(200, 1).accessibilityValue("Muted"), "100%");
}

// 24 dB over 240 points makes 10 points a decibel, with zero at 120. 122 would be 0.2 dB and falls
// into the dead zone, while 125 gives 0.5.
TEST(QuickEQMacroTrackModel, ClicksHaveADeadZoneRoundZero) {
    struct Case {
        double x, expected;
    };
    for (const Case c : {Case{120, 0}, {122, 0}, {125, 0.5}, {0, -12}, {240, 12}, {-9, -12}}) {
        auto m = toneTrack(240, 4);
        EXPECT_NEAR(m.drag(c.x, false).value, c.expected, 1e-9) << c.x;
    }
}

// The first fine call only sets the anchor and keeps 2 dB wherever the pointer lands; 40 points
// further is 40 / 240 of 6 dB, one decibel.
TEST(QuickEQMacroTrackModel, AFineDragMovesSixDecibelsAcrossTheWidth) {
    auto m = toneTrack(240, 2);
    EXPECT_NEAR(m.drag(50, true).value, 2, 1e-9);
    EXPECT_NEAR(m.drag(90, true).value, 3, 1e-9);
}

TEST(QuickEQMacroTrackModel, StepsAndScrollsSnapOntoZero) {
    struct Case {
        const char* what;
        double from;
        std::function<TrackReport(QuickEQMacroTrackModel&)> act;
        double expected;
        bool haptic;
    };
    const Case cases[] = {
        {"right", -0.5, [](auto& m) { return m.keyStep(+1, false); }, 0.5, false},
        {"shift right", -0.5, [](auto& m) { return m.keyStep(+1, true); }, 0, true},
        {"line up", -0.3, [](auto& m) { return m.scroll(1, false, false); }, 0, true},
        {"alt line up", -0.3, [](auto& m) { return m.scroll(1, false, true); }, -0.2, false},
        {"precise +5", 0.2, [](auto& m) { return m.scroll(5, true, false); }, 0.6, false},
        {"precise -2", 0.3, [](auto& m) { return m.scroll(-2, true, false); }, 0, true},
        {"precise +1 from 0.06", 0.06, [](auto& m) { return m.scroll(1, true, false); }, 0, true},
        {"line up at the top", 11.8, [](auto& m) { return m.scroll(1, false, false); }, 12, false},
        {"step at the bottom", -11.8, [](auto& m) { return m.keyStep(-1, false); }, -12, false},
    };
    for (const Case& c : cases) {
        auto m = toneTrack(240, c.from);
        const TrackReport r = c.act(m);
        EXPECT_NEAR(r.value, c.expected, 1e-9) << c.what;
        EXPECT_EQ(r.playsHaptic, c.haptic) << c.what;
    }
}

// The flag is written on both drag calls, so the second one turns it back to false. endDrag
// returns true just once, which lets an owner pair one close with one opening.
TEST(QuickEQMacroTrackModel, TheDragBracketOpensAndClosesOnce) {
    auto m = toneTrack(240, 0);
    bool opens = false;
    m.drag(10, false, &opens);
    EXPECT_TRUE(opens);
    m.drag(20, false, &opens);
    EXPECT_FALSE(opens);
    EXPECT_TRUE(m.endDrag());
    EXPECT_FALSE(m.endDrag());
}

// -0.03 rounds to zero and must lose its minus sign. -3.25 lies exactly between two tenths and is
// expected as -3.2. NaN reads as zero.
TEST(QuickEQMacroTrackModel, ValueTextNeverShowsANegativeZero) {
    EXPECT_EQ(toneTrack(240, -0.03).accessibilityValue(), "+0.0 dB");
    EXPECT_EQ(toneTrack(240, -3.25).accessibilityValue(), "-3.2 dB");
    EXPECT_EQ(toneTrack(240, 6).accessibilityValue(), "+6.0 dB");
    EXPECT_EQ(toneTrack(240, NAN).accessibilityValue(), "+0.0 dB");
}

// Shift makes a key step 0.02 instead of 0.05, so 0.97 stops short of the end at 0.99 and no
// haptic plays. A NaN value counts as 0, so one line of scroll gives 0.04 instead of passing the
// NaN on.
TEST(TactileIntensityTrackModel, DragsStepsAndScrolls) {
    struct Case {
        double x, expected;
    };
    for (const Case c : {Case{100, 0.5}, {201, 1}, {-5, 0}}) EXPECT_NEAR(intensityTrack(200, 0.3).drag(c.x, false).value, c.expected, 1e-9);
    auto f = intensityTrack(200, 0.5);
    f.drag(10, true);
    EXPECT_NEAR(f.drag(50, true).value, 0.55, 1e-9);
    const TrackReport top = intensityTrack(200, 0.97).keyStep(+1, false);
    EXPECT_NEAR(top.value, 1.0, 1e-9);
    EXPECT_TRUE(top.playsHaptic);
    const TrackReport shifted = intensityTrack(200, 0.97).keyStep(+1, true);
    EXPECT_NEAR(shifted.value, 0.99, 1e-9);
    EXPECT_FALSE(shifted.playsHaptic);
    EXPECT_NEAR(intensityTrack(200, 0.5).scroll(1, false, false).value, 0.54, 1e-9);
    EXPECT_NEAR(intensityTrack(200, 0.5).scroll(3, true, false).value, 0.51, 1e-9);
    EXPECT_NEAR(intensityTrack(200, 0.5).scroll(1, false, true).value, 0.51, 1e-9);
    EXPECT_NEAR(intensityTrack(200, NAN).scroll(1, false, false).value, 0.04, 1e-9);
}

// 0.01 of 100 points would be a sliver of 1, so the fill is 6.25 instead; 0.004 counts as empty.
TEST(TactileIntensityTrackModel, SmallAmountsShowAMinimumFill) {
    EXPECT_FALSE(intensityTrack(100, 0.004).layout().hasFill);
    EXPECT_NEAR(intensityTrack(100, 0.01).layout().fillWidth, 6.25, 1e-9);
    EXPECT_NEAR(intensityTrack(100, 0.5).layout().fillWidth, 50, 1e-9);
}

namespace {

// A parent that applies a report the way its receiver does and feeds the result back at once.
template <class Model> double deliverStep(Model& m, const TrackReport& r, double applied) {
    // The value goes in first, so that stepDelivered finds the model already holding what the
    // receiver made of the step.
    m.setValue(applied);
    m.stepDelivered(r);
    return applied;
}

// Pulls a volume closer than 0.025 to unity onto it, so a single step of 0.01 from 1.0 is
// swallowed.
double appVolumeReceiver(double v) {
    v = std::clamp(v, 0.0, 2.0);
    return std::abs(v - 1) < 0.025 ? 1.0 : v;
}

// Rounds to half decibels: 0.24 becomes 0 and 0.32 becomes 0.5. The separate branch for small
// values also keeps a negative one from rounding to minus zero.
double halfDecibelReceiver(double db) {
    db = std::clamp(db, -12.0, 12.0);
    return std::abs(db) < 0.25 ? 0 : std::round(db * 2) / 2;
}

} // namespace

// The model has to remember the part of a step that its receiver dropped. The volume receiver
// turns 1.01 and 1.02 back into 1.0, and only the third sum, 1.03, gets through; without the
// memory each step would begin at 1.0 again.
TEST(TrackStepMemory, StepsTheReceiverAbsorbsStillAddUp) {
    auto volume = volumeTrack(300, 1.0);
    for (int i = 0; i < 3; ++i) {
        const TrackReport r = volume.keyStep(+1, true);
        volume.setValue(appVolumeReceiver(r.value), false);
        volume.stepDelivered(r);
    }
    EXPECT_NEAR(volume.volume(), 1.03, 1e-9);

    auto tone = toneTrack(240, 0);
    // Four scrolls of 0.08 dB add up to 0.32, the first sum that rounds to 0.5. The limit of ten
    // ends the loop if the steps never add up.
    for (int i = 0; i < 10 && tone.db() == 0; ++i) {
        const TrackReport r = tone.scroll(1, true, false);
        deliverStep(tone, r, halfDecibelReceiver(r.value));
    }
    EXPECT_NEAR(tone.db(), 0.5, 1e-9);

    auto intensity = intensityTrack(200, 0.5);
    for (int i = 0; i < 2; ++i) {
        const TrackReport r = intensity.scroll(1, true, false);
        deliverStep(intensity, r, r.value);
    }
    EXPECT_NEAR(intensity.value(), 0.51, 1e-9);
}

TEST(TrackStepMemory, AnyOtherChangeOfTheFedValueStartsAfresh) {
    auto volume = volumeTrack(300, 1.0);
    const TrackReport r = volume.keyStep(+1, true);
    volume.setValue(appVolumeReceiver(r.value), false);
    volume.stepDelivered(r);
    // Going away to 0.7 and back leaves the same 1.0 as before, yet the remembered 0.01 must be
    // gone: the next step gives 1.01, not 1.02.
    volume.setValue(0.7, false);
    volume.setValue(1.0, false);
    EXPECT_NEAR(volume.keyStep(+1, true).value, 1.01, 1e-9);

    const TrackReport again = volume.keyStep(+1, true);
    volume.setValue(1.0, false);
    volume.stepDelivered(again);
    // 198 maps to exactly 1.0, so the value itself gives no sign of a change; the drag alone has
    // to clear the memory.
    volume.drag(198, false);
    EXPECT_NEAR(volume.keyStep(+1, true).value, 1.01, 1e-9);
}
