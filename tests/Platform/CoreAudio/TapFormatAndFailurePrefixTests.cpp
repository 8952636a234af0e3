/*
 * Covers two controls of the simulated hardware: forcing a tap's stream format, and injecting
 * failures chosen by the start of a UID. A forced format is followed from the property listener
 * through the property read to the buffers an aggregate's callback receives. Injected failures are
 * tested on creation, where no object exists yet, and on property reads of an object that does.
 */
#include "HardwareFixture.hpp"

#include "Platform/CoreAudio/Dictionary.hpp"

#include <gtest/gtest.h>

namespace tavrix::coreaudio::test {
namespace {

TEST(TapFormatControl, ATapTakesTheForcedRateAndChannelsInItsFormatListenersAndBuffers) {
    HardwareFixture f;
    const AudioObjectID music =
        f.tapOf(mutedMixdown({f.hw->processObjectID(musicPID)}, TapMuteBehavior::unmuted));
    const AudioObjectID agg = f.aggregate("com.test.agg", {speakersUID}, {music});
    int heard = 0;
    auto block = makeListenerBlock([&](std::uint32_t, const PropertyAddress*) { ++heard; });
    ASSERT_EQ(f.hw->addPropertyListener(music, {selector::tapFormat}, f.listenerQueue, block), status::ok);

    f.hw->setTapFormat(music, 44100, 3);
    // The listener block is delivered through a queue, so the count is meaningful only after the
    // queues have drained.
    f.dispatch.runUntilIdle();
    // Rate and channel count change together and give one notification, not two.
    EXPECT_EQ(heard, 1);
    PropertyValue v;
    ASSERT_EQ(f.hw->getPropertyData(music, {selector::tapFormat}, v), status::ok);
    EXPECT_EQ(std::get<StreamDescription>(v), makeStreamDescription(SampleEncoding::float32, 44100, 3));
    CopyProc proc;
    f.start(agg, proc);
    f.hw->step(1);
    // One step makes one callback with a single input buffer, which carries the tap's three forced
    // channels.
    EXPECT_EQ(proc.inputChannels, (std::vector<std::uint32_t>{3}));

    // Zeros give the tap its own format back.
    f.hw->setTapFormat(music, 0, 0);
    ASSERT_EQ(f.hw->getPropertyData(music, {selector::tapFormat}, v), status::ok);
    EXPECT_EQ(std::get<StreamDescription>(v), makeStreamDescription(SampleEncoding::float32, 48000, 2));
}

TEST(InjectedFailurePrefix, MatchesObjectsAndCreationsByTheBeginningOfTheirUID) {
    HardwareFixture f;
    InjectedFailure refuse;
    refuse.call = HardwareCall::createAggregateDevice;
    refuse.count = -1;
    f.hw->injectFailureForUIDPrefix("com.test.main", refuse);
    AudioObjectID agg = noObject;
    EXPECT_EQ(f.hw->createAggregateDevice(aggregateDescription("com.test.main.1", {speakersUID}, {}), agg),
              status::unspecified);
    // A refused creation leaves the caller's object ID as it was.
    EXPECT_EQ(agg, noObject);
    EXPECT_EQ(f.hw->createAggregateDevice(aggregateDescription("com.test.route.1", {speakersUID}, {}), agg),
              status::ok);

    InjectedFailure unreadable;
    unreadable.call = HardwareCall::getPropertyData;
    unreadable.selector = selector::bufferFrameSize;
    // One failure only: the first matching read below fails and the second succeeds.
    unreadable.count = 1;
    f.hw->injectFailureForUIDPrefix("com.test.route", unreadable);
    PropertyValue v;
    // The speakers' UID does not begin with the prefix, so this read succeeds and does not use up
    // the single failure.
    EXPECT_EQ(f.hw->getPropertyData(f.hw->deviceID(speakersUID), {selector::bufferFrameSize}, v), status::ok);
    EXPECT_EQ(f.hw->getPropertyData(agg, {selector::bufferFrameSize}, v), status::unspecified);
    EXPECT_EQ(f.hw->getPropertyData(agg, {selector::bufferFrameSize}, v), status::ok);

    f.hw->injectFailureForUIDPrefix("com.test", refuse);
    f.hw->clearFailures();
    // This UID begins with both "com.test.main" and "com.test", so success shows that clearing
    // removed the earlier failure as well as the latest one.
    EXPECT_EQ(f.hw->createAggregateDevice(aggregateDescription("com.test.main.2", {speakersUID}, {}), agg),
              status::ok);
}

} // namespace
} // namespace tavrix::coreaudio::test
