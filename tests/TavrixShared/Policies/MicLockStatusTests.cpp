/*
 * Checks what a MicLockStatus says about itself and how strictly it is read from JSON. The fixture
 * points the string lookup at the test bundle before each test and undoes this afterwards, because
 * the path and the cache outlive a single test. A status then yields a plain summary for
 * diagnostics, a localized one with names hidden or shown, and two yes-or-no answers. The JSON
 * tests cover the outcome nested in each device report and the saved mute and volume values.
 */
#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TestSupport/TestPaths.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace tavrix {
namespace {

class MicLockStatusTest : public ::testing::Test {
protected:
    // The cache is cleared after the path is set, so strings from an earlier bundle are not
    // reused.
    void SetUp() override {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::bundleDir));
        L10n::clearBundleCache();
    }
    // Clearing again keeps strings of the test bundle from reaching tests that run later in the
    // same process.
    void TearDown() override {
        Bundle::setMainBundlePath(std::nullopt);
        L10n::clearBundleCache();
    }
};

// Leaves the device reports empty, so the summaries tested with it must come from the counts and
// the list of names.
MicLockStatus locked(int64_t total, int64_t verified, std::vector<std::string> uncontrollable) {
    return MicLockStatus{true, total, verified, std::move(uncontrollable), {}};
}

TEST_F(MicLockStatusTest, summariesAndDerivedAnswers) {
    struct Case {
        const char* name;
        MicLockStatus status;
        const char* plain;
        const char* localized;
        bool uncontrollable;
        bool fullyProtected;
    };
    // Not being locked overrides the rest: a released status that still lists Studio Mic answers
    // that it has no uncontrollable inputs. Locked with 0 of 0 inputs counts as fully protected.
    const Case cases[] = {
        {"released", MicLockStatus::unlocked(), "Off", "Off", false, false},
        {"released but listing inputs", MicLockStatus{false, 3, 1, {"Studio Mic"}, {}}, "Off", "Off", false,
         false},
        {"no inputs", locked(0, 0, {}), "Locked (0 inputs present)", "On, no inputs", false, true},
        {"partial", locked(3, 2, {"Studio Mic"}), "Partial (2/3 verified; uncontrollable: Studio Mic)",
         "On, 2 of 3 inputs muted; not controllable: <Redacted Device>", true, false},
        {"two uncontrollable", locked(3, 1, {"Desk Mic (channels 2, 3)", "MacBook Pro Microphone"}),
         "Partial (1/3 verified; uncontrollable: Desk Mic (channels 2, 3), MacBook Pro Microphone)",
         "On, 1 of 3 inputs muted; not controllable: <Redacted Device>, MacBook Pro Microphone", true, false},
        {"complete", locked(2, 2, {}), "Locked (2/2 verified)", "On, 2 of 2 inputs muted", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status.diagnosticsSummary(), c.plain);
        // With false, device names are replaced, though MacBook Pro Microphone stays. "Desk Mic
        // (channels 2, 3)" becomes one placeholder, so the comma inside an entry does not split
        // it.
        EXPECT_EQ(c.status.localizedSummary(AppLanguage::en, false), c.localized);
        EXPECT_EQ(c.status.hasUncontrollableInputs(), c.uncontrollable);
        EXPECT_EQ(c.status.isFullyProtected(), c.fullyProtected);
    }
    EXPECT_EQ(locked(3, 2, {"Studio Mic"}).localizedSummary(AppLanguage::en, true),
              "On, 2 of 3 inputs muted; not controllable: Studio Mic");
}

TEST_F(MicLockStatusTest, localizedSummaryRemovesTheUsersOwnName) {
    // Uses the account running the test, so the <User> replacement can be checked on any machine.
    // It applies even though the call below allows device names.
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    const std::string own = std::string(entry->pw_name) + "'s AirPods";
    EXPECT_EQ(locked(1, 0, {own}).localizedSummary(AppLanguage::en, true),
              "On, 0 of 1 inputs muted; not controllable: <User>'s AirPods");
}

