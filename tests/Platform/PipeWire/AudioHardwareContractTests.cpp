// The AudioHardware contract (Platform/CoreAudio/AudioHardware.hpp and its README), held by each
// backend alike: the simulated machine on its real-time clock and real queues, and the PipeWire
// backend on a private daemon. The cases see the backend through `AudioHardware` alone; a
// `Backend` does what only a test can (an application that plays, a device plugged in, the audio
// service restarted).
#include "PipeWireTestSupport.hpp"

#include "Platform/CoreAudio/SimulatedHardware.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <thread>

namespace tavrix::test {
namespace {

namespace sel = ca::selector;

// What a backend has by design. PipeWire has no counterpart for these (the last section of
// Platform/PipeWire/README.md): the cases that meet one check that the backend says so (no such
// property, a read-only rate, a refused procedure), never skip it.
struct Capabilities {
    // The first three tell whether the speakers have the property at all; a test compares them
    // with hasProperty in both directions, so a property that turns up unexpectedly fails as well.
    bool hogMode;
    bool workgroups;
    bool virtualMainVolume;
    // For these three the property can be read either way. Where the flag is false, a set has to
    // answer notSettable and leave the value as it was.
    bool settableRates;
    bool settableBufferSizes;
    bool settableStreamFormats;
    bool proceduresOnDevices; // else procedures run only on aggregates
};

// A backend that cannot set itself up puts the reason in error() and does not throw. hardware()
// may be called only while error() is empty, because PipeWireBackend has no object to refer to
// otherwise; the fixture checks in that order.
class Backend {
public:
    virtual ~Backend() = default;
    virtual const std::string& error() const = 0;
    virtual ca::AudioHardware& hardware() = 0;
    /// Starts an application playing a tone of 0.2 on the default output; its pid, once listed.
    virtual std::int32_t play() = 0;
    // Takes a pid that play() returned.
    virtual void endApplication(std::int32_t pid) = 0;
    /// A stereo output device of that UID comes, or goes.
    virtual void plug(const std::string& uid) = 0;
    // Takes a UID that plug() was given before, since the PipeWire backend finds the device
    // through what plug() stored.
    virtual void unplug(const std::string& uid) = 0;
    /// The audio service restarts; our taps, aggregates and procedures go with it.
    virtual bool restartService() = 0;
    /// The amplitude of the tone of `hz` in the first channel of what an output plays now.
    virtual double level(const std::string& uid, double hz) = 0;
};

// The clock runs from the constructor to the destructor, so procedures are called without a test
// stepping the time. Nothing here can fail to start, so error_ stays empty.
class SimulatedBackend final : public Backend {
public:
    SimulatedBackend() : hw_(std::make_shared<ca::SimulatedHardware>(machine())) {
        hw_->startRealtimeClock();
    }
    ~SimulatedBackend() override { hw_->stopRealtimeClock(); }

    const std::string& error() const override { return error_; }
    ca::AudioHardware& hardware() override { return *hw_; }
    std::int32_t play() override {
        // Frequency and amplitude are the same as the PipeWire player's, so one set of limits in
        // the tests fits both backends.
        ca::ProcessSpec p;
        p.pid = nextPID_++;
        p.bundleID = "com.example.player";
        p.playing = true;
        p.signal.kind = ca::Signal::Kind::tone;
        p.signal.frequency = 1000;
        p.signal.amplitude = 0.2;
        hw_->launchProcess(p);
        return p.pid;
    }
    void endApplication(std::int32_t pid) override { hw_->terminateProcess(pid); }
    void plug(const std::string& uid) override { hw_->plugDevice(output(uid)); }
    void unplug(const std::string& uid) override { hw_->unplugDevice(uid); }
    bool restartService() override {
        hw_->restartAudioService({});
        return true;
    }
    double level(const std::string& uid, double hz) override {
        // Drops what was captured earlier, so that only sound played after this call is measured.
        // Without it a tone that has just been muted would still show up in the result.
        hw_->clearCaptures();
        // 48000 * 2 / 5 is 19200 frames, which is 0.4 seconds at 48 kHz. If they do not arrive in
        // time the expectation fails, but the measurement still goes on with what there is.
        const std::uint64_t frames = 48000 * 2 / 5;
        EXPECT_TRUE(eventually([&] { return hw_->capture(uid).frames() >= frames; }));
        const ca::DeviceCapture c = hw_->capture(uid);
        return toneAmplitude(c.samples, c.channels, 0, c.sampleRate, hz);
    }

private:
    // The stereo output that both the built-in devices and plugged ones are made from. Its control
    // sits on the main element of the output scope, the place the `volume` address points at;
    // without one SetUp would wait for the volume in vain.
    static ca::DeviceSpec output(const std::string& uid) {
        ca::DeviceSpec d;
        d.uid = uid;
        d.name = uid;
        d.bufferFrames = 1024;
        d.outputStreams = {ca::StreamSpec{2}};
        d.preferredStereo = ca::ChannelPair{1, 2};
        d.controls = {ca::ControlSpec{ca::scope::output, ca::mainElement, 1.0f, true, false, true}};
        return d;
    }
    // The private daemon's devices, as PipeWireDaemon makes them.
    static ca::MachineSpec machine() {
        // The speakers alone get a virtual main volume, as the capability test asks them for it.
        // The microphone has one mono input and no output, which the stream table and the refused
        // default output both rely on.
        ca::MachineSpec m;
        ca::DeviceSpec speakers = output("Speakers");
        speakers.virtualMainVolume = 1.0f;
        ca::DeviceSpec microphone;
        microphone.uid = microphone.name = "Microphone";
        microphone.inputStreams = {ca::StreamSpec{1}};
        m.devices = {speakers, output("Headphones"), microphone};
        m.defaultOutputUID = "Speakers";
        m.defaultInputUID = "Microphone";
        return m;
    }

