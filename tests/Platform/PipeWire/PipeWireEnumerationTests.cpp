// Devices, defaults, volume and mute, processes and formats, each as PipeWire has them and as the
// backend reports and listens to them.
#include "PipeWireTestSupport.hpp"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace tavrix::test {
namespace {

namespace sel = ca::selector;

using PipeWireDevices = PipeWireTest;

// The UID the tests look a device up by is the node's own name, such as "Speakers". The three
// devices must exist before anything else is checked, so those are asserted; the later
// expectations are independent and each reports its own failure.
TEST_F(PipeWireDevices, theNullSinksAndSourceAreDevicesWithTheirNamesScopesAndFormat) {
    const ca::AudioObjectID speakers = deviceByUID(*hw, "Speakers");
    const ca::AudioObjectID microphone = deviceByUID(*hw, "Microphone");
    ASSERT_NE(speakers, ca::noObject);
    ASSERT_NE(deviceByUID(*hw, "Headphones"), ca::noObject);
    ASSERT_NE(microphone, ca::noObject);
    EXPECT_EQ(read<std::string>(*hw, speakers, sel::name), "Speakers");
    EXPECT_EQ(read<std::uint32_t>(*hw, speakers, sel::transportType), ca::transport::virtualDevice);
    EXPECT_EQ(read<double>(*hw, speakers, sel::nominalSampleRate), 48000.0);
    EXPECT_EQ(read<std::uint32_t>(*hw, speakers, sel::bufferFrameSize), 1024u);
    EXPECT_EQ(read<ca::StreamConfiguration>(*hw, speakers, sel::streamConfiguration, ca::scope::output),
              (ca::StreamConfiguration{{2}}));
    // A sink has no input side. The read must still succeed and yield an empty configuration,
    // because a failed read would not compare equal to one.
    EXPECT_EQ(read<ca::StreamConfiguration>(*hw, speakers, sel::streamConfiguration, ca::scope::input),
              ca::StreamConfiguration{});
    EXPECT_EQ(read<ca::StreamConfiguration>(*hw, microphone, sel::streamConfiguration, ca::scope::input),
              (ca::StreamConfiguration{{1}}));
    // The format is asserted before it is dereferenced, since a read that fails holds no value.
    const auto format = read<ca::StreamDescription>(*hw, speakers, sel::streamFormat, ca::scope::output);
    ASSERT_TRUE(format);
    EXPECT_EQ(*format, ca::makeStreamDescription(ca::SampleEncoding::float32, 48000, 2));
    // Starts as true so that the false expected below can only have been written by the call.
    bool settable = true;
    EXPECT_EQ(hw->isPropertySettable(speakers, {sel::nominalSampleRate}, settable), ca::status::ok);
    EXPECT_FALSE(settable) << "the graph's rate is the daemon's";
    EXPECT_FALSE(hw->hasProperty(speakers, {sel::hogMode}));
    EXPECT_FALSE(hw->hasProperty(speakers, {sel::ioThreadWorkgroup}));
    // The defaults are compared with the object IDs looked up above, so both routes to a device
    // have to give the same ID.
    EXPECT_EQ(read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice), speakers);
    EXPECT_EQ(read<std::uint32_t>(*hw, ca::systemObject, sel::defaultInputDevice), microphone);
    // Suspended, the devices have no format to read: nothing asks for it, so nothing is refused.
    EXPECT_EQ(logged(), "");
}

