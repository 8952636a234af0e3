/*
 * Exercises the microphone lock under opposition: repeated unmutes, a program that undoes each
 * write, a restart of the audio service, new devices and waking from sleep. Each test boots a
 * machine with one desk microphone, locks it, interferes through hw() and lets the manager react
 * with run() or advance(). The outcome is read from three sides: the device's own controls, the
 * log, and the times of the mute writes recorded by the backend. run() handles work that is
 * already due, while deferred writes and retries need advance().
 */
#include "MicLockFixture.hpp"

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Starts unmuted at volume 0.35, the state that must come back when the lock is released.
DeviceSpec deskMic() { return micDevice("Desk", "Desk Mic", transport::usb, 1, {control(0, false, 0.35f)}); }

// logged() compares the start of a line, so these texts must match the manager's wording exactly
// up to their end.
constexpr const char* kBlocked = "Mic Kill-Switch blocked unmute attempt on 'Desk Mic [USB]' (el=0)";
constexpr const char* kRetryLimit = "Warn: Mic Kill-Switch enforcement retry limit (5) reached on 'Desk Mic [USB]' "
                                    "(el=0) — halting loop and reporting status honestly";

} // namespace

TEST_F(MicLockTest, AnUnmuteSoonAfterAnEnforcementWriteWaitsOutTheGapOnce) {
    boot({deskMic()});
    manager->setLocked(true);
    // Lets the gap after the lock's own write run out, so the first unmute below is answered at
    // once.
    advance(1.0);
    const double t0 = now();
    hw().setMute("Desk", scope::input, 0, false);
    run();
    ASSERT_EQ(mute("Desk"), 1u);
    ASSERT_EQ(logged(kBlocked), 1);

    advance(0.05);
    hw().setMute("Desk", scope::input, 0, false);
    run();
    // This unmute comes 0.05 + 0.03 = 0.08 s after the write at t0, still inside the gap of 0.15
    // s. It must neither trigger a write nor schedule another one.
    advance(0.03);
    hw().setMute("Desk", scope::input, 0, false);
    run();
    EXPECT_EQ(mute("Desk"), 0u) << "no write inside the gap";
    EXPECT_EQ(logged(kBlocked), 1);

    dispatch_.advanceTo(t0 + 0.15);
    EXPECT_EQ(mute("Desk"), 1u);
    EXPECT_EQ(logged(kBlocked), 2) << "one deferred write for all the violations in the gap";
    advance(1.0);
    EXPECT_EQ(logged(kBlocked), 2);
    // The writes at t0 and at t0 + 0.15 are the only ones, even after another second.
    EXPECT_EQ(backend->muteOnTimes(t0).size(), 2u);
}

TEST_F(MicLockTest, AVolumeRaisedUnderTheMuteIsSetBackSilently) {
    boot({deskMic()});
    manager->setLocked(true);
    run();
    log.clear();
    hw().setVolume("Desk", scope::input, 0, 0.8f);
    run();
    // The lock holds the volume at 0 in addition to the mute, so either control alone keeps the
    // input silent.
    EXPECT_EQ(volume("Desk"), 0.0f);
    EXPECT_EQ(mute("Desk"), 1u);
    EXPECT_TRUE(log.empty());
}

TEST_F(MicLockTest, AProgramThatUndoesEveryWriteGetsFiveWritesAndOneWarning) {
    boot({deskMic()});
    // Puts our mute and volume back 0.2 s after each of our writes, for as long as we write.
    hw().setUndoClient("Desk", scope::input, 0.2);
    manager->setLocked(true);
    const double locked = now();
    ASSERT_EQ(manager->status().lockedInputCount, 1);

    advance(10.0);

    // Counts from just after the lock, which leaves out its own first write. The undo comes 0.2 s
    // after a write, later than the gap of 0.15 s, so the gap does not hold up the answer to it.
    EXPECT_EQ(backend->muteOnTimes(locked + 0.01).size(), 5u);
    EXPECT_EQ(logged(kBlocked), 5);
    EXPECT_EQ(logged(kRetryLimit), 1);
    // Once the limit is reached the other program has the last word, and the status has to say so.
    EXPECT_EQ(mute("Desk"), 0u);
    EXPECT_EQ(manager->status().lockedInputCount, 0) << "shown unverified, not pretended locked";
    EXPECT_EQ(manager->status().uncontrollableInputs, std::vector<std::string>{"Desk Mic"});

    // Quiet for 1.5 s ends the burst; the next unmute is blocked again.
    hw().setUndoClient("Desk", scope::input, -1);
    advance(1.5);
    hw().setMute("Desk", scope::input, 0, false);
    run();
    EXPECT_EQ(mute("Desk"), 1u);
    EXPECT_EQ(logged(kBlocked), 6);
    EXPECT_EQ(manager->status().lockedInputCount, 1);
}