    std::shared_ptr<ca::SimulatedHardware> hw_;
    std::string error_;
    std::int32_t nextPID_ = 4100;
};

// Owns a daemon and a backend that is its client. If either fails to come up, hw_ stays null and
// error_ says why.
class PipeWireBackend final : public Backend {
public:
    PipeWireBackend() : daemon_(std::make_unique<PipeWireDaemon>()) {
        if (!daemon_->ready()) {
            error_ = daemon_->error();
            return;
        }
        // Made only after the daemon is ready, because the backend has to connect to it.
        hw_ = pipewire::makePipeWireHardware(
            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        if (!hw_) error_ = "the backend did not connect";
    }
    ~PipeWireBackend() override {
        // The backend goes first, while its daemon still answers.
        hw_.reset();
        daemon_.reset();
    }

    const std::string& error() const override { return error_; }
    ca::AudioHardware& hardware() override { return *hw_; }
    std::int32_t play() override {
        // Each player gets a name of its own (player1, player2), so the wait below cannot be
        // satisfied by the stream of an earlier one.
        const std::string name = "player" + std::to_string(++players_);
        const pid_t pid = daemon_->playTone(1000, 0.2, 60, name);
        EXPECT_TRUE(daemon_->waitForRunningStream(name, 5));
        // The stream running in the daemon does not yet mean the backend has heard of it, so the
        // process list is awaited separately. Callers can then look the pid up without waiting.
        EXPECT_TRUE(eventually([&] { return processOfPID(*hw_, pid) != ca::noObject; }));
        return pid;
    }
    void endApplication(std::int32_t pid) override { daemon_->stopPlayer(pid); }
    // The daemon destroys objects by id while the tests know only UIDs, so the id is kept for
    // unplug. Plugging the same UID again replaces the stored id.
    void plug(const std::string& uid) override { sinks_[uid] = daemon_->addSink(uid); }
    void unplug(const std::string& uid) override { daemon_->destroyObject(sinks_[uid]); }
    bool restartService() override { return daemon_->restart(); }
    double level(const std::string& uid, double hz) override {
        // Each call makes a new recording, so no sound from before it is measured. At a rate of
        // 48000 the 0.2 below comes to 9600 frames.
        const auto frames = daemon_->recordMonitor(uid, 0.6);
        return toneAmplitude(frames, 2, 0, daemon_->rate(), hz, std::size_t(0.2 * daemon_->rate()));
    }

private:
    std::unique_ptr<PipeWireDaemon> daemon_;
    std::shared_ptr<ca::AudioHardware> hw_;
    std::map<std::string, std::uint32_t> sinks_;
    std::string error_;
    int players_ = 0;
};

// Holds a function that makes the backend, not the backend itself: each test gets a fresh one in
// SetUp, and no daemon is started just because the tests are being listed.
struct BackendRow {
    const char* name;
    std::unique_ptr<Backend> (*make)();
    Capabilities can;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// row would appear as raw bytes.
void PrintTo(const BackendRow& row, std::ostream* os) {
    *os << row.name;
}

/// A listener block that records its calls: where they ran, what they were told, and whether one
/// came after its removal returned.
class Listener {
public:
    // Registers at once; a failure is kept in status() for the test to judge. The thread that
    // constructs the listener counts as the caller, so the changes a test watches for should be
    // made on that same thread.
    Listener(ca::AudioHardware& hw, ca::AudioObjectID object, ca::PropertyAddress address,
             const dispatch::Queue& queue)
        : hw_(hw), object_(object), address_(address), queue_(queue) {
        // The block holds the state by shared pointer and refers to nothing in the Listener, so a
        // call still queued when the Listener is destroyed writes to live memory.
        block_ = ca::makeListenerBlock([s = state_, queue, caller = std::this_thread::get_id()](
                                           std::uint32_t n, const ca::PropertyAddress* a) {
            if (!queue.isCurrent()) s->offQueue = true;
            if (std::this_thread::get_id() == caller) s->onCaller = true;
            // `removed` is set only after a removal has returned ok, so a call that overlaps the
            // removal is not counted against the backend.
            if (s->removed) s->afterRemoval = true;
            {
                std::lock_guard lock(s->mutex);
                for (std::uint32_t i = 0; i < n; ++i)
                    s->selectors.push_back(a[i].selector);
            }
            // Counted last, so a test that sees the count go up also finds the selectors of that
            // call recorded.
            ++s->calls;
        });
        status_ = hw_.addPropertyListener(object_, address_, queue_, block_);
    }
    ~Listener() {
        // A listener already removed is left alone. One whose object went with a restart or an
        // unplugging is tried anyway, and the answer is ignored.
        if (!state_->removed) hw_.removePropertyListener(object_, address_, queue_, block_);
    }
    ca::OSStatus status() const { return status_; }
    const ca::ListenerBlock& block() const { return block_; }
    ca::OSStatus remove() {
        // Object, address, queue and block have to be the ones given at registration, which is why
        // the Listener keeps all four.
        const ca::OSStatus s = hw_.removePropertyListener(object_, address_, queue_, block_);
        state_->removed = s == ca::status::ok;
        return s;
    }
    int calls() const { return state_->calls; }
    // Take calls() before causing the change and pass it as `since`. A call that arrives before
    // the wait begins then still counts: with 2 calls before, the third satisfies the wait
    // whenever it came.
    bool calledAfter(int since, double seconds = 5) {
        return eventually([&] { return calls() > since; }, seconds);
    }
    bool ranOffItsQueue() const { return state_->offQueue; }
    bool ranOnTheCallersThread() const { return state_->onCaller; }
    bool calledAfterRemoval() const { return state_->afterRemoval; }
    std::vector<ca::Selector> selectors() const {
        std::lock_guard lock(state_->mutex);
        return state_->selectors;
    }

private:
    // Shared between the test's thread and the queue. The flags are atomic and stay set once
    // raised, while the vector needs the mutex.
    struct State {
        std::atomic<int> calls{0};
        std::atomic<bool> offQueue{false}, onCaller{false}, removed{false}, afterRemoval{false};
        std::mutex mutex;
        std::vector<ca::Selector> selectors;
    };
    ca::AudioHardware& hw_;
    ca::AudioObjectID object_;
    ca::PropertyAddress address_;
    dispatch::Queue queue_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    ca::ListenerBlock block_;
    ca::OSStatus status_ = ca::status::ok;
};

/// Holds a serial queue busy until opened, so what is posted to it meanwhile waits.
class QueueGate {
public:
    explicit QueueGate(const dispatch::Queue& queue) {
        // The block owns a shared future and no reference to the gate, so it can still be waking
        // up while the gate is destroyed. It need not have started when the constructor returns:
        // the queue is serial, so whatever is posted later waits behind it anyway.
        queue.async([opened = open_.get_future().share()] { opened.wait(); });
    }
    ~QueueGate() { open(); }
    void open() {
        // Setting a promise twice throws, and the destructor opens the gate again after an
        // explicit open(). The plain flag means one thread has to do both.
        if (!opened_) open_.set_value();
        opened_ = true;
    }

private:
    std::promise<void> open_;
    bool opened_ = false;
};

/// An I/O procedure's client: counts its calls, remembers the layout it was handed and the loudest
/// tap sample, and can be told to hold one call or to stop or destroy itself from inside one.
struct Procedure {
    // Bits, so that both can be asked for at once: stop | destroy is 3.
    enum Inside { none = 0, stop = 1, destroy = 2 };
    // The procedure needs these three to stop or destroy itself from inside a call, so they have
    // to be filled in before `inside` is set.
    ca::AudioHardware* hw = nullptr;
    ca::AudioObjectID device = ca::noObject;
    ca::IOProcID id = 0;
    std::atomic<int> calls{0}, callsAfterStop{0};
    std::atomic<bool> stopped{false};
    // The handshake for a held call: the test sets `hold`, the next call answers with `inCall` and
    // spins, and the test then sets `stopAsked` to let it finish.
    std::atomic<bool> hold{false}, inCall{false}, stopAsked{false};
    std::atomic<int> inside{none};
    std::atomic<bool> returnedFromInside{false};
    // These stay at -1 until the call from inside has answered.
    std::atomic<ca::OSStatus> stopStatus{-1}, destroyStatus{-1};
    std::atomic<std::uint32_t> inputBuffers{0}, tapChannels{0}, outputBuffers{0}, outputChannels{0};
    std::atomic<float> peak{0};
};

ca::OSStatus runProcedure(ca::AudioObjectID, const ca::AudioTimeStamp*, const ca::AudioBufferList* in,
                          const ca::AudioTimeStamp*, ca::AudioBufferList* out, const ca::AudioTimeStamp*,
                          void* client) {
    auto* p = static_cast<Procedure*>(client);
    // Tested before anything else, so a late call shows up only in callsAfterStop and leaves the
    // other numbers as they were at the stop.
    if (p->stopped) {
        ++p->callsAfterStop;
        return ca::status::ok;
    }
    ++p->calls;
    p->inputBuffers = in->numberBuffers;
    p->outputBuffers = out->numberBuffers;
    if (in->numberBuffers > 0) {
        // The tap is taken to be the last input buffer, after those of any inputs the device has
        // itself.
        const ca::AudioBuffer& tap = in->buffers[in->numberBuffers - 1];
        p->tapChannels = tap.numberChannels;
        float peak = p->peak;
        // The byte size covers all interleaved channels: 1024 stereo frames are 8192 bytes, so
        // 2048 samples are looked at. The peak is kept from call to call and does not fall again
        // when the sound stops.
        for (std::uint32_t i = 0; i < tap.dataByteSize / sizeof(float); ++i)
            peak = std::max(peak, std::fabs(static_cast<const float*>(tap.data)[i]));
        p->peak = peak;
    }
    if (out->numberBuffers > 0) p->outputChannels = out->buffers[0].numberChannels;
    // Plays silence on purpose. A tapped application that is muted must then vanish from the
    // speakers entirely, which the mute test measures.
    for (std::uint32_t b = 0; b < out->numberBuffers; ++b)
        std::memset(out->buffers[b].data, 0, out->buffers[b].dataByteSize);
    // The exchange takes the request away, so one `hold` holds one call.
    if (p->hold.exchange(false)) {
        p->inCall = true;
        // The test sets stopAsked just before it calls stopDevice, as it cannot do so while that
        // call blocks. The delay that follows covers the gap between the two.
        while (!p->stopAsked)
            std::this_thread::yield();
        // Long enough that a stop which does not wait for this call returns meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        p->inCall = false;
    }
    // Taken once, like `hold`. With 3 both branches run, stop first and destroy second.
    if (const int inside = p->inside.exchange(Procedure::none)) {
        if (inside & Procedure::stop) p->stopStatus = p->hw->stopDevice(p->device, p->id);
        if (inside & Procedure::destroy) p->destroyStatus = p->hw->destroyIOProcID(p->device, p->id);
        // Set while still inside the call, so the very next call, if one came, would be counted as
        // late. returnedFromInside comes last, so a test that sees it finds both statuses and
        // `stopped` already written.
        p->stopped = true;
        p->returnedFromInside = true;
    }
    return ca::status::ok;
}

// The tap is named by the UID from its description, not by its object id, so it has to exist under
// that UID when the aggregate is made. The speakers are both the only subdevice and the clock.
ca::Dictionary aggregateOf(const std::string& uid, const std::string& tapUID) {
    return ca::Dictionary{
        {"name", "Contract"},
        {"uid", uid},
        {"master", "Speakers"},
        {"clock", "Speakers"},
        {"private", true},
        {"stacked", false},
        {"tapautostart", false},
        {"subdevices", ca::Dictionary::array({ca::Dictionary{{"uid", "Speakers"}}})},
        {"taps", ca::Dictionary::array({ca::Dictionary{{"uid", tapUID}, {"drift", false}}})}};
}

// The value at this address is a Float32; another type is refused, even a whole number.
const ca::PropertyAddress volume{sel::volumeScalar, ca::scope::output, ca::mainElement};

class AudioHardwareContract : public ::testing::TestWithParam<BackendRow> {
protected:
    void SetUp() override {
        backend_ = GetParam().make();
        // An ASSERT that fails in SetUp also keeps the test body from running, so the bodies can
        // use hw and speakers without checking them.
        ASSERT_TRUE(backend_->error().empty()) << backend_->error();
        hw = &backend_->hardware();
        speakers = deviceByUID(*hw, "Speakers");
        ASSERT_NE(speakers, ca::noObject);
        // A device can be listed before its volume is known, so the volume is awaited before a
        // test listens to it or sets it.
        ASSERT_TRUE(eventually([&] { return hw->hasProperty(speakers, volume); }));
    }
    void TearDown() override {
        // Procedures still registered are stopped before the backend goes. An id of 0 means that
        // none was made or that the test has destroyed it, and hw is null when SetUp gave up
        // early. The clients themselves live until the fixture is destroyed, after the backend.
        for (auto& p : procedures_)
            if (hw && p.id) hw->stopDevice(p.device, p.id);
        backend_.reset();
    }
    const Capabilities& can() const { return GetParam().can; }