TEST_F(PipeWireDevices, aSinkThatComesAndGoesIsListedAndUnlistedWithTheListenerCalled) {
    // Registered before the sink is added, so that the change cannot slip past between the two.
    CountingListener devices(*hw, ca::systemObject, {sel::devices});
    ASSERT_EQ(devices.status(), ca::status::ok);
    const std::uint32_t node = daemon->addSink("Dock");
    ASSERT_NE(node, 0u);
    ASSERT_TRUE(devices.calledAfter(0));
    // A call on the device list says only that something changed, so the device itself is waited
    // for separately.
    ASSERT_TRUE(eventually([&] { return deviceByUID(*hw, "Dock") != ca::noObject; }));
    const ca::AudioObjectID dock = deviceByUID(*hw, "Dock");
    // This listener sits on the device and not on the system object, so it needs the ID while the
    // device still exists.
    CountingListener alive(*hw, dock, {sel::deviceIsAlive});
    // The count is taken once the sink is known to be listed and before it is destroyed, so that
    // calls for the arrival do not pass for the removal.
    const int before = devices.count();
    daemon->destroyObject(node);
    ASSERT_TRUE(devices.calledAfter(before));
    EXPECT_TRUE(alive.calledAfter(0));
    EXPECT_EQ(deviceByUID(*hw, "Dock"), ca::noObject);
    // The ID kept from before the removal is used on purpose: a stale ID must stop answering, not
    // only drop out of the list.
    EXPECT_FALSE(hw->hasProperty(dock, {sel::deviceUID}));
}

// The bluez5 API settles the transport alone, whereas alsa needs the bus to tell USB from built
// in. A sink that names neither is a virtual device, like the fixture's own.
TEST_F(PipeWireDevices, theTransportFollowsTheDevicesApiAndBus) {
    const struct {
        const char* props;
        ca::FourCC transport;
    } cases[] = {
        {"device.api = bluez5", ca::transport::bluetooth},
        {"device.api = alsa device.bus = usb", ca::transport::usb},
        {"device.api = alsa device.bus = pci", ca::transport::builtIn},
        {"", ca::transport::virtualDevice},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Every case gets a name of its own, Sink1 to Sink4, because the earlier sinks are still
        // there when the next is looked up.
        const std::string name = "Sink" + std::to_string(++n);
        ASSERT_NE(daemon->addSink(name, 2, c.props), 0u);
        // Polled because the device may not be known yet. The lookup is repeated on each try, so
        // an ID from before the device appeared is never held on to.
        EXPECT_TRUE(eventually([&] {
            return read<std::uint32_t>(*hw, deviceByUID(*hw, name), sel::transportType) == c.transport;
        })) << c.props;
    }
}

TEST_F(PipeWireDevices, aSinksDescriptionAnyClientMaySetIsItsNameAsOneCleanLine) {
    // The escapes are the daemon's own: its dictionary parser turns them into the raw bytes.
    ASSERT_NE(daemon->addSink("Hostile", 2,
                              "node.description = \"Bad\\u001b[31mRed\\u0007\\nSecond\\tLine\\u009b\""),
              0u);
    ASSERT_TRUE(eventually([&] { return deviceByUID(*hw, "Hostile") != ca::noObject; }));
    // The colour sequence goes as a whole, "[31m" included, so "Bad" and "Red" join. The bell and
    // the closing control character vanish, while the newline and the tab each become a space.
    EXPECT_EQ(read<std::string>(*hw, deviceByUID(*hw, "Hostile"), sel::name), "BadRed Second Line");
}

// The first half sets the default through the backend and looks for it in the daemon; the second
// sets it with PipeWire's own tool and looks for it in the backend.
TEST_F(PipeWireDevices, theDefaultOutputChangesBothWays) {
    CountingListener output(*hw, ca::systemObject, {sel::defaultOutputDevice});
    const ca::AudioObjectID headphones = deviceByUID(*hw, "Headphones");
    ASSERT_EQ(hw->setPropertyData(ca::systemObject, {sel::defaultOutputDevice}, std::uint32_t(headphones)), ca::status::ok);
    ASSERT_TRUE(output.calledAfter(0));
    EXPECT_EQ(read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice), headphones);
    // Read from the daemon's metadata, which shows that the choice left the backend and is not
    // just its own record of what was asked.
    EXPECT_NE(daemon->defaultMetadata("default.configured.audio.sink").find("Headphones"), std::string::npos);

    const int before = output.count();
    daemon->run({"pw-metadata", "0", "default.configured.audio.sink", "{ \"name\": \"Speakers\" }", "Spa:String:JSON"});
    ASSERT_TRUE(output.calledAfter(before));
    EXPECT_EQ(read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice), deviceByUID(*hw, "Speakers"));
    // A source cannot be the default output, so the write is turned down with the status for a bad
    // device, although the ID itself is valid.
    EXPECT_EQ(hw->setPropertyData(ca::systemObject, {sel::defaultOutputDevice}, std::uint32_t(deviceByUID(*hw, "Microphone"))),
              ca::status::badDevice);
}

