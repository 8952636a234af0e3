/*
 * Drives simulated audio hardware cycle by cycle and checks what the speakers record and what an
 * aggregate device hands to its callback. Each test builds its own fixture, sets the processes,
 * creates taps before the aggregate that names them, starts a callback and then steps the
 * hardware. Property listeners report through a queue, so a test drains it before reading their
 * counters.
 */
#include "HardwareFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tavrix;
using namespace tavrix::coreaudio;
using namespace tavrix::coreaudio::test;

namespace {

// Absolute values are compared, so a negative swing counts as much as a positive one; an empty
// list gives 0.
float peak(const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
}

/// What the speakers record over `cycles` when only the music plays, with nothing tapped.
std::vector<float> directMusic(int cycles) {
    HardwareFixture f;
    // The voice process is silenced so that its samples do not mix into the reference.
    f.hw->setPlaying(voicePID, false);
    f.hw->step(cycles);
    return f.hw->capture(speakersUID).samples;
}

} // namespace

TEST(SimulatedAudio, ATapMutesDirectOutputAsItsBehaviourSaysAndEachSampleComesOutOnce) {
    constexpr int cycles = 12;
    // The reference comes from a separate fixture stepped for the same number of cycles, so both
    // recordings can be compared index by index.
    const std::vector<float> reference = directMusic(cycles);
    // With a silent reference, every factor in the table would match and the rows would prove
    // nothing.
    ASSERT_GT(peak(reference), 0.49f);
    struct Row {
        TapMuteBehavior mute;
        bool startAggregate;
        bool copyTapToOutput;
        float expectedFactor; // of the direct output, sample for sample
    };
    // The factor adds the direct output and the copy: unmuted and copied gives 1 + 1 = 2, while
    // mutedWhenTapped and copied gives 0 + 1 = 1. A muted tap silences the process even with no
    // aggregate running, whereas mutedWhenTapped does so only once the aggregate has started.
    const Row rows[] = {
        {TapMuteBehavior::unmuted, true, false, 1},
        {TapMuteBehavior::muted, false, false, 0},
        {TapMuteBehavior::muted, true, false, 0},
        {TapMuteBehavior::mutedWhenTapped, false, false, 1},
        {TapMuteBehavior::mutedWhenTapped, true, false, 0},
        {TapMuteBehavior::unmuted, true, true, 2},
        {TapMuteBehavior::mutedWhenTapped, true, true, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "mute " << int(r.mute) << " started " << r.startAggregate << " copy "
                                        << r.copyTapToOutput);
        HardwareFixture f;
        f.hw->setPlaying(voicePID, false);
        const AudioObjectID tap = f.tapOf(mutedMixdown({f.hw->processObjectID(musicPID)}, r.mute));
        const AudioObjectID agg = f.aggregate("com.test.agg", {speakersUID}, {tap});
        CopyProc proc;
        // A silent callback still runs every cycle, so the rows without a copy separate the effect
        // of reading the tap from that of playing it.
        proc.silent = !r.copyTapToOutput;
        if (r.startAggregate) f.start(agg, proc);
        f.hw->step(cycles);
        const std::vector<float> played = f.hw->capture(speakersUID).samples;
        ASSERT_EQ(played.size(), reference.size());
        std::size_t mismatches = 0;
        // Exact comparison works because multiplying a float by 0, 1 or 2 does not round here.
        // Counting the mismatches gives one failure instead of one per sample.
        for (std::size_t i = 0; i < played.size(); ++i) mismatches += played[i] != r.expectedFactor * reference[i];
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(proc.calls, r.startAggregate ? cycles : 0);
    }
}