    /// An aggregate on the speakers holding one tap of `d`.
    ca::AudioObjectID aggregate(const ca::TapDescription& d, ca::AudioObjectID* madeTap = nullptr) {
        // The tap comes first because the aggregate refers to it. Each aggregate gets a new UID,
        // so one test can make several. Tests that want to destroy the tap themselves ask for its
        // id through madeTap; otherwise it is left until the backend goes.
        ca::AudioObjectID tap = ca::noObject, device = ca::noObject;
        EXPECT_EQ(hw->createProcessTap(d, tap), ca::status::ok);
        if (madeTap) *madeTap = tap;
        EXPECT_EQ(hw->createAggregateDevice(aggregateOf("com.tavrix.contract." + ca::newUUIDString(), d.uuid),
                                            device),
                  ca::status::ok);
        return device;
    }
    ca::AudioObjectID aggregateOfEverything() {
        return aggregate(ca::TapDescription::stereoGlobalExcluding({}));
    }
    /// A procedure's client for `device`, owned by the fixture so that it outlives every call.
    Procedure& procedure(ca::AudioObjectID device) {
        // A deque does not move its elements when it grows at the end, so the references handed
        // out and the client pointers held by the backend stay valid.
        Procedure& p = procedures_.emplace_back();
        p.hw = hw;
        p.device = device;
        return p;
    }
    // Returns after the first call has been seen, so a test that goes on to stop the procedure is
    // stopping one that really runs.
    Procedure& start(ca::AudioObjectID device) {
        Procedure& p = procedure(device);
        EXPECT_EQ(hw->createIOProcID(device, runProcedure, &p, p.id), ca::status::ok);
        EXPECT_EQ(hw->startDevice(device, p.id), ca::status::ok);
        EXPECT_TRUE(eventually([&] { return p.calls > 0; })) << "the procedure is not called";
        return p;
    }
    /// Waits until `witness` has been called `n` more times: the time in which a stopped procedure
    /// beside it would have been called too.
    bool moreCalls(const Procedure& witness, int n = 8) {
        // Counting the calls of a running neighbour adapts to the buffer size and to a slow
        // machine, where a fixed sleep would not. With 20 calls so far, the wait ends at 28.
        const int since = witness.calls;
        return eventually([&] { return witness.calls >= since + n; });
    }