TEST_F(MicLockStatusTest, jsonRoundTripsEveryCase) {
    // One report for each kind of outcome, so that the three JSON forms are written and read. The
    // lists {0, 1} and {2} differ, which exposes a mix-up of locked elements and uncovered
    // channels.
    const MicLockStatus status{
        true,
        3,
        1,
        {"USB Mic (channel 2)", "Cam"},
        {
            MicDeviceLockReport{41, "Built-in Microphone", "Built-in", 1,
                                MicInputLockOutcome::HardwareLocked{{0}, "mute+vol"}},
            MicDeviceLockReport{42, "USB Mic", "USB", 2, MicInputLockOutcome::PartiallyLocked{{0, 1}, {2}}},
            MicDeviceLockReport{43, "Cam", "USB", 1,
                                MicInputLockOutcome::Uncontrollable{"no mute or volume"}},
        }};
    const auto text = json::encode(status);
    ASSERT_TRUE(text.ok());
    // A round trip would still pass if writer and reader changed together, so this pins the
    // written shape: the kind as a key, its fields in an object below.
    EXPECT_NE(text.value().find(
                  R"("outcome":{"partiallyLocked":{"lockedElements":[0,1],"uncoveredChannels":[2]}})"),
              std::string::npos)
        << text.value();
    const auto back = json::parse<MicLockStatus>(text.value());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), status);
    EXPECT_TRUE(status.reports[0].outcome.isFullyLocked());
    // Two elements are locked here, but one uncovered channel is enough to deny a full lock.
    EXPECT_FALSE(status.reports[1].outcome.isFullyLocked());
    EXPECT_FALSE(status.reports[2].outcome.isFullyLocked());
}

TEST_F(MicLockStatusTest, strictDecoding) {
    struct Case {
        const char* json;
        bool decodes;
    };
    // An outcome needs exactly one known kind, so two kinds, an unknown one alone or an empty
    // object fail. An unknown key beside a known kind is tolerated, while a missing field or a
    // negative element is not.
    const Case outcomes[] = {
        {R"({"hardwareLocked":{"verifiedElements":[0],"method":"mute"},"uncontrollable":{"reason":"x"}})",
         false},
        {R"({"locked":{"reason":"x"}})", false},
        {R"({})", false},
        {R"({"uncontrollable":{"reason":"x"},"note":1})", true},
        {R"({"uncontrollable":{}})", false},
        {R"({"hardwareLocked":{"verifiedElements":[-1],"method":"mute"}})", false},
    };
    for (const Case& c : outcomes)
        EXPECT_EQ(json::parse<MicInputLockOutcome>(c.json).ok(), c.decodes) << c.json;

    // An explicit null is read as an absent volume, even with hasVolume true.
    const auto nullVolume =
        json::parse<SavedElementState>(R"({"hasMute":true,"mute":1,"hasVolume":true,"volume":null})");
    ASSERT_TRUE(nullVolume.ok());
    EXPECT_EQ(nullVolume.value(), (SavedElementState{true, 1u, true, std::nullopt}));
    // The number 1 is not accepted as a boolean.
    EXPECT_FALSE(json::parse<SavedElementState>(R"({"hasMute":true,"hasVolume":1})").ok());
    // The list of uncontrollable inputs is missing here and has no default.
    EXPECT_FALSE(
        json::parse<MicLockStatus>(R"({"isLocked":true,"totalInputs":1,"lockedInputCount":1,"reports":[]})")
            .ok());

    // 0.25 is exact as a float, so no stray digits appear in the text. The absent mute value is
    // left out instead of being written as null.
    const SavedElementState partial{false, std::nullopt, true, 0.25f};
    const auto text = json::encode(partial);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), R"({"hasMute":false,"hasVolume":true,"volume":0.25})");
}

} // namespace
} // namespace tavrix
