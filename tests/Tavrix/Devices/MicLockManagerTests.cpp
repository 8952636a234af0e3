/*
 * Checks the microphone kill-switch against simulated CoreAudio hardware: what a lock reports,
 * what a release gives back, and how both survive a crash, an unplugged input or a refused write.
 * Tests set up devices with boot(), drive the manager through setLocked() and then compare three
 * views of the result: the returned status, the simulated controls and the exact log lines.
 * Release relies on the state saved before the first lock, which is also kept in a file until no
 * input is owed anything.
 */
#include "MicLockFixture.hpp"

#include "TavrixShared/Services/SecureFileIO.hpp"

using namespace tavrix;
using namespace tavrix::test;

namespace {

using Outcome = MicInputLockOutcome;

} // namespace

TEST_F(MicLockTest, LockingJudgesEachInputByWhatReadsBackSilenced) {
    struct Row {
        const char* what;
        // Element 0 is the main control and elements 1 and up are single channels. In control(),
        // the second argument is the mute and the third the volume; nullopt means the element has
        // no such control.
        DeviceSpec device;
        bool failWrites;
        // Compared whole, with the elements and the method as well as the kind. An element
        // silenced by both controls reads "mute+vol0", one with only a volume reads "vol0". With
        // mutes on 1 and 2 of four channels, {1, 2} are locked and {3, 4} stay open.
        Outcome outcome;
        // Surrounding whitespace is trimmed, so "  Bare Mic\n" is listed as "Bare Mic". A partly
        // locked input is listed too, with its open channels.
        std::vector<std::string> uncontrollable;
        std::string logLine;
    };
    const Row rows[] = {
        {"mute-only built-in microphone",
         micDevice("BuiltInMic", "MacBook Microphone", transport::builtIn, 1, {control(0, false, std::nullopt)}),
         false, Outcome::HardwareLocked{{0}, "mute"}, {},
         "Mic Kill-Switch ENGAGED: 1/1 input(s) verified hardware-muted"},
        {"main mute and volume",
         micDevice("Desk", "Desk Mic", transport::usb, 1, {control(0, false, 0.35f)}), false,
         Outcome::HardwareLocked{{0}, "mute+vol0"}, {},
         "Mic Kill-Switch ENGAGED: 1/1 input(s) verified hardware-muted"},
        {"volume only, on both channels",
         micDevice("Vol", "Line In", transport::usb, 2, {control(1, std::nullopt, 0.5f), control(2, std::nullopt, 0.5f)}),
         false, Outcome::HardwareLocked{{1, 2}, "vol0"}, {},
         "Mic Kill-Switch ENGAGED: 1/1 input(s) verified hardware-muted"},
        {"4 channels, mutes on 1 and 2 only",
         micDevice("USB4", "USB Audio", transport::usb, 4, {control(1, false, std::nullopt), control(2, false, std::nullopt)}),
         false, Outcome::PartiallyLocked{{1, 2}, {3, 4}}, {"USB Audio (ch 3,4)"},
         "Warn: Mic Kill-Switch ENGAGED: 0/1 verified locked; UNCONTROLLABLE input(s): USB Audio (ch 3,4)"},
        {"no controls", micDevice("Bare", "  Bare Mic\n", transport::usb, 2, {}), false,
         Outcome::Uncontrollable{"no settable CoreAudio mute or volume on elements 0...2"}, {"Bare Mic"},
         "Warn: Mic Kill-Switch ENGAGED: 0/1 verified locked; UNCONTROLLABLE input(s): Bare Mic"},
        {"writes that do not take",
         micDevice("Stubborn", "Stubborn Mic", transport::usb, 1, {control(0, false, 0.35f)}), true,
         Outcome::Uncontrollable{"hardware ignored mute/volume write (read-back still unmuted)"}, {"Stubborn Mic"},
         "Warn: Mic Kill-Switch ENGAGED: 0/1 verified locked; UNCONTROLLABLE input(s): Stubborn Mic"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The check below compares the whole log, so lines from the row before must be gone.
        log.clear();
        boot({r.device});
        // With no selector given, the failure covers mute and volume writes alike, so neither
        // control can silence the element.
        if (r.failWrites)
            hw().injectFailure({HardwareCall::setPropertyData, status::unspecified, std::nullopt, r.device.uid, -1});

        const MicLockStatus status = manager->setLocked(true);

        // Stops here if the count is wrong, because the next line indexes the list.
        ASSERT_EQ(status.reports.size(), 1u);
        const MicDeviceLockReport& report = status.reports[0];
        EXPECT_EQ(report.outcome, r.outcome);
        EXPECT_EQ(report.deviceID, machine->id(r.device.uid));
        EXPECT_EQ(report.channelCount, r.device.inputStreams[0].channels);
        // The switch counts as engaged even when no input could be silenced; the counts and the
        // list of uncontrollable inputs carry the difference.
        EXPECT_TRUE(status.isLocked);
        EXPECT_EQ(status.totalInputs, 1);
        // A partly locked input adds nothing here, which is why the four-channel row logs 0/1.
        EXPECT_EQ(status.lockedInputCount, r.outcome.isFullyLocked() ? 1 : 0);
        EXPECT_EQ(status.uncontrollableInputs, r.uncontrollable);
        EXPECT_EQ(manager->status(), status);
        EXPECT_EQ(log, std::vector<std::string>{r.logLine});
        EXPECT_EQ(stateChanges, 1);
        manager.reset();
    }
}

TEST_F(MicLockTest, AReportNamesTheDeviceSafelyWithItsTransport) {
    // Only the part of the name shaped like a hardware address is replaced; the readable part
    // stays, so the report can still be matched to a device.
    boot({micDevice("BT", "AirPods 12:34:56:78:9A:BC", transport::bluetooth, 1, {control(0, false, std::nullopt)})});
    const MicLockStatus status = manager->setLocked(true);
    ASSERT_EQ(status.reports.size(), 1u);
    EXPECT_EQ(status.reports[0].safeName, "AirPods <redacted-mac>");
    EXPECT_EQ(status.reports[0].transportLabel, "Bluetooth");
}

TEST_F(MicLockTest, ReleaseGivesEveryElementBackExactlyAsItWas) {
    struct Row {
        const char* what;
        bool muted;
        float volume;
    };
    // The first row guards against a release that simply unmutes: a microphone the user had muted
    // must stay muted, with its volume back at 0.6.
    const Row rows[] = {{"muted before the lock", true, 0.6f}, {"unmuted at 0.35", false, 0.35f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        log.clear();
        boot({micDevice("Desk", "Desk Mic", transport::usb, 2,
                        {control(0, r.muted, r.volume), control(2, false, 0.8f)})});

        manager->setLocked(true);
        // By now the controls read mute 1 and volume 0. Had the second lock recorded these as the
        // state to restore, the release would leave the microphone silent.
        manager->setLocked(true);
        EXPECT_EQ(logged("Mic Kill-Switch ENGAGED"), 1) << "a second lock is no new engage";
        EXPECT_EQ(mute("Desk"), 1u);
        EXPECT_EQ(volume("Desk"), 0.0f);
        EXPECT_EQ(mute("Desk", 2), 1u);

        const MicLockStatus status = manager->setLocked(false);

        EXPECT_EQ(status, MicLockStatus::unlocked());
        EXPECT_EQ(mute("Desk"), r.muted ? 1u : 0u);
        EXPECT_EQ(volume("Desk"), r.volume);
        EXPECT_EQ(mute("Desk", 2), 0u);
        EXPECT_EQ(volume("Desk", 2), 0.8f);
        EXPECT_EQ(log.back(), "Mic Kill-Switch RELEASED (exact per-element pre-lock states restored)");
        EXPECT_FALSE(std::filesystem::exists(savedStatesFile())) << "nothing left to give back";
        manager.reset();
    }
}

TEST_F(MicLockTest, ALockEndedByACrashStillGivesTheMicrophoneBack) {
    boot({micDevice("Desk", "Desk Mic", transport::usb, 1, {control(0, false, 0.35f)})});
    manager->setLocked(true);
    ASSERT_EQ(mute("Desk"), 1u);
    // Owner read and write only.
    EXPECT_EQ(SecureFileIO::posixPermissions(savedStatesFile()), std::optional<uint16_t>(0600));
    EXPECT_EQ(savedStatesFile().parent_path(), home / "Library" / "Application Support" / "Tavrix");

    // The process dies while locked: no release, the next start locks again from the setting.
    manager.reset();
    manager = makeManager();
    // The new manager meets a device that is already silenced. It must keep the state saved by the
    // first one, mute off and volume 0.35, and not save what it reads now.
    manager->setLocked(true);
    EXPECT_EQ(mute("Desk"), 1u);
    manager->setLocked(false);

    EXPECT_EQ(mute("Desk"), 0u);
    EXPECT_EQ(volume("Desk"), 0.35f);
    EXPECT_EQ(log.back(), "Mic Kill-Switch RELEASED (exact per-element pre-lock states restored)");
}

TEST_F(MicLockTest, AnInputAwayAtReleaseIsGivenBackWhenItReturns) {
    const DeviceSpec usb = micDevice("USBMic", "USB Mic", transport::usb, 1, {control(0, false, 0.35f)});
    boot({micDevice("BuiltInMic", "MacBook Microphone", transport::builtIn, 1, {control(0, false, std::nullopt)}), usb});
    manager->setLocked(true);
    hw().unplugDevice("USBMic");
    // Runs before the status is read, so that the removal can reach the manager.
    run();
    EXPECT_EQ(manager->status().totalInputs, 1);

    manager->setLocked(false);
    EXPECT_EQ(mute("BuiltInMic"), 0u);
    // The fraction counts connected inputs only. The built-in microphone makes 1/1, and the absent
    // USB one is counted apart and turns the line into a warning.
    EXPECT_EQ(log.back(), "Warn: Mic Kill-Switch RELEASED: pre-lock states restored exactly on 1/1 connected "
                          "input(s); 1 absent input(s) -> restored when they return");
    EXPECT_TRUE(std::filesystem::exists(savedStatesFile()));

    // It comes back as the lock left it.
    DeviceSpec locked = usb;
    // Plugging in the original spec would prove nothing, since it is already unmuted at 0.35.
    locked.controls = {control(0, true, 0.0f)};
    hw().plugDevice(locked);
    run();

    EXPECT_EQ(mute("USBMic"), 0u);
    EXPECT_EQ(volume("USBMic"), 0.35f);
    EXPECT_EQ(log.back(), "Mic Kill-Switch restored exact pre-lock state of returning input 'USB Mic [USB]'");
    // The last state owed has been given back, so the file goes as well.
    EXPECT_FALSE(std::filesystem::exists(savedStatesFile()));
    EXPECT_EQ(manager->status(), MicLockStatus::unlocked());
}

TEST_F(MicLockTest, ARestoreThatDoesNotTakeIsNotCalledExact) {
    boot({micDevice("Desk", "Desk Mic", transport::usb, 1, {control(0, false, 0.35f)})});
    manager->setLocked(true);
    // Injected after the lock, so the lock itself succeeds and only the later unmute is refused.
    hw().injectFailure({HardwareCall::setPropertyData, status::unspecified, selector::mute, "Desk", -1});

    manager->setLocked(false);

    EXPECT_EQ(mute("Desk"), 1u);
    EXPECT_EQ(log.back(), "Warn: Mic Kill-Switch RELEASED: pre-lock states restored exactly on 0/1 connected "
                          "input(s); NOT exactly restored: Desk Mic [USB]");
}