    Backend& backend() { return *backend_; }

    // Borrowed from backend_, so it is good only until TearDown resets that.
    ca::AudioHardware* hw = nullptr;
    ca::AudioObjectID speakers = ca::noObject;
    dispatch::Queue queue{"test.contract"};

private:
    std::unique_ptr<Backend> backend_;
    std::deque<Procedure> procedures_;
};

TEST_P(AudioHardwareContract, aListenerBlockRunsLaterOnItsQueueNeverInsideTheCallThatCausedIt) {
    Listener heard(*hw, speakers, volume, queue);
    ASSERT_EQ(heard.status(), ca::status::ok);
    {
        // With the queue blocked, a listener call seen before the gate opens can only have been
        // made outside the queue. The end of this scope opens it.
        QueueGate gate(queue);
        ASSERT_EQ(hw->setPropertyData(speakers, volume, 0.5f), ca::status::ok);
        EXPECT_EQ(heard.calls(), 0) << "called inside the set call";
    }
    ASSERT_TRUE(heard.calledAfter(0));
    EXPECT_FALSE(heard.ranOffItsQueue());
    EXPECT_FALSE(heard.ranOnTheCallersThread());
    const auto told = heard.selectors();
    // Looks for the selector among those reported and does not compare the whole list, since one
    // change may be told in more than one call.
    EXPECT_NE(std::find(told.begin(), told.end(), sel::volumeScalar), told.end());
}

// Both listeners watch the same address. `kept` shows that the change was really announced, so
// silence from `removed` means something.
TEST_P(AudioHardwareContract, aRemovedBlockIsNotCalledAgainNotEvenForAChangeAlreadyQueued) {
    Listener kept(*hw, speakers, volume, queue);
    Listener removed(*hw, speakers, volume, queue);
    {
        QueueGate gate(queue);
        ASSERT_EQ(hw->setPropertyData(speakers, volume, 0.25f), ca::status::ok);
        // Once the new value reads back, the change is posted behind the gate.
        ASSERT_TRUE(eventually([&] {
            return std::fabs(read<float>(*hw, speakers, sel::volumeScalar, ca::scope::output).value_or(-1) -
                             0.25f) < 1e-3;
        }));
        ASSERT_EQ(removed.remove(), ca::status::ok);
    }
    ASSERT_TRUE(kept.calledAfter(0));
    // A second change, made after the removal has returned, covers the simpler case beside the one
    // that was already queued.
    ASSERT_EQ(hw->setPropertyData(speakers, volume, 0.75f), ca::status::ok);
    ASSERT_TRUE(kept.calledAfter(1));
    // An empty block run synchronously on a serial queue returns after everything posted before
    // it, so a call meant for `removed` would have been counted by now.
    queue.sync([] {});
    EXPECT_EQ(removed.calls(), 0);
    EXPECT_FALSE(removed.calledAfterRemoval());
}

TEST_P(AudioHardwareContract, onlyTheVeryBlockOnItsObjectAddressAndQueueRemovesARegistration) {
    Listener added(*hw, speakers, volume, queue);
    ASSERT_EQ(added.status(), ca::status::ok);
    // Does as little as a block can, but was made separately: a block is recognized by its
    // identity, not by what it does.
    const auto lookalike = ca::makeListenerBlock([](std::uint32_t, const ca::PropertyAddress*) {});
    const dispatch::Queue otherQueue("test.contract.other");
    // Each of the four attempts differs from the registration in exactly one thing: the block, the
    // queue, the selector, then the object.
    EXPECT_NE(hw->removePropertyListener(speakers, volume, queue, lookalike), ca::status::ok);
    EXPECT_NE(hw->removePropertyListener(speakers, volume, otherQueue, added.block()), ca::status::ok);
    EXPECT_NE(hw->removePropertyListener(speakers, {sel::mute, ca::scope::output}, queue, added.block()),
              ca::status::ok);
    EXPECT_NE(hw->removePropertyListener(deviceByUID(*hw, "Headphones"), volume, queue, added.block()),
              ca::status::ok);
    // That this succeeds also proves that none of the failed attempts took the registration away.
    // Removing it a second time fails again.
    EXPECT_EQ(added.remove(), ca::status::ok);
    EXPECT_NE(hw->removePropertyListener(speakers, volume, queue, added.block()), ca::status::ok);
}

TEST_P(AudioHardwareContract, stopReturnsOnlyWhenNoCallOfTheProcedureIsInFlight) {
    const ca::AudioObjectID device = aggregateOfEverything();
    // Runs beside the held procedure on the same device and shows afterwards that the device is
    // still making calls.
    Procedure& witness = start(device);
    Procedure& held = start(device);
    held.hold = true;
    ASSERT_TRUE(eventually([&] { return held.inCall.load(); }));
    held.stopAsked = true;
    EXPECT_EQ(hw->stopDevice(device, held.id), ca::status::ok);
    // Read straight after the stop, before anything else can take time. The held call clears
    // inCall only after its 150 milliseconds, so a stop that did not wait would find it still
    // true.
    const bool inFlight = held.inCall;
    // Set only now, so the calls up to the stop are legitimate and those after it are counted as
    // late.
    held.stopped = true;
    EXPECT_FALSE(inFlight) << "stop returned while a call was in flight";
    ASSERT_TRUE(moreCalls(witness));
    EXPECT_EQ(held.callsAfterStop, 0);
    EXPECT_EQ(hw->destroyIOProcID(device, held.id), ca::status::ok);
}

// `calls` is a set of Procedure::Inside bits, not a number of calls.
struct FromInside {
    const char* what;
    int calls;
};

TEST_P(AudioHardwareContract, stopAndDestroyFromInsideTheProcedureReturnAtOnce) {
    const FromInside rows[] = {{"stop", Procedure::stop},
                               {"destroy", Procedure::destroy},
                               {"stop, then destroy", Procedure::stop | Procedure::destroy}};
    const ca::AudioObjectID device = aggregateOfEverything();
    Procedure& witness = start(device);
    // Each row gets a new procedure, since the one before has been stopped or destroyed. The
    // witness serves them all.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Procedure& self = start(device);
        // Set after start() has seen a first call, so the procedure stops itself in a later call,
        // while the device is running.
        self.inside = row.calls;
        ASSERT_TRUE(eventually([&] { return self.returnedFromInside.load(); }, 10))
            << "the call did not return";
        if (row.calls & Procedure::stop) {
            EXPECT_EQ(self.stopStatus, ca::status::ok);
        }
        if (row.calls & Procedure::destroy) {
            EXPECT_EQ(self.destroyStatus, ca::status::ok);
        }
        ASSERT_TRUE(moreCalls(witness));
        // Holds for the row with destroy alone as well: destroying a running procedure from inside
        // has to end its calls without a stop.
        EXPECT_EQ(self.callsAfterStop, 0);
        if (row.calls & Procedure::destroy) {
            // What is left for later is done by the time the stop from outside looks for it.
            EXPECT_TRUE(eventually([&] { return hw->stopDevice(device, self.id) != ca::status::ok; }));
            // Keeps TearDown from stopping an id that is gone. The row with stop alone keeps its
            // id, as that procedure is still registered.
            self.id = 0;
        }
    }
}

TEST_P(AudioHardwareContract, aTapHasAnIDOfItsOwnAndItsDescriptionsUIDUntilItIsDestroyed) {
    ca::TapDescription first = ca::TapDescription::stereoGlobalExcluding({});
    ca::TapDescription second = ca::TapDescription::stereoGlobalExcluding({});
    // Each description made brings a UID of its own, even when its contents are the same.
    ASSERT_NE(first.uuid, second.uuid);
    ca::AudioObjectID a = ca::noObject, b = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(first, a), ca::status::ok);
    ASSERT_EQ(hw->createProcessTap(second, b), ca::status::ok);
    EXPECT_NE(a, ca::noObject);
    EXPECT_NE(a, b);
    EXPECT_NE(a, speakers);
    EXPECT_EQ(read<std::string>(*hw, a, sel::tapUID), first.uuid);
    EXPECT_EQ(read<std::string>(*hw, b, sel::tapUID), second.uuid);
    const auto described = read<ca::TapDescription>(*hw, a, sel::tapDescription);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->uuid, first.uuid);