TEST(SimulatedAudio, AnAggregateHandsSubDeviceInputsFirstThenOneBufferPerTapOrPerTapChannel) {
    HardwareFixture f;
    const AudioObjectID music = f.tapOf(mutedMixdown({f.hw->processObjectID(musicPID)}, TapMuteBehavior::unmuted));
    const AudioObjectID voice = f.tapOf(mutedMixdown({f.hw->processObjectID(voicePID)}, TapMuteBehavior::unmuted));
    f.hw->setTapNonInterleaved(voice, true);
    const AudioObjectID agg = f.aggregate("com.test.agg", {interfaceUID}, {music, voice});

    PropertyValue v;
    ASSERT_EQ(f.hw->getPropertyData(agg, {selector::streamConfiguration, scope::input}, v), status::ok);
    // The interface's stereo input comes first, then music as one interleaved buffer of two
    // channels, then voice as two buffers of one channel each, in the order the taps were given.
    EXPECT_EQ(std::get<StreamConfiguration>(v).bufferChannels, (std::vector<std::uint32_t>{2, 2, 1, 1}));

    // The interface clocks the aggregate; the processes play on the speakers, ahead of it.
    f.hw->setProcessOutputDevice(musicPID, interfaceUID);
    f.hw->setProcessOutputDevice(voicePID, interfaceUID);
    CopyProc proc;
    f.start(agg, proc);
    f.hw->step(2);
    // The layout is asserted before the buffers are indexed, as the checks below read all four.
    ASSERT_EQ(proc.inputChannels, (std::vector<std::uint32_t>{2, 2, 1, 1}));
    EXPECT_NEAR(peak(proc.lastInputs[0]), 0.1f, 0.002f);  // the interface's own input
    EXPECT_NEAR(peak(proc.lastInputs[1]), 0.5f, 0.01f);   // music, interleaved
    EXPECT_NEAR(peak(proc.lastInputs[2]), 0.25f, 0.005f); // voice, left
    EXPECT_EQ(proc.lastInputs[2], proc.lastInputs[3]);    // voice, right
    // Over the same frames, an interleaved stereo buffer holds two samples per frame and a
    // single-channel one holds one.
    EXPECT_EQ(proc.lastInputs[1].size(), 2 * proc.lastInputs[2].size());
}

TEST(SimulatedAudio, WithoutThePermissionTapsFailOrHearExactZeros) {
    struct Row {
        RecordingPermission atCreation;
        RecordingPermission afterwards;
        OSStatus createStatus;
        bool hearsAudioAtFirst;
        bool hearsAudioLater;
    };
    // A silent denial still creates the tap but delivers zeros, while an open denial already fails
    // creation. In the third row permission is withdrawn while the callback runs, and the same tap
    // must go silent without being rebuilt.
    const Row rows[] = {
        {RecordingPermission::granted, RecordingPermission::granted, status::ok, true, true},
        {RecordingPermission::silentlyDenied, RecordingPermission::silentlyDenied, status::ok, false, false},
        {RecordingPermission::granted, RecordingPermission::silentlyDenied, status::ok, true, false},
        {RecordingPermission::denied, RecordingPermission::denied, status::permissionDenied, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.atCreation) * 10 + int(r.afterwards));
        HardwareFixture f;
        f.hw->setRecordingPermission(r.atCreation);
        AudioObjectID tap = noObject;
        ASSERT_EQ(f.hw->createProcessTap(TapDescription::stereoGlobalExcluding({}), tap), r.createStatus);
        // Without a tap there is nothing to listen to, so the row ends at the status check.
        if (r.createStatus != status::ok) continue;
        const AudioObjectID agg = f.aggregate("com.test.agg", {speakersUID}, {tap});
        CopyProc proc;
        f.start(agg, proc);
        // Each call advances the hardware by one cycle and looks at the newest input, so a
        // permission change shows in the next call. Negative zero counts as sound, because a
        // denied tap must deliver plain positive zeros.
        auto hears = [&] {
            f.hw->step(1);
            const auto& tapInput = proc.lastInputs.at(0);
            const bool exactZeros = std::all_of(tapInput.begin(), tapInput.end(),
                                                [](float x) { return x == 0.0f && !std::signbit(x); });
            return !exactZeros;
        };
        EXPECT_EQ(hears(), r.hearsAudioAtFirst);
        f.hw->setRecordingPermission(r.afterwards);
        EXPECT_EQ(hears(), r.hearsAudioLater);
    }
}

