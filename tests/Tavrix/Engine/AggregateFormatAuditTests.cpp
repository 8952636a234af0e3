/*
 * Audits aggregates built on simulated outputs and checks where the tap buffers start in the
 * input, how many buffers belong to each tap, which sample formats go in and out and which output
 * targets result. AuditBench carries the steps, and their order matters: taps are added, build
 * makes the aggregate from them, and audit examines it with the same tap list. Later tests call
 * the input format and drift decisions directly and hand an audit to a DSPProcessor. Log lines are
 * compared as text, so their wording and order are part of what is checked.
 */
#include "Tavrix/Engine/AggregateFormatAudit.hpp"

#include "PipelineMachine.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Engine/AggregateDeviceDescription.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tavrix::test {
namespace {

using Lines = std::vector<std::string>;

/// An aggregate on one output with taps on the player, and the audit's log lines.
struct AuditBench {
    // Members are initialised in the order they are declared, and target is looked up on m with
    // outputUID, so both have to stand before it.
    PipelineMachine m;
    std::string outputUID;
    OutputAggregateTarget target;
    std::vector<AudioObjectID> taps;
    AudioObjectID aggregate = noObject;
    Lines lines;
    // The logger keeps a pointer to this bench, so a bench must not be copied or moved once it is
    // made.
    AuditLogger log = [this](std::string_view l) { lines.emplace_back(l); };

    AuditBench(std::vector<DeviceSpec> devices, std::string output)
        : m(std::move(devices)), outputUID(std::move(output)), target(m.target(outputUID)) {}