TEST_F(PipeWireDevices, volumeAndMuteChangeBothWaysAsTheDesktopMixerShowsThem) {
    const ca::AudioObjectID speakers = deviceByUID(*hw, "Speakers");
    const ca::PropertyAddress volume{sel::volumeScalar, ca::scope::output, ca::mainElement};
    const ca::PropertyAddress mute{sel::mute, ca::scope::output, ca::mainElement};
    // The two controls can turn up later than the device does, so both are waited for before any
    // listener is attached to them.
    ASSERT_TRUE(eventually([&] { return hw->hasProperty(speakers, volume) && hw->hasProperty(speakers, mute); }));
    bool settable = false;
    ASSERT_EQ(hw->isPropertySettable(speakers, volume, settable), ca::status::ok);
    EXPECT_TRUE(settable);
    CountingListener volumeCalls(*hw, speakers, volume);
    CountingListener muteCalls(*hw, speakers, mute);

    ASSERT_EQ(hw->setPropertyData(speakers, volume, 0.5f), ca::status::ok);
    ASSERT_TRUE(volumeCalls.calledAfter(0));
    // A failed read turns into -1, which is far from any valid volume and so fails the comparison
    // with a visible number.
    EXPECT_NEAR(read<float>(*hw, speakers, sel::volumeScalar, ca::scope::output).value_or(-1), 0.5f, 1e-4);
    const std::string props = daemon->run({"pw-cli", "enum-params", std::to_string(daemon->nodeID("Speakers")), "Props"});
    // The scalar is the cube root of the node's linear volume: 0.5 written here is 0.5 * 0.5 * 0.5
    // = 0.125 in the node.
    EXPECT_NE(props.find("Float 0.125"), std::string::npos) << "the node's linear volume is the cube";

    const int before = volumeCalls.count();
    // The same curve the other way: 0.064 is 0.4 cubed, so the backend has to report 0.4. Both
    // channels get the same value, which leaves no doubt about which one the scalar stands for.
    daemon->run({"pw-cli", "set-param", std::to_string(daemon->nodeID("Speakers")), "Props",
                 "{ channelVolumes = [ 0.064, 0.064 ] }"});
    ASSERT_TRUE(volumeCalls.calledAfter(before));
    EXPECT_NEAR(read<float>(*hw, speakers, sel::volumeScalar, ca::scope::output).value_or(-1), 0.4f, 1e-4);

    ASSERT_EQ(hw->setPropertyData(speakers, mute, std::uint32_t(1)), ca::status::ok);
    ASSERT_TRUE(muteCalls.calledAfter(0));
    EXPECT_EQ(read<std::uint32_t>(*hw, speakers, sel::mute, ca::scope::output), 1u);
    // Counted after the mute has been seen, so that the wait below needs a fresh call for the
    // unmute made from outside.
    const int muted = muteCalls.count();
    daemon->run({"pw-cli", "set-param", std::to_string(daemon->nodeID("Speakers")), "Props", "{ mute = false }"});
    ASSERT_TRUE(muteCalls.calledAfter(muted));
    EXPECT_EQ(read<std::uint32_t>(*hw, speakers, sel::mute, ca::scope::output), 0u);
}

// Our connection's permissions on an object taken away and given back without the right to write.
class PipeWireRefusals : public PipeWireTest {
protected:
    // While the permissions are gone the object disappears for our connection, and it comes back
    // when they are given again. Callers therefore have to look it up afresh and wait for it. In
    // 0500 the bit for writing, 0200, is the one left out.
    void readOnly(std::uint32_t object) {
        setOurPermissions(object, {"0", "0500"});
    } // none, then read and execute
};

