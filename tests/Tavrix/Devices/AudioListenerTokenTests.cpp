/*
 * Registers property listeners on a simulated machine and follows them through refusal, delivery
 * and removal. ManualDispatch holds the queued notifications until runUntilIdle, so the call count
 * is read only after the queue has been drained.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Tavrix/Devices/AudioListenerToken.hpp"
#include "Tavrix/Devices/HALEventQueue.hpp"
#include "SimulatedMachine.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(HALEventQueue, IsOneUserInitiatedQueueForTheWholeProcess) {
    EXPECT_EQ(halEventQueue(), halEventQueue());
    EXPECT_EQ(halEventQueue().label(), "com.tavrix.audio.hal-events");
    EXPECT_EQ(halEventQueue().qos(), dispatch::QoS::userInitiated);
}

TEST(AudioListenerToken, ExistsOnlyForAnAcceptedRegistrationAndRemovesExactlyIt) {
    dispatch::ManualDispatch manual;
    SimulatedMachine m({outputDevice("Speakers", "Speakers", fourCC("bltn"))});
    const AudioObjectID speakers = m.id("Speakers");
    const PropertyAddress rate{selector::nominalSampleRate};
    int calls = 0;
    auto block = makeListenerBlock([&](std::uint32_t, const PropertyAddress*) { ++calls; });

    InjectedFailure refuse;
    refuse.call = HardwareCall::addPropertyListener;
    m.hw->injectFailure(refuse);
    // The injected refusal is used up by this one call, so the same add succeeds below.
    EXPECT_FALSE(AudioListenerToken::add(speakers, rate, halEventQueue(), block));
    EXPECT_TRUE(m.hw->listenerRegistrations().empty());

    auto token = AudioListenerToken::add(speakers, rate, halEventQueue(), block);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->objectID, speakers);
    EXPECT_EQ(token->address(), rate);
    // A twin registration of another block on the same property stays when the token goes.
    auto twin = AudioListenerToken::add(speakers, rate, halEventQueue(), makeListenerBlock([](auto, auto) {}));
    ASSERT_TRUE(twin);
    m.hw->setNominalSampleRate("Speakers", 44100);
    manual.runUntilIdle();
    // One call, although two listeners sit on the property: the twin has its own block and doesn't
    // touch the counter.
    EXPECT_EQ(calls, 1);

    EXPECT_EQ(token->remove(), status::ok);
    EXPECT_EQ(m.hw->listenerRegistrations().size(), 1u);
    m.hw->setNominalSampleRate("Speakers", 48000);
    manual.runUntilIdle();
    EXPECT_EQ(calls, 1);
    // A second removal reports an error and leaves the twin alone, whose own removal still
    // succeeds.
    EXPECT_NE(token->remove(), status::ok) << "already gone";
    EXPECT_EQ(twin->remove(), status::ok);
}

} // namespace
} // namespace tavrix::test