    EXPECT_EQ(hw->destroyProcessTap(a), ca::status::ok);
    EXPECT_FALSE(hw->hasProperty(a, {sel::tapUID}));
    // No answer at all also passes here; what must not come back is the old UID.
    EXPECT_NE(read<std::string>(*hw, a, sel::tapUID), first.uuid);
    EXPECT_EQ(read<std::string>(*hw, b, sel::tapUID), second.uuid);
    // Destroying twice is an error, and `b` has to come through both attempts on `a` intact.
    EXPECT_NE(hw->destroyProcessTap(a), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(b), ca::status::ok);
}

TEST_P(AudioHardwareContract, anAggregateHasAnIDOfItsOwnAndTheUIDItWasGivenUntilItIsDestroyed) {
    const ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding({});
    ca::AudioObjectID tap = ca::noObject, a = ca::noObject, b = ca::noObject;
    // One tap serves both aggregates, so destroying the first must not take it away from the
    // second.
    ASSERT_EQ(hw->createProcessTap(d, tap), ca::status::ok);
    ASSERT_EQ(hw->createAggregateDevice(aggregateOf("com.tavrix.contract.a", d.uuid), a), ca::status::ok);
    ASSERT_EQ(hw->createAggregateDevice(aggregateOf("com.tavrix.contract.b", d.uuid), b), ca::status::ok);
    EXPECT_NE(a, ca::noObject);
    EXPECT_NE(a, b);
    EXPECT_NE(a, tap);
    EXPECT_EQ(read<std::string>(*hw, a, sel::deviceUID), "com.tavrix.contract.a");
    EXPECT_EQ(read<std::string>(*hw, b, sel::deviceUID), "com.tavrix.contract.b");
    // Making an aggregate does not start it; it runs once a procedure on it has been started.
    EXPECT_EQ(read<std::uint32_t>(*hw, a, sel::deviceIsRunning), 0u);
    EXPECT_EQ(hw->destroyAggregateDevice(a), ca::status::ok);
    EXPECT_FALSE(hw->hasProperty(a, {sel::deviceUID}));
    EXPECT_EQ(read<std::string>(*hw, b, sel::deviceUID), "com.tavrix.contract.b");
    EXPECT_NE(hw->destroyAggregateDevice(a), ca::status::ok);
    // The aggregates go before the tap they hold.
    EXPECT_EQ(hw->destroyAggregateDevice(b), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(tap), ca::status::ok);
}

TEST_P(AudioHardwareContract, aDeviceHasOneFloatStreamPerScopeItPlaysOrRecordsWithItsChannels) {
    const struct {
        const char* uid;
        ca::Scope scope;
        std::uint32_t channels; // 0: no stream in that scope
    } rows[] = {{"Speakers", ca::scope::output, 2},
                {"Speakers", ca::scope::input, 0},
                {"Headphones", ca::scope::output, 2},
                {"Microphone", ca::scope::input, 1},
                {"Microphone", ca::scope::output, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.uid) + " " + ca::fourCharCodeText(row.scope));
        const ca::AudioObjectID device = deviceByUID(*hw, row.uid);
        ASSERT_NE(device, ca::noObject);
        EXPECT_EQ(read<std::string>(*hw, device, sel::deviceUID), row.uid);
        const double rate = read<double>(*hw, device, sel::nominalSampleRate).value_or(0);
        EXPECT_EQ(rate, 48000.0);
        const auto configuration =
            read<ca::StreamConfiguration>(*hw, device, sel::streamConfiguration, row.scope);
        const auto streams =
            read<ca::ObjectList>(*hw, device, sel::streams, row.scope).value_or(ca::ObjectList{});
        if (row.channels == 0) {
            // In a scope without streams the configuration must still be answered, as an empty
            // one, whereas the stream list may be either empty or missing.
            EXPECT_EQ(configuration, ca::StreamConfiguration{});
            EXPECT_TRUE(streams.empty());
            continue;
        }
        // One entry per stream holding its channel count: a single stream of 2 for the speakers, a
        // single stream of 1 for the microphone.
        EXPECT_EQ(configuration, (ca::StreamConfiguration{{row.channels}}));
        EXPECT_EQ(streams.size(), 1u);
        EXPECT_EQ(read<ca::StreamDescription>(*hw, device, sel::streamFormat, row.scope),
                  ca::makeStreamDescription(ca::SampleEncoding::float32, rate, row.channels));
    }
    // Channels are counted from 1, so left and right are 1 and 2.
    EXPECT_EQ(read<ca::ChannelPair>(*hw, speakers, sel::preferredChannelsForStereo), (ca::ChannelPair{1, 2}));
    const auto frames = read<std::uint32_t>(*hw, speakers, sel::bufferFrameSize);
    const auto range = read<ca::ValueRange>(*hw, speakers, sel::bufferFrameSizeRange);
    ASSERT_TRUE(frames && range);
    EXPECT_GE(double(*frames), range->minimum);
    EXPECT_LE(double(*frames), range->maximum);
}