// Writes the daemon would refuse fail at once, with the status for a refusal, and change nothing.
TEST_F(PipeWireRefusals, aVolumeOrMuteOfASinkWeMayNotWriteFails) {
    readOnly(daemon->nodeID("Speakers"));
    const ca::PropertyAddress volume{sel::volumeScalar, ca::scope::output, ca::mainElement};
    const ca::PropertyAddress mute{sel::mute, ca::scope::output, ca::mainElement};
    // The sink is looked up on every try because it goes and returns as the permissions change.
    // The property is checked before the write, so that the status compared is that of a write to
    // a control which exists.
    ASSERT_TRUE(eventually([&] {
        const ca::AudioObjectID speakers = deviceByUID(*hw, "Speakers");
        return speakers != ca::noObject && hw->hasProperty(speakers, volume) &&
               hw->setPropertyData(speakers, volume, 0.5f) == ca::status::permissionDenied;
    })) << "the write was answered "
        << hw->setPropertyData(deviceByUID(*hw, "Speakers"), volume, 0.5f);
    const ca::AudioObjectID speakers = deviceByUID(*hw, "Speakers");
    EXPECT_EQ(hw->setPropertyData(speakers, mute, std::uint32_t(1)), ca::status::permissionDenied);
    // That nothing happens cannot be polled for. The pause gives a write that did get through time
    // to show up in the checks below.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string props =
        daemon->run({"pw-cli", "enum-params", std::to_string(daemon->nodeID("Speakers")), "Props"});
    // 0.125 is the cube of the refused 0.5, so finding it in the node would mean that the write
    // had arrived.
    EXPECT_EQ(props.find("Float 0.125"), std::string::npos) << props;
    // The backend must not keep the refused values either: it still reports full volume and no
    // mute.
    EXPECT_NEAR(read<float>(*hw, speakers, sel::volumeScalar, ca::scope::output).value_or(-1), 1.0f, 1e-4);
    EXPECT_EQ(read<std::uint32_t>(*hw, speakers, sel::mute, ca::scope::output), 0u);
}

TEST_F(PipeWireRefusals, theDefaultOutputFailsWhereWeMayNotWriteTheDefaultMetadata) {
    // The default device is kept in the metadata object named "default", so that object, and not
    // the sink, is the one made read only.
    const std::uint32_t metadata = globalID("Metadata", "metadata.name", "default");
    ASSERT_NE(metadata, 0u);
    readOnly(metadata);
    ASSERT_TRUE(eventually([&] {
        return hw->setPropertyData(ca::systemObject, {sel::defaultOutputDevice},
                                   std::uint32_t(deviceByUID(*hw, "Headphones"))) ==
               ca::status::permissionDenied;
    }));
    // As with the volume, a pause is the only way to see that no late change arrives, in the
    // daemon or in the backend.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(daemon->defaultMetadata("default.configured.audio.sink").find("Headphones"), std::string::npos);
    EXPECT_EQ(read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice),
              deviceByUID(*hw, "Speakers"));
}

