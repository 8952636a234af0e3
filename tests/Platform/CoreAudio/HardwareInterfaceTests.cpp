/*
 * Checks the behaviour that code above the hardware layer relies on: listener delivery and
 * removal, service restarts, stopping during a callback, injected failures, wake faults, code
 * text, and checked writes. Each test builds its own simulated machine, acts through the hardware
 * calls, and then drains or advances dispatch where a listener result is expected. Audio moves
 * when step is called, so the tests decide when callbacks happen. The stop test is the exception
 * in using real threads, because it needs two calls to overlap.
 */
#include "HardwareFixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tavrix;
using namespace tavrix::coreaudio;
using namespace tavrix::coreaudio::test;

namespace {
const PropertyAddress rateAddress{selector::nominalSampleRate, scope::global, mainElement};

struct Counter {
    int calls = 0;
    // Starts true and is ANDed on every call, so one delivery off the queue leaves it false for
    // good. With no deliveries it stays true, so it means something only next to a check of calls.
    bool onQueue = true;
    std::vector<Selector> selectors;
};

// The counter is captured by reference and must outlive the registration. One notification may
// carry several addresses: calls counts notifications, while selectors collects an entry per
// address.
ListenerBlock counting(Counter& c, const dispatch::Queue& q) {
    return makeListenerBlock([&c, q](std::uint32_t n, const PropertyAddress* a) {
        ++c.calls;
        c.onQueue = c.onQueue && q.isCurrent();
        for (std::uint32_t i = 0; i < n; ++i) c.selectors.push_back(a[i].selector);
    });
}
} // namespace

// Two blocks are registered for the same address, so removing one can be shown to leave the other
// in place.
TEST(AudioHardware, ListenersRunLaterOnTheirQueueAndAreRemovedOnlyByTheVeryBlock) {
    HardwareFixture f;
    const AudioObjectID speakers = f.hw->deviceID(speakersUID);
    Counter first, second;
    auto a = counting(first, f.listenerQueue);
    auto b = counting(second, f.listenerQueue);
    ASSERT_EQ(f.hw->addPropertyListener(speakers, rateAddress, f.listenerQueue, a), status::ok);
    ASSERT_EQ(f.hw->addPropertyListener(speakers, rateAddress, f.listenerQueue, b), status::ok);

    // The set call returns before any listener has run; delivery waits for the queue to be
    // drained. Code that updates its state from a listener must expect this gap.
    ASSERT_EQ(f.hw->setPropertyData(speakers, rateAddress, PropertyValue{96000.0}), status::ok);
    EXPECT_EQ(first.calls, 0) << "delivered inside the set call";
    f.dispatch.runUntilIdle();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(first.onQueue);
    EXPECT_EQ(first.selectors, std::vector<Selector>{selector::nominalSampleRate});

    // A block equal in every other way is not the registered one.
    auto lookalike = counting(first, f.listenerQueue);
    // The lookalike has the same counter, queue and address but came from a separate
    // makeListenerBlock call. Callers therefore have to keep the original block in order to
    // unregister it.
    EXPECT_NE(f.hw->removePropertyListener(speakers, rateAddress, f.listenerQueue, lookalike), status::ok);
    dispatch::Queue otherQueue("test.other");
    // The queue is part of the match as well: the right block with another queue is refused and
    // the registration stays, which the next removal proves by succeeding.
    EXPECT_NE(f.hw->removePropertyListener(speakers, rateAddress, otherQueue, a), status::ok);
    EXPECT_EQ(f.hw->removePropertyListener(speakers, rateAddress, f.listenerQueue, a), status::ok);
    EXPECT_NE(f.hw->removePropertyListener(speakers, rateAddress, f.listenerQueue, a), status::ok);

    ASSERT_EQ(f.hw->setPropertyData(speakers, rateAddress, PropertyValue{48000.0}), status::ok);
    f.dispatch.runUntilIdle();
    // The first counter stays at 1 after its removal, while the second block, still registered,
    // goes from 1 to 2.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 2);
}