TEST_P(AudioHardwareContract, aTapIsFloatAtItsDevicesRateStereoUnlessBoundToADeviceStream) {
    ca::AudioObjectID mixdown = ca::noObject, bound = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(ca::TapDescription::stereoGlobalExcluding({}), mixdown), ca::status::ok);
    // Bound to the speakers' stream 0. It comes out with two channels because that stream has two,
    // so both taps end up with the same format here.
    ASSERT_EQ(hw->createProcessTap(ca::TapDescription::excludingOnDevice({}, "Speakers", 0), bound),
              ca::status::ok);
    const double rate = read<double>(*hw, speakers, sel::nominalSampleRate).value_or(0);
    EXPECT_EQ(read<ca::StreamDescription>(*hw, mixdown, sel::tapFormat),
              ca::makeStreamDescription(ca::SampleEncoding::float32, rate, 2));
    EXPECT_EQ(read<ca::StreamDescription>(*hw, bound, sel::tapFormat),
              ca::makeStreamDescription(ca::SampleEncoding::float32, rate, 2));
    EXPECT_EQ(hw->destroyProcessTap(mixdown), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(bound), ca::status::ok);
}

TEST_P(AudioHardwareContract, theProcedureHearsTheTappedApplicationInOneInterleavedBufferPerTap) {
    const std::int32_t pid = backend().play();
    const ca::AudioObjectID process = processOfPID(*hw, pid);
    ASSERT_NE(process, ca::noObject);
    const ca::AudioObjectID device = aggregate(ca::TapDescription::stereoMixdown({process}));
    Procedure& p = start(device);
    // The tone has an amplitude of 0.2. Above 0.15 it is clearly heard, and below 0.25 it is heard
    // once and at its own level, as a doubled one would reach 0.4.
    EXPECT_TRUE(eventually([&] { return p.peak > 0.15f; })) << p.peak;
    EXPECT_LT(p.peak, 0.25f);
    EXPECT_EQ(p.inputBuffers, 1u) << "the speakers have no inputs: the tap's buffer alone";
    EXPECT_EQ(p.tapChannels, 2u);
    EXPECT_EQ(p.outputBuffers, 1u);
    EXPECT_EQ(p.outputChannels, 2u);
    // The running state is awaited, as it may be reported later than the first call of the
    // procedure.
    EXPECT_TRUE(eventually([&] { return read<std::uint32_t>(*hw, device, sel::deviceIsRunning) == 1u; }));
}

TEST_P(AudioHardwareContract,
       aMutedWhenTappedApplicationIsHeardOnlyThroughTheProcedureWhileItsAggregateRuns) {
    constexpr double hz = 1000;
    const auto heardAt = [&](double amplitude) {
        // Measures again until the level fits, since muting and unmuting take a moment to reach
        // the output. A level of 0.195 passes for 0.2, one of 0.18 does not.
        return eventually([&] { return std::fabs(backend().level("Speakers", hz) - amplitude) < 0.012; });
    };
    const std::int32_t pid = backend().play();
    const ca::AudioObjectID process = processOfPID(*hw, pid);
    ASSERT_NE(process, ca::noObject);
    // Without this first measurement, the silence below could also mean that the application had
    // never played.
    ASSERT_TRUE(heardAt(0.2)) << "the application does not play on the speakers";

    ca::TapDescription d = ca::TapDescription::stereoMixdown({process});
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    ca::AudioObjectID tap = ca::noObject;
    const ca::AudioObjectID device = aggregate(d, &tap);
    // The procedure hears the application but writes zeros, so nothing of the tone should be left
    // on the speakers while it runs.
    Procedure& silent = start(device);
    EXPECT_TRUE(heardAt(0)) << "the application is still heard directly";
    EXPECT_GT(silent.peak, 0.15f) << "the procedure does not hear it";

    // Taken apart from the inside out: the procedure is stopped, then destroyed, then the
    // aggregate goes, and the tap last.
    EXPECT_EQ(hw->stopDevice(device, silent.id), ca::status::ok);
    EXPECT_EQ(hw->destroyIOProcID(device, silent.id), ca::status::ok);
    // TearDown then leaves the destroyed procedure alone.
    silent.id = 0;
    EXPECT_EQ(hw->destroyAggregateDevice(device), ca::status::ok);
    EXPECT_EQ(hw->destroyProcessTap(tap), ca::status::ok);
    EXPECT_TRUE(heardAt(0.2)) << "the application does not play on its own again";
}

