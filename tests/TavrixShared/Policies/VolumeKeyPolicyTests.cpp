/*
 * Runs tables of inputs through the functions of VolumeKeyPolicy and compares each answer with the
 * one written in the row. The tables follow a key press: whether the keys are taken over, which
 * held modifiers count, what level the press leads to and how that level reads in decibels. No
 * state passes from one row to the next, so their order is free. SCOPED_TRACE names the failing
 * row, because the assertions sit in shared loops.
 */
#include "TavrixShared/Policies/VolumeKeyPolicy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace tavrix;

namespace {
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST(VolumeKeyPolicy, TakesOverTheKeysOnlyWhenItCanShowWhatItDrives) {
    struct Row {
        bool enabled, softwareMaster, hardware, replaceHUD;
        VolumeKeyDecision expected;
    };
    // With the feature enabled, the software master wins even when hardware control and the
    // replacement HUD are both there. Without it, both of those must be true; either one alone
    // leaves the key to the system.
    const Row rows[] = {
        {false, true, true, true, VolumeKeyDecision::passThrough},
        {true, true, false, false, VolumeKeyDecision::interceptSoftwareMaster},
        {true, true, true, true, VolumeKeyDecision::interceptSoftwareMaster},
        {true, false, true, true, VolumeKeyDecision::interceptHardwareWithHUD},
        {true, false, true, false, VolumeKeyDecision::passThrough},
        {true, false, false, true, VolumeKeyDecision::passThrough},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.enabled << r.softwareMaster << r.hardware << r.replaceHUD);
        EXPECT_EQ(VolumeKeyPolicy::evaluate(r.enabled, r.softwareMaster, r.hardware, r.replaceHUD),
                  r.expected);
    }
}

TEST(VolumeKeyPolicy, DecisionRawValuesAboveTwoAreRejected) {
    for (std::uint32_t raw : {0u, 1u, 2u}) {
        const auto d = volumeKeyDecisionFromRaw(raw);
        // An assertion, not an expectation, because the next line dereferences the optional.
        ASSERT_TRUE(d.has_value()) << raw;
        EXPECT_EQ(toRaw(*d), raw);
    }
    EXPECT_EQ(volumeKeyDecisionFromRaw(1), VolumeKeyDecision::interceptSoftwareMaster);
    EXPECT_EQ(volumeKeyDecisionFromRaw(3), std::nullopt);
    // Read as a signed number this value is -1, so a check for "not above 2" done on a signed type
    // would let it through.
    EXPECT_EQ(volumeKeyDecisionFromRaw(0xFFFFFFFFu), std::nullopt);
}

TEST(VolumeKeyPolicy, OnlyBareKeysAndOptionShiftAreTakenOver) {
    using M = VolumeKeyModifierDisposition;
    struct Row {
        const char* held;
        bool command, option, control, shift;
        M expected;
    };
    // Fine steps need exactly Option and Shift. One of the two alone passes through, and so does
    // the pair once Command or Control joins it.
    const Row rows[] = {
        {"nothing", false, false, false, false, M::interceptStandard},
        {"Option and Shift", false, true, false, true, M::interceptFine},
        {"Option", false, true, false, false, M::passThrough},
        {"Shift", false, false, false, true, M::passThrough},
        {"Command", true, false, false, false, M::passThrough},
        {"Control", false, false, true, false, M::passThrough},
        {"Option, Shift and Command", true, true, false, true, M::passThrough},
        {"Option, Shift and Control", false, true, true, true, M::passThrough},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.held);
        EXPECT_EQ(VolumeKeyPolicy::evaluateModifiers(r.command, r.option, r.control, r.shift), r.expected);
    }
}

