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

// Players and measurements share this frequency, so speakersLevel hears the player started by
// startPlayer and not the 440, 600 or 1500 Hz tones that some tests add beside it.
constexpr double toneHz = 1000;
constexpr double toneAmplitude0 = 0.2;


/// What the procedure heard, and the gain it plays its first tap's input with.
struct Ears {
    // The highest sample since the start. It never falls, so it proves that the tone arrived at
    // some time, not that it still arrives. Atomic, because the procedure writes it while the test
    // polls it.
    std::atomic<float> peak{0};
    std::atomic<int> calls{0};
    // Not atomic: a test that wants another gain sets it before the device starts and leaves it
    // alone while the procedure runs.
    float gain = 0.5f;
};

// Takes the last input buffer as the tap's, copies it times the gain into every output buffer and
// records its peak. With no input buffer it writes silence and leaves the peak as it was. It
// allocates and locks nothing, and shares its results through relaxed atomics, since no other data
// is published with them.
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
        // Samples are matched by index, whatever the channel counts, so input and output are
        // expected to have the same layout. An input shorter than the output is padded: 1024
        // samples into a buffer of 2048 leave the second half at zero instead of reading past the
        // tap's data.
        for (std::uint32_t i = 0; i < n; ++i) o[i] = i < m ? ears->gain * static_cast<const float*>(tap->data)[i] : 0.0f;
    }
    if (tap)
        for (std::uint32_t i = 0; i < tap->dataByteSize / sizeof(float); ++i) {
            const float x = static_cast<const float*>(tap->data)[i];
            // Positive samples are enough for a tone, which swings equally to both sides: one of
            // amplitude 0.2 passes the 0.18 the tests wait for on its positive half.
            peak = x > peak ? x : peak;
        }
    // A load at the start and a store at the end, not one atomic update: this holds as long as a
    // single thread runs the procedure with a given Ears.
    ears->peak.store(peak, std::memory_order_relaxed);
    return ca::status::ok;
}

/// A tone of its own on the first channel of every output buffer, silence on the others.
struct LeftTone {
    // The phase in radians, carried from call to call so that the tone has no jump at the buffer
    // edges. The step is the advance per frame: 440 Hz at a rate of 48000 gives about 0.0576.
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
        // A buffer that states zero channels counts as mono, which keeps the division below
        // defined.
        const std::uint32_t channels = out->buffers[b].numberChannels ? out->buffers[b].numberChannels : 1;
        const std::uint32_t frames = out->buffers[b].dataByteSize / sizeof(float) / channels;
        // Every buffer starts from the phase the call began with, so all of them carry the same
        // stretch of the tone. What the last one ends on is kept for the next call.
        phase = tone->phase;
        for (std::uint32_t f = 0; f < frames; ++f, phase += tone->step)
            for (std::uint32_t c = 0; c < channels; ++c) o[f * channels + c] = c == 0 ? float(0.2 * std::sin(phase)) : 0.0f;
    }
    // Wrapping at a full turn leaves the sine unchanged and keeps the number small, so that
    // precision does not fade over a long run.
    tone->phase = std::fmod(phase, 2 * std::numbers::pi);
    return ca::status::ok;
}

// Describes a private aggregate of one tap. A new UUID in each uid keeps aggregates that exist at
// the same time apart. A named sub-device is also the master and the clock; an empty name leaves
// all three keys out, and the aggregate then captures without having a device to play on.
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

// Measures what reaches a sink by recording its monitor, and builds the chain from tap to running
// procedure. The measurements go through the daemon and not through the backend under test, so a
// wrong belief of the backend about its own routing shows up as a wrong level.
class PipeWireTaps : public PipeWireTest {
protected:
    /// The 1 kHz level the speakers' monitor records now.
    double speakersLevel() {
        // Of the 0.6 seconds recorded the first 0.2 are left out of the measurement, so that the
        // start of the recording does not weigh on the level. The remaining 0.4 seconds hold 400
        // periods of the 1 kHz tone.
        const auto frames = daemon->recordMonitor("Speakers", 0.6);
        return toneAmplitude(frames, 2, 0, daemon->rate(), toneHz, std::size_t(0.2 * daemon->rate()));
    }
    // Polls, because streams are moved and linked asynchronously. Each try makes a recording of
    // 0.6 seconds, so a limit of 1.5 seconds leaves room for few tries and in effect demands a
    // prompt change.
    bool speakersLevelBecomes(double expected, double seconds = 5) {
        return eventually([&] { return std::fabs(speakersLevel() - expected) < 0.012; }, seconds);
    }
    /// The level of a tone of `hz` that a sink's monitor records now.
    double level(const std::string& sink, double hz) {
        const auto frames = daemon->recordMonitor(sink, 0.6);
        return toneAmplitude(frames, 2, 0, daemon->rate(), hz, std::size_t(0.2 * daemon->rate()));
    }
    // Same tolerance as speakersLevelBecomes, for any sink and frequency, with the default time
    // limit of the polling.
    bool levelBecomes(const std::string& sink, double hz, double expected) {
        return eventually([&] { return std::fabs(level(sink, hz) - expected) < 0.012; });
    }
    // Waits for two separate things: the daemon running the stream, and the backend having made a
    // process object for it. Without the second, processOfPID could still give noObject and a tap
    // built from it would name no application. The checks are EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    pid_t startPlayer() {
        const pid_t player = daemon->playTone(toneHz, toneAmplitude0, 60, "player");
        EXPECT_TRUE(daemon->waitForRunningStream("player", 5));
        EXPECT_TRUE(eventually([&] { return processOfPID(*hw, player) != ca::noObject; }));
        return player;
    }
    /// No stream's target in the "default" metadata names one of our nodes.
    bool noTargetsLeft() {
        // Looks for the backend's own name prefix alone, so a target that a user or test set, such
        // as Speakers, does not count as left behind.
        return daemon->run({"pw-metadata", "-n", "default"}).find("key:'target.object' value:'tavrix.") == std::string::npos;
    }

    // Plain handles: nothing is stopped or destroyed when a Running goes out of scope. A test does
    // that itself, or leaves it to the end of the backend.
    struct Running {
        ca::AudioObjectID tap = ca::noObject, aggregate = ca::noObject;
        ca::IOProcID proc = 0;
    };
    // The order is fixed: the aggregate names the tap by its uid, the procedure belongs to the
    // aggregate, and the start needs both. The Ears are handed over by address and must outlive
    // the running procedure.
    Running start(ca::TapDescription d, const std::string& subDevice, Ears& ears, bool autoStart = false) {
        Running r;
        EXPECT_EQ(hw->createProcessTap(d, r.tap), ca::status::ok);
        const auto uid = read<std::string>(*hw, r.tap, sel::tapUID).value_or("");
        // The tap takes its uid from the description's uuid. Tests that build the chain by hand
        // rely on this and pass d.uuid straight to aggregateDescription.
        EXPECT_EQ(uid, d.uuid);
        EXPECT_EQ(hw->createAggregateDevice(aggregateDescription(uid, subDevice, autoStart), r.aggregate), ca::status::ok);
        EXPECT_EQ(hw->createIOProcID(r.aggregate, playTapWithGain, &ears, r.proc), ca::status::ok);
        EXPECT_EQ(hw->startDevice(r.aggregate, r.proc), ca::status::ok);
        return r;
    }
};