TEST(SimulatedAudio, ATapAutoStartAggregateIdlesUntilATappedProcessPlays) {
    HardwareFixture f;
    f.hw->setPlaying(musicPID, false);
    const AudioObjectID tap = f.tapOf(mutedMixdown({f.hw->processObjectID(musicPID)}, TapMuteBehavior::mutedWhenTapped));
    const AudioObjectID agg = f.aggregate("com.test.agg", {speakersUID}, {tap}, true);
    int runningChanges = 0;
    auto block = makeListenerBlock([&](std::uint32_t, const PropertyAddress*) { ++runningChanges; });
    ASSERT_EQ(f.hw->addPropertyListener(agg, {selector::deviceIsRunning}, f.listenerQueue, block), status::ok);
    CopyProc proc;
    f.start(agg, proc);
    f.hw->step(3);
    f.dispatch.runUntilIdle();
    EXPECT_EQ(proc.calls, 0);
    // The callback has been started, yet the device must not count as running while the tapped
    // process is silent.
    EXPECT_EQ(f.u32(agg, selector::deviceIsRunning), 0u);
    EXPECT_EQ(runningChanges, 0);

    f.hw->setPlaying(voicePID, true); // untapped: changes nothing
    f.hw->step(1);
    EXPECT_EQ(proc.calls, 0);
    f.hw->setPlaying(musicPID, true);
    f.dispatch.runUntilIdle();
    // The listener fires for the start of playback alone; the idle cycles before it caused no
    // notification.
    EXPECT_EQ(runningChanges, 1);
    EXPECT_EQ(f.u32(agg, selector::deviceIsRunning), 1u);
    f.hw->step(2);
    // Only the two cycles stepped after the music began reach the callback; the four idle ones
    // before them did not.
    EXPECT_EQ(proc.calls, 2);
}

TEST(SimulatedAudio, TheDefaultMachineSwitchesTheHeadsetToItsCallRateWhileItsMicrophoneIsInUse) {
    HardwareFixture f(defaultMachine());
    // The headset appears as two devices, one for output and one for input. The rate is watched on
    // the output while recording happens on the input.
    const AudioObjectID headset = f.hw->deviceID("70-3A-CB-10-20-30:output");
    ASSERT_NE(headset, noObject);
    int rateChanges = 0;
    auto block = makeListenerBlock([&](std::uint32_t, const PropertyAddress*) { ++rateChanges; });
    ASSERT_EQ(f.hw->addPropertyListener(headset, PropertyAddress{selector::nominalSampleRate}, f.listenerQueue, block), status::ok);
    // EXPECT is used because googletest's ASSERT macros need a function returning void, and this
    // lambda returns the rate.
    auto rate = [&] {
        PropertyValue v;
        EXPECT_EQ(f.hw->getPropertyData(headset, {selector::nominalSampleRate}, v), status::ok);
        return std::get<double>(v);
    };
    EXPECT_EQ(rate(), 48000.0);
    ProcessSpec caller;
    caller.pid = 900;
    caller.bundleID = "com.example.caller";
    caller.inputDeviceUID = "70-3A-CB-10-20-30:input";
    f.hw->launchProcess(caller);
    f.hw->setRecording(900, true);
    f.dispatch.runUntilIdle();
    // Using the microphone lowers the rate of the output device as well, from 48000 to 16000.
    EXPECT_EQ(rate(), 16000.0);
    EXPECT_EQ(f.u32(f.hw->deviceID("70-3A-CB-10-20-30:input"), selector::deviceIsRunningSomewhere), 1u);
    f.hw->setRecording(900, false);
    f.dispatch.runUntilIdle();
    EXPECT_EQ(rate(), 48000.0);
    // One change down and one back up, so each switch is announced exactly once.
    EXPECT_EQ(rateChanges, 2);
}