TEST_P(AudioHardwareContract, aPlayingApplicationIsAProcessOnTheDefaultOutputUntilItEnds) {
    // Registered before the application starts, so its arrival cannot be missed.
    Listener processes(*hw, ca::systemObject, {sel::processObjects}, queue);
    const std::int32_t pid = backend().play();
    const ca::AudioObjectID process = processOfPID(*hw, pid);
    ASSERT_NE(process, ca::noObject);
    EXPECT_TRUE(processes.calledAfter(0));
    const auto listed =
        read<ca::ObjectList>(*hw, ca::systemObject, sel::processObjects).value_or(ca::ObjectList{});
    EXPECT_NE(std::find(listed.begin(), listed.end(), process), listed.end());
    EXPECT_EQ(read<std::int32_t>(*hw, process, sel::processPID), pid);
    EXPECT_TRUE(
        eventually([&] { return read<std::uint32_t>(*hw, process, sel::processIsRunningOutput) == 1u; }));
    // The list holds the speakers and nothing else, because the player plays on the default
    // output.
    EXPECT_EQ(read<ca::ObjectList>(*hw, process, sel::processDevices, ca::scope::output),
              ca::ObjectList{speakers});
    EXPECT_NE(processOfPID(*hw, hw->ownPID()), ca::noObject) << "our own process object is always there";

    // The arrival may have caused several calls, so the count is taken anew before the application
    // is ended.
    const int before = processes.calls();
    backend().endApplication(pid);
    EXPECT_TRUE(processes.calledAfter(before));
    EXPECT_TRUE(eventually([&] { return processOfPID(*hw, pid) == ca::noObject; }));
    // The id obtained earlier has to stop answering too, not just drop out of the list.
    EXPECT_FALSE(hw->hasProperty(process, {sel::processPID}));
}

TEST_P(AudioHardwareContract, aDeviceThatComesAndGoesIsListedAndUnlistedWithItsListenersCalled) {
    Listener devices(*hw, ca::systemObject, {sel::devices}, queue);
    backend().plug("Dock");
    ASSERT_TRUE(devices.calledAfter(0));
    ASSERT_TRUE(eventually([&] { return deviceByUID(*hw, "Dock") != ca::noObject; }));
    const ca::AudioObjectID dock = deviceByUID(*hw, "Dock");
    EXPECT_EQ(read<std::uint32_t>(*hw, dock, sel::deviceIsAlive), 1u);
    // Registered on the device itself, which must still tell its listeners that it is going
    // although its id is dead afterwards.
    Listener alive(*hw, dock, {sel::deviceIsAlive}, queue);
    // Plugging may have been announced more than once; only calls after this count speak of the
    // unplugging.
    const int before = devices.calls();
    backend().unplug("Dock");
    EXPECT_TRUE(devices.calledAfter(before));
    EXPECT_TRUE(alive.calledAfter(0));
    EXPECT_TRUE(eventually([&] { return deviceByUID(*hw, "Dock") == ca::noObject; }));
    EXPECT_FALSE(hw->hasProperty(dock, {sel::deviceUID}));
}

TEST_P(AudioHardwareContract, theDefaultOutputIsAnOutputDeviceWeSetAndHearOfLater) {
    Listener output(*hw, ca::systemObject, {sel::defaultOutputDevice}, queue);
    const ca::AudioObjectID headphones = deviceByUID(*hw, "Headphones");
    EXPECT_EQ(read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice), speakers);
    // The device id is passed as a plain 32-bit number, the same type the reads of this property
    // ask for.
    ASSERT_EQ(hw->setPropertyData(ca::systemObject, {sel::defaultOutputDevice}, std::uint32_t(headphones)),
              ca::status::ok);
    ASSERT_TRUE(output.calledAfter(0));
    EXPECT_EQ(read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice), headphones);
    // The microphone has no output stream, so it is refused and the headphones stay the default.
    EXPECT_EQ(hw->setPropertyData(ca::systemObject, {sel::defaultOutputDevice},
                                  std::uint32_t(deviceByUID(*hw, "Microphone"))),
              ca::status::badDevice);
    EXPECT_EQ(read<std::uint32_t>(*hw, ca::systemObject, sel::defaultOutputDevice), headphones);
}

TEST_P(AudioHardwareContract, aServiceRestartIsAnnouncedWithNewIDsAndOnlyTheSystemsRegistrations) {
    // Made on the system object, where a registration outlives the restart. The one on the
    // speakers below does not, and the test tells the two apart.
    Listener restarted(*hw, ca::systemObject, {sel::serviceRestarted}, queue);
    ASSERT_EQ(restarted.status(), ca::status::ok);
    Listener oldVolume(*hw, speakers, volume, queue);
    ca::AudioObjectID tap = ca::noObject;
    ASSERT_EQ(hw->createProcessTap(ca::TapDescription::stereoGlobalExcluding({}), tap), ca::status::ok);

    ASSERT_TRUE(backend().restartService());
    ASSERT_TRUE(restarted.calledAfter(0, 10));
    ASSERT_TRUE(eventually([&] { return deviceByUID(*hw, "Speakers") != ca::noObject; }, 10));
    const ca::AudioObjectID again = deviceByUID(*hw, "Speakers");
    // The same speakers come back under another id, so ids kept from before the restart have to be
    // looked up again by UID.
    EXPECT_NE(again, speakers);
    EXPECT_NE(read<std::string>(*hw, speakers, sel::deviceUID), "Speakers")
        << "an old id still names the speakers";
    EXPECT_FALSE(hw->hasProperty(tap, {sel::tapUID})) << "the restart takes our taps along";
    // The registration went with the old object, so there is nothing left to remove.
    EXPECT_NE(hw->removePropertyListener(speakers, volume, queue, oldVolume.block()), ca::status::ok);

    // As in SetUp, the volume may come later than the device.
    ASSERT_TRUE(eventually([&] { return hw->hasProperty(again, volume); }));
    Listener newVolume(*hw, again, volume, queue);
    ASSERT_EQ(hw->setPropertyData(again, volume, 0.5f), ca::status::ok);
    ASSERT_TRUE(newVolume.calledAfter(0));
    // The new listener has been called by now. Emptying the queue gives a stray call to the old
    // one the chance to show itself.
    queue.sync([] {});
    EXPECT_EQ(oldVolume.calls(), 0);
}

