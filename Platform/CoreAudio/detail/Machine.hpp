#pragma once
// Internal: the state of the simulated machine and the operations on it. One mutex guards it all;
// it is released only while an I/O procedure runs, so a stop or destroy can wait for that call.
// The clock runs on the render's thread, so a cycle allocates nothing and looks nothing up by
// name: what it needs is prepared on the first cycle after the machine changed (every call from
// outside that may change it counts as a change).

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/CoreAudio/MachineControls.hpp"
#include "Platform/CoreAudio/detail/MixFifo.hpp"
#include "Platform/CoreAudio/detail/SignalGenerator.hpp"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tavrix::coreaudio::detail {

struct Stream {
    AudioObjectID id = noObject;
    StreamDescription format;
    bool settable = true;
};

struct Control {
    std::optional<float> volume;
    bool volumeSettable = true;
    std::optional<bool> mute;
    bool muteSettable = true;
};

struct IOProcRecord {
    IOProcID id = 0;
    IOProc fn = nullptr;
    void* client = nullptr;
    bool started = false;
};

struct TapEntry {
    std::string uid;
};

/// The memory one I/O cycle hands to the procedures; kept while a call is in flight.
struct IOBuffers {
    std::vector<std::vector<unsigned char>> inData, outData;
    std::vector<AudioBuffer> in, out;
    AudioBufferList inList, outList;
    std::string layout;
};

class IOWorkgroupImpl;
struct DeviceCyclePlan;
struct IOCyclePlan;

struct Device {
    AudioObjectID id = noObject;
    std::string uid, name;
    FourCC transport = transport::usb;
    bool alive = true;
    double rate = 48000;
    std::vector<double> rates;
    bool rateSettable = true;
    std::uint32_t bufferFrames = 512;
    ValueRange bufferRange{16, 4096};
    std::vector<Stream> out, in;
    std::optional<FourCC> dataSource;
    std::optional<ChannelPair> pair;
    std::int32_t hog = -1;
    std::map<std::pair<Scope, Element>, Control> controls;
    std::optional<float> virtualMainVolume;
    WorkgroupRef workgroup;
    SignalGenerator inputGen;
    double callRate = 0;
    std::string callPartnerUID;
    bool inCall = false;
    double rateBeforeCall = 0;
    double undoDelay[2] = {-1, -1}; // output, input

    // Aggregates.
    bool isAggregate = false;
    bool isOurs = false; // made through createAggregateDevice
    Dictionary composition;
    std::vector<std::string> subUIDs;
    std::vector<std::string> activeUIDs;
    std::string clockUID;
    bool stacked = false;
    bool tapAutoStart = false;
    bool autoStartIdle = false;
    std::vector<TapEntry> tapEntries;

    std::vector<IOProcRecord> procs;

    // Last values seen by the notifier.
    struct Seen {
        bool running = false, runningSomewhere = false;
        double rate = 0;
        StreamConfiguration outConfig, inConfig;
        ObjectList active;
        bool init = false;
    } seen;

    // Rendering.
    MixFifo pending;
    std::vector<float> capture;
    std::uint32_t captureChannels = 0;
    std::uint64_t captureTotal = 0;
    double sampleTime = 0;
    std::uint64_t accFrames = 0;
    std::uint64_t ioCycles = 0;
    double realtimeFrames = 0;
    std::map<AudioObjectID, MixFifo> tapFeeds;
    std::shared_ptr<IOBuffers> ioBuffers;
    std::shared_ptr<DeviceCyclePlan> cyclePlan;
    std::shared_ptr<IOCyclePlan> ioPlan; // a cycle in flight keeps its own reference
};

struct Process {
    AudioObjectID id = noObject;
    ProcessSpec spec;
    SignalGenerator gen;
    bool isOwn = false;
};

struct Tap {
    AudioObjectID id = noObject;
    AudioObjectID streamID = noObject; // its input stream in an aggregate
    std::string uid;
    TapDescription desc;
    bool nonInterleaved = false;
    StreamDescription seenFormat;
    // Set by the tap-format control; 0 keeps the tap's own.
    double forcedRate = 0;
    std::uint32_t forcedChannels = 0;
};

struct Registration {
    AudioObjectID object;
    PropertyAddress address;
    dispatch::Queue queue;
    ListenerBlock block;
    std::shared_ptr<std::atomic<bool>> live;
};