    // The layout is set before build runs, so the aggregate is created with the tap's final
    // buffers. The order of the calls is the order of the taps in the aggregate and in the audit.
    AudioObjectID addTap(const TapDescription& d, bool nonInterleaved = false) {
        const AudioObjectID tap = m.makeTap(d);
        if (nonInterleaved) m.hw->setTapNonInterleaved(tap, true);
        taps.push_back(tap);
        return tap;
    }
    AudioObjectID addMixdownTap(bool nonInterleaved = false) {
        return addTap(TapDescription::stereoMixdown({m.process(playerPID)}), nonInterleaved);
    }
    void build() {
        std::vector<SubTapSpec> specs;
        for (AudioObjectID t : taps)
            specs.push_back({m.tapUID(t), true});
        aggregate = createAggregateDevice(AppIdentity::mainAggregateName, AppIdentity::aggregateUIDPrefix,
                                          target, specs, std::nullopt, 48000, false)
                        .aggregateID;
        // ASSERT needs a function returning void, so the new ID goes into a member. A failure
        // leaves build but not the test that called it.
        ASSERT_NE(aggregate, noObject);
    }
    // The counts are the buffers measured for each tap, in the order of taps; tests pass wrong
    // ones to provoke a correction. No tap formats are handed over, so the audit has to find them
    // itself.
    std::optional<AggregateFormatAudit> audit(std::vector<int> tapBufferCounts,
                                              SurroundAudioPolicy policy = SurroundAudioPolicy::autoBypass) {
        // Cleared each time so that a test sees the lines of its latest audit only.
        lines.clear();
        return auditAggregateFormat(aggregate, target, taps, tapBufferCounts, policy, "Main", std::nullopt,
                                    log);
    }
};

DeviceSpec stereoOut(std::string uid) {
    return outputDevice(uid, uid, transport::usb);
}

// The planar stereo input puts two buffers of the device's own in front of any tap buffers.
DeviceSpec interfaceWithPlanarInputs() {
    DeviceSpec d = stereoOut("Interface");
    d.inputStreams = {StreamSpec{2, SampleEncoding::float32, true}};
    return d;
}

TEST(AggregateFormatAudit, TwoPlanarTapBuffersOnAPlainOutputStartAtZeroWithoutALine) {
    AuditBench b({stereoOut("Speakers")}, "Speakers");
    b.addMixdownTap(true);
    b.build();
    const auto audit = b.audit({2});
    ASSERT_TRUE(audit);
    // The device has no inputs, so the aggregate's two buffers are both the tap's: 2 - 2 = 0.
    EXPECT_EQ(audit->inputBufferOffset, 0);
    EXPECT_EQ(audit->resolvedTapBufferCounts, (std::vector<int>{2}));
    EXPECT_EQ(audit->inputSampleFormat, StreamSampleFormat::float32);
    EXPECT_EQ(audit->inputFormatSummary, "lpcm/f32/32b/planar/2(offset=0,sr=48000)");
    EXPECT_EQ(audit->outputTargets, (std::vector<OutputRouteTarget>{OutputRouteTarget::defaultTarget()}));
    EXPECT_EQ(audit->preferredStereoChannels, (StereoChannelPair{0, 1}));
    EXPECT_EQ(b.lines, Lines{});
}

TEST(AggregateFormatAudit, SubDeviceInputBuffersAheadOfTheTapsMoveTheOffset) {
    AuditBench b({interfaceWithPlanarInputs()}, "Interface");
    const AudioObjectID tap = b.addMixdownTap(true);
    b.build();
    auto audit = b.audit({2});
    ASSERT_TRUE(audit);
    // Two buffers of the interface and two of the tap make four; the tap's lie at the end, so they
    // start at 4 - 2 = 2.
    EXPECT_EQ(audit->inputBufferOffset, 2);
    EXPECT_EQ(b.lines,
              Lines{"Info: Main skipping 2 subdevice input buffer(s) before tap streams (tapFmt=f32)"});

    // A tap that now fills three buffers where two were measured: the offset follows the end.
    b.m.hw->setTapFormat(tap, 0, 3);
    audit = b.audit({2});
    ASSERT_TRUE(audit);
    // The aggregate now has 2 + 3 = 5 buffers while the tap is still counted with 2, so the offset
    // is 5 - 2 = 3 and not the 2 that the sub-device alone would give.
    EXPECT_EQ(audit->inputBufferOffset, 3);
    EXPECT_EQ(audit->resolvedTapBufferCounts, (std::vector<int>{2}));
    // The correction is logged first, and the second line already names the corrected offset.
    EXPECT_EQ(b.lines,
              (Lines{"Info: Main adjusted inputBufferOffset=3 (aggInBufs=5 subdevInBufs=2 tapBufs=2)",
                     "Info: Main skipping 3 subdevice input buffer(s) before tap streams (tapFmt=f32)"}));
}

TEST(AggregateFormatAudit, FewerAggregateBuffersThanMeasuredAreReconciledFromItsStreams) {
    AuditBench b({stereoOut("Speakers")}, "Speakers");
    b.addMixdownTap(false);
    b.build();
    // The tap is interleaved and has one buffer, but two are claimed. Taking the difference would
    // give a negative offset, so the counts are worked out again from the streams.
    const auto audit = b.audit({2});
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->inputBufferOffset, 0);
    EXPECT_EQ(audit->resolvedTapBufferCounts, (std::vector<int>{1}));
    EXPECT_EQ(b.lines,
              Lines{"Warn: Main input buffer mismatch (aggInBufs=1 expectedTapBufs=2 subdevInBufs=0) -> "
                    "reconciling from aggregate streams"});
}

TEST(AggregateFormatAudit, ReconciliationGivesEachTapItsStreamsBufferCount) {
    AuditBench b({stereoOut("Speakers")}, "Speakers");
    b.addMixdownTap(false);
    b.addMixdownTap(true);
    b.build();
    // Seven buffers are claimed where the aggregate has three. Each tap gets the count of its own
    // stream, 1 for the interleaved and 2 for the planar one, and the claimed numbers are not
    // scaled.
    const auto audit = b.audit({3, 4});
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->resolvedTapBufferCounts, (std::vector<int>{1, 2}));
}

TEST(AggregateFormatAudit, AnOutputThatCannotBecomeFloatStaysInt16WithAWarning) {
    DeviceSpec d = stereoOut("Speakers");
    // The last argument makes the stream's format fixed, so the request for float cannot succeed.
    d.outputStreams = {StreamSpec{2, SampleEncoding::int16, false, false}};
    AuditBench b({d}, "Speakers");
    b.addMixdownTap(false);
    b.build();
    const auto audit = b.audit({1});
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->outputFormat.sampleFormat, StreamSampleFormat::int16);
    ASSERT_EQ(audit->outputTargets.size(), 1u);
    EXPECT_EQ(audit->outputTargets[0].sampleFormat, StreamSampleFormat::int16);
    ASSERT_EQ(b.lines.size(), 1u);
    // The line is put together from the audit's own summaries, so the log and the result have to
    // agree.
    EXPECT_EQ(b.lines[0], "Warn: Main non-Float32 stream format detected in=[" + audit->inputFormatSummary +
                              "] out=[" + audit->outputFormat.summary() + "]");
    EXPECT_NE(b.lines[0].find("/i16/16b/"), std::string::npos) << b.lines[0];
}