// Sets up a device listener, a system listener, a tap, an aggregate and a running procedure, so
// that one restart can be checked against every kind of state a client holds.
TEST(AudioHardware, AServiceRestartRenumbersObjectsDropsRegistrationsAndWithholdsOurProcess) {
    HardwareFixture f;
    const AudioObjectID oldSpeakers = f.hw->deviceID(speakersUID);
    Counter device, restart;
    auto deviceBlock = counting(device, f.listenerQueue);
    auto restartBlock = counting(restart, f.listenerQueue);
    ASSERT_EQ(f.hw->addPropertyListener(oldSpeakers, rateAddress, f.listenerQueue, deviceBlock), status::ok);
    ASSERT_EQ(f.hw->addPropertyListener(systemObject, {selector::serviceRestarted}, f.listenerQueue, restartBlock),
              status::ok);
    const AudioObjectID tap = f.tapOf(mutedMixdown({f.hw->processObjectID(musicPID)}, TapMuteBehavior::unmuted));
    const AudioObjectID agg = f.aggregate("com.test.agg", {speakersUID}, {tap});
    CopyProc proc;
    const IOProcID io = f.start(agg, proc);

    // The first option drops our aggregates and taps; the second makes the next two translations
    // of our own pid come back empty. The restart listener on the system object still gets its one
    // call.
    f.hw->restartAudioService(RestartOptions{false, 2});
    f.dispatch.runUntilIdle();
    EXPECT_EQ(restart.calls, 1);

    const AudioObjectID newSpeakers = f.hw->deviceID(speakersUID);
    EXPECT_NE(newSpeakers, oldSpeakers);
    // The old id may fail to answer or may name something else; either passes, as long as it no
    // longer leads to the speakers.
    EXPECT_NE(f.text(oldSpeakers, selector::deviceUID), speakersUID) << "an old id still names the same device";
    // The rate change goes to the new id. The block registered under the old id stays silent, so a
    // client has to look the device up again and register afresh.
    ASSERT_EQ(f.hw->setPropertyData(newSpeakers, rateAddress, PropertyValue{96000.0}), status::ok);
    f.dispatch.runUntilIdle();
    EXPECT_EQ(device.calls, 0);
    EXPECT_NE(f.hw->removePropertyListener(oldSpeakers, rateAddress, f.listenerQueue, deviceBlock), status::ok);
    EXPECT_EQ(f.hw->deviceID("com.test.agg"), noObject);
    EXPECT_TRUE(f.hw->taps().empty());
    // The procedure went with its aggregate, so cleanup after a restart must tolerate an error for
    // ids that no longer exist.
    EXPECT_NE(f.hw->destroyIOProcID(agg, io), status::ok);

    // The pid translation leaves our process out for the given number of reads.
    const PropertyValue pid{f.hw->ownPID()};
    std::vector<std::uint32_t> answers;
    for (int i = 0; i < 3; ++i) {
        PropertyValue v;
        ASSERT_EQ(f.hw->getPropertyData(systemObject, {selector::translatePIDToProcess}, v, &pid), status::ok);
        answers.push_back(std::get<std::uint32_t>(v));
    }
    // The withheld answers arrive with status ok and the value 0, so a caller must test the object
    // id and not just the status. With a count of 2, reads one and two give 0 and the third gives
    // the real object.
    EXPECT_EQ(answers[0], 0u);
    EXPECT_EQ(answers[1], 0u);
    EXPECT_EQ(answers[2], f.hw->processObjectID(f.hw->ownPID()));
}

// The counterpart of the full drop: the aggregate keeps its UID and the tap remains, but the
// aggregate has to be looked up by UID and its procedure registered and started again.
TEST(AudioHardware, OurAggregatesCanSurviveARestartUnderNewIdsWithoutTheirProcedures) {
    HardwareFixture f;
    const AudioObjectID tap = f.tapOf(mutedMixdown({f.hw->processObjectID(musicPID)}, TapMuteBehavior::unmuted));
    const AudioObjectID agg = f.aggregate("com.test.agg", {speakersUID}, {tap});
    CopyProc proc;
    f.start(agg, proc);
    f.hw->restartAudioService(RestartOptions{true, 0});
    const AudioObjectID again = f.hw->deviceID("com.test.agg");
    ASSERT_NE(again, noObject);
    EXPECT_EQ(f.u32(again, selector::deviceIsRunning), 0u);
    // No step ran before the restart, so a count of zero after these two steps shows that the old
    // procedure was not carried over.
    f.hw->step(2);
    EXPECT_EQ(proc.calls, 0);
    EXPECT_EQ(f.hw->taps().size(), 1u);
}