TEST_F(PipeWireDevices, aPlayingApplicationIsAProcessOnItsDeviceUntilItEnds) {
    // Attached before the player starts, so its arrival is sure to be counted.
    CountingListener processes(*hw, ca::systemObject, {sel::processObjects});
    const pid_t player = daemon->playTone(440, 0.1, 20, "player");
    ASSERT_TRUE(eventually([&] { return processOfPID(*hw, player) != ca::noObject; }));
    EXPECT_TRUE(processes.calledAfter(0));
    const ca::AudioObjectID process = processOfPID(*hw, player);
    const auto listed = read<ca::ObjectList>(*hw, ca::systemObject, sel::processObjects).value_or(ca::ObjectList{});
    EXPECT_NE(std::find(listed.begin(), listed.end(), process), listed.end());
    EXPECT_EQ(read<std::int32_t>(*hw, process, sel::processPID), player);
    // A process can be listed before its stream runs, so the running state has a wait of its own.
    // Playing must not count as input, which is checked next.
    ASSERT_TRUE(eventually([&] { return read<std::uint32_t>(*hw, process, sel::processIsRunningOutput) == 1u; }));
    EXPECT_EQ(read<std::uint32_t>(*hw, process, sel::processIsRunningInput), 0u);
    // The whole list is compared: the player is on the speakers and on no other device.
    EXPECT_EQ(read<ca::ObjectList>(*hw, process, sel::processDevices, ca::scope::output),
              ca::ObjectList{deviceByUID(*hw, "Speakers")});
    EXPECT_NE(processOfPID(*hw, hw->ownPID()), ca::noObject) << "our own process object is always there";

    const int before = processes.count();
    daemon->stopPlayer(player);
    ASSERT_TRUE(processes.calledAfter(before));
    EXPECT_TRUE(eventually([&] { return processOfPID(*hw, player) == ca::noObject; }));
    // The ID of the ended process is tried once more, since it must go dead along with the list
    // entry.
    EXPECT_FALSE(hw->hasProperty(process, {sel::processPID}));
}