/// A reference to one stream of a device, as an aggregate lists it.
struct StreamRef {
    Device* device = nullptr;
    Scope scope = scope::output;
    std::size_t index = 0;
    Tap* tap = nullptr; // an aggregate's tap input instead
    StreamDescription format;
    std::uint32_t bufferCount() const { return format.bufferCount(); }
};

class Machine : public std::enable_shared_from_this<Machine> {
public:
    using Lock = std::unique_lock<std::mutex>;

    explicit Machine(const MachineSpec& spec);
    ~Machine();

    /// Every operation below is called with this lock held, except where it says it takes it itself.
    /// Taken this way, the machine counts as changed: the next cycle prepares its plan anew.
    Lock lock() const {
        Lock l(mutex_);
        ++changes_;
        return l;
    }
    /// The lock for a caller that only reads.
    Lock readLock() const { return Lock(mutex_); }
    /// Tells the observers of the tap's new description; the lock is released while they run.
    void reportTapDescriptionWrite(AudioObjectID tap, Lock& lock);

    // Engine-facing.
    bool hasProperty(AudioObjectID o, const PropertyAddress& a);
    OSStatus isSettable(AudioObjectID o, const PropertyAddress& a, bool& settable);
    OSStatus getSize(AudioObjectID o, const PropertyAddress& a, std::uint32_t& size, const PropertyValue* q);
    OSStatus get(AudioObjectID o, const PropertyAddress& a, PropertyValue& v, const PropertyValue* q);
    OSStatus set(AudioObjectID o, const PropertyAddress& a, const PropertyValue& v);
    OSStatus addListener(AudioObjectID o, const PropertyAddress& a, const dispatch::Queue& q, const ListenerBlock& b);
    OSStatus removeListener(AudioObjectID o, const PropertyAddress& a, const dispatch::Queue& q,
                            const ListenerBlock& b);
    OSStatus createTap(const TapDescription& d, AudioObjectID& tap);
    OSStatus destroyTap(AudioObjectID tap);
    OSStatus createAggregate(const Dictionary& d, AudioObjectID& device);
    OSStatus destroyAggregate(Lock& lock, AudioObjectID device);
    OSStatus createIOProc(AudioObjectID device, IOProc proc, void* client, IOProcID& id);
    OSStatus destroyIOProc(Lock& lock, AudioObjectID device, IOProcID id);
    OSStatus start(AudioObjectID device, IOProcID id);
    OSStatus stop(Lock& lock, AudioObjectID device, IOProcID id);

    // Controls (MachineControls, same meanings).
    AudioObjectID plugDevice(const DeviceSpec& spec);
    void unplugDevice(Lock& lock, const std::string& uid);
    void killDevice(const std::string& uid);
    void setDefault(Selector which, const std::string& uid);
    void setNominalSampleRate(const std::string& uid, double rate);
    void setStreamLayout(const std::string& uid, Scope scope, const std::vector<StreamSpec>& streams);
    void setStreamFormat(const std::string& uid, Scope scope, std::uint32_t stream, const StreamDescription& f);
    void setActiveSubDevices(const std::string& uid, const std::vector<std::string>& subs);
    void setHogMode(const std::string& uid, std::int32_t pid);
    void setDataSource(const std::string& uid, FourCC source);
    void setPreferredStereo(const std::string& uid, ChannelPair pair);
    void setControl(const std::string& uid, Scope scope, Element element, std::optional<float> volume,
                    std::optional<bool> mute);
    void setUndoClient(const std::string& uid, Scope scope, double delay);
    void setWorkgroup(const std::string& uid, bool present);
    void injectOverload(const std::string& uid);
    void setTapNonInterleaved(AudioObjectID tap, bool nonInterleaved);
    std::vector<AudioObjectID> tapIDs() const;
    void setPermission(RecordingPermission p);
    void injectFailure(const InjectedFailure& f);
    void clearFailures();
    void restart(Lock& lock, const RestartOptions& o);
    void sleep(Lock& lock, bool displayFirst);
    void wake(Lock& lock, bool displayAsleep, WakeFault fault, int failingProbes);
    void displaySleep(Lock& lock);
    void displayWake(Lock& lock);
    bool isAsleep() const;
    bool isDisplayAsleep() const;
    AudioObjectID launchProcess(Lock& lock, const ProcessSpec& spec);
    void terminateProcess(Lock& lock, std::int32_t pid);
    void setPlaying(std::int32_t pid, bool playing);
    void setRecording(std::int32_t pid, bool recording);
    void setSignal(std::int32_t pid, const Signal& s);
    void setProcessOutputDevice(std::int32_t pid, const std::string& uid);
    std::vector<ProcessInfo> processes() const;
    std::optional<ProcessInfo> processInfo(std::int32_t pid) const;
    std::int32_t ownPID() const { return ownPID_; }
    AudioObjectID deviceID(const std::string& uid) const;
    AudioObjectID processObjectID(std::int32_t pid) const;
    // These take the lock themselves.
    void step(int cycles);
    void startRealtimeClock();
    void stopRealtimeClock();
    DeviceCapture capture(const std::string& uid) const;
    void clearCaptures();
    std::uint64_t ioCycles(const std::string& uid) const;
    int waiters() const { return waiters_.load(); }
    std::uint64_t addObserver(MachineControls::Observer o);
    void removeObserver(std::uint64_t token);