// A stop that returned early would let a caller free client data that the procedure is still
// using, so the test holds a callback open while another thread stops the device.
TEST(AudioHardware, StopReturnsOnlyAfterTheCallInFlight) {
    HardwareFixture f;
    struct Blocking {
        SimulatedHardware* hw;
        std::atomic<bool> entered{false};
        std::atomic<bool> stopReturned{false};
        std::atomic<bool> stopReturnedDuringCall{false};
        static OSStatus proc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList*, const AudioTimeStamp*,
                             AudioBufferList*, const AudioTimeStamp*, void* client) {
            auto* self = static_cast<Blocking*>(client);
            // Only the first call blocks; exchange returns true for any later one, which leaves at
            // once and cannot hang the clock thread.
            if (self->entered.exchange(true)) return status::ok;
            // Stay in the call until the stop is seen waiting for it (or has wrongly returned).
            while (self->hw->callersWaitingForIOProc() == 0 && !self->stopReturned.load()) std::this_thread::yield();
            // The loop above ends for either of two reasons, and this read tells them apart: false
            // means the stopper was seen waiting, true means the stop came back too soon.
            self->stopReturnedDuringCall = self->stopReturned.load();
            return status::ok;
        }
    } blocking;
    blocking.hw = f.hw.get();
    const AudioObjectID speakers = f.hw->deviceID(speakersUID);
    IOProcID id = 0;
    ASSERT_EQ(f.hw->createIOProcID(speakers, &Blocking::proc, &blocking, id), status::ok);
    ASSERT_EQ(f.hw->startDevice(speakers, id), status::ok);

    // The step needs its own thread, since it cannot finish until the procedure returns and the
    // procedure is waiting for a stop.
    std::thread clock([&] { f.hw->step(1); });
    while (!blocking.entered.load()) std::this_thread::yield();
    // Started after the procedure is known to have been entered; an earlier stop could find
    // nothing in flight and prove nothing.
    std::thread stopper([&] {
        EXPECT_EQ(f.hw->stopDevice(speakers, id), status::ok);
        // Set after stopDevice has returned, so a true value seen inside the callback can only
        // mean an early return.
        blocking.stopReturned = true;
    });
    stopper.join();
    clock.join();
    EXPECT_FALSE(blocking.stopReturnedDuringCall.load());
    EXPECT_EQ(f.hw->destroyIOProcID(speakers, id), status::ok);
}

TEST(AudioHardware, InjectedFailuresHitOnlyTheMatchingCallsForTheirCount) {
    HardwareFixture f;
    const AudioObjectID speakers = f.hw->deviceID(speakersUID);
    const AudioObjectID iface = f.hw->deviceID(interfaceUID);
    // Matches one call, one selector and one device, for two hits. The reads of the interface's
    // rate and of the speakers' UID pass and do not use up the count, so both following rate reads
    // still fail and the third succeeds.
    f.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::nominalSampleRate, speakersUID, 2});
    PropertyValue v;
    EXPECT_EQ(f.hw->getPropertyData(iface, rateAddress, v), status::ok);
    EXPECT_EQ(f.hw->getPropertyData(speakers, {selector::deviceUID}, v), status::ok);
    EXPECT_EQ(f.hw->getPropertyData(speakers, rateAddress, v), status::unspecified);
    EXPECT_EQ(f.hw->getPropertyData(speakers, rateAddress, v), status::unspecified);
    EXPECT_EQ(f.hw->getPropertyData(speakers, rateAddress, v), status::ok);

    // A count of -1 does not run out: three calls in a row fail, and creation works again once the
    // failures are cleared.
    f.hw->injectFailure({HardwareCall::createProcessTap, status::notRunning, std::nullopt, "", -1});
    // Starts at a value other than noObject, so the later check proves that the failing call
    // itself resets the id.
    AudioObjectID tap = 7;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.hw->createProcessTap(TapDescription::stereoGlobalExcluding({}), tap), status::notRunning);
    EXPECT_EQ(tap, noObject);
    f.hw->clearFailures();
    EXPECT_EQ(f.hw->createProcessTap(TapDescription::stereoGlobalExcluding({}), tap), status::ok);

    // hasProperty has no status to return, so the injected error shows as a plain false. A caller
    // cannot tell it from a property that is absent.
    f.hw->injectFailure({HardwareCall::hasProperty, status::unspecified, selector::deviceUID, "", 1});
    EXPECT_FALSE(f.hw->hasProperty(speakers, {selector::deviceUID}));
    EXPECT_TRUE(f.hw->hasProperty(speakers, {selector::deviceUID}));
}