/// A backend whose identity sink keeps what it is told.
class IdentityRecorder {
public:
    // The sink captures this recorder, so the recorder has to outlive the backend; the tests
    // declare it first for that reason. The hook runs before the lock is taken, so a slow hook
    // does not hold up last().
    std::shared_ptr<ca::AudioHardware> connect(std::function<void()> during = {}) {
        return pipewire::makePipeWireHardware({}, 2.0, [this, during](const pipewire::StreamIdentity& s) {
            if (during) during();
            std::lock_guard lock(mutex_);
            told_.push_back(s);
        });
    }
    /// The names last told for that pid.
    std::optional<pipewire::StreamIdentity> last(std::int32_t pid) {
        std::lock_guard lock(mutex_);
        // Searched from the newest entry back, because a pid can be told more than once and the
        // latest names count.
        for (auto it = told_.rbegin(); it != told_.rend(); ++it)
            if (it->pid == pid) return *it;
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::vector<pipewire::StreamIdentity> told_;
};

// The sink reads files (the process's, the desktop entries'): the engine's reads meanwhile answer.
TEST_F(PipeWireDevices, theIdentitySinkIsCalledWhileTheBackendAnswersReads) {
    // Empty until the factory has returned: the sink may be called before there is a backend
    // pointer to read through, and such calls do nothing.
    std::atomic<ca::AudioHardware*> backend{nullptr};
    std::atomic<int> answered{0}, waited{0};
    std::mutex mutex;
    std::vector<std::future<ca::OSStatus>> reads;
    IdentityRecorder recorder;
    // Declared after everything the hook captures by reference, so the backend is destroyed before
    // any of it.
    auto named = recorder.connect([&] {
        ca::AudioHardware* b = backend.load();
        if (!b) return;
        // The read runs on a thread of its own while the sink is still busy. Made directly from
        // the sink, a read that had to wait for it would hang the test instead of failing it.
        auto read = std::async(std::launch::async, [b] {
            ca::PropertyValue v;
            return b->getPropertyData(ca::systemObject, {sel::processObjects}, v);
        });
        // One second is the limit for a read to count as answered. A read held back until the sink
        // returns is counted as waited, and the sink goes on.
        ++(read.wait_for(std::chrono::seconds(1)) == std::future_status::ready ? answered : waited);
        std::lock_guard lock(mutex);
        // The destructor of a future from std::async waits for its task. Letting it go here would
        // block the sink on a read that may itself be waiting for the sink, so the futures are
        // kept until the end.
        reads.push_back(std::move(read));
    });
    ASSERT_TRUE(named);
    backend = named.get();
    const pid_t player = daemon->playTone(440, 0.1, 20, "player");
    EXPECT_TRUE(eventually([&] { return recorder.last(player).has_value(); }));
    // Without at least one answered read, the zero expected next would prove nothing.
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(waited.load(), 0) << "a read waited for the sink";
    // Cleared first so that later sink calls start no more reads; those already begun are then
    // collected and must have succeeded.
    backend = nullptr;
    std::lock_guard lock(mutex);
    for (auto& r : reads)
        EXPECT_EQ(r.get(), ca::status::ok);
}

// PipeWire's own program connecting for its clients (as its PulseAudio bridge does) is taken at
// their word: its streams are the process it names.
TEST_F(PipeWireDevices, aStreamOfPipeWiresOwnProgramIsTheProcessItNames) {
    // A program that never connects to PipeWire itself, so its pid can become a process only
    // through what the bridge claims.
    const pid_t named = daemon->startProgram({"sleep", "60"});
    const std::string conf = ::testing::TempDir() + "bridge" + std::to_string(named) + ".conf";
    // With core.daemon off the second pipewire process is a client of the private daemon, and
    // application.process.id is the pid it claims to act for. The loopback module gives it streams
    // to be attributed.
    std::ofstream(conf) << "context.properties = { core.daemon = false application.process.id = " << named
                        << " }\n"
                           "context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert"
                           " support.* = support/libspa-support }\n"
                           "context.modules = [ { name = libpipewire-module-protocol-native }"
                           " { name = libpipewire-module-client-node } { name = libpipewire-module-adapter }"
                           " { name = libpipewire-module-loopback args = { node.name = \"bridged\" } } ]\n";
    const pid_t bridge = daemon->startProgram({"pipewire", "-c", conf});
    EXPECT_TRUE(eventually([&] { return processOfPID(*hw, named) != ca::noObject; }))
        << daemon->run({"pw-cli", "ls", "Client"});
    // Checked once the named process has appeared, when the streams have already been attributed:
    // they must not count for the bridge's own pid as well.
    EXPECT_EQ(processOfPID(*hw, bridge), ca::noObject);
    std::remove(conf.c_str());
}

// A stream's own application.id names it (its desktop entry, its rules) over its client's.
struct ApplicationIDCase {
    const char* name;
    const char* stream;
    const char* client;
    const char* expected;
};

// GoogleTest finds this by its name and prints the case with it, instead of dumping the bytes of
// the struct.
void PrintTo(const ApplicationIDCase& c, std::ostream* os) {
    *os << c.name;
}

class PipeWireApplicationIDs : public PipeWireTest,
                               public ::testing::WithParamInterface<ApplicationIDCase> {};

// Two backends watch the same daemon here: the fixture's answers the property read, and the
// recorder's reports what its identity sink is told. Both have to arrive at the same name.
TEST_P(PipeWireApplicationIDs, aProcessIsNamedByItsStreamsApplicationIDElseByItsClients) {
    const ApplicationIDCase& c = GetParam();
    IdentityRecorder recorder;
    auto named = recorder.connect();
    ASSERT_TRUE(named);
    PipeWireDaemon::Tone tone;
    // With no text in the case the property is left out altogether, so the fallback is tested
    // against a missing ID and not an empty one.
    if (*c.stream) tone.streamProps = std::string("application.id = \"") + c.stream + "\"";
    if (*c.client) tone.clientProps = std::string("application.id = \"") + c.client + "\"";
    const pid_t player = daemon->playTone(440, 0.1, 20, "player", tone);
    ASSERT_TRUE(daemon->waitForRunningStream("player", 5));
    EXPECT_TRUE(eventually([&] {
        return read<std::string>(*hw, processOfPID(*hw, player), sel::processBundleID) == c.expected;
    })) << read<std::string>(*hw, processOfPID(*hw, player), sel::processBundleID).value_or("none");
    // An identity may be told before the deciding property is known, so the latest one is polled
    // until it matches.
    EXPECT_TRUE(eventually([&] {
        const auto told = recorder.last(player);
        return told && told->applicationID == c.expected;
    })) << recorder.last(player).value_or(pipewire::StreamIdentity{}).applicationID;
}

INSTANTIATE_TEST_SUITE_P(Named, PipeWireApplicationIDs,
                         ::testing::Values(ApplicationIDCase{"byTheStreamOverItsClient", "org.example.Stream",
                                                             "org.example.Client", "org.example.Stream"},
                                           ApplicationIDCase{"byTheStreamAlone", "org.example.Stream", "",
                                                             "org.example.Stream"},
                                           ApplicationIDCase{"byTheClientWhenTheStreamNamesNone", "",
                                                             "org.example.Client", "org.example.Client"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first check shows that the probe can succeed at all, which gives the refusals after the stop
// their meaning. With no daemon the factory returns null, so callers have to test its result.
TEST_F(PipeWireDevices, theProbeAndTheFactoryFindADaemonOnlyWhileOneRuns) {
    EXPECT_TRUE(pipewire::pipeWireDaemonAnswers());
    daemon->stop();
    EXPECT_FALSE(pipewire::pipeWireDaemonAnswers(0.5));
    EXPECT_EQ(pipewire::makePipeWireHardware({}, 0.5), nullptr);
}

// The rate applies to the whole graph, while the channel count is that of the speakers alone.
struct GraphShape {
    double rate;
    std::uint32_t speakerChannels;
};

class PipeWireGraphShapes : public PipeWireTest, public ::testing::WithParamInterface<GraphShape> {
protected:
    // Replaces the fixture's own SetUp and does not call it, so the daemon starts once, already in
    // the shape of the parameter.
    void SetUp() override { startWith({GetParam().rate, 1024, GetParam().speakerChannels}); }
};

TEST_P(PipeWireGraphShapes, theDevicesAndTheirTapsTakeTheGraphsRateAndChannels) {
    const GraphShape shape = GetParam();
    const ca::AudioObjectID speakers = deviceByUID(*hw, "Speakers");
    ASSERT_TRUE(eventually([&] {
        return read<ca::StreamConfiguration>(*hw, speakers, sel::streamConfiguration, ca::scope::output) ==
               ca::StreamConfiguration{{shape.speakerChannels}};
    }));
    EXPECT_EQ(read<double>(*hw, speakers, sel::nominalSampleRate), shape.rate);
    // The stereo pair stays 1 and 2 however many channels the sink has, eight included.
    EXPECT_EQ(read<ca::ChannelPair>(*hw, speakers, sel::preferredChannelsForStereo), (ca::ChannelPair{1, 2}));
    ca::AudioObjectID bound = ca::noObject, mixdown = ca::noObject;
    // A tap bound to a device takes that device's channels, whereas the global mixdown is always
    // stereo. For the 96000 Hz case with 8 channels, the first tap has 8 and the second 2, both at
    // 96000 Hz.
    ASSERT_EQ(hw->createProcessTap(ca::TapDescription::excludingOnDevice({}, "Speakers", 0), bound), ca::status::ok);
    ASSERT_EQ(hw->createProcessTap(ca::TapDescription::stereoGlobalExcluding({}), mixdown), ca::status::ok);
    EXPECT_EQ(read<ca::StreamDescription>(*hw, bound, sel::tapFormat),
              ca::makeStreamDescription(ca::SampleEncoding::float32, shape.rate, shape.speakerChannels));
    EXPECT_EQ(read<ca::StreamDescription>(*hw, mixdown, sel::tapFormat),
              ca::makeStreamDescription(ca::SampleEncoding::float32, shape.rate, 2));
    EXPECT_EQ(hw->destroyProcessTap(bound), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(mixdown), ca::status::ok);
}

// The second shape differs from the first only in its rate; the third changes the channels too,
// and is the one where the two kinds of tap have different widths.
INSTANTIATE_TEST_SUITE_P(Shapes, PipeWireGraphShapes,
                         ::testing::Values(GraphShape{48000, 2}, GraphShape{44100, 2}, GraphShape{96000, 8}),
                         [](const auto& info) {
                             // The cast drops the decimals std::to_string would add to a double,
                             // since a test name may not contain a dot. The first case becomes
                             // "48000Hz2ch".
                             return std::to_string(long(info.param.rate)) + "Hz" +
                                    std::to_string(info.param.speakerChannels) + "ch";
                         });

} // namespace
} // namespace tavrix::test