    // Tap formats and UID-prefix failures (MachineFormatControls.cpp).
    void setTapFormat(AudioObjectID tap, double sampleRate, std::uint32_t channels);
    void injectFailureForUIDPrefix(const std::string& uidPrefix, const InjectedFailure& f);
    /// The status of the first prefix failure matching `call` on `uid`, else ok.
    OSStatus injectedForUID(HardwareCall call, const std::string& uid, Selector selector = 0);

    // Engine checks (MachineEngineChecks.cpp). Each takes the lock itself, except where said.
    std::vector<AudioObjectID> ourAggregates() const;
    std::vector<std::pair<AudioObjectID, IOProcID>> ioProcs() const;
    std::vector<std::pair<AudioObjectID, PropertyAddress>> listenerRegistrations() const;
    void setIOProcCallHook(std::function<void(bool entering)> hook);
    void holdCalls(HardwareCall call);
    void releaseHeldCalls();
    int heldCallers() const;
    /// Blocks while calls of this kind are held; called without the machine's lock.
    void waitWhileHeld(HardwareCall call);

private:
    // Engine checks: the hook is read under the lock, so a running cycle never sees it torn.
    std::shared_ptr<const std::function<void(bool)>> ioProcCallHook_;
    mutable std::mutex holdMutex_;
    std::condition_variable holdReleased_;
    std::vector<HardwareCall> heldCalls_;
    int heldCallers_ = 0;

    // Lookups (lock held).
    Device* device(AudioObjectID id) const;
    Device* deviceByUID(const std::string& uid) const;
    Process* process(AudioObjectID id) const;
    Process* processByPID(std::int32_t pid) const;
    Tap* tap(AudioObjectID id) const;
    Tap* tapByUID(const std::string& uid) const;
    bool findStream(AudioObjectID id, Device*& owner, Scope& scope, std::size_t& index, Tap*& tapOwner) const;
    Device* defaultOutput() const;
    Device* defaultInput() const;

    // Structure (lock held).
    AudioObjectID newID() { return nextID_++; }
    void addDevice(const DeviceSpec& spec);
    std::vector<Stream> makeStreams(const std::vector<StreamSpec>& specs, double rate);
    std::vector<Device*> leavesOf(Device& d) const;
    std::vector<Device*> activeSubDevices(const Device& agg) const;
    std::vector<StreamRef> streamsOf(Device& d, Scope scope) const;
    StreamConfiguration configurationOf(Device& d, Scope scope) const;
    std::uint32_t outputChannels(Device& d) const;
    Device* clockOf(Device& agg) const;
    std::vector<Tap*> tapsOf(const Device& agg) const;
    bool aggregateRunning(const Device& agg) const;
    bool deviceRunning(const Device& d) const;
    bool deviceRunningSomewhere(Device& d) const;
    std::vector<Device*> outputLeaves(const Process& p) const;
    Device* inputDevice(const Process& p) const;
    bool tapCaptures(const Tap& t, const Process& p, const std::vector<Device*>& leaves) const;
    bool processMuted(const Process& p) const;
    std::uint32_t tapChannels(const Tap& t) const;
    StreamDescription tapFormat(const Tap& t) const;
    double aggregateRate(Device& agg) const;