TEST(AggregateFormatAudit, ASwitchableIntegerOutputIsAskedForFloat) {
    DeviceSpec d = stereoOut("Speakers");
    // This stream may be switched, so the audit itself changes the hardware's format and no
    // warning is due.
    d.outputStreams = {StreamSpec{2, SampleEncoding::int24Packed, false, true}};
    AuditBench b({d}, "Speakers");
    b.addMixdownTap(false);
    b.build();
    const auto audit = b.audit({1});
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->outputFormat.sampleFormat, StreamSampleFormat::float32);
    EXPECT_EQ(b.lines, Lines{});
}

TEST(AggregateFormatAudit, ASixChannelFloatBufferWithPassThroughIsOneInterleavedTargetOnTheDevicePair) {
    DeviceSpec d = outputDevice("Surround", "Surround", transport::usb, 6);
    // Channel pairs of a device count from 1 and those of the audit from 0: 3 and 4 become 2 and
    // 3, and the log line turns them back into "3-4".
    d.preferredStereo = ChannelPair{3, 4};
    AuditBench b({d}, "Surround");
    b.addMixdownTap(false);
    b.build();
    const auto audit = b.audit({1}, SurroundAudioPolicy::stereoEQPassThrough);
    ASSERT_TRUE(audit);
    // The first number is the buffer, and -1 means there is no second one. The two numbers after
    // the format are the left and right channel within that buffer.
    const OutputRouteTarget expected{
        OutputTargetKind::interleavedStereo, 0, -1, StreamSampleFormat::float32, 2, 3, true};
    EXPECT_EQ(audit->outputTargets, std::vector<OutputRouteTarget>{expected});
    EXPECT_EQ(audit->preferredStereoChannels, (StereoChannelPair{2, 3}));
    EXPECT_EQ(b.lines, Lines{"Info: Main multi-channel/multi-output layout: " +
                             audit->outputFormat.summary() + " stacked=false stereoPair=3-4 targets=1"});

    // The same aggregate is audited again with the other policy, so the policy alone decides
    // whether the extra channels pass through.
    EXPECT_FALSE(b.audit({1}, SurroundAudioPolicy::autoBypass)->outputTargets[0].passthroughExtraChannels);
}

TEST(AggregateFormatAudit, TwoStackedStereoDevicesGetATargetEachOnTheirOwnPair) {
    DeviceSpec left = stereoOut("Left");
    left.preferredStereo = ChannelPair{1, 2};
    DeviceSpec right = stereoOut("Right");
    // The reversed pair differs from the other device's, so a target that wrongly took the first
    // device's pair would be noticed.
    right.preferredStereo = ChannelPair{2, 1};
    AuditBench b({left, right, aggregateDevice("Both", {"Left", "Right"}, "Left")}, "Both");
    ASSERT_TRUE(b.target.isStackedMultiOutput);
    b.addMixdownTap(false);
    b.build();
    const auto audit = b.audit({1});
    ASSERT_TRUE(audit);
    // Each device has one buffer, 0 and 1, and its target uses that device's own pair: channels 0
    // and 1 on the left one, 1 and 0 on the right one.
    const std::vector<OutputRouteTarget> expected = {
        {OutputTargetKind::interleavedStereo, 0, -1, StreamSampleFormat::float32, 0, 1, false},
        {OutputTargetKind::interleavedStereo, 1, -1, StreamSampleFormat::float32, 1, 0, false},
    };
    EXPECT_EQ(audit->outputTargets, expected);
    // A single pair is still reported for the whole output, and it equals that of "Left", the
    // master.
    EXPECT_EQ(audit->preferredStereoChannels, (StereoChannelPair{0, 1}));
    ASSERT_EQ(b.lines.size(), 1u);
    EXPECT_TRUE(b.lines[0].ends_with(" stacked=true stereoPair=1-2 targets=2")) << b.lines[0];
}

