/*
 * Covers the finer rules of the microphone lock: how many channels it looks at, the order of its
 * writes on release, and when a zero volume counts as silence. The tests read the outcome from the
 * returned status and the single writes from the backend's record, where order and element are
 * visible.
 */
#include "MicLockFixture.hpp"

using namespace tavrix;
using namespace tavrix::test;

namespace {

using Outcome = MicInputLockOutcome;

// Both ends are included: range(11, 64) holds 54 elements.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t e = first; e <= last; ++e) v.push_back(e);
    return v;
}

// Starts at element 1 and so leaves out the main control, which makes the lock judge each channel
// by its own mute.
std::vector<ControlSpec> channelMutes(std::uint32_t last) {
    std::vector<ControlSpec> controls;
    for (std::uint32_t e = 1; e <= last; ++e) controls.push_back(control(e, false, std::nullopt));
    return controls;
}

} // namespace

TEST_F(MicLockTest, OnlyTheFirstSixtyFourChannelsAreProbedAndJudged) {
    struct Row {
        const char* what;
        std::uint32_t mutedChannels;
        Outcome outcome;
    };
    // Channels 65 to 100 count neither as locked nor as open. The first row is therefore fully
    // locked, and the second lists 11 to 64 as open, not 11 to 100.
    const Row rows[] = {
        {"a mute on every one of 100 channels", 100, Outcome::HardwareLocked{range(1, 64), "mute"}},
        {"mutes on the first 10 of 100 channels", 10, Outcome::PartiallyLocked{range(1, 10), range(11, 64)}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        boot({micDevice("Wide", "Wide Interface", transport::usb, 100, channelMutes(r.mutedChannels))});

        const MicLockStatus status = manager->setLocked(true);

        ASSERT_EQ(status.reports.size(), 1u);
        EXPECT_EQ(status.reports[0].outcome, r.outcome);
        // The report keeps the device's real channel count although only 64 were probed.
        EXPECT_EQ(status.reports[0].channelCount, 100u);
        for (const auto& w : backend->writes) EXPECT_LE(w.element, 64u) << "written";
        // The second row has no mute on channels 64 and 65 to read.
        if (r.mutedChannels > 64) {
            EXPECT_EQ(mute("Wide", 64), 1u);
            EXPECT_EQ(mute("Wide", 65), 0u) << "beyond the probe";
        }
        manager.reset();
    }
}

TEST_F(MicLockTest, ReleaseWritesEachElementInTheOrderThatKeepsItSilentUntilTheLast) {
    // A muted element gets its volume back before its mute; an unmuted one is unmuted first,
    // then gets its volume. Elements go in ascending order.
    boot({micDevice("Desk", "Desk Mic", transport::usb, 2, {control(2, false, 0.8f), control(0, true, 0.6f)})});
    manager->setLocked(true);
    // Drops the writes made by the lock, leaving only those of the release.
    backend->writes.clear();

    manager->setLocked(false);

    struct Expected {
        Element element;
        Selector selector;
        // Mutes are recorded as numbers too: 1 is muted, 0 is unmuted.
        float value;
    };
    const Expected expected[] = {
        {0, selector::volumeScalar, 0.6f},
        {0, selector::mute, 1},
        {2, selector::mute, 0},
        {2, selector::volumeScalar, 0.8f},
    };
    ASSERT_EQ(backend->writes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(backend->writes[i].element, expected[i].element) << "write " << i;
        EXPECT_EQ(backend->writes[i].selector, expected[i].selector) << "write " << i;
        EXPECT_EQ(backend->writes[i].value, expected[i].value) << "write " << i;
    }
}

TEST_F(MicLockTest, ASilentVolumeVerifiesAnElementOnlyWhenItsMuteCannotBeSet) {
    struct Row {
        const char* what;
        bool muteSettable;
        Outcome outcome;
    };
    const Row rows[] = {
        // The mute write does not take; the volume at zero does not stand in for it.
        {"settable mute that stays off", true,
         Outcome::Uncontrollable{"hardware ignored mute/volume write (read-back still unmuted)"}},
        {"mute that cannot be set", false, Outcome::HardwareLocked{{0}, "vol0"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ControlSpec c = control(0, false, 0.5f);
        c.muteSettable = r.muteSettable;
        boot({micDevice("Desk", "Desk Mic", transport::usb, 1, {c})});
        // Mute writes fail in both rows while volume writes still work, so the volume reaches 0
        // each time and only muteSettable can change the outcome.
        hw().injectFailure({HardwareCall::setPropertyData, status::unspecified, selector::mute, "Desk", -1});

        const MicLockStatus status = manager->setLocked(true);

        ASSERT_EQ(status.reports.size(), 1u);
        EXPECT_EQ(volume("Desk"), 0.0f);
        EXPECT_EQ(status.reports[0].outcome, r.outcome);
        manager.reset();
    }
}
