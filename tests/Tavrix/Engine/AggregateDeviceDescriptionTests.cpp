/*
 * Creates aggregate devices on a PipelineMachine and reads back from the simulated hardware what
 * they were made of: the description, the UID, the sample rate and the buffer size. The create
 * helper fixes the name, prefix and rate and leaves the taps and the buffer override to the test.
 * Failures meant for an aggregate are injected by UID prefix, because its full UID does not exist
 * until it is created. Buffer tests look at the reported size and, where the two could differ, at
 * the size the device really has.
 */
#include "Tavrix/Engine/AggregateDeviceDescription.hpp"

#include "PipelineMachine.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

const std::string mainName(AppIdentity::mainAggregateName);
const std::string mainPrefix(AppIdentity::aggregateUIDPrefix);

// The range of 64 to 4096 is wider than the sizes requested in most tests, so the device's own
// limits stay out of play unless a test narrows them.
DeviceSpec speakersAt(std::uint32_t bufferFrames) {
    DeviceSpec d = outputDevice("Speakers", "Speakers", transport::builtIn);
    d.bufferFrames = bufferFrames;
    d.bufferRange = {64, 4096};
    return d;
}

AggregateDeviceCreation create(PipelineMachine& m, const std::vector<SubTapSpec>& taps = {},
                               std::optional<std::uint32_t> bufferOverride = std::nullopt) {
    return createAggregateDevice(mainName, mainPrefix, m.target("Speakers"), taps, bufferOverride, 48000,
                                 false);
}

TEST(AggregateDeviceDescription, TheCreatedDeviceHoldsTheNineEntriesAndEachTapsDriftChoice) {
    PipelineMachine m({speakersAt(512)});
    const AudioObjectID drifting = m.makeTap(TapDescription::stereoMixdown({m.process(playerPID)}));
    const AudioObjectID bound =
        m.makeTap(TapDescription::processesOnDevice({m.process(chatPID)}, "Speakers", 0));
    const OutputAggregateTarget target = m.target("Speakers");
    const auto made = createAggregateDevice(mainName, mainPrefix, target,
                                            {{m.tapUID(drifting), true}, {m.tapUID(bound), false}},
                                            std::nullopt, 48000, true);
    ASSERT_EQ(made.status, status::ok);
    ASSERT_NE(made.aggregateID, noObject);

    const Dictionary d = m.composition(made.aggregateID);
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it)
        keys.push_back(it.key());
    // The order is compared too, and an additional entry would fail the test.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "uid", "master", "clock", "private", "stacked",
                                              "tapautostart", "subdevices", "taps"}));
    EXPECT_EQ(d["name"], mainName);
    EXPECT_EQ(d["master"], "Speakers");
    EXPECT_EQ(d["clock"], "Speakers");
    EXPECT_EQ(d["private"], true);
    EXPECT_EQ(d["stacked"], false);
    EXPECT_EQ(d["tapautostart"], true);
    EXPECT_EQ(d["subdevices"], Dictionary(target.subDevices));
    ASSERT_EQ(d["taps"].size(), 2u);
    // A tap with drift compensation also carries a quality; the one without it has no such entry
    // at all, as the comparison of the whole dictionary shows.
    EXPECT_EQ(d["taps"][0],
              (Dictionary{{"uid", m.tapUID(drifting)}, {"drift", true}, {"drift quality", 64}}));
    EXPECT_EQ(d["taps"][1], (Dictionary{{"uid", m.tapUID(bound)}, {"drift", false}}));
}

TEST(AggregateDeviceDescription, EveryCreationGetsItsOwnUIDUnderThePrefix) {
    PipelineMachine m({speakersAt(512)});
    const auto first = create(m);
    const auto second = create(m);
    const std::string a = m.composition(first.aggregateID)["uid"];
    const std::string b = m.composition(second.aggregateID)["uid"];
    EXPECT_NE(a, b);
    for (const std::string& uid : {a, b}) {
        // Asserted before the cut below, because substr throws when the UID is shorter than the
        // start position.
        ASSERT_TRUE(uid.starts_with(mainPrefix + ".")) << uid;
        // The added 1 skips the dot between the prefix and the UUID.
        EXPECT_TRUE(isUUIDString(uid.substr(mainPrefix.size() + 1))) << uid;
    }
}

TEST(AggregateDeviceDescription, TheCreatedDeviceRunsAtTheRequestedRate) {
    PipelineMachine m({speakersAt(512)});
    const auto made =
        createAggregateDevice(mainName, mainPrefix, m.target("Speakers"), {}, std::nullopt, 44100, false);
    EXPECT_EQ(m.read<double>(made.aggregateID, selector::nominalSampleRate), 44100);
}