TEST(AggregateFormatAudit, MonoAndPlanarOutputBuffersBecomeMonoAndPlanarTargets) {
    DeviceSpec d = stereoOut("Planar");
    d.outputStreams = {StreamSpec{2, SampleEncoding::float32, true}, StreamSpec{1}};
    AuditBench b({d}, "Planar");
    b.addMixdownTap(false);
    b.build();
    const auto audit = b.audit({1});
    ASSERT_TRUE(audit);
    // Three buffers give two targets: the planar stream takes buffers 0 and 1 together, and the
    // mono stream takes buffer 2 by itself.
    const std::vector<OutputRouteTarget> expected = {
        {OutputTargetKind::planarStereo, 0, 1, StreamSampleFormat::float32, 0, 1, false},
        {OutputTargetKind::monoDownmix, 2, -1, StreamSampleFormat::float32, 0, 1, false},
    };
    EXPECT_EQ(audit->outputTargets, expected);
}

TEST(AggregateFormatAudit, AnAggregateWithoutOutputBuffersCannotBeUsed) {
    AuditBench b({stereoOut("Speakers")}, "Speakers");
    b.addMixdownTap(false);
    b.build();
    // Injected after build, so that the failure meets the audit's reads and not the creation. With
    // the stream configuration unreadable the aggregate counts as having no output buffers.
    b.m.hw->injectFailureForUIDPrefix(
        std::string(AppIdentity::aggregateUIDPrefix),
        failureOf(HardwareCall::getPropertyData, selector::streamConfiguration));
    EXPECT_FALSE(b.audit({1}));
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(b.lines.empty());
    EXPECT_TRUE(
        b.lines.back().starts_with("Error: Main aggregate has no active output stream buffers (outFmt=lpcm/"))
        << b.lines.back();
}

TEST(AggregateFormatAudit, WithoutReadableInputStreamsTheTapFormatsNameTheInput) {
    AuditBench b({stereoOut("Speakers")}, "Speakers");
    b.addMixdownTap(false);
    b.build();
    // The aggregate's stream list fails while the tap itself can still be read, which leaves the
    // tap's format as the source.
    b.m.hw->injectFailureForUIDPrefix(std::string(AppIdentity::aggregateUIDPrefix),
                                      failureOf(HardwareCall::getPropertyData, selector::streams));
    auto audit = b.audit({1});
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->inputSampleFormat, StreamSampleFormat::float32);
    // The text has the form of a tap summary with the offset added, which tells it apart from the
    // "lpcm/..." form of a stream.
    EXPECT_EQ(audit->inputFormatSummary, "f32/interleaved/2ch@48000Hz(offset=0)");

    TapFormatDetails given;
    given.sampleRate = 44100;
    given.channels = 2;
    given.sampleFormat = StreamSampleFormat::int32;
    audit = auditAggregateFormat(b.aggregate, b.target, b.taps, {1}, SurroundAudioPolicy::autoBypass, "Main",
                                 std::vector<std::optional<TapFormatDetails>>{given}, b.log);
    ASSERT_TRUE(audit);
    // The tap on the hardware is still float at 48000, so int32 at 44100 can only come from the
    // details handed in: given formats win over reading the tap.
    EXPECT_EQ(audit->inputSampleFormat, StreamSampleFormat::int32);
    EXPECT_EQ(audit->inputFormatSummary, "i32/interleaved/2ch@44100Hz(offset=0)");
}

TEST(AggregateFormatAudit, GivenTapFormatsNameTheInputWhenNoStreamReads) {
    const std::vector<StreamDescription> none;
    TapFormatDetails i16;
    i16.sampleFormat = StreamSampleFormat::int16;
    TapFormatDetails bad;
    // The details left at their defaults name no usable format and are skipped, so the second
    // entry decides.
    EXPECT_EQ(detectInputSampleFormat(none, 0, {bad, i16}).format, StreamSampleFormat::int16);
    // With nothing usable float32 is assumed, and the result still says that it did not come from
    // a stream.
    EXPECT_TRUE(detectInputSampleFormat(none, 0, {bad}).fromTapFallback);
    EXPECT_EQ(detectInputSampleFormat(none, 0, {bad}).format, StreamSampleFormat::float32);

    // Streams before the offset, big-endian and unreadable ones are passed over.
    const std::vector<StreamDescription> streams = {
        makeStreamDescription(SampleEncoding::int32, 48000, 2),
        makeStreamDescription(SampleEncoding::float32BigEndian, 48000, 2),
        makeStreamDescription(SampleEncoding::nonPCM, 48000, 2),
        makeStreamDescription(SampleEncoding::int24Packed, 48000, 2, true),
    };
    // Offset 1 passes over the first stream, the next two cannot be used, and the fourth decides.
    // The int16 details are not consulted, because a readable stream comes first.
    const auto found = detectInputSampleFormat(streams, 1, {i16});
    EXPECT_EQ(found.format, StreamSampleFormat::int24);
    EXPECT_FALSE(found.fromTapFallback);
    EXPECT_EQ(found.stream, streams[3]);
}