TEST(AudioHardware, WakeProbesMeetTheChosenFaultForTheirCountThenTheReadyDefaultOutput) {
    // A readiness check in the order the engine makes it; the first failing condition names it.
    auto check = [](SimulatedHardware& hw) -> WakeFault {
        // The order matters: the later reads need a device id, so the missing output is tested
        // first. The rate test is written as a negated comparison so that NaN is refused along
        // with zero and negative rates.
        PropertyValue v;
        hw.getPropertyData(systemObject, {selector::defaultOutputDevice}, v);
        const AudioObjectID out = std::get<std::uint32_t>(v);
        if (out == noObject) return WakeFault::noDefaultOutput;
        hw.getPropertyData(out, {selector::deviceIsAlive}, v);
        if (std::get<std::uint32_t>(v) == 0) return WakeFault::deviceNotAlive;
        hw.getPropertyData(out, {selector::nominalSampleRate}, v);
        if (!(std::get<double>(v) > 0)) return WakeFault::invalidSampleRate;
        hw.getPropertyData(out, {selector::deviceUID}, v);
        if (std::get<std::string>(v).empty()) return WakeFault::missingUID;
        hw.getPropertyData(out, {selector::streamConfiguration, scope::output}, v);
        if (std::get<StreamConfiguration>(v).bufferChannels.empty()) return WakeFault::zeroChannels;
        return WakeFault::none;
    };
    for (WakeFault fault : {WakeFault::noDefaultOutput, WakeFault::deviceNotAlive, WakeFault::invalidSampleRate,
                            WakeFault::missingUID, WakeFault::zeroChannels}) {
        HardwareFixture f;
        std::vector<PowerEvent::Kind> events;
        // Events are compared without draining any queue, so the observer has to be called without
        // the help of dispatch.
        f.hw->addObserver([&](const MachineEvent& e) {
            if (auto* p = std::get_if<PowerEvent>(&e)) events.push_back(p->kind);
        });
        f.hw->sleep();
        // The count is in whole probes, not in reads. For zeroChannels a check makes five reads,
        // yet the fault lasts exactly two checks and the third finds the machine ready.
        f.hw->wake(false, fault, 2);
        EXPECT_EQ(check(*f.hw), fault);
        EXPECT_EQ(check(*f.hw), fault);
        EXPECT_EQ(check(*f.hw), WakeFault::none);
        EXPECT_EQ(events, (std::vector{PowerEvent::Kind::screensDidSleep, PowerEvent::Kind::willSleep,
                                        PowerEvent::Kind::didWake, PowerEvent::Kind::screensDidWake}));
    }
}

TEST(AudioHardware, TextFormsOfCodesAreTheirCharactersOrHex) {
    struct Row {
        FourCC code;
        const char* text;
    };
    // One unprintable byte turns the whole code into hex: the last row holds the letters A, B and
    // C after 0x7F, and still none of them is shown as a character.
    const Row rows[] = {{selector::devices, "dev#"}, {selector::deviceUID, "uid "}, {fourCC("what"), "what"},
                        {0x00000001, "0x00000001"}, {0x7F414243, "0x7F414243"}};
    for (const auto& r : rows) EXPECT_EQ(fourCharCodeText(r.code), r.text);
    EXPECT_EQ(status::unspecified, 0x77686174);
}