TEST(VolumeKeyPolicy, NextVolumeStepsClampsAndSnapsToTheEnds) {
    struct Row {
        float current;
        bool muted, up, fine;
        float expected;
    };
    // A step is 0.0625 and a fine step a quarter of it, 0.015625, so 0.5 goes up to 0.5625 or
    // 0.515625. The start value is brought into 0 to 1 before the step as well: 1.5 counts as 1
    // and goes down to 0.9375, while clamping only the result would give 1.
    const Row rows[] = {
        {0.97f, false, true, false, 1.0f}, // 1.0325 clamped
        {0.99f, false, true, true, 1.0f},  // 1.005 clamped
        {0.0625f, false, false, false, 0.0f},
        {0.065f, false, false, true, 0.049375f},
        {notANumber, false, true, false, 0.0625f},
        {infinity, false, true, false, 0.0625f}, // not finite counts as 0, not as 1
        {-0.5f, false, true, false, 0.0625f},
        {1.5f, false, false, false, 0.9375f},
        {0.934f, false, true, false, 1.0f},  // 0.9965 snaps up
        {0.0195f, false, false, true, 0.0f}, // 0.003875 snaps down
        {0.5f, false, true, true, 0.515625f},
        {0.5f, true, true, false, 0.5625f}, // muted changes nothing
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.current << (r.up ? " up" : " down") << (r.fine ? " fine" : ""));
        // Allows a few units of float rounding, since a step such as 0.065 - 0.015625 has no exact
        // float result.
        EXPECT_FLOAT_EQ(VolumeKeyPolicy::nextVolume(r.current, r.muted, r.up, r.fine), r.expected);
    }
}

TEST(VolumeKeyPolicy, DecibelsForTheVolumeDisplay) {
    struct Row {
        float level;
        bool muted;
        // Empty stands for silence, which has no finite decibel figure.
        std::optional<double> db;
        const char* text;
    };
    // The figure is 40 * log10(level): 0.5 gives -12.0412 and 0.0625 gives -48.1648. For 0.02 it
    // would be about -68, hence the floor at -60. At 0.999 it would be -0.0174, yet the row wants
    // 0, so that level already counts as full. Infinity is full volume here, although nextVolume
    // treats it as 0. Muting beats the level, even at 1.0.
    const Row rows[] = {
        {0.5f, false, -12.0412, "-12.0 dB"},
        {0.0625f, false, -48.1648, "-48.2 dB"},
        {0.25f, false, -24.0824, "-24.1 dB"},
        {0.02f, false, -60.0, "-60.0 dB"},   // floored
        {0.0011f, false, -60.0, "-60.0 dB"}, // just above silence
        {0.998f, false, -0.0348, "0.0 dB"},  // magnitude below 0.05
        {0.9985f, false, -0.0261, "0.0 dB"},
        {0.9974f, false, -0.0452, "0.0 dB"}, // never "-0.0 dB"
        {0.997f, false, -0.0522, "-0.1 dB"},
        {0.999f, false, 0.0, "0.0 dB"},
        {1.2f, false, 0.0, "0.0 dB"},
        {infinity, false, 0.0, "0.0 dB"},
        {0.001f, false, std::nullopt, "-\xE2\x88\x9E dB"}, // silence is compared as a Float
        {0.0f, false, std::nullopt, "-\xE2\x88\x9E dB"},
        {-0.3f, false, std::nullopt, "-\xE2\x88\x9E dB"},
        {0.5f, true, std::nullopt, "-\xE2\x88\x9E dB"},
        {1.0f, true, std::nullopt, "-\xE2\x88\x9E dB"},
        {notANumber, false, std::nullopt, "-\xE2\x88\x9E dB"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.level << (r.muted ? " muted" : ""));
        const auto db = VolumeKeyPolicy::volumeDecibels(r.level, r.muted);
        // Stops the row when only one side has a value; the block below tests db alone and then
        // reads both.
        ASSERT_EQ(db.has_value(), r.db.has_value());
        if (db) {
            EXPECT_NEAR(*db, *r.db, 1e-4);
        }
        EXPECT_EQ(VolumeKeyPolicy::formattedDecibels(r.level, r.muted), r.text);
    }
}