TEST(AggregateFormatAudit, DriftCompensationIsOffOnlyForABoundTapAtTheOutputRate) {
    PipelineMachine m({stereoOut("Speakers")});
    Lines lines;
    AuditLogger log = [&](std::string_view l) { lines.emplace_back(l); };
    const AudioObjectID bound =
        m.makeTap(TapDescription::processesOnDevice({m.process(playerPID)}, "Speakers", 0));
    const AudioObjectID mixdown = m.makeTap(TapDescription::stereoMixdown({m.process(playerPID)}));

    auto equal = decideDriftCompensation(bound, true, false, "Main", 48000, log);
    // The tap is bound to the device and both rates are 48000, the one combination here that needs
    // no compensation.
    EXPECT_FALSE(equal.needsDriftCompensation);
    ASSERT_TRUE(equal.format);
    EXPECT_EQ(equal.format->sampleRate, 48000);
    // The other flag keeps compensation on although the rates are equal.
    EXPECT_TRUE(decideDriftCompensation(bound, true, true, "Main", 48000, log).needsDriftCompensation);
    EXPECT_TRUE(decideDriftCompensation(mixdown, false, false, "Main", 44100, log).needsDriftCompensation);
    // None of these three decisions is logged; a line appears when a bound tap could have gone
    // without compensation but its rate differs or cannot be read.
    EXPECT_EQ(lines, Lines{});

    m.hw->setTapFormat(bound, 44100, 0);
    const auto differs = decideDriftCompensation(bound, true, false, "Main", 48000, log);
    EXPECT_TRUE(differs.needsDriftCompensation);
    // The format that was read is handed back with the decision even when compensation stays on.
    EXPECT_EQ(differs.format->sampleRate, 44100);
    EXPECT_EQ(lines, Lines{"Info: keeping drift compensation ON for Main (tapSR=44100 != outSR=48000)"});

    lines.clear();
    // Without a tap object there is no rate to compare, and compensation stays on as the fallback.
    EXPECT_TRUE(
        decideDriftCompensation(noObject, true, false, "Route 'USB'", 48000, log).needsDriftCompensation);
    EXPECT_EQ(lines, Lines{"Info: keeping drift compensation ON for Route 'USB' (tap format unavailable)"});
}

TEST(AggregateFormatAudit, AProcessorIsConfiguredWithTheAudit) {
    AuditBench b({interfaceWithPlanarInputs()}, "Interface");
    b.addMixdownTap(true);
    b.build();
    auto processor = std::make_unique<DSPProcessor>();
    const auto audit = auditAggregateFormat(b.aggregate, b.target, b.taps, {2}, SurroundAudioPolicy::autoBypass,
                                            "Route 'Interface'", std::nullopt, b.log);
    ASSERT_TRUE(audit);
    // The stacked flag is passed separately and comes from the target the aggregate was built on,
    // so the two arguments must belong to the same output.
    configureProcessorFormat(*processor, *audit, b.target.isStackedMultiOutput);
    // The interface's own two input buffers have to be skipped by the processor too; with 0 it
    // would read them in place of the tap.
    EXPECT_EQ(processor->mixerShadow().inputBufferOffset, 2);
    EXPECT_EQ(processor->mixerShadow().inputSampleFormat, audit->inputSampleFormat);
    EXPECT_EQ(processor->mixerShadow().outputSampleFormat, audit->outputFormat.sampleFormat);
    EXPECT_FALSE(processor->mixerShadow().isStackedMultiOutput);
    EXPECT_EQ(processor->mixerShadow().outputTargetCount, 1);
    EXPECT_EQ(processor->mixerShadow().outputTargets[0], audit->outputTargets[0]);
}

} // namespace
} // namespace tavrix::test