TEST(AggregateDeviceDescription, ARefusedCreationReportsItsStatusAndNothingElse) {
    PipelineMachine m({speakersAt(512)});
    // Creation is not a property call, so no selector is given; the failure is good for one call.
    const InjectedFailure f =
        failureOf(HardwareCall::createAggregateDevice, std::nullopt, 1, status::badDevice);
    m.hw->injectFailureForUIDPrefix(mainPrefix, f);
    // On failure the object ID and the frame count are both cleared, so no half-made device is
    // reported.
    EXPECT_EQ(create(m), (AggregateDeviceCreation{noObject, 0, status::badDevice}));
    // A route aggregate does not match the main prefix's failure.
    m.hw->injectFailureForUIDPrefix(mainPrefix, f);
    // The failure was armed afresh, its single use having been spent by the creation above; this
    // one still succeeds because its UID begins with another prefix.
    EXPECT_EQ(createAggregateDevice("TavrixRoute Aggregate", AppIdentity::routeAggregateUIDPrefix,
                                    m.target("Speakers"), {}, std::nullopt, 48000, false)
                  .status,
              status::ok);
}

TEST(AggregateDeviceDescription, TheBufferSizeFollowsTheClockDeviceHeldToFiveTwelveToTenTwentyFour) {
    struct Case {
        std::uint32_t clockFrames;
        bool clockReadable;
        std::optional<std::uint32_t> bufferOverride;
        std::uint32_t expected;
    };
    // Without an override the clock device's size is held between 512 and 1024: 256 becomes 512,
    // 2048 becomes 1024 and 768 stays. An unreadable size gives 512. An override of 256 is raised
    // to 512 too, but 3000 passes, so the upper limit does not bind an override.
    const std::vector<Case> cases = {
        {256, true, std::nullopt, 512},  {2048, true, std::nullopt, 1024}, {768, true, std::nullopt, 768},
        {256, false, std::nullopt, 512}, {512, true, 768u, 768},           {512, true, 256u, 512},
        {4096, true, 3000u, 3000},
    };
    for (const auto& c : cases) {
        PipelineMachine m({speakersAt(c.clockFrames)});
        if (!c.clockReadable) {
            InjectedFailure f = failureOf(HardwareCall::getPropertyData, selector::bufferFrameSize);
            // Tied to the speakers alone, so the aggregate's own size can still be read after
            // creation.
            f.objectUID = "Speakers";
            m.hw->injectFailure(f);
        }
        const auto made = create(m, {}, c.bufferOverride);
        EXPECT_EQ(made.actualBufferFrames, c.expected) << c.clockFrames;
        m.hw->clearFailures();
        EXPECT_EQ(m.bufferFrames(made.aggregateID), c.expected) << c.clockFrames;
    }
}

TEST(AggregateDeviceDescription, TheRequestIsClampedToTheDevicesRange) {
    DeviceSpec narrow = speakersAt(512);
    narrow.bufferRange = {16, 600};
    PipelineMachine m({narrow});
    // The override of 1000 exceeds this device's maximum of 600 and is cut to it.
    EXPECT_EQ(create(m, {}, 1000u).actualBufferFrames, 600u);
}

TEST(AggregateDeviceDescription, AnAggregateAlreadyAtTheSizeIsNotWritten) {
    PipelineMachine m({speakersAt(512)});
    // The new aggregate already runs at the speakers' 512 frames, which is also the size wanted.
    // Had creation written it anyway, the single refusal would be used up and the write at the end
    // would not be turned down.
    m.hw->injectFailureForUIDPrefix(mainPrefix, failureOf(HardwareCall::setPropertyData,
                                                          selector::bufferFrameSize, 1, status::notSettable));
    const auto made = create(m);
    EXPECT_EQ(made.actualBufferFrames, 512u);
    // The one refusal is still armed: no write reached the device.
    EXPECT_EQ(m.hw->setPropertyData(made.aggregateID, {selector::bufferFrameSize}, std::uint32_t(512)),
              status::notSettable);
}

TEST(AggregateDeviceDescription, AnUnreadableSizeAfterTheWriteReportsTheRequest) {
    PipelineMachine m({speakersAt(256)});
    // Both directions fail on the aggregate: the write from 256 to 512 does not take effect, and
    // the read that would show this fails too.
    for (HardwareCall call : {HardwareCall::getPropertyData, HardwareCall::setPropertyData})
        m.hw->injectFailureForUIDPrefix(mainPrefix, failureOf(call, selector::bufferFrameSize));
    const auto made = create(m);
    EXPECT_EQ(made.actualBufferFrames, 512u);
    // Must come before the last read, which would otherwise meet the injected failure itself.
    m.hw->clearFailures();
    // The device still has 256 frames while 512 was reported: when the size cannot be read, the
    // report is the request and not a measurement.
    EXPECT_EQ(m.bufferFrames(made.aggregateID), 256u);
}

} // namespace
} // namespace tavrix::test