TEST_F(MicLockTest, AfterAnAudioServiceRestartTheLockIsAppliedFourTimes) {
    boot({deskMic()});
    manager->setLocked(true);
    advance(1.0);

    hw().restartAudioService({});
    run();
    const double restart = now();
    advance(3.0);

    std::vector<double> offsets;
    for (double t : backend->muteOnTimes(restart)) offsets.push_back(t - restart);
    // Must be fatal, because the loop below indexes four entries.
    ASSERT_EQ(offsets.size(), 4u);
    const double expected[] = {0, 0.25, 0.75, 1.5};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(offsets[i], expected[i], 1e-9);
    EXPECT_EQ(logged("Mic Kill-Switch detected coreaudiod restart -> re-installing listeners and re-enforcing "
                     "hardware lock"),
              1);
    EXPECT_EQ(manager->status().reports.at(0).deviceID, machine->id("Desk")) << "the renumbered device";

    // Listeners work again on the new objects.
    hw().setMute("Desk", scope::input, 0, false);
    run();
    EXPECT_EQ(mute("Desk"), 1u);

    // Releasing between the retries cancels the rest.
    advance(1.0);
    hw().restartAudioService({});
    run();
    const double second = now();
    // The release at 0.3 s falls between the retries at 0.25 and 0.75, so only the writes at 0 and
    // 0.25 are found below.
    advance(0.3);
    manager->setLocked(false);
    advance(3.0);
    EXPECT_EQ(backend->muteOnTimes(second).size(), 2u);
    EXPECT_EQ(mute("Desk"), 0u);
    // The volume from before the lock returns, although the device was held at 0 when the service
    // restarted.
    EXPECT_EQ(volume("Desk"), 0.35f);
}

TEST_F(MicLockTest, NewInputsAreLockedAsTheyAppearAndWakeReVerifies) {
    boot({deskMic()});
    manager->setLocked(true);
    run();
    log.clear();

    hw().plugDevice(outputDevice("Phones", "Headphones", transport::usb));
    run();
    EXPECT_EQ(logged("Mic Kill-Switch refreshed"), 0) << "an output changes no input";

    // This microphone has a mute but no volume control. The mute alone is enough for it to count
    // as locked.
    hw().plugDevice(micDevice("Cam", "Camera Mic", transport::usb, 1, {control(0, false, std::nullopt)}));
    run();
    EXPECT_EQ(mute("Cam"), 1u);
    EXPECT_EQ(manager->status().totalInputs, 2);
    EXPECT_EQ(manager->status().lockedInputCount, 2);
    EXPECT_EQ(log.back(), "Mic Kill-Switch refreshed: 2/2 input(s) verified hardware-muted");

    // Unmuted while asleep, where no listener hears it.
    manager->removeEnforcementListeners();
    hw().setMute("Cam", scope::input, 0, false);
    run();
    workspace.didWake();
    run();
    EXPECT_EQ(mute("Cam"), 1u);
    EXPECT_EQ(logged("Mic Kill-Switch re-verifying hardware lock after Mac wake"), 1);

    manager->setLocked(false);
    // Cleared after the release, so that only lines caused by waking could remain.
    log.clear();
    workspace.didWake();
    run();
    EXPECT_TRUE(log.empty()) << "no wake handling while unlocked";
}
