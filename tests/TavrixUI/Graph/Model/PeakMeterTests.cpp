/*
 * Checks the peak meter: the pure maths for bar widths and steps, and the `PeakMeterState` that
 * turns telemetry frames into texts. `render` takes a frame, a time in seconds and a force flag,
 * and limits how often texts change. Its calls in a test build on each other, since the state
 * remembers what it showed and when.
 */
#include "TavrixUI/Graph/Model/PeakMeter.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;

namespace {

// Overall, left and right peaks get the same value, so a test cannot depend on which of them the
// meter reads.
LiveTelemetryFrame frameOf(double peak, double gr = 0) {
    LiveTelemetryFrame f;
    f.peakDB = f.peakLeftDB = f.peakRightDB = peak;
    f.limiterGR = gr;
    return f;
}

PeakMeterState meter() {
    // The formatter prints whole tenths as an integer, so -0.21 gives "GR -2". This keeps decimal
    // formatting out of the comparison.
    return PeakMeterState("quiet", [](double g) { return "GR " + std::to_string(int(std::lround(g * 10))); });
}

} // namespace

TEST(PeakMeter, BarsLightFromTheFloorAndTinyWidthsDrawNothing) {
    EXPECT_EQ(PeakMeterMath::litWidth(-60, 200), 0);
    EXPECT_EQ(PeakMeterMath::litWidth(-75, 200), 0);
    // The bar covers -60 to 0 dB: -30 is half of that, so 100 of 200 points light up.
    EXPECT_EQ(PeakMeterMath::litWidth(-30, 200), 100);
    EXPECT_EQ(PeakMeterMath::litWidth(3, 200), 200);
    // 0.1 dB above the floor would be 0.1 / 60 × 200, about 0.33 points.
    EXPECT_EQ(PeakMeterMath::litWidth(-59.9, 200), 0) << "a third of a point is not drawn";
    EXPECT_FALSE(PeakMeterMath::isHot(-2.0));
    EXPECT_TRUE(PeakMeterMath::isHot(-1.9));
    EXPECT_EQ(PeakMeterMath::bassStep(1.3), 25);
    // There are 25 steps; half of them is 12.5, which rounds up to 13. Input outside 0 to 1 is
    // clamped.
    EXPECT_EQ(PeakMeterMath::bassStep(0.5), 13);
    EXPECT_EQ(PeakMeterMath::bassStep(-1), 0);
}

TEST(PeakMeter, ThePeakTextShowsTenthsWithASignAndSilenceBelowTheThreshold) {
    struct Case {
        double peak;
        const char* text;
    };
    // The sign is chosen after rounding, so -0.04 shows as "+0.0 dB" and not as a negative zero.
    // Silence begins at -59.5 itself.
    for (const Case& c : {Case{-3.2, "-3.2 dB"}, Case{-0.04, "+0.0 dB"}, Case{0.4, "+0.4 dB"}, Case{-59.5, "quiet"},
                          Case{-59.4, "-59.4 dB"}, Case{-12.05, "-12.1 dB"}}) {
        // A new state per case keeps the interval between text changes from holding back the
        // second and later cases.
        PeakMeterState m = meter();
        m.render(frameOf(c.peak), 10, false);
        EXPECT_EQ(m.peakText(), c.text) << c.peak;
    }
}

TEST(PeakMeter, TextsWaitAnEighthOfASecondUnlessSilenceOrThePillChanges) {
    PeakMeterState m = meter();
    m.render(frameOf(-10), 10.0, false);
    m.render(frameOf(-11), 10.05, false);
    EXPECT_EQ(m.peakText(), "-10.0 dB") << "inside the interval the text waits";
    // 0.125 seconds have passed since the text last changed at 10.0, so the limit itself is
    // enough. The skipped render at 10.05 did not restart the wait.
    m.render(frameOf(-11), 10.125, false);
    EXPECT_EQ(m.peakText(), "-11.0 dB");
    m.render(frameOf(-60), 10.13, false);
    EXPECT_EQ(m.peakText(), "quiet") << "falling into silence shows at once";
    m.render(frameOf(-20), 10.14, false);
    EXPECT_EQ(m.peakText(), "-20.0 dB") << "rising out of it too";

    m.render(frameOf(-5, -0.2), 10.15, false);
    EXPECT_FALSE(m.grVisible()) << "-0.2 dB is not a reduction worth a pill";
    EXPECT_EQ(m.peakText(), "-20.0 dB");
    // The pill appearing refreshes the peak text too, though only 0.02 seconds have passed since
    // its last change.
    m.render(frameOf(-5, -0.21), 10.16, false);
    EXPECT_TRUE(m.grVisible());
    EXPECT_EQ(m.grText(), "GR -2");
    EXPECT_EQ(m.peakText(), "-5.0 dB");
    m.render(frameOf(-5, 0), 10.17, false);
    EXPECT_FALSE(m.grVisible());
    EXPECT_TRUE(m.grText().empty());
    m.render(frameOf(-7), 10.18, true);
    EXPECT_EQ(m.peakText(), "-7.0 dB") << "a forced render refreshes at once";
}
