#pragma once
// Internal: the backend's state. One connection runs on its own pw_thread_loop; its callbacks
// mirror the registry, the nodes' params and the metadata into the tables below, under `mutex_`.
// The engine's calls read those tables under the same short lock and never wait for the daemon.
//
// Lock order: the thread loop's lock, then `mutex_`. The loop's callbacks already hold the first.
// The audio thread (the filter's process callback) takes neither: see FilterNode.hpp.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/PipeWire/PipeWireHardware.hpp"
#include "Platform/PipeWire/detail/FilterNode.hpp"

#include <pipewire/pipewire.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrix::pipewire::detail {

namespace ca = coreaudio;

/// The prefix of every node name this backend creates, so no instance lists another's nodes.
inline constexpr const char* ownNodePrefix = "tavrix.";

class Graph;

/// The thread loop's lock, taken before the state's by every engine call that reaches the daemon.
class LoopLock {
public:
    explicit LoopLock(pw_thread_loop* loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    ~LoopLock() { pw_thread_loop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pw_thread_loop* loop_;
};

struct Node {
    Graph* graph = nullptr;
    std::uint32_t id = 0;
    std::uint32_t clientID = 0;
    std::uint32_t deviceID = 0;
    int profileDevice = -1; // card.profile.device: the route the node plays through
    std::string name, description, mediaClass, api, bus;
    std::string applicationID; // a stream's own application.id
    std::uint64_t serial = 0;  // object.serial, which a target.object may name
    // The sink a stream asks for itself: its target.object (a name or a serial), else its
    // node.target (a name or a node id).
    std::string targetObject, nodeTarget;
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
    std::uint32_t permissions = PW_PERM_ALL; // ours on it, as the registry tells
    bool running = false;
    std::vector<std::uint32_t> subscribed; // the params we follow, those the node lets us read
    std::vector<std::uint32_t> positions; // SPA channel ids
    std::vector<float> volumes;           // linear channel volumes
    std::optional<bool> mute;
    // Ours: the device's AudioObject and its one stream.
    ca::AudioObjectID object = ca::noObject;
    ca::AudioObjectID stream = ca::noObject;

    bool isOwn() const { return name.rfind(ownNodePrefix, 0) == 0; }
    bool isSink() const { return mediaClass == "Audio/Sink"; }
    bool isSource() const { return mediaClass.rfind("Audio/Source", 0) == 0; }
    bool isDevice() const { return (isSink() || isSource()) && !isOwn(); }
    bool isOutputStream() const { return mediaClass == "Stream/Output/Audio"; }
    bool isInputStream() const { return mediaClass == "Stream/Input/Audio"; }
};

/// A link we made, with the state the daemon last reported for it.
struct OwnLink {
    pw_proxy* proxy = nullptr;
    spa_hook listener{}, proxyListener{};
    pw_link_state state = PW_LINK_STATE_INIT;
    std::chrono::steady_clock::time_point made;
    bool bound = false;   // the daemon made it
    bool refused = false; // the daemon answered its creation with an error
    bool gaveUp = false;  // failed for good: not made again while wanted
};

struct Port {
    std::uint32_t node = 0;
    bool output = false;
    bool monitor = false;
    std::uint32_t index = 0; // port.id
    std::string channel;     // audio.channel
    std::string name;
};

struct Link {
    std::uint32_t outNode = 0, inNode = 0, outPort = 0, inPort = 0;
};

struct Client {
    Graph* graph = nullptr;
    std::uint32_t id = 0;
    std::int32_t pid = 0;    // the daemon's pipewire.sec.pid, unless the client speaks for others
    std::int32_t secPID = 0; // pipewire.sec.pid
    std::string applicationID, processBinary, portalAppID;
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
};

struct Route {
    std::int32_t index = 0;
    std::int32_t device = 0;
    bool output = true;
    std::string portType;
};

struct Device {
    Graph* graph = nullptr;
    std::uint32_t id = 0;
    std::string api, bus, formFactor;
    std::vector<Route> routes;
    std::uint32_t permissions = PW_PERM_ALL;
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
};

struct Tap {
    ca::AudioObjectID id = ca::noObject;
    ca::AudioObjectID stream = ca::noObject;
    std::string uid;
    ca::TapDescription desc;
    std::uint32_t channels = 2;
    std::vector<std::uint32_t> positions;
};

struct Proc {
    ca::IOProcID id = 0;
    ca::IOProc fn = nullptr;
    void* client = nullptr;
    bool started = false;
    int slot = -1;
};

struct Aggregate {
    ca::AudioObjectID id = ca::noObject;
    std::string uid, name;
    ca::Dictionary composition;
    std::vector<std::string> subUIDs, tapUIDs;
    std::string clockUID;
    bool autoStart = false;
    bool idle = false;
    std::uint32_t bufferFrames = 0;
    std::vector<Proc> procs;
    std::shared_ptr<FilterNode> filter;
    std::vector<std::string> filterTaps; // the tap UIDs of the filter's inputs, in order
    std::vector<std::string> filterSubs; // the sub-device UIDs of its outputs, in order
    int linkRenewals = 0;                // new nodes made in a row for links of it that failed

    bool started() const {
        for (const auto& p : procs)
            if (p.started) return true;
        return false;
    }
};

/// A sink of ours that muted streams play to, off their own sink.
struct Hold {
    Graph* graph = nullptr;
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
    std::string name;
    bool refused = false; // the daemon did not make it: named nowhere, and not asked for again
};

struct Registration {
    ca::AudioObjectID object;
    ca::PropertyAddress address;
    dispatch::Queue queue;
    ca::ListenerBlock block;
    std::shared_ptr<std::atomic<bool>> live;
    ca::PropertyValue last;
    bool hasLast = false;
};

class Graph final : public ca::AudioHardware {
public:
    /// `identities` hears each application stream's names, from the first mirror on.
    Graph(LogSink log, StreamIdentitySink identities);
    ~Graph() override;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    /// Connects and waits for the first full mirror; false when no daemon answered in time.
    bool connect(double timeoutSeconds);
    /// After a `connect` that failed: connects once a daemon answers, trying every quarter second,
    /// and announces that answer as the daemon's restart.
    void waitForDaemon();

    bool hasProperty(ca::AudioObjectID object, const ca::PropertyAddress& address) override;
    ca::OSStatus isPropertySettable(ca::AudioObjectID object, const ca::PropertyAddress& address,
                                    bool& settable) override;
    ca::OSStatus getPropertyDataSize(ca::AudioObjectID object, const ca::PropertyAddress& address,
                                     std::uint32_t& size, const ca::PropertyValue* qualifier = nullptr) override;
    ca::OSStatus getPropertyData(ca::AudioObjectID object, const ca::PropertyAddress& address,
                                 ca::PropertyValue& value, const ca::PropertyValue* qualifier = nullptr) override;
    ca::OSStatus setPropertyData(ca::AudioObjectID object, const ca::PropertyAddress& address,
                                 const ca::PropertyValue& value) override;
    ca::OSStatus addPropertyListener(ca::AudioObjectID object, const ca::PropertyAddress& address,
                                     const dispatch::Queue& queue, const ca::ListenerBlock& block) override;
    ca::OSStatus removePropertyListener(ca::AudioObjectID object, const ca::PropertyAddress& address,
                                        const dispatch::Queue& queue, const ca::ListenerBlock& block) override;
    ca::OSStatus createProcessTap(const ca::TapDescription& description, ca::AudioObjectID& tap) override;
    ca::OSStatus destroyProcessTap(ca::AudioObjectID tap) override;
    ca::OSStatus createAggregateDevice(const ca::Dictionary& description, ca::AudioObjectID& device) override;
    ca::OSStatus destroyAggregateDevice(ca::AudioObjectID device) override;
    ca::OSStatus createIOProcID(ca::AudioObjectID device, ca::IOProc proc, void* clientData,
                                ca::IOProcID& procID) override;
    ca::OSStatus destroyIOProcID(ca::AudioObjectID device, ca::IOProcID procID) override;
    ca::OSStatus startDevice(ca::AudioObjectID device, ca::IOProcID procID) override;
    ca::OSStatus stopDevice(ca::AudioObjectID device, ca::IOProcID procID) override;
    std::int32_t ownPID() const override { return ownPID_; }

    /// The daemon answered a hold's creation with an error (loop thread).
    void onHoldRefused(Hold& hold);

private:
    using Lock = std::unique_lock<std::mutex>;
    friend struct Callbacks;

    // Connection (Graph.cpp), on the loop thread.
    bool openCore();
    void closeCore();
    void onGlobal(std::uint32_t id, const char* type, const spa_dict* props,
                  std::uint32_t permissions = PW_PERM_ALL);
    void onGlobalRemoved(std::uint32_t id);
    void onCoreError(std::uint32_t id, int res, const char* message);
    void onCoreDone(std::uint32_t id, int seq);
    void onServiceLost();
    void bindMetadata(std::uint32_t id, const std::string& name);
    void onMetadata(bool isDefault, std::uint32_t subject, const char* key, const char* value);
    void clearStaleTargets();
    bool isStaleTarget(const std::string& value) const;
    void log(const std::string& line) const;

    // Params (Graph+Params.cpp), on the loop thread.
    void onNodeInfo(Node& n, const pw_node_info* info);
    void onNodeParam(Node& n, std::uint32_t id, const spa_pod* param);
    void onDeviceParam(Device& d, std::uint32_t id, const spa_pod* param);
    void onClientInfo(Client& c, const pw_client_info* info);
    /// An application stream's names for `identities_`, gathered under `mutex_`; the sink is called
    /// after the lock is released (it reads the process's files and desktop entries).
    void gatherIdentity(const Node& n, std::vector<StreamIdentity>& out) const;
    void tellIdentities(Lock& state, std::vector<StreamIdentity>& gathered) const;
    /// Writes a device's volume or mute: its route when it plays through one, else the node's Props.
    ca::OSStatus writeVolume(Node& n, std::optional<float> scalar, std::optional<bool> mute);

    // Reads (Graph+Properties.cpp), under `mutex_`.
    ca::OSStatus read(ca::AudioObjectID o, const ca::PropertyAddress& a, ca::PropertyValue& v,
                      const ca::PropertyValue* q) const;
    ca::OSStatus readSystem(const ca::PropertyAddress& a, ca::PropertyValue& v, const ca::PropertyValue* q) const;
    ca::OSStatus readDevice(const Node& n, const ca::PropertyAddress& a, ca::PropertyValue& v) const;
    ca::OSStatus readAggregate(const Aggregate& g, const ca::PropertyAddress& a, ca::PropertyValue& v) const;
    ca::OSStatus readProcess(std::int32_t pid, const ca::PropertyAddress& a, ca::PropertyValue& v) const;
    bool settable(ca::AudioObjectID o, const ca::PropertyAddress& a) const;

    // Lookups, under `mutex_`.
    Node* deviceNode(ca::AudioObjectID id) const;
    Node* nodeByName(const std::string& name) const;
    Node* streamOwner(ca::AudioObjectID streamID) const;
    Aggregate* aggregate(ca::AudioObjectID id) const;
    Tap* tap(ca::AudioObjectID id) const;
    Tap* tapByUID(const std::string& uid) const;
    const Tap* tapByStream(ca::AudioObjectID id) const;
    std::optional<std::int32_t> processPID(ca::AudioObjectID id) const;
    std::int32_t pidOfNode(const Node& n) const;
    Node* defaultNode(bool output) const;
    double graphRate() const;
    std::uint32_t quantum() const;
    ca::ValueRange quantumRange() const;
    ca::StreamDescription formatOf(std::uint32_t channels) const;
    /// The sink a target value names: a node name, else a serial (or, `byID`, a node id).
    Node* sinkNamed(const std::string& value, bool byID) const;
    /// The sink an output stream was sent to by anyone but us: the metadata's target (or the one
    /// our hold displaced), else its own target property.
    Node* chosenSink(const Node& stream) const;
    /// The devices a stream plays to: the sink it was sent to; else those its links reach, through
    /// our filters to their sub-device; else the default sink while it is not linked yet.
    std::vector<Node*> streamDevices(const Node& stream) const;
    Node* clockOf(const Aggregate& g) const;
    bool aggregateRunning(const Aggregate& g) const;
    bool tapCaptures(const Tap& t, const Node& stream) const;
    std::uint32_t tapChannelsFor(const ca::TapDescription& d, std::vector<std::uint32_t>& positions) const;

    // Changes (Graph+Properties.cpp), under `mutex_`: refresh compares every registered property
    // with its last value and posts the changed ones to their queues.
    void refresh();
    void post(Registration& r);
    ca::AudioObjectID newID() { return nextID_++; }

    // Taps and aggregates (Graph+Aggregates.cpp). `reconcile` runs on the loop thread (or with the
    // loop's lock held) and makes the graph match what the running aggregates need: the links of
    // captured streams to the filter's inputs, of its outputs to the sub-device, and the muted
    // streams' targets.
    void reconcile();
    ca::OSStatus findProc(ca::AudioObjectID device, ca::IOProcID id, Aggregate*& g, Proc*& p);
    /// False when the aggregate's node could not be made.
    bool startFilter(Aggregate& g);
    void stopFilter(Aggregate& g);
    void stopProc(Aggregate& g, Proc& p);
    /// Carries out the stops and destroys asked from inside the procedures (loop thread).
    void takeAsked();
    void takeAsked(Aggregate& g);
    static void signalAsked(void* graph);
    /// The hold of the tap's channel layout, made when first asked for.
    const std::string& holdFor(const Tap& t);
    bool isHold(const std::string& nodeName) const;
    void dropHold(Hold& hold);
    void dropHolds();
    /// Destroys the retired nodes whose time is up, and arms the release timer for what waits.
    void retireDue(std::chrono::steady_clock::time_point now);
    void armRelease(std::chrono::steady_clock::time_point now);
    void setTarget(std::uint32_t subject, const std::string* value);
    void dropLink(OwnLink& link);
    /// Remakes the links of ours that stayed short of paused or active (the daemon can leave a link
    /// allocating for good when it was made while its ports were renegotiated).
    void checkLinks();
    void wantLink(std::uint32_t outNode, std::uint32_t outPort, std::uint32_t inNode, std::uint32_t inPort,
                  std::set<std::pair<std::uint32_t, std::uint32_t>>& wanted);

    LogSink log_;
    const StreamIdentitySink identities_;
    std::int32_t ownPID_ = 0;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_registry* registry_ = nullptr;
    spa_hook coreListener_{}, registryListener_{};
    pw_proxy* defaultMetadata_ = nullptr;
    pw_proxy* settingsMetadata_ = nullptr;
    spa_hook defaultListener_{}, settingsListener_{};
    spa_source* reconnectTimer_ = nullptr;
    spa_source* defaultsTimer_ = nullptr;
    spa_source* linksTimer_ = nullptr;
    spa_source* releaseTimer_ = nullptr;
    spa_source* askedEvent_ = nullptr;
    std::uint32_t defaultMetadataID_ = 0;
    std::uint32_t defaultMetadataPermissions_ = PW_PERM_ALL; // ours on it: a write it refuses fails at once
    int defaultChecks_ = 0;
    int syncSeq_ = 0;
    bool synced_ = false;
    static constexpr int maxSyncRounds = 6;
    int syncRounds_ = 0;
    bool askedDuringSync_ = false;
    bool shuttingDown_ = false;
    bool lost_ = false;
    int closingSeq_ = 0;
    bool closingDone_ = false;

    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::unique_ptr<Node>> nodes_;
    std::map<std::uint32_t, Port> ports_;
    std::map<std::uint32_t, Link> links_;
    std::map<std::uint32_t, std::unique_ptr<Client>> clients_;
    std::map<std::uint32_t, std::unique_ptr<Device>> devices_;
    std::map<std::string, std::string> settings_;
    std::string defaultSink_, defaultSource_;
    std::string configuredSink_, configuredSource_; // default.configured.audio.*
    std::map<std::uint32_t, std::string> targets_; // subject -> target.object value
    std::map<std::uint32_t, std::string> ourTargets_;
    std::map<std::uint32_t, std::string> displaced_; // subject -> the target ours replaced, put back after
    // One hold per channel layout, whichever aggregate mutes the stream: an aggregate made again
    // keeps its streams' targets as they were, so the session manager does not move them. Moved
    // off a sink and back within a moment, a just-started stream of PipeWire 0.3.65 can stop for good.
    std::map<std::string, Hold> holds_; // channel names -> hold
    std::map<std::uint32_t, ca::AudioObjectID> heldBy_; // muted stream -> the aggregate muting it
    // Streams no aggregate mutes any more go back to their sink only after this grace, which an
    // aggregate stopped and made again at once (a rebuild) falls within.
    static constexpr auto releaseGrace = std::chrono::milliseconds(200);
    std::map<std::uint32_t, std::chrono::steady_clock::time_point> releasing_; // stream -> when it goes back
    // A stopped aggregate's node stays, silent and linked, until a node made after it has its
    // links: a just-started stream whose links to a node of ours went with the node can stop for
    // good (PipeWire 0.3.65), even while it stays linked elsewhere.
    static constexpr auto retireAfter = std::chrono::milliseconds(500);
    struct Retiring {
        std::shared_ptr<FilterNode> filter;
        std::chrono::steady_clock::time_point until;
    };
    std::vector<Retiring> retiring_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::unique_ptr<OwnLink>> ourLinks_; // (output, input port)
    std::set<std::pair<std::uint32_t, std::uint32_t>> boundLinks_;
    std::map<std::int32_t, ca::AudioObjectID> processIDs_;
    ca::AudioObjectID ownProcessID_ = ca::noObject;
    std::vector<std::unique_ptr<Tap>> taps_;
    std::vector<std::unique_ptr<Aggregate>> aggregates_;
    std::vector<std::unique_ptr<Aggregate>> lostAggregates_; // until the lost connection closes
    std::vector<Registration> registrations_;
    ca::AudioObjectID nextID_ = 32;
    ca::IOProcID nextProcID_ = 1;
    int ownNodeCount_ = 0;
    // Errors on objects other than the core (links racing streams that just ended come by the
    // thousand): one line a minute at most, with the count since the last.
    int objectErrors_ = 0;
    std::optional<std::chrono::steady_clock::time_point> objectErrorLogged_;
};

} // namespace tavrix::pipewire::detail