TEST_F(PipeWireTaps, aMutedTapPlaysTheApplicationOnlyThroughTheProcedureUntilTheAggregateGoes) {
    const pid_t player = startPlayer();
    // The direct level is established first, so that the later drop to half can be put down to the
    // tap and not to a player that had yet to reach the speakers.
    ASSERT_TRUE(speakersLevelBecomes(toneAmplitude0));
    ca::TapDescription d = ca::TapDescription::processesOnDevice({processOfPID(*hw, player)}, "Speakers", 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    // One buffer of two channels each way: the input is the stereo tap alone, and the output is
    // the speakers'.
    EXPECT_EQ(read<ca::StreamConfiguration>(*hw, r.aggregate, sel::streamConfiguration, ca::scope::input),
              (ca::StreamConfiguration{{2}}));
    EXPECT_EQ(read<ca::StreamConfiguration>(*hw, r.aggregate, sel::streamConfiguration, ca::scope::output),
              (ca::StreamConfiguration{{2}}));
    EXPECT_EQ(read<std::uint32_t>(*hw, r.aggregate, sel::deviceIsRunning), 1u);

    // The threshold is 0.18 for a tone of 0.2, which leaves room for samples that miss the crest.
    ASSERT_TRUE(eventually([&] { return ears.peak.load() > 0.9 * toneAmplitude0; })) << "the procedure hears the tone";
    // Half the tone and not one and a half: the direct path is muted.
    EXPECT_TRUE(speakersLevelBecomes(ears.gain * toneAmplitude0)) << speakersLevel();
    // Although the muted stream is held on another sink, the process must still report the
    // speakers as its device, as a user of the hardware interface would expect.
    EXPECT_EQ(read<ca::ObjectList>(*hw, processOfPID(*hw, player), sel::processDevices, ca::scope::output),
              ca::ObjectList{deviceByUID(*hw, "Speakers")});

    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
    // Taken after stopDevice has returned and compared after both destructions, so a late call
    // during any of that teardown would change the count.
    const int calls = ears.calls.load();
    EXPECT_EQ(hw->destroyIOProcID(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(r.aggregate), ca::status::ok);
    EXPECT_EQ(ears.calls.load(), calls) << "no call after the stop returned";
    // The tighter limit of two seconds makes this a check of how soon the direct path returns, not
    // just that it does.
    EXPECT_TRUE(speakersLevelBecomes(toneAmplitude0, 2)) << speakersLevel();
    EXPECT_TRUE(noTargetsLeft());
    EXPECT_EQ(hw->destroyProcessTap(r.tap), ca::status::ok);
}

TEST_F(PipeWireTaps, theSinkThatHoldsMutedApplicationsIsNeverTheDefaultOutputAmongSinksWithoutPriorities) {
    startWith({.sinkPriorities = false});
    // Looks the default up afresh at each use. A name that cannot be read becomes an empty string,
    // which the wait below takes as no default yet.
    const auto defaultUID = [&] {
        return read<std::string>(*hw, read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice).value_or(0),
                                 sel::deviceUID)
            .value_or("");
    };
    ASSERT_TRUE(eventually([&] { return !defaultUID().empty(); }));
    // Without priorities the choice of sink is the session manager's, so the test takes whichever
    // it finds and taps the application there instead of assuming the speakers.
    const std::string before = defaultUID();
    const pid_t player = startPlayer();
    ca::TapDescription d = ca::TapDescription::processesOnDevice({processOfPID(*hw, player)}, before, 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, before, ears);
    ASSERT_TRUE(eventually([&] { return ears.peak.load() > 0.9 * toneAmplitude0; }));
    // The session manager picks again as the held application moves; give it the time to.
    for (int i = 0; i < 10; ++i) {
        // Checked from both sides, the daemon's metadata and the backend's property, in ten rounds
        // of 200 milliseconds. A brief switch to the holding sink could slip past a single check
        // at the end.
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
    // With a gain of zero the procedure itself adds silence, so whatever the speakers' monitor
    // still records would have come by the direct path.
    ears.gain = 0;
    start(d, "Speakers", ears);
    ASSERT_TRUE(speakersLevelBecomes(0)) << speakersLevel();
    // Drops the backend while the aggregate still runs, with nothing stopped or destroyed first.
    // The Ears are declared in the test and so outlive the procedure.
    hw.reset();
    // Checked once and without polling: the targets must be gone by the time the backend's
    // destructor has returned, since nobody would clear them afterwards.
    EXPECT_TRUE(noTargetsLeft()) << "what the backend set goes with it";
    EXPECT_TRUE(speakersLevelBecomes(toneAmplitude0, 1.5)) << speakersLevel();
}

TEST_F(PipeWireTaps, anUnmutedAutoStartingTapIdlesUntilTheApplicationPlaysThenHearsItBesideTheDirectPath) {
    ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding({});
    d.muteBehavior = ca::TapMuteBehavior::unmuted;
    Ears ears;
    ca::AudioObjectID tap = ca::noObject, aggregate = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(d, tap), ca::status::ok);
    // No sub-device and automatic start: the aggregate follows the applications it taps and has no
    // output of its own, like a level meter.
    ASSERT_EQ(hw->createAggregateDevice(aggregateDescription(d.uuid, "", true), aggregate), ca::status::ok);
    // Registered before the start, so that the change to running cannot happen before anyone
    // listens.
    CountingListener running(*hw, aggregate, {sel::deviceIsRunning});
    ca::IOProcID proc = 0;
    ASSERT_EQ(hw->createIOProcID(aggregate, playTapWithGain, &ears, proc), ca::status::ok);
    ASSERT_EQ(hw->startDevice(aggregate, proc), ca::status::ok);
    // A successful start is not the same as running here: with automatic start the device waits
    // for a tapped application to play.
    EXPECT_EQ(read<std::uint32_t>(*hw, aggregate, sel::deviceIsRunning), 0u) << "idle while nothing plays";

    startPlayer();
    ASSERT_TRUE(running.calledAfter(0));
    EXPECT_EQ(read<std::uint32_t>(*hw, aggregate, sel::deviceIsRunning), 1u);
    ASSERT_TRUE(eventually([&] { return ears.peak.load() > 0.9 * toneAmplitude0; }));
    // The level is 0.2 and not 0.3: the procedure computes a half-level copy, but this aggregate
    // has no device that would play it.
    EXPECT_TRUE(speakersLevelBecomes(toneAmplitude0)) << "the meter's tap leaves the application where it plays";

    // Rewritten in place as a muted tap, it takes the application off the speakers, and this
    // aggregate plays nowhere.
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    // The tap keeps its ID and the aggregate keeps running; the new mute behaviour must take
    // effect without a stop and start.
    ASSERT_EQ(hw->setPropertyData(tap, {sel::tapDescription}, d), ca::status::ok);
    EXPECT_TRUE(speakersLevelBecomes(0)) << speakersLevel();
    EXPECT_EQ(hw->stopDevice(aggregate, proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(aggregate), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(tap), ca::status::ok);
}

TEST_F(PipeWireTaps, theApplicationsPlayOnTheirSinkAgainWhenTheProgramThatMutedThemIsKilled) {
    startPlayer();
    int fds[2];
    // Both ends close on exec, while the copy that dup2 makes on descriptor 1 does not inherit
    // that flag. The owner program is thus left with the pipe as its standard output and no stray
    // ends.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t owner = fork();
    if (owner == 0) {
        dup2(fds[1], 1);
        execl(testpaths::pipeWireTapOwnerProgram, testpaths::pipeWireTapOwnerProgram, static_cast<char*>(nullptr));
        // Reached when the exec fails. Leaving with _exit keeps the forked copy of the test
        // program from running exit handlers or flushing buffers that belong to the parent.
        _exit(127);
    }
    // With the parent's write end open, the read below would never see the end of the pipe, and an
    // owner that died before writing would hang the test.
    close(fds[1]);
    char ready[6] = {};
    // The global read of the system, not the property helper of the same name. The five bytes are
    // a signal that the owner has its tap up; their content is not compared.
    const bool said = ::read(fds[0], ready, 5) == 5;
    close(fds[0]);
    ASSERT_TRUE(said) << "the tap owner did not start";
    EXPECT_TRUE(speakersLevelBecomes(0, 5)) << speakersLevel();
    EXPECT_FALSE(noTargetsLeft()) << "the owner moved the stream through the metadata";

    // SIGKILL cannot be caught, so no cleanup code of the owner runs. What restores the sound has
    // to come from the daemon's side once the owner's connection is gone.
    kill(owner, SIGKILL);
    // Reaps the owner, so the time limit below counts from a process that has really ended.
    waitpid(owner, nullptr, 0);
    EXPECT_TRUE(speakersLevelBecomes(toneAmplitude0, 1.5)) << speakersLevel();
    // The killed owner's targets stay behind; the next backend to start clears them.
    auto next = pipewire::makePipeWireHardware();
    ASSERT_TRUE(next);
    EXPECT_TRUE(eventually([&] { return noTargetsLeft(); }, 2));
}

TEST_F(PipeWireTaps, noCallWaitsForADaemonThatStoppedAnswering) {
    const pid_t player = startPlayer();
    // Both IDs are looked up while the daemon still answers; the calls under test then work on
    // objects the backend already knows.
    const ca::AudioObjectID speakers = deviceByUID(*hw, "Speakers");
    const ca::AudioObjectID process = processOfPID(*hw, player);
    const pid_t pipewire = daemon->daemonPID();
    ASSERT_GT(pipewire, 0);
    ASSERT_EQ(kill(pipewire, SIGSTOP), 0);
    // Declared before the future, so it is destroyed after it: the thread and the procedure can
    // use it until the future has been waited for.
    Ears ears;
    // The calls run on a thread of their own so that one that blocks shows up as a missed deadline
    // instead of hanging the test.
    auto calls = std::async(std::launch::async, [&] {
        ca::TapDescription d = ca::TapDescription::processesOnDevice({process}, "Speakers", 0);
        d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
        const Running r = start(d, "Speakers", ears);
        // Reads and writes alike must succeed while the daemon is silent: the backend answers from
        // its own state and leaves the requests to be carried out later.
        bool ok = read<std::string>(*hw, speakers, sel::deviceUID) == "Speakers";
        ok = ok && hw->setPropertyData(speakers, {sel::volumeScalar, ca::scope::output}, 0.5f) == ca::status::ok;
        ok = ok && hw->stopDevice(r.aggregate, r.proc) == ca::status::ok;
        ok = ok && hw->destroyAggregateDevice(r.aggregate) == ca::status::ok;
        return ok && hw->destroyProcessTap(r.tap) == ca::status::ok;
    });
    const bool returned = calls.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    // Resumed before anything is asserted. A future from std::async waits in its destructor, so
    // leaving the test early with the daemon still stopped could block for good.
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
    // A longer limit than elsewhere, since the whole daemon has to come back and the backend has
    // to connect to it again.
    ASSERT_TRUE(restarted.calledAfter(0, 10));
    ASSERT_TRUE(eventually([&] { return deviceByUID(*hw, "Speakers") != ca::noObject; }));
    EXPECT_NE(deviceByUID(*hw, "Speakers"), speakers);
    // The old ID must stop answering, so that a caller who missed the notice gets a failure and
    // not some other object's data.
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
    // Differs from the player's 1 kHz, so the level measured at this frequency is the procedure's
    // own tone and nothing that the player sends to the speakers.
    constexpr double leftHz = 440;
    LeftTone tone;
    tone.step = 2 * std::numbers::pi * leftHz / daemon->rate();
    ca::IOProcID proc = 0;
    ASSERT_EQ(hw->createIOProcID(aggregate, playLeftTone, &tone, proc), ca::status::ok);
    ASSERT_EQ(hw->startDevice(aggregate, proc), ca::status::ok);
    // Hides the fixture's level within this test: the sink and frequency are fixed, and the
    // channel varies.
    const auto level = [&](std::uint32_t channel) {
        const auto frames = daemon->recordMonitor("Speakers", 0.6);
        return toneAmplitude(frames, 2, channel, daemon->rate(), leftHz, std::size_t(0.2 * daemon->rate()));
    };
    EXPECT_TRUE(eventually([&] { return std::fabs(level(0) - 0.2) < 0.012; }, 5)) << level(0);
    // The bound is a hundredth of the tone. Swapped channels would put 0.2 here, and a mix of both
    // channels by averaging would put 0.1 on each side.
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
    // The recording has to span the whole rebuild: it lasts two seconds, the teardown begins after
    // about 0.7 and the new chain follows after a pause of 0.1, which leaves audio from before,
    // during and after the gap.
    auto recording = std::async(std::launch::async, [&] { return daemon->recordMonitor("Speakers", 2.0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyIOProcID(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(r.aggregate), ca::status::ok);
    // The tap goes too, so no object of the first chain is left to name the application as muted
    // during the gap.
    EXPECT_EQ(hw->destroyProcessTap(r.tap), ca::status::ok);
    // The engine's rebuild takes a moment between the two, longer than the session manager needs
    // to put a released stream back on its sink.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ca::TapDescription again = ca::TapDescription::stereoMixdown({processOfPID(*hw, player)});
    again.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears second;
    const Running s = start(again, "Speakers", second);
    const std::vector<float> frames = recording.get();
    float peak = 0;
    // The largest sample of either channel, rather than a tone level over a window: a burst of
    // direct sound lasting milliseconds would vanish in an average but not in a peak.
    for (float x : frames) peak = std::max(peak, std::fabs(x));
    // An empty recording would leave the peak at zero and let the next check pass without having
    // heard anything.
    EXPECT_GT(frames.size(), 0u);
    // The bound is 0.12: above the 0.1 of the processed tone, well below the 0.2 of the direct
    // one.
    EXPECT_LT(peak, 0.6 * toneAmplitude0) << "the tone was heard at " << peak << " of " << toneAmplitude0;
    EXPECT_TRUE(speakersLevelBecomes(second.gain * toneAmplitude0)) << speakersLevel();
    EXPECT_EQ(hw->stopDevice(s.aggregate, s.proc), ca::status::ok);
}

// A procedure that stops and destroys itself from inside a call, once told to, after holding the
// data thread until then.
struct SelfStopper {
    // These three are filled in before the device starts and not changed afterwards, so the
    // procedure can read them without atomics.
    ca::AudioHardware* hw = nullptr;
    ca::AudioObjectID device = ca::noObject;
    ca::IOProcID proc = 0;
    // A handshake in two directions: the test sets hold to catch the data thread, the procedure
    // answers with holding, and clearing hold lets it go on to stop itself. The procedure sets
    // stopped when both of its calls have returned.
    std::atomic<bool> hold{false}, holding{false}, stopped{false};
    std::atomic<int> calls{0}, callsAfterStop{0};
    // The initial -1 marks a call that has not returned yet, so it cannot be mistaken for success.
    std::atomic<ca::OSStatus> stopStatus{-1}, destroyStatus{-1};
};

// Not marked as non-blocking like the other procedures, because it spins on purpose and calls back
// into the hardware.
ca::OSStatus stopFromInside(ca::AudioObjectID, const ca::AudioTimeStamp*, const ca::AudioBufferList*,
                            const ca::AudioTimeStamp*, ca::AudioBufferList*, const ca::AudioTimeStamp*,
                            void* client) {
    auto* s = static_cast<SelfStopper*>(client);
    s->calls.fetch_add(1);
    // A call that arrives after the stop is counted rather than acted on; the test expects none.
    if (s->stopped.load()) {
        s->callsAfterStop.fetch_add(1);
        return ca::status::ok;
    }
    if (!s->hold.load()) return ca::status::ok;
    s->holding.store(true);
    while (s->hold.load())
        std::this_thread::yield();
    s->stopStatus.store(s->hw->stopDevice(s->device, s->proc));
    s->destroyStatus.store(s->hw->destroyIOProcID(s->device, s->proc));
    // Stored last, so that a test which sees it set also sees the final values of both statuses.
    s->stopped.store(true);
    return ca::status::ok;
}

class PipeWireProcedures : public PipeWireTaps {};

// The loop thread destroys a stopped aggregate's node while the data thread is inside another
// aggregate's procedure, which then stops and destroys itself: both return at once, or the two
// threads would wait for each other.
TEST_F(PipeWireProcedures, aProcedureStopsAndDestroysItselfFromInsideWhileAnotherNodeIsDestroyed) {
    startPlayer();
    Ears other;
    // The bystander: its node is the one destroyed while the data thread is held in the other
    // aggregate's procedure.
    const Running b = start(ca::TapDescription::stereoGlobalExcluding({}), "Speakers", other);
    ASSERT_TRUE(eventually([&] { return other.calls.load() > 0; }));

    SelfStopper self;
    self.hw = hw.get();
    const ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding({});
    ca::AudioObjectID tap = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(d, tap), ca::status::ok);
    // The ID goes straight into the structure that the procedure reads, as does the procedure's
    // own ID below; both must be there before the start.
    ASSERT_EQ(hw->createAggregateDevice(aggregateDescription(d.uuid, "Speakers", false), self.device),
              ca::status::ok);
    ASSERT_EQ(hw->createIOProcID(self.device, stopFromInside, &self, self.proc), ca::status::ok);
    ASSERT_EQ(hw->startDevice(self.device, self.proc), ca::status::ok);
    ASSERT_TRUE(eventually([&] { return self.calls.load() > 0; }));

    self.hold.store(true);
    // From here on the data thread is known to be inside the procedure and stays there until hold
    // is cleared.
    ASSERT_TRUE(eventually([&] { return self.holding.load(); }));
    EXPECT_EQ(hw->stopDevice(b.aggregate, b.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(b.aggregate), ca::status::ok);
    // Its node goes on the loop thread a moment later, which then waits for the data thread and
    // holds the backend's state meanwhile: a read from another thread does not return.
    std::future<void> probe;
    // A probe that finishes means the loop thread is not waiting yet, so another is sent. One
    // still unfinished after 300 milliseconds ends the polling and stays in probe, to be collected
    // once the data thread has been let go.
    const bool loopWaits = eventually([&] {
        probe = std::async(std::launch::async,
                           [&] { read<ca::ObjectList>(*hw, ca::systemObject, sel::devices); });
        return probe.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout;
    });
    // Cleared before any check that could end the test: otherwise the data thread would spin on,
    // and the destructor of the pending probe would wait for it for ever.
    self.hold.store(false);
    EXPECT_TRUE(loopWaits) << "the node's destruction did not wait for the data thread";
    ASSERT_TRUE(eventually([&] { return self.stopped.load(); }, 10)) << "the stop from inside did not return";
    EXPECT_EQ(self.stopStatus.load(), ca::status::ok);
    EXPECT_EQ(self.destroyStatus.load(), ca::status::ok);
    // The held read must complete now that the data thread has moved on, which shows that the
    // backend's state was released.
    probe.wait();
    // Carried out on the loop thread: the procedure is gone and the aggregate no longer runs.
    EXPECT_TRUE(eventually([&] { return hw->stopDevice(self.device, self.proc) == ca::status::badValue; }));
    EXPECT_TRUE(
        eventually([&] { return read<std::uint32_t>(*hw, self.device, sel::deviceIsRunning) == 0u; }));
    EXPECT_EQ(self.callsAfterStop.load(), 0);
    EXPECT_EQ(hw->destroyAggregateDevice(self.device), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(tap), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(b.tap), ca::status::ok);
}

// A daemon that refuses the aggregate's node, as it does every node a client makes: the aggregate
// stops as a device that stopped by itself, with its listeners told and a log line.
TEST_F(PipeWireProcedures, anAggregateWhoseNodeTheDaemonRefusesStopsAndReadsNotRunning) {
    startWith({.clientNodes = false});
    const ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding({});
    ca::AudioObjectID tap = ca::noObject, aggregate = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(d, tap), ca::status::ok);
    ASSERT_EQ(hw->createAggregateDevice(aggregateDescription(d.uuid, "Speakers", false), aggregate),
              ca::status::ok);
    CountingListener running(*hw, aggregate, {sel::deviceIsRunning});
    Ears ears;
    ca::IOProcID proc = 0;
    ASSERT_EQ(hw->createIOProcID(aggregate, playTapWithGain, &ears, proc), ca::status::ok);
    // The start only sends the request, so it succeeds; the daemon's answer comes later and
    // reaches the caller through the running property and its listeners.
    ASSERT_EQ(hw->startDevice(aggregate, proc), ca::status::ok) << "the refusal comes after the call";
    EXPECT_TRUE(eventually([&] { return read<std::uint32_t>(*hw, aggregate, sel::deviceIsRunning) == 0u; }));
    // More than one call is needed: a single notice would leave a listener believing that the
    // device still runs.
    EXPECT_TRUE(running.calledAfter(1)) << "told of the start, then of the stop";
    EXPECT_NE(logged().find("the daemon refused the node of aggregate"), std::string::npos) << logged();
    // Without a node there is no cycle to call the procedure from.
    EXPECT_EQ(ears.calls.load(), 0);
    EXPECT_EQ(hw->destroyIOProcID(aggregate, proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(aggregate), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(tap), ca::status::ok);
}

/// The most frames one call was handed.
ca::OSStatus countFrames(ca::AudioObjectID, const ca::AudioTimeStamp*, const ca::AudioBufferList*,
                         const ca::AudioTimeStamp*, ca::AudioBufferList* out, const ca::AudioTimeStamp*,
                         void* client) TAVRIX_NONBLOCKING {
    // The client pointer is the counter itself, with no structure around it.
    auto* most = static_cast<std::atomic<std::uint32_t>*>(client);
    for (std::uint32_t b = 0; b < out->numberBuffers; ++b) {
        const std::uint32_t channels = out->buffers[b].numberChannels ? out->buffers[b].numberChannels : 1;
        // Frames follow from the size in bytes: 65536 bytes of two-channel float samples are 16384
        // samples, or 8192 frames.
        const std::uint32_t frames = out->buffers[b].dataByteSize / sizeof(float) / channels;
        if (frames > most->load(std::memory_order_relaxed)) most->store(frames, std::memory_order_relaxed);
    }
    return ca::status::ok;
}

// A graph forced to a quantum of 16384 frames still gives the filter's ports buffers of 8192
// samples: a call is never handed more frames than they hold.
TEST_F(PipeWireProcedures, aQuantumLargerThanThePortBuffersIsClampedToThem) {
    // The limit has to admit the 16384 frames forced later, or the daemon's own ceiling could hide
    // the clamp under test.
    startWith({.quantumLimit = 32768});
    const pid_t player = startPlayer();
    const ca::TapDescription d =
        ca::TapDescription::processesOnDevice({processOfPID(*hw, player)}, "Speakers", 0);
    ca::AudioObjectID tap = ca::noObject, aggregate = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(d, tap), ca::status::ok);
    ASSERT_EQ(hw->createAggregateDevice(aggregateDescription(d.uuid, "Speakers", false), aggregate),
              ca::status::ok);
    // One call a cycle, so a call's frames are the clock's count.
    ASSERT_EQ(hw->setPropertyData(aggregate, {sel::bufferFrameSize}, std::uint32_t(16384)), ca::status::ok);
    std::atomic<std::uint32_t> most{0};
    ca::IOProcID proc = 0;
    ASSERT_EQ(hw->createIOProcID(aggregate, countFrames, &most, proc), ca::status::ok);
    ASSERT_EQ(hw->startDevice(aggregate, proc), ca::status::ok);
    // The procedure must be running at the ordinary quantum first, so that the rise seen
    // afterwards comes from the forced one.
    ASSERT_TRUE(eventually([&] { return most.load() > 0; }));
    daemon->run({"pw-metadata", "-n", "settings", "0", "clock.force-quantum", "16384"});
    // Reaching 8192 proves that the forced quantum arrived. Without this wait the next check would
    // also pass on a graph that had stayed at small cycles.
    ASSERT_TRUE(eventually([&] { return most.load() >= 8192; })) << most.load();
    // At a rate of 48000 a cycle of 16384 frames lasts about a third of a second, so the two
    // seconds of watching below cover five of them.
    const auto seen = [&] { return most.load(); };
    // A few cycles of the forced quantum.
    EXPECT_FALSE(eventually([&] { return seen() > 8192; }, 2)) << seen();
    EXPECT_EQ(hw->stopDevice(aggregate, proc), ca::status::ok);
    EXPECT_EQ(hw->destroyIOProcID(aggregate, proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(aggregate), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(tap), ca::status::ok);
}

// A node carries at most 64 inputs: an aggregate of 33 stereo taps does not start, says why in
// the log, and does not read as running.
TEST_F(PipeWireProcedures, anAggregateWithMoreChannelsThanItsNodeCarriesDoesNotStart) {
    startPlayer();
    ca::Dictionary taps = ca::Dictionary::array({});
    std::vector<ca::AudioObjectID> made;
    // Two channels each make 66 inputs, the first stereo count above the limit; 32 taps would fit
    // exactly with 64.
    for (int i = 0; i < 33; ++i) {
        const ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding({});
        ca::AudioObjectID tap = ca::noObject;
        ASSERT_EQ(hw->createProcessTap(d, tap), ca::status::ok);
        made.push_back(tap);
        taps.push_back(ca::Dictionary{{"uid", d.uuid}, {"drift", false}});
    }
    // The uid passed here serves just to build the rest of the description; the list of taps is
    // replaced as a whole right after.
    ca::Dictionary description =
        aggregateDescription(ca::TapDescription::stereoGlobalExcluding({}).uuid, "Speakers", false);
    description["taps"] = taps;
    ca::AudioObjectID aggregate = ca::noObject;
    ASSERT_EQ(hw->createAggregateDevice(description, aggregate), ca::status::ok);
    Ears ears;
    ca::IOProcID proc = 0;
    ASSERT_EQ(hw->createIOProcID(aggregate, playTapWithGain, &ears, proc), ca::status::ok);
    // The backend can count the channels itself, so this failure is returned by the call, unlike a
    // refusal by the daemon, which comes later. Creating the aggregate still succeeds.
    EXPECT_NE(hw->startDevice(aggregate, proc), ca::status::ok);
    EXPECT_EQ(read<std::uint32_t>(*hw, aggregate, sel::deviceIsRunning), 0u);
    EXPECT_NE(logged().find("more channels than its node carries"), std::string::npos) << logged();
    EXPECT_EQ(ears.calls.load(), 0);
    EXPECT_EQ(hw->destroyIOProcID(aggregate, proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(aggregate), ca::status::ok);
    for (ca::AudioObjectID tap : made)
        EXPECT_EQ(hw->destroyProcessTap(tap), ca::status::ok);
}

// A daemon that will not make the sink muted applications are held on: the application stays on
// its sink, heard beside the procedure, no stream names a node that is not there, and the refusal
// is said once, not asked for again under a new name at every change.
TEST_F(PipeWireTaps, anApplicationWhoseHoldTheDaemonRefusesStaysOnItsSinkWithOneLogLine) {
    const std::uint32_t adapter = globalID("Factory", "factory.name", "adapter");
    ASSERT_NE(adapter, 0u);
    // Takes the factory away from the backend's client before any muted tap exists, so the first
    // attempt to make the holding sink already fails.
    setOurPermissions(adapter, {"0"});
    const pid_t player = startPlayer();
    ca::TapDescription d = ca::TapDescription::stereoMixdown({processOfPID(*hw, player)});
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    const std::string refused = "refused the sink that holds muted streams";
    ASSERT_TRUE(eventually([&] { return logged().find(refused) != std::string::npos; })) << logged();
    // One direct copy plus half a copy from the procedure: 1.5 times 0.2 is 0.3. Failing to mute
    // must leave the application audible, not silence it.
    EXPECT_TRUE(speakersLevelBecomes((1 + ears.gain) * toneAmplitude0)) << speakersLevel();
    EXPECT_TRUE(eventually([&] { return noTargetsLeft(); })) << daemon->run({"pw-metadata", "-n", "default"});
    // Writing the same description again is a change that makes the backend look at its streams
    // once more, which is the moment it could ask for the refused sink again.
    ASSERT_EQ(hw->setPropertyData(r.tap, {sel::tapDescription}, d), ca::status::ok);
    EXPECT_TRUE(noTargetsLeft());
    const std::string log = logged();
    // The first and the last place of the text are the same, so it occurs exactly once; the wait
    // above has shown that it occurs at all.
    EXPECT_EQ(log.find(refused), log.rfind(refused)) << log;
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
}

// A tap rewritten to capture one more application while the daemon is stopped asks for links the
// daemon does not make past their first check: they are checked again, made again once the
// patience is spent, and carry that application once the daemon runs again.
TEST_F(PipeWireTaps, linksTheDaemonHasNotMadeAfterTheirFirstCheckAreMadeAgain) {
    // At 600 Hz the first player does not count in speakersLevel, which therefore follows the
    // second player alone.
    const pid_t first = daemon->playTone(600, toneAmplitude0, 60, "first");
    ASSERT_TRUE(daemon->waitForRunningStream("first", 5));
    const pid_t second = startPlayer();
    ASSERT_TRUE(eventually([&] { return processOfPID(*hw, first) != ca::noObject; }));
    ca::TapDescription d = ca::TapDescription::processesOnDevice({processOfPID(*hw, first)}, "Speakers", 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    ASSERT_TRUE(eventually([&] { return ears.calls.load() > 0; }));
    // The tap names the first process only, so the second still plays at its full 0.2 while the
    // aggregate runs.
    ASSERT_TRUE(speakersLevelBecomes(toneAmplitude0)) << "the second plays direct";

    const pid_t pipewire = daemon->daemonPID();
    ASSERT_GT(pipewire, 0);
    ASSERT_EQ(kill(pipewire, SIGSTOP), 0);
    d.processes.push_back(processOfPID(*hw, second));
    // The status is kept and checked after the daemon has been resumed, since an assertion here
    // would leave the test with the daemon stopped.
    const ca::OSStatus rewritten = hw->setPropertyData(r.tap, {sel::tapDescription}, d);
    const bool madeAgain =
        eventually([&] { return logged().find("was not made; making it again") != std::string::npos; }, 5);
    kill(pipewire, SIGCONT);
    ASSERT_EQ(rewritten, ca::status::ok);
    EXPECT_TRUE(madeAgain) << logged();
    // The drop from 0.2 to 0.1 shows both halves of the new capture: the second player's direct
    // path is muted and its tone reaches the procedure over the links made again.
    EXPECT_TRUE(speakersLevelBecomes(ears.gain * toneAmplitude0)) << speakersLevel();
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
}

// Players that end while their links are made draw errors from the daemon by the dozen; the log
// keeps one line a minute of them, so what it said before stays in a bounded log.
TEST_F(PipeWireTaps, aChurnOfPlayersThatEndWhileTheyAreLinkedWritesOneErrorLineAMinute) {
    ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding({});
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    std::vector<pid_t> players;
    for (int i = 0; i < 40; ++i) {
        // Each tone lasts 50 milliseconds and a new one starts every 25, so players come and go
        // while their links are being made. All forty start in about a second, well inside the
        // minute that allows one line.
        players.push_back(daemon->playTone(toneHz, toneAmplitude0, 0.05, "churn" + std::to_string(i)));
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Every player has ended before the log is read, so errors drawn by the last ones have had
    // their chance to appear.
    for (pid_t p : players)
        waitpid(p, nullptr, 0);
    const std::string log = logged();
    std::size_t errors = 0;
    for (std::size_t at = log.find("error on object"); at != std::string::npos;
         at = log.find("error on object", at + 1))
        ++errors;
    // At most one and not exactly one: whether a player ends at the moment that draws an error
    // depends on timing.
    EXPECT_LE(errors, 1u) << log;
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
}

// Processing the speakers as the program does (a muted tap of the speakers' streams, played back
// at half), a stream sent to the headphones, by itself or through the metadata, stays there.
struct ChosenSinkCase {
    // Also becomes part of the test's name, so it may contain only letters, digits and
    // underscores.
    const char* name;
    bool ownTarget; // else moved by the metadata once it played on the speakers
};

// Found by GoogleTest through the argument's type; without it a failure would print the parameter
// as raw bytes.
void PrintTo(const ChosenSinkCase& c, std::ostream* os) {
    *os << c.name;
}

class PipeWireChosenSink : public PipeWireTaps, public ::testing::WithParamInterface<ChosenSinkCase> {};

TEST_P(PipeWireChosenSink, aStreamSentToAnotherSinkIsThatSinksAndIsNeverMovedToTheProcessedOne) {
    const ChosenSinkCase& c = GetParam();
    constexpr double chosenHz = 1500;
    startPlayer();
    // Excluding nobody captures every stream that plays on the speakers, including those that
    // start later, and the device name is what should keep streams of other sinks out.
    ca::TapDescription d = ca::TapDescription::excludingOnDevice({}, "Speakers", 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    ASSERT_TRUE(speakersLevelBecomes(ears.gain * toneAmplitude0))
        << "the speakers are processed: " << speakersLevel();

    // An empty target leaves the choice of sink to the session manager, which puts the stream on
    // the speakers first.
    const pid_t chosen =
        daemon->playTone(chosenHz, toneAmplitude0, 60, "chosen", c.ownTarget ? "Headphones" : "");
    ASSERT_TRUE(daemon->waitForRunningStream("chosen", 5));
    if (!c.ownTarget) {
        // Waiting until the stream is processed makes the later move a hard one: the backend holds
        // the stream already and has to let go of it for the user's choice.
        ASSERT_TRUE(levelBecomes("Speakers", chosenHz, ears.gain * toneAmplitude0))
            << "first processed on the speakers";
        daemon->run({"pw-metadata", std::to_string(daemon->nodeID("chosen")), "target.object", "Headphones",
                     "Spa:Id"});
    }
    // The full 0.2, not half: on the headphones the stream plays direct, past the procedure.
    EXPECT_TRUE(levelBecomes("Headphones", chosenHz, toneAmplitude0)) << level("Headphones", chosenHz);
    // Still there a while later: nothing puts it back on the speakers.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NEAR(level("Headphones", chosenHz), toneAmplitude0, 0.012);
    EXPECT_LT(level("Speakers", chosenHz), 0.005);
    // Measured at 1 kHz, so this is the first player alone; the loss of one stream must not
    // disturb the processing of the other.
    EXPECT_NEAR(speakersLevel(), ears.gain * toneAmplitude0, 0.012)
        << "the speakers' own stream stays processed";
    EXPECT_EQ(read<ca::ObjectList>(*hw, processOfPID(*hw, chosen), sel::processDevices, ca::scope::output),
              ca::ObjectList{deviceByUID(*hw, "Headphones")});
    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
}

// Runs the test once for each way of sending a stream to a sink, with the case's name as the
// suffix.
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
    // Plays the user's part: it overrides the target the stream asked for, before any tap exists.
    daemon->run({"pw-metadata", node, "target.object", "Speakers", "Spa:Id"});
    ASSERT_TRUE(levelBecomes("Speakers", movedHz, toneAmplitude0)) << "the user's move";
    ca::TapDescription d = ca::TapDescription::excludingOnDevice({}, "Speakers", 0);
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    Ears ears;
    const Running r = start(d, "Speakers", ears);
    EXPECT_TRUE(levelBecomes("Speakers", movedHz, ears.gain * toneAmplitude0)) << level("Speakers", movedHz);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A second look after a pause, since the stream's own wish for the headphones could still pull
    // it away after the level was first right.
    EXPECT_NEAR(level("Speakers", movedHz), ears.gain * toneAmplitude0, 0.012) << "held there, not sent back";
    EXPECT_LT(level("Headphones", movedHz), 0.005);

    EXPECT_EQ(hw->stopDevice(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyIOProcID(r.aggregate, r.proc), ca::status::ok);
    EXPECT_EQ(hw->destroyAggregateDevice(r.aggregate), ca::status::ok);
    EXPECT_TRUE(levelBecomes("Speakers", movedHz, toneAmplitude0)) << level("Speakers", movedHz);
    EXPECT_LT(level("Headphones", movedHz), 0.005);
    // Holding a stream overwrites its target in the metadata, so the value from before has to be
    // written back. Merely removing the backend's target would send this stream to the headphones
    // it first asked for.
    EXPECT_NE(daemon->run({"pw-metadata", node, "target.object"}).find("value:'Speakers'"), std::string::npos)
        << "the user's target is put back";
}

// A mono application is processed like a stereo one: both of the speakers' channels hear it, also
// when its stream keeps its one channel (not remixed to the sink's).
struct StreamShape {
    const char* name;
    std::uint32_t channels;
    // Extra stream properties for the player, empty for none.
    const char* props;
};

void PrintTo(const StreamShape& c, std::ostream* os) {
    *os << c.name;
}

class PipeWireStreamShapes : public PipeWireTaps, public ::testing::WithParamInterface<StreamShape> {};

TEST_P(PipeWireStreamShapes, anApplicationStreamIsHeardProcessedOnBothSpeakersAtTheToneLevel) {
    // Tap and aggregate are up before the player exists, so the stream is captured as it appears,
    // with whatever channels it brings.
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
    // Both channels come from the same recording, so one try compares them at the same moment.
    const auto levels = [&] {
        const auto frames = daemon->recordMonitor("Speakers", 0.6);
        const auto skip = std::size_t(0.2 * daemon->rate());
        return std::pair{toneAmplitude(frames, 2, 0, daemon->rate(), toneHz, skip),
                         toneAmplitude(frames, 2, 1, daemon->rate(), toneHz, skip)};
    };
    const double expected = ears.gain * toneAmplitude0;
    // Kept outside the polling so that the failure message shows the last pair measured. A mono
    // stream linked to one side alone would read near 0.1 and 0.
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
    // A second backend beside the fixture's, made for its callback. The mutex guards the list
    // because the callback can come from another thread while the test reads; both are declared
    // first and so outlive the backend.
    auto named = pipewire::makePipeWireHardware({}, 2.0, [&](const pipewire::StreamIdentity& s) {
        std::lock_guard lock(mutex);
        told.push_back(s);
    });
    ASSERT_TRUE(named);
    const pid_t player = startPlayer();
    const ca::AudioObjectID process = processOfPID(*hw, player);
    // Remembered before the impostor starts, to show afterwards that its claim did not change the
    // player's row.
    const auto bundleID = read<std::string>(*hw, process, sel::processBundleID);
    PipeWireDaemon::Tone claim;
    // Claims the player's pid together with an application ID of its own, so the two can be told
    // apart in what the backend reports.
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
        // Every report under the impostor's application ID must carry the pid the daemon knows,
        // not the claimed one.
        for (const auto& s : told) {
            if (s.applicationID == "org.example.Impostor") {
                EXPECT_EQ(s.pid, impostor);
            }
        }
        // The loop above also passes when the impostor was never reported, so its presence is
        // checked separately.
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
    // The impostor's 1500 Hz stays at the full 0.2. Had the player's tap caught it too, it would
    // read 0.1.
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
    // How long the first aggregate is left alone once the stream runs. The values aim the teardown
    // at different stages of its capture.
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
    // Started with automatic start and before the player, so the first aggregate begins to work
    // because of the application and is then torn down in the middle of it.
    const Running r = start(standby, "Speakers", first, true);
    // Not startPlayer, which would also wait for the process object and add an unknown time to the
    // delay under test. That wait follows after the teardown.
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
    // A muting second tap leaves the procedure's 0.1 alone; a listening one adds it to the direct
    // 0.2 for 0.3. What the first tap did must not show in either.
    const double expected = (c.secondMutes ? second.gain : 1 + second.gain) * toneAmplitude0;
    EXPECT_TRUE(speakersLevelBecomes(expected, 4)) << speakersLevel() << "; the first aggregate was called "
                                                   << first.calls.load() << " times";
    EXPECT_EQ(hw->stopDevice(s.aggregate, s.proc), ca::status::ok);
}

// Delays from nothing to 300 milliseconds for a muting second tap, after a first one that mutes or
// listens, and two delays for a pair that both listen.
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