TEST(AudioHardware, WritesAreCheckedAndAnotherClientCanPutOurVolumeBack) {
    HardwareFixture f(defaultMachine());
    const AudioObjectID usb = f.hw->deviceID("USB-AudioInterface-6x2");
    struct Row {
        PropertyAddress address;
        PropertyValue value;
        OSStatus expected;
    };
    // The rows run in order against one device, so accepted writes stay in force for later rows. A
    // uint32 rate is refused because the value's type is checked as well as its amount. Element 3
    // exists and element 7 does not, and a format must keep the stream's 6 channels to be
    // accepted.
    const Row rows[] = {
        {{selector::nominalSampleRate}, PropertyValue{44100.0}, status::ok},
        {{selector::nominalSampleRate}, PropertyValue{12345.0}, status::badValue},
        {{selector::nominalSampleRate}, PropertyValue{std::uint32_t(48000)}, status::badValue},
        {{selector::bufferFrameSize}, PropertyValue{std::uint32_t(8)}, status::badValue},
        {{selector::deviceUID}, PropertyValue{std::string("x")}, status::notSettable},
        {{selector::volumeScalar, scope::output, 3}, PropertyValue{0.5f}, status::ok},
        {{selector::volumeScalar, scope::output, 7}, PropertyValue{0.5f}, status::unknownProperty},
        {{selector::streamFormat, scope::output}, PropertyValue{makeStreamDescription(SampleEncoding::int16, 48000, 6)},
         status::ok},
        {{selector::streamFormat, scope::output}, PropertyValue{makeStreamDescription(SampleEncoding::float32, 48000, 2)},
         status::unsupportedFormat},
    };
    for (const auto& r : rows) EXPECT_EQ(f.hw->setPropertyData(usb, r.address, r.value), r.expected) << fourCharCodeText(r.address.selector);

    // Hog mode: ours to take while free, not while a foreign process holds it.
    const PropertyAddress hog{selector::hogMode};
    // The 1 is a request and not the stored value: reading back gives our pid. Writing -1 releases
    // the device, which is what lets the foreign process take it next.
    EXPECT_EQ(f.hw->setPropertyData(usb, hog, PropertyValue{std::int32_t(1)}), status::ok);
    PropertyValue v;
    f.hw->getPropertyData(usb, hog, v);
    EXPECT_EQ(std::get<std::int32_t>(v), f.hw->ownPID());
    EXPECT_EQ(f.hw->setPropertyData(usb, hog, PropertyValue{std::int32_t(-1)}), status::ok);
    f.hw->setHogMode("USB-AudioInterface-6x2", 999);
    EXPECT_EQ(f.hw->setPropertyData(usb, hog, PropertyValue{std::int32_t(1)}), status::illegalOperation);

    // A client that undoes input mute writes half a second later.
    const AudioObjectID mic = f.hw->deviceID("BuiltInMicrophoneDevice");
    const PropertyAddress mute{selector::mute, scope::input, mainElement};
    int muteChanges = 0;
    auto block = makeListenerBlock([&](std::uint32_t, const PropertyAddress*) { ++muteChanges; });
    ASSERT_EQ(f.hw->addPropertyListener(mic, mute, f.listenerQueue, block), status::ok);
    f.hw->setUndoClient("BuiltInMicrophoneDevice", scope::input, 0.5);
    ASSERT_EQ(f.hw->setPropertyData(mic, mute, PropertyValue{std::uint32_t(1)}), status::ok);
    // Virtual time: 0.4 is short of the undo delay of 0.5 and the further 0.2 passes it, so the
    // two reads bracket the moment of the undo.
    f.dispatch.advance(0.4);
    EXPECT_EQ(f.u32(mic, selector::mute, scope::input), 1u);
    f.dispatch.advance(0.2);
    EXPECT_EQ(f.u32(mic, selector::mute, scope::input), 0u);
    // One change is our own write and the other is the undo, so a listener hears about both and
    // cannot assume that the last write was ours.
    EXPECT_EQ(muteChanges, 2);
}
