// Process taps and aggregates on a real graph: a played tone heard by the procedure, its output on
// the speakers' monitor, the direct path muted while it runs and restored when it goes, also
// when the program that owned it is killed; and the daemon's restart.
#include "PipeWireTestSupport.hpp"

#include "Platform/RealtimeAnnotations.hpp"
#include "TestSupport/TestPaths.hpp"

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <numbers>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrix::test {
namespace {

namespace sel = ca::selector;

constexpr double toneHz = 1000;
constexpr double toneAmplitude0 = 0.2;


/// What the procedure heard, and the gain it plays its first tap's input with.
struct Ears {
    std::atomic<float> peak{0};
    std::atomic<int> calls{0};
    float gain = 0.5f;
};

ca::OSStatus playTapWithGain(ca::AudioObjectID, const ca::AudioTimeStamp*, const ca::AudioBufferList* in,
                             const ca::AudioTimeStamp*, ca::AudioBufferList* out, const ca::AudioTimeStamp*,
                             void* client) TAVRIX_NONBLOCKING {
    auto* ears = static_cast<Ears*>(client);
    ears->calls.fetch_add(1, std::memory_order_relaxed);
    float peak = ears->peak.load(std::memory_order_relaxed);
    const ca::AudioBuffer* tap = in->numberBuffers > 0 ? &in->buffers[in->numberBuffers - 1] : nullptr;
    for (std::uint32_t b = 0; b < out->numberBuffers; ++b) {
        auto* o = static_cast<float*>(out->buffers[b].data);
        const std::uint32_t n = out->buffers[b].dataByteSize / sizeof(float);
        const std::uint32_t m = tap ? tap->dataByteSize / sizeof(float) : 0;
        for (std::uint32_t i = 0; i < n; ++i) o[i] = i < m ? ears->gain * static_cast<const float*>(tap->data)[i] : 0.0f;
    }
    if (tap)
        for (std::uint32_t i = 0; i < tap->dataByteSize / sizeof(float); ++i) {
            const float x = static_cast<const float*>(tap->data)[i];
            peak = x > peak ? x : peak;
        }
    ears->peak.store(peak, std::memory_order_relaxed);
    return ca::status::ok;
}

/// A tone of its own on the first channel of every output buffer, silence on the others.
struct LeftTone {
    double phase = 0;
    double step = 0;
};

ca::OSStatus playLeftTone(ca::AudioObjectID, const ca::AudioTimeStamp*, const ca::AudioBufferList*,
                          const ca::AudioTimeStamp*, ca::AudioBufferList* out, const ca::AudioTimeStamp*,
                          void* client) TAVRIX_NONBLOCKING {
    auto* tone = static_cast<LeftTone*>(client);
    double phase = tone->phase;
    for (std::uint32_t b = 0; b < out->numberBuffers; ++b) {
        auto* o = static_cast<float*>(out->buffers[b].data);
        const std::uint32_t channels = out->buffers[b].numberChannels ? out->buffers[b].numberChannels : 1;
        const std::uint32_t frames = out->buffers[b].dataByteSize / sizeof(float) / channels;
        phase = tone->phase;
        for (std::uint32_t f = 0; f < frames; ++f, phase += tone->step)
            for (std::uint32_t c = 0; c < channels; ++c) o[f * channels + c] = c == 0 ? float(0.2 * std::sin(phase)) : 0.0f;
    }
    tone->phase = std::fmod(phase, 2 * std::numbers::pi);
    return ca::status::ok;
}

ca::Dictionary aggregateDescription(const std::string& tapUID, const std::string& subDevice, bool autoStart) {
    ca::Dictionary d{{"name", "Tavrix Test"}, {"uid", "com.tavrix.test." + ca::newUUIDString()}, {"private", true},
                     {"stacked", false}, {"tapautostart", autoStart},
                     {"taps", ca::Dictionary::array({ca::Dictionary{{"uid", tapUID}, {"drift", false}}})}};
    if (!subDevice.empty()) {
        d["master"] = subDevice;
        d["clock"] = subDevice;
        d["subdevices"] = ca::Dictionary::array({ca::Dictionary{{"uid", subDevice}}});
    }
    return d;
}

class PipeWireTaps : public PipeWireTest {
protected:
    /// The 1 kHz level the speakers' monitor records now.
    double speakersLevel() {
        const auto frames = daemon->recordMonitor("Speakers", 0.6);
        return toneAmplitude(frames, 2, 0, daemon->rate(), toneHz, std::size_t(0.2 * daemon->rate()));
    }
    bool speakersLevelBecomes(double expected, double seconds = 5) {
        return eventually([&] { return std::fabs(speakersLevel() - expected) < 0.012; }, seconds);
    }
    /// The level of a tone of `hz` that a sink's monitor records now.
    double level(const std::string& sink, double hz) {
        const auto frames = daemon->recordMonitor(sink, 0.6);
        return toneAmplitude(frames, 2, 0, daemon->rate(), hz, std::size_t(0.2 * daemon->rate()));
    }
    bool levelBecomes(const std::string& sink, double hz, double expected) {
        return eventually([&] { return std::fabs(level(sink, hz) - expected) < 0.012; });
    }
    pid_t startPlayer() {
        const pid_t player = daemon->playTone(toneHz, toneAmplitude0, 60, "player");
        EXPECT_TRUE(daemon->waitForRunningStream("player", 5));
        EXPECT_TRUE(eventually([&] { return processOfPID(*hw, player) != ca::noObject; }));
        return player;
    }
    /// No stream's target in the "default" metadata names one of our nodes.
    bool noTargetsLeft() {
        return daemon->run({"pw-metadata", "-n", "default"}).find("key:'target.object' value:'tavrix.") == std::string::npos;
    }

    struct Running {
        ca::AudioObjectID tap = ca::noObject, aggregate = ca::noObject;
        ca::IOProcID proc = 0;
    };
    Running start(ca::TapDescription d, const std::string& subDevice, Ears& ears, bool autoStart = false) {
        Running r;
        EXPECT_EQ(hw->createProcessTap(d, r.tap), ca::status::ok);
        const auto uid = read<std::string>(*hw, r.tap, sel::tapUID).value_or("");
        EXPECT_EQ(uid, d.uuid);
        EXPECT_EQ(hw->createAggregateDevice(aggregateDescription(uid, subDevice, autoStart), r.aggregate), ca::status::ok);
        EXPECT_EQ(hw->createIOProcID(r.aggregate, playTapWithGain, &ears, r.proc), ca::status::ok);
        EXPECT_EQ(hw->startDevice(r.aggregate, r.proc), ca::status::ok);
        return r;
    }
};

TEST_F(PipeWireTaps, aMutedTapPlaysTheApplicationOnlyThroughTheProcedureUntilTheAggregateGoes) {
    const pid_t player = startPlayer();
    ASSERT_TRUE(speakersLevelBecomes(toneAmplitude0));
    ca::TapDescription d = ca::TapDescription::processesOnDevice({processOfPID(*hw, player)}, "Speakers", 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    EXPECT_EQ(read<ca::StreamConfiguration>(*hw, r.aggregate, sel::streamConfiguration, ca::scope::input),
              (ca::StreamConfiguration{{2}}));
    EXPECT_EQ(read<ca::StreamConfiguration>(*hw, r.aggregate, sel::streamConfiguration, ca::scope::output),
              (ca::StreamConfiguration{{2}}));
    EXPECT_EQ(read<std::uint32_t>(*hw, r.aggregate, sel::deviceIsRunning), 1u);

    ASSERT_TRUE(eventually([&] { return ears.peak.load() > 0.9 * toneAmplitude0; })) << "the procedure hears the tone";
    // Half the tone and not one and a half: the direct path is muted.
    EXPECT_TRUE(speakersLevelBecomes(ears.gain * toneAmplitude0)) << speakersLevel();
    EXPECT_EQ(read<ca::ObjectList>(*hw, processOfPID(*hw, player), sel::processDevices, ca::scope::output),
              ca::ObjectList{deviceByUID(*hw, "Speakers")});

    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
    const int calls = ears.calls.load();
    EXPECT_EQ(hw->destroyIOProcID(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(r.aggregate), ca::status::ok);
    EXPECT_EQ(ears.calls.load(), calls) << "no call after the stop returned";
    EXPECT_TRUE(speakersLevelBecomes(toneAmplitude0, 2)) << speakersLevel();
    EXPECT_TRUE(noTargetsLeft());
    EXPECT_EQ(hw->destroyProcessTap(r.tap), ca::status::ok);
}

TEST_F(PipeWireTaps, theSinkThatHoldsMutedApplicationsIsNeverTheDefaultOutputAmongSinksWithoutPriorities) {
    startWith({.sinkPriorities = false});
    const auto defaultUID = [&] {
        return read<std::string>(*hw, read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice).value_or(0),
                                 sel::deviceUID)
            .value_or("");
    };
    ASSERT_TRUE(eventually([&] { return !defaultUID().empty(); }));
    const std::string before = defaultUID();
    const pid_t player = startPlayer();
    ca::TapDescription d = ca::TapDescription::processesOnDevice({processOfPID(*hw, player)}, before, 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, before, ears);
    ASSERT_TRUE(eventually([&] { return ears.peak.load() > 0.9 * toneAmplitude0; }));
    // The session manager picks again as the held application moves; give it the time to.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(daemon->defaultMetadata("default.audio.sink").find("tavrix."), std::string::npos);
        EXPECT_EQ(defaultUID(), before);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
}

TEST_F(PipeWireTaps, aCleanQuitWhileMutingPutsTheApplicationBackOnItsSink) {
    const pid_t player = startPlayer();
    ca::TapDescription d = ca::TapDescription::stereoMixdown({processOfPID(*hw, player)});
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    ears.gain = 0;
    start(d, "Speakers", ears);
    ASSERT_TRUE(speakersLevelBecomes(0)) << speakersLevel();
    hw.reset();
    EXPECT_TRUE(noTargetsLeft()) << "what the backend set goes with it";
    EXPECT_TRUE(speakersLevelBecomes(toneAmplitude0, 1.5)) << speakersLevel();
}

TEST_F(PipeWireTaps, anUnmutedAutoStartingTapIdlesUntilTheApplicationPlaysThenHearsItBesideTheDirectPath) {
    ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding({});
    d.muteBehavior = ca::TapMuteBehavior::unmuted;
    Ears ears;
    ca::AudioObjectID tap = ca::noObject, aggregate = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(d, tap), ca::status::ok);
    ASSERT_EQ(hw->createAggregateDevice(aggregateDescription(d.uuid, "", true), aggregate), ca::status::ok);
    CountingListener running(*hw, aggregate, {sel::deviceIsRunning});
    ca::IOProcID proc = 0;
    ASSERT_EQ(hw->createIOProcID(aggregate, playTapWithGain, &ears, proc), ca::status::ok);
    ASSERT_EQ(hw->startDevice(aggregate, proc), ca::status::ok);
    EXPECT_EQ(read<std::uint32_t>(*hw, aggregate, sel::deviceIsRunning), 0u) << "idle while nothing plays";

    startPlayer();
    ASSERT_TRUE(running.calledAfter(0));
    EXPECT_EQ(read<std::uint32_t>(*hw, aggregate, sel::deviceIsRunning), 1u);
    ASSERT_TRUE(eventually([&] { return ears.peak.load() > 0.9 * toneAmplitude0; }));
    EXPECT_TRUE(speakersLevelBecomes(toneAmplitude0)) << "the meter's tap leaves the application where it plays";

    // Rewritten in place as a muted tap, it takes the application off the speakers, and this
    // aggregate plays nowhere.
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    ASSERT_EQ(hw->setPropertyData(tap, {sel::tapDescription}, d), ca::status::ok);
    EXPECT_TRUE(speakersLevelBecomes(0)) << speakersLevel();
    EXPECT_EQ(hw->stopDevice(aggregate, proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(aggregate), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(tap), ca::status::ok);
}

TEST_F(PipeWireTaps, theApplicationsPlayOnTheirSinkAgainWhenTheProgramThatMutedThemIsKilled) {
    startPlayer();
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t owner = fork();
    if (owner == 0) {
        dup2(fds[1], 1);
        execl(testpaths::pipeWireTapOwnerProgram, testpaths::pipeWireTapOwnerProgram, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char ready[6] = {};
    const bool said = ::read(fds[0], ready, 5) == 5;
    close(fds[0]);
    ASSERT_TRUE(said) << "the tap owner did not start";
    EXPECT_TRUE(speakersLevelBecomes(0, 5)) << speakersLevel();
    EXPECT_FALSE(noTargetsLeft()) << "the owner moved the stream through the metadata";

    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    EXPECT_TRUE(speakersLevelBecomes(toneAmplitude0, 1.5)) << speakersLevel();
    // The killed owner's targets stay behind; the next backend to start clears them.
    auto next = pipewire::makePipeWireHardware();
    ASSERT_TRUE(next);
    EXPECT_TRUE(eventually([&] { return noTargetsLeft(); }, 2));
}

TEST_F(PipeWireTaps, noCallWaitsForADaemonThatStoppedAnswering) {
    const pid_t player = startPlayer();
    const ca::AudioObjectID speakers = deviceByUID(*hw, "Speakers");
    const ca::AudioObjectID process = processOfPID(*hw, player);
    const pid_t pipewire = daemon->daemonPID();
    ASSERT_GT(pipewire, 0);
    ASSERT_EQ(kill(pipewire, SIGSTOP), 0);
    Ears ears;
    auto calls = std::async(std::launch::async, [&] {
        ca::TapDescription d = ca::TapDescription::processesOnDevice({process}, "Speakers", 0);
        d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
        const Running r = start(d, "Speakers", ears);
        bool ok = read<std::string>(*hw, speakers, sel::deviceUID) == "Speakers";
        ok = ok && hw->setPropertyData(speakers, {sel::volumeScalar, ca::scope::output}, 0.5f) == ca::status::ok;
        ok = ok && hw->stopDevice(r.aggregate, r.proc) == ca::status::ok;
        ok = ok && hw->destroyAggregateDevice(r.aggregate) == ca::status::ok;
        return ok && hw->destroyProcessTap(r.tap) == ca::status::ok;
    });
    const bool returned = calls.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    kill(pipewire, SIGCONT);
    ASSERT_TRUE(returned) << "a call waited for the stopped daemon";
    EXPECT_TRUE(calls.get());
}

TEST_F(PipeWireTaps, aRestartOfTheDaemonCallsTheServiceRestartListenersWithNewIDs) {
    const ca::AudioObjectID speakers = deviceByUID(*hw, "Speakers");
    CountingListener restarted(*hw, ca::systemObject, {sel::serviceRestarted});
    ASSERT_EQ(restarted.status(), ca::status::ok);
    ca::AudioObjectID tap = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(ca::TapDescription::stereoGlobalExcluding({}), tap), ca::status::ok);
    ASSERT_TRUE(daemon->restart()) << daemon->error();
    ASSERT_TRUE(restarted.calledAfter(0, 10));
    ASSERT_TRUE(eventually([&] { return deviceByUID(*hw, "Speakers") != ca::noObject; }));
    EXPECT_NE(deviceByUID(*hw, "Speakers"), speakers);
    EXPECT_FALSE(hw->hasProperty(speakers, {sel::deviceUID}));
    EXPECT_FALSE(hw->hasProperty(tap, {sel::tapUID})) << "the daemon's restart takes our taps along";
    // The session manager brings the defaults back a moment after the daemon answers.
    EXPECT_TRUE(eventually([&] {
        return read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice) == deviceByUID(*hw, "Speakers");
    })) << daemon->run({"pw-cli", "ls", "Metadata"}) << daemon->run({"pw-metadata", "-n", "default"});
}

// Left stays left from the procedure to the sink's monitor.
TEST_F(PipeWireTaps, theProceduresLeftChannelPlaysOnTheSpeakersLeftChannel) {
    const pid_t player = startPlayer();
    ca::TapDescription d = ca::TapDescription::processesOnDevice({processOfPID(*hw, player)}, "Speakers", 0);
    ca::AudioObjectID tap = ca::noObject, aggregate = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(d, tap), ca::status::ok);
    ASSERT_EQ(hw->createAggregateDevice(aggregateDescription(d.uuid, "Speakers", false), aggregate), ca::status::ok);
    constexpr double leftHz = 440;
    LeftTone tone;
    tone.step = 2 * std::numbers::pi * leftHz / daemon->rate();
    ca::IOProcID proc = 0;
    ASSERT_EQ(hw->createIOProcID(aggregate, playLeftTone, &tone, proc), ca::status::ok);
    ASSERT_EQ(hw->startDevice(aggregate, proc), ca::status::ok);
    const auto level = [&](std::uint32_t channel) {
        const auto frames = daemon->recordMonitor("Speakers", 0.6);
        return toneAmplitude(frames, 2, channel, daemon->rate(), leftHz, std::size_t(0.2 * daemon->rate()));
    };
    EXPECT_TRUE(eventually([&] { return std::fabs(level(0) - 0.2) < 0.012; }, 5)) << level(0);
    EXPECT_LT(level(1), 0.002);
    EXPECT_EQ(hw->stopDevice(aggregate, proc), ca::status::ok);
    EXPECT_EQ(hw->destroyIOProcID(aggregate, proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(aggregate), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(tap), ca::status::ok);
}

// Made again while it plays, a muted aggregate's application is never heard unprocessed: it stays
// held through the gap rather than going back to its sink for a moment.
TEST_F(PipeWireTaps, aMutedApplicationIsNeverHeardDirectWhileItsAggregateIsMadeAgain) {
    const pid_t player = startPlayer();
    ca::TapDescription d = ca::TapDescription::stereoMixdown({processOfPID(*hw, player)});
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears first;
    const Running r = start(d, "Speakers", first);
    ASSERT_TRUE(speakersLevelBecomes(first.gain * toneAmplitude0)) << speakersLevel();
    auto recording = std::async(std::launch::async, [&] { return daemon->recordMonitor("Speakers", 2.0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyIOProcID(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(r.aggregate), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(r.tap), ca::status::ok);
    ca::TapDescription again = ca::TapDescription::stereoMixdown({processOfPID(*hw, player)});
    again.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears second;
    const Running s = start(again, "Speakers", second);
    const std::vector<float> frames = recording.get();
    float peak = 0;
    for (float x : frames) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(frames.size(), 0u);
    EXPECT_LT(peak, 0.6 * toneAmplitude0) << "the tone was heard at " << peak << " of " << toneAmplitude0;
    EXPECT_TRUE(speakersLevelBecomes(second.gain * toneAmplitude0)) << speakersLevel();
    EXPECT_EQ(hw->stopDevice(s.aggregate, s.proc), ca::status::ok);
}

// Processing the speakers as the program does (a muted tap of the speakers' streams, played back
// at half), a stream sent to the headphones, by itself or through the metadata, stays there.
struct ChosenSinkCase {
    const char* name;
    bool ownTarget; // else moved by the metadata once it played on the speakers
};

void PrintTo(const ChosenSinkCase& c, std::ostream* os) {
    *os << c.name;
}

class PipeWireChosenSink : public PipeWireTaps, public ::testing::WithParamInterface<ChosenSinkCase> {};

TEST_P(PipeWireChosenSink, aStreamSentToAnotherSinkIsThatSinksAndIsNeverMovedToTheProcessedOne) {
    const ChosenSinkCase& c = GetParam();
    constexpr double chosenHz = 1500;
    startPlayer();
    ca::TapDescription d = ca::TapDescription::excludingOnDevice({}, "Speakers", 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    ASSERT_TRUE(speakersLevelBecomes(ears.gain * toneAmplitude0))
        << "the speakers are processed: " << speakersLevel();

    const pid_t chosen =
        daemon->playTone(chosenHz, toneAmplitude0, 60, "chosen", c.ownTarget ? "Headphones" : "");
    ASSERT_TRUE(daemon->waitForRunningStream("chosen", 5));
    if (!c.ownTarget) {
        ASSERT_TRUE(levelBecomes("Speakers", chosenHz, ears.gain * toneAmplitude0))
            << "first processed on the speakers";
        daemon->run({"pw-metadata", std::to_string(daemon->nodeID("chosen")), "target.object", "Headphones",
                     "Spa:Id"});
    }
    EXPECT_TRUE(levelBecomes("Headphones", chosenHz, toneAmplitude0)) << level("Headphones", chosenHz);
    // Still there a while later: nothing puts it back on the speakers.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NEAR(level("Headphones", chosenHz), toneAmplitude0, 0.012);
    EXPECT_LT(level("Speakers", chosenHz), 0.005);
    EXPECT_NEAR(speakersLevel(), ears.gain * toneAmplitude0, 0.012)
        << "the speakers' own stream stays processed";
    EXPECT_EQ(read<ca::ObjectList>(*hw, processOfPID(*hw, chosen), sel::processDevices, ca::scope::output),
              ca::ObjectList{deviceByUID(*hw, "Headphones")});
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
}

INSTANTIATE_TEST_SUITE_P(Sent, PipeWireChosenSink,
                         ::testing::Values(ChosenSinkCase{"byItsOwnTarget", true},
                                           ChosenSinkCase{"byTheMetadata", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moved onto the processed speakers by the user, a stream that asked for the headphones is
// processed there, and plays there again when the processing ends.
TEST_F(PipeWireTaps, aStreamMovedOntoTheProcessedSinkIsProcessedThereAndStaysThereAfter) {
    constexpr double movedHz = 1500;
    daemon->playTone(movedHz, toneAmplitude0, 60, "moved", "Headphones");
    ASSERT_TRUE(daemon->waitForRunningStream("moved", 5));
    const std::string node = std::to_string(daemon->nodeID("moved"));
    daemon->run({"pw-metadata", node, "target.object", "Speakers", "Spa:Id"});
    ASSERT_TRUE(levelBecomes("Speakers", movedHz, toneAmplitude0)) << "the user's move";
    ca::TapDescription d = ca::TapDescription::excludingOnDevice({}, "Speakers", 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    EXPECT_TRUE(levelBecomes("Speakers", movedHz, ears.gain * toneAmplitude0)) << level("Speakers", movedHz);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NEAR(level("Speakers", movedHz), ears.gain * toneAmplitude0, 0.012) << "held there, not sent back";
    EXPECT_LT(level("Headphones", movedHz), 0.005);

    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyIOProcID(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(r.aggregate), ca::status::ok);
    EXPECT_TRUE(levelBecomes("Speakers", movedHz, toneAmplitude0)) << level("Speakers", movedHz);
    EXPECT_LT(level("Headphones", movedHz), 0.005);
    EXPECT_NE(daemon->run({"pw-metadata", node, "target.object"}).find("value:'Speakers'"), std::string::npos)
        << "the user's target is put back";
}

// A mono application is processed like a stereo one: both of the speakers' channels hear it, also
// when its stream keeps its one channel (not remixed to the sink's).
struct StreamShape {
    const char* name;
    std::uint32_t channels;
    const char* props;
};

void PrintTo(const StreamShape& c, std::ostream* os) {
    *os << c.name;
}

class PipeWireStreamShapes : public PipeWireTaps, public ::testing::WithParamInterface<StreamShape> {};

TEST_P(PipeWireStreamShapes, anApplicationStreamIsHeardProcessedOnBothSpeakersAtTheToneLevel) {
    ca::TapDescription d = ca::TapDescription::excludingOnDevice({}, "Speakers", 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    PipeWireDaemon::Tone tone;
    tone.channels = GetParam().channels;
    tone.streamProps = GetParam().props;
    daemon->playTone(toneHz, toneAmplitude0, 60, "player", tone);
    ASSERT_TRUE(daemon->waitForRunningStream("player", 5));
    ASSERT_TRUE(eventually([&] { return ears.peak.load() > 0.9 * toneAmplitude0; }))
        << "the procedure hears it";
    const auto levels = [&] {
        const auto frames = daemon->recordMonitor("Speakers", 0.6);
        const auto skip = std::size_t(0.2 * daemon->rate());
        return std::pair{toneAmplitude(frames, 2, 0, daemon->rate(), toneHz, skip),
                         toneAmplitude(frames, 2, 1, daemon->rate(), toneHz, skip)};
    };
    const double expected = ears.gain * toneAmplitude0;
    std::pair<double, double> heard;
    const bool both = eventually([&] {
        heard = levels();
        return std::fabs(heard.first - expected) < 0.012 && std::fabs(heard.second - expected) < 0.012;
    });
    EXPECT_TRUE(both) << heard.first << " " << heard.second;
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
}

INSTANTIATE_TEST_SUITE_P(Streams, PipeWireStreamShapes,
                         ::testing::Values(StreamShape{"stereo", 2, ""}, StreamShape{"monoRemixed", 1, ""},
                                           StreamShape{"monoKeptMono", 1, "stream.dont-remix = true"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A client that claims another player's pid is a process of its own: the player's row, name and
// rule stay the player's.
TEST_F(PipeWireTaps, aClientClaimingAnotherPlayersPidLeavesThatPlayerAlone) {
    constexpr double impostorHz = 1500;
    std::mutex mutex;
    std::vector<pipewire::StreamIdentity> told;
    auto named = pipewire::makePipeWireHardware({}, 2.0, [&](const pipewire::StreamIdentity& s) {
        std::lock_guard lock(mutex);
        told.push_back(s);
    });
    ASSERT_TRUE(named);
    const pid_t player = startPlayer();
    const ca::AudioObjectID process = processOfPID(*hw, player);
    const auto bundleID = read<std::string>(*hw, process, sel::processBundleID);
    PipeWireDaemon::Tone claim;
    claim.clientProps =
        "application.process.id = " + std::to_string(player) + " application.id = \"org.example.Impostor\"";
    const pid_t impostor = daemon->playTone(impostorHz, toneAmplitude0, 60, "impostor", claim);
    ASSERT_TRUE(daemon->waitForRunningStream("impostor", 5));
    ASSERT_TRUE(eventually([&] { return processOfPID(*hw, impostor) != ca::noObject; }))
        << "the daemon's pid makes a process of its own";
    EXPECT_EQ(processOfPID(*hw, player), process);
    EXPECT_EQ(read<std::string>(*hw, process, sel::processBundleID), bundleID);
    EXPECT_EQ(read<std::string>(*hw, processOfPID(*hw, impostor), sel::processBundleID),
              "org.example.Impostor");
    {
        std::lock_guard lock(mutex);
        for (const auto& s : told) {
            if (s.applicationID == "org.example.Impostor") {
                EXPECT_EQ(s.pid, impostor);
            }
        }
        EXPECT_TRUE(std::any_of(told.begin(), told.end(),
                                [](const auto& s) { return s.applicationID == "org.example.Impostor"; }));
    }

    // The player's rule processes the player alone.
    ca::TapDescription d = ca::TapDescription::processesOnDevice({process}, "Speakers", 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    EXPECT_TRUE(speakersLevelBecomes(ears.gain * toneAmplitude0)) << speakersLevel();
    const auto frames = daemon->recordMonitor("Speakers", 0.6);
    EXPECT_NEAR(toneAmplitude(frames, 2, 0, daemon->rate(), impostorHz, std::size_t(0.2 * daemon->rate())),
                toneAmplitude0, 0.012)
        << "the impostor plays on, direct";
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
}

// The engine rebuilds an aggregate as an application starts (a rule's own tap splits off the
// standby's): the application, captured by the first aggregate for a moment, plays on through the
// second, whether each mutes it or listens beside its sink.
struct RebuildCase {
    const char* name;
    bool firstMutes, secondMutes;
    int afterMilliseconds;
};

void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }

class PipeWireTapRebuild : public PipeWireTaps, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(PipeWireTapRebuild, anApplicationThatStartsWhileItsAggregateIsRebuiltIsHeardThroughTheNewOne) {
    const RebuildCase& c = GetParam();
    const auto mute = [](bool m) { return m ? ca::TapMuteBehavior::mutedWhenTapped : ca::TapMuteBehavior::unmuted; };
    ca::TapDescription standby = ca::TapDescription::stereoGlobalExcluding({});
    standby.muteBehavior = mute(c.firstMutes);
    Ears first;
    const Running r = start(standby, "Speakers", first, true);
    const pid_t player = daemon->playTone(toneHz, toneAmplitude0, 60, "player");
    ASSERT_TRUE(daemon->waitForRunningStream("player", 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMilliseconds));
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyIOProcID(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(r.aggregate), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(r.tap), ca::status::ok);
    ASSERT_TRUE(eventually([&] { return processOfPID(*hw, player) != ca::noObject; }));
    ca::TapDescription own = ca::TapDescription::stereoMixdown({processOfPID(*hw, player)});
    own.muteBehavior = mute(c.secondMutes);
    Ears second;
    const Running s = start(own, "Speakers", second);
    const double expected = (c.secondMutes ? second.gain : 1 + second.gain) * toneAmplitude0;
    EXPECT_TRUE(speakersLevelBecomes(expected, 4)) << speakersLevel() << "; the first aggregate was called "
                                                   << first.calls.load() << " times";
    EXPECT_EQ(hw->stopDevice(s.aggregate, s.proc), ca::status::ok);
}

INSTANTIATE_TEST_SUITE_P(AfterTheApplicationStarts, PipeWireTapRebuild,
                         ::testing::Values(RebuildCase{"mutedThenMutedAtOnce", true, true, 0},
                                           RebuildCase{"mutedThenMutedAfter60ms", true, true, 60},
                                           RebuildCase{"mutedThenMutedAfter150ms", true, true, 150},
                                           RebuildCase{"mutedThenMutedAfter300ms", true, true, 300},
                                           RebuildCase{"listeningThenMutedAtOnce", false, true, 0},
                                           RebuildCase{"listeningThenMutedAfter100ms", false, true, 100},
                                           RebuildCase{"listeningThenMutedAfter300ms", false, true, 300},
                                           RebuildCase{"listeningThenListeningAtOnce", false, false, 0},
                                           RebuildCase{"listeningThenListeningAfter100ms", false, false, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tavrix::test