TEST_P(AudioHardwareContract, callsOnObjectsThatDoNotExistAnswerAnErrorAndChangeNothing) {
    // Used for an object that does not exist, with a selector that real devices do answer, so it
    // is the object that gets refused.
    constexpr ca::AudioObjectID nothing = 0x7FFF0000;
    ca::PropertyValue v;
    EXPECT_FALSE(hw->hasProperty(nothing, {sel::deviceUID}));
    EXPECT_NE(hw->getPropertyData(nothing, {sel::deviceUID}, v), ca::status::ok);
    EXPECT_NE(hw->setPropertyData(nothing, volume, 0.5f), ca::status::ok);
    EXPECT_NE(hw->destroyProcessTap(nothing), ca::status::ok);
    EXPECT_NE(hw->destroyAggregateDevice(nothing), ca::status::ok);
    ca::IOProcID proc = 7;
    EXPECT_NE(hw->createIOProcID(nothing, runProcedure, nullptr, proc), ca::status::ok);
    // Here the device is real and the procedure id is not.
    EXPECT_NE(hw->startDevice(speakers, 0x7FFF), ca::status::ok);
    EXPECT_NE(hw->stopDevice(speakers, 0x7FFF), ca::status::ok);
    // The value is not converted: 1 as a 32-bit integer is refused although 1.0 would be a proper
    // volume.
    EXPECT_EQ(hw->setPropertyData(speakers, volume, std::uint32_t(1)), ca::status::badValue)
        << "a volume is a Float32";
    EXPECT_NE(hw->getPropertyData(speakers, {ca::fourCC("zzzz")}, v), ca::status::ok);
    EXPECT_FALSE(hw->hasProperty(speakers, {ca::fourCC("zzzz")}));
}

TEST_P(AudioHardwareContract, whatABackendHasNoCounterpartForIsNoPropertyOfItsDevices) {
    EXPECT_EQ(hw->hasProperty(speakers, {sel::hogMode}), can().hogMode);
    EXPECT_EQ(hw->hasProperty(speakers, {sel::ioThreadWorkgroup}), can().workgroups);
    EXPECT_EQ(hw->hasProperty(speakers, {sel::virtualMainVolume, ca::scope::output}),
              can().virtualMainVolume);
    // Overloads can be listened to either way, though PipeWire never reports one.
    Listener overloads(*hw, speakers, {sel::processorOverload}, queue);
    EXPECT_EQ(overloads.status(), ca::status::ok);
}

TEST_P(AudioHardwareContract, aDevicesRateBufferSizeAndFormatAreOursToSetOnlyWhereTheBackendHasThemSettable) {
    const struct {
        const char* what;
        ca::PropertyAddress address;
        ca::PropertyValue value;
        // A pointer to the member, so that each row picks its own flag out of the backend's
        // capabilities and one loop serves both outcomes.
        bool Capabilities::*settable;
    } rows[] = {
        // The format first, at the rate the device has before the rate row changes it.
        {"stream format",
         {sel::streamFormat, ca::scope::output},
         ca::makeStreamDescription(ca::SampleEncoding::int16, 48000, 2),
         &Capabilities::settableStreamFormats},
        {"rate", {sel::nominalSampleRate}, 44100.0, &Capabilities::settableRates},
        {"buffer size", {sel::bufferFrameSize}, std::uint32_t(512), &Capabilities::settableBufferSizes},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const bool can = GetParam().can.*row.settable;
        ca::PropertyValue before;
        ASSERT_EQ(hw->getPropertyData(speakers, row.address, before), ca::status::ok);
        // The new value has to differ from the present one, or a set that did nothing would pass
        // and no change need be announced.
        ASSERT_NE(before, row.value);
        // Starts as the opposite of what is expected, so a call that returns ok without writing
        // its answer fails.
        bool settable = !can;
        ASSERT_EQ(hw->isPropertySettable(speakers, row.address, settable), ca::status::ok);
        EXPECT_EQ(settable, can);
        Listener changed(*hw, speakers, row.address, queue);
        const ca::OSStatus set = hw->setPropertyData(speakers, row.address, row.value);
        ca::PropertyValue after;
        if (can) {
            EXPECT_EQ(set, ca::status::ok);
            // Awaited before the value is read back, because a set may take effect after it has
            // returned.
            EXPECT_TRUE(changed.calledAfter(0));
            ASSERT_EQ(hw->getPropertyData(speakers, row.address, after), ca::status::ok);
            EXPECT_EQ(after, row.value);
        } else {
            EXPECT_EQ(set, ca::status::notSettable);
            ASSERT_EQ(hw->getPropertyData(speakers, row.address, after), ca::status::ok);
            EXPECT_EQ(after, before);
        }
    }
}

TEST_P(AudioHardwareContract, aProcedureRunsOnAPlainDeviceOnlyWhereTheBackendHasThem) {
    Procedure& p = procedure(speakers);
    const ca::OSStatus made = hw->createIOProcID(speakers, runProcedure, &p, p.id);
    if (!can().proceduresOnDevices) {
        EXPECT_EQ(made, ca::status::illegalOperation);
        // A refusal leaves the id at 0, so TearDown does not try to stop a procedure that was
        // never made.
        EXPECT_EQ(p.id, 0u);
        return;
    }
    ASSERT_EQ(made, ca::status::ok);
    ASSERT_EQ(hw->startDevice(speakers, p.id), ca::status::ok);
    EXPECT_TRUE(eventually([&] { return p.calls > 0; }));
    EXPECT_EQ(hw->stopDevice(speakers, p.id), ca::status::ok);
    EXPECT_EQ(hw->destroyIOProcID(speakers, p.id), ca::status::ok);
}

// The one table of what each backend has by design.
constexpr Capabilities simulatedMachine{.hogMode = true,
                                        .workgroups = true,
                                        .virtualMainVolume = true,
                                        .settableRates = true,
                                        .settableBufferSizes = true,
                                        .settableStreamFormats = true,
                                        .proceduresOnDevices = true};
// Settable is meant from the tests' side: these properties are still read and checked on PipeWire,
// and sets are expected to be refused.
constexpr Capabilities onPipeWire{.hogMode = false,
                                  .workgroups = false,
                                  .virtualMainVolume = false,
                                  .settableRates = false,
                                  .settableBufferSizes = false,
                                  .settableStreamFormats = false,
                                  .proceduresOnDevices = false};

// Runs each test above once per row. The lambdas capture nothing, which lets them convert to the
// plain function pointer in BackendRow. The names become part of the test names, so they have to
// be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Backends, AudioHardwareContract,
    ::testing::Values(
        BackendRow{"SimulatedMachine", [] { return std::unique_ptr<Backend>(new SimulatedBackend); },
                   simulatedMachine},
        BackendRow{"PipeWire", [] { return std::unique_ptr<Backend>(new PipeWireBackend); }, onPipeWire}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tavrix::test