    // Notifications (lock held): posted to the listeners' queues, never run here.
    void notify(AudioObjectID object, const PropertyAddress& a);
    void notify(AudioObjectID object, Selector s, Scope sc = scope::global, Element e = mainElement) {
        notify(object, PropertyAddress{s, sc, e});
    }
    /// Recomputes what follows from the state (running flags, auto-start, call rates, layouts,
    /// tap formats) and notifies every change.
    void refresh();
    void emit(const MachineEvent& e, Lock& lock);

    OSStatus injected(HardwareCall call, AudioObjectID object, Selector selector);
    OSStatus injectedByPrefix(HardwareCall call, AudioObjectID object, Selector selector);
    void waitForCall(Lock& lock, AudioObjectID device, IOProcID proc);
    void removeDevice(Lock& lock, Device& d);
    void reassignDefaultsAway(const std::string& uid);
    static WorkgroupRef makeWorkgroup();
    void destroyTapLocked(AudioObjectID id);
    void scheduleUndo(Device& d, Scope scope, Element e, Selector s, PropertyValue previous);

    OSStatus read(AudioObjectID o, const PropertyAddress& a, PropertyValue& v, const PropertyValue* q);
    OSStatus writeStreamFormat(Device& owner, Scope scope, std::size_t index, const StreamDescription& f);
    OSStatus getDevice(Device& d, const PropertyAddress& a, PropertyValue& v);
    OSStatus setDevice(Device& d, const PropertyAddress& a, const PropertyValue& v);
    OSStatus getSystem(const PropertyAddress& a, PropertyValue& v, const PropertyValue* q);
    bool probeFault(const Device& d) const;

    // Rendering (lock held; runIOCycle releases it around each call).
    void prepareCycles();
    void prepareDeviceCycle(Device& d, const std::vector<Device*>& runningAggregates);
    void prepareIOCycle(Device& d, std::uint32_t frames);
    /// The devices in the order the clock runs them, from the current plan.
    const std::vector<AudioObjectID>& cycleOrder();
    void refreshAfterCycles();
    void runDeviceCycle(Lock& lock, AudioObjectID deviceID);
    void runIOCycle(Lock& lock, AudioObjectID deviceID, std::uint32_t frames);
    void record(Device& d, const float* frames, std::uint32_t count);
    void realtimeLoop();

    mutable std::mutex mutex_;
    // Changes counted under the lock; the plan and the last refresh are as of these counts.
    mutable std::uint64_t changes_ = 0;
    std::uint64_t preparedChanges_ = ~std::uint64_t(0);
    std::uint64_t refreshedChanges_ = ~std::uint64_t(0);
    std::vector<AudioObjectID> clockOrder_, cycleOrder_;
    std::condition_variable callDone_;
    std::mutex stepMutex_;
    struct InFlight {
        AudioObjectID device = noObject;
        IOProcID proc = 0;
        std::thread::id thread;
    } inFlight_;
    std::atomic<int> waiters_{0};

    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<std::unique_ptr<Process>> processes_;
    std::vector<std::unique_ptr<Tap>> taps_;
    std::vector<Registration> registrations_;
    std::vector<InjectedFailure> failures_;
    std::vector<std::pair<std::string, InjectedFailure>> prefixFailures_;
    std::vector<std::pair<std::uint64_t, MachineControls::Observer>> observers_;
    std::uint64_t nextObserver_ = 1;

    AudioObjectID nextID_ = firstID;
    static constexpr AudioObjectID firstID = 32;
    IOProcID nextProcID_ = 1;
    std::string defaultOutputUID_, defaultInputUID_, defaultSystemOutputUID_;
    RecordingPermission permission_ = RecordingPermission::granted;
    bool nonInterleavedTaps_ = false;
    std::int32_t ownPID_ = 0;
    std::uint64_t captureSampleLimit_ = 0;
    int withholdOwnReads_ = 0;
    bool asleep_ = false;
    bool displayAsleep_ = false;
    WakeFault wakeFault_ = WakeFault::none;
    int faultyProbesLeft_ = 0;
    mutable bool probeFaulty_ = false;
    std::vector<double> seenDefaults_;

    std::thread realtime_;
    std::atomic<bool> realtimeRunning_{false};
    std::optional<dispatch::Queue> undoQueue_;
};

} // namespace tavrix::coreaudio::detail
