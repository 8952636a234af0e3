// The connection: the loop thread, the registry mirror, the metadata and the daemon's restarts.
#include "Platform/PipeWire/detail/Graph.hpp"

#include "Platform/Text/OneLineName.hpp"

#include <pipewire/extensions/metadata.h>
#include <spa/param/param.h>
#include <spa/utils/result.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tavrix::pipewire::detail {

namespace {

// A null dictionary and a missing key both give an empty string, so callers can chain fallbacks by
// testing empty() and never handle a null pointer.
std::string text(const spa_dict* props, const char* key) {
    const char* v = props ? spa_dict_lookup(props, key) : nullptr;
    return v ? v : "";
}

// Reads a decimal id such as "42" as 42. A missing key, or text that doesn't start with a number,
// gives 0, so 0 also stands for "not given" in the fields filled from here.
std::uint32_t number(const spa_dict* props, const char* key) {
    const std::string v = text(props, key);
    return v.empty() ? 0 : std::uint32_t(std::strtoul(v.c_str(), nullptr, 10));
}

/// The "name" of a JSON value such as {"name":"Speakers"}.
std::string jsonName(const char* value) {
    // Parsing runs with exceptions off, because this is reached from C callbacks that must not be
    // thrown through. Malformed text becomes a discarded value that is not an object, so it ends
    // in the empty string just as {"name":5} or a null value does.
    if (!value) return {};
    const auto j = nlohmann::json::parse(value, nullptr, false);
    if (j.is_object() && j.contains("name") && j["name"].is_string()) return j["name"].get<std::string>();
    return {};
}

} // namespace

/// The C callbacks, each forwarding to its object.
struct Callbacks {
    static void global(void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                       std::uint32_t, const spa_dict* props) {
        static_cast<Graph*>(data)->onGlobal(id, type, props, permissions);
    }
    static void globalRemove(void* data, std::uint32_t id) { static_cast<Graph*>(data)->onGlobalRemoved(id); }
    static void coreDone(void* data, std::uint32_t id, int seq) { static_cast<Graph*>(data)->onCoreDone(id, seq); }
    static void coreError(void* data, std::uint32_t id, int, int res, const char* message) {
        static_cast<Graph*>(data)->onCoreError(id, res, message);
    }
    // The data pointer is the Node itself, not the graph; its graph field leads back. The same
    // holds for Device and Client below, so these objects must keep their address and their graph
    // pointer for as long as the listener is attached.
    static void nodeInfo(void* data, const pw_node_info* info) {
        auto* n = static_cast<Node*>(data);
        n->graph->onNodeInfo(*n, info);
    }
    static void nodeParam(void* data, int, std::uint32_t id, std::uint32_t, std::uint32_t, const spa_pod* param) {
        auto* n = static_cast<Node*>(data);
        n->graph->onNodeParam(*n, id, param);
    }
    static void deviceParam(void* data, int, std::uint32_t id, std::uint32_t, std::uint32_t, const spa_pod* param) {
        auto* d = static_cast<Device*>(data);
        d->graph->onDeviceParam(*d, id, param);
    }
    static void clientInfo(void* data, const pw_client_info* info) {
        auto* c = static_cast<Client*>(data);
        c->graph->onClientInfo(*c, info);
    }
    // The two property callbacks differ only in the flag they pass, which tells onMetadata whether
    // the "default" or the "settings" metadata spoke. Subject 0 and null values mean different
    // things there, so the flag must match the events table in use.
    static int defaultProperty(void* data, std::uint32_t subject, const char* key, const char*, const char* value) {
        static_cast<Graph*>(data)->onMetadata(true, subject, key, value);
        return 0;
    }
    static int settingsProperty(void* data, std::uint32_t subject, const char* key, const char*, const char* value) {
        static_cast<Graph*>(data)->onMetadata(false, subject, key, value);
        return 0;
    }
    // Runs on the loop thread about a second after the "default" metadata was bound. It acts only
    // if neither a default sink nor a default source has been heard of; one of the two is enough
    // to end the checks.
    static void checkDefaults(void* data, std::uint64_t) {
        auto* g = static_cast<Graph*>(data);
        bool missing = false;
        {
            std::unique_lock<std::mutex> state(g->mutex_);
            missing = g->core_ && g->defaultMetadataID_ != 0 && g->defaultSink_.empty() && g->defaultSource_.empty();
        }
        // A "default" metadata bound while the session manager was still making it can stay
        // silent; bound again, it tells what it holds.
        if (missing && g->defaultChecks_++ < 10) {
            // The counter moves only when something is missing, so there are at most ten rebinds,
            // a second apart, until closeCore sets it back to 0. The state lock has been released
            // by now: bindMetadata is called without it here and in onGlobal.
            g->bindMetadata(g->defaultMetadataID_, "default");
            timespec again{1, 0};
            pw_loop_update_timer(pw_thread_loop_get_loop(g->loop_), g->defaultsTimer_, &again, nullptr, false);
        }
    }
    static void checkLinks(void* data, std::uint64_t) { static_cast<Graph*>(data)->checkLinks(); }
    static void asked(void* data, std::uint64_t) { static_cast<Graph*>(data)->takeAsked(); }
    static void release(void* data, std::uint64_t) {
        auto* g = static_cast<Graph*>(data);
        Graph::Lock state(g->mutex_);
        g->retireDue(std::chrono::steady_clock::now());
        g->reconcile();
    }
    // Both halves of a restart happen in one tick: the lost connection is closed first, which
    // nulls core_, and then a new one is opened. The timer is armed without an interval and so
    // fires once; each failed attempt has to arm it again, 250 ms ahead. Once shuttingDown_ is
    // set, nothing is reopened.
    static void reconnect(void* data, std::uint64_t) {
        auto* g = static_cast<Graph*>(data);
        if (g->lost_ && g->core_) g->closeCore();
        if (!g->core_ && !g->shuttingDown_ && !g->openCore()) {
            timespec again{0, 250'000'000};
            pw_loop_update_timer(pw_thread_loop_get_loop(g->loop_), g->reconnectTimer_, &again, nullptr, false);
        }
    }
};

namespace {

const pw_registry_events registryEvents = {PW_VERSION_REGISTRY_EVENTS, Callbacks::global, Callbacks::globalRemove};

// PipeWire keeps a pointer to the events table rather than a copy, so the table has to outlive
// every listener; the static gives it that lifetime. Members left null are events the library
// skips. The tables below follow the same rule.
const pw_core_events& coreEvents() {
    static const pw_core_events e = [] {
        pw_core_events c{};
        c.version = PW_VERSION_CORE_EVENTS;
        c.done = Callbacks::coreDone;
        c.error = Callbacks::coreError;
        return c;
    }();
    return e;
}
const pw_node_events& nodeEvents() {
    static const pw_node_events e = [] {
        pw_node_events n{};
        n.version = PW_VERSION_NODE_EVENTS;
        n.info = Callbacks::nodeInfo;
        n.param = Callbacks::nodeParam;
        return n;
    }();
    return e;
}
const pw_device_events& deviceEvents() {
    static const pw_device_events e = [] {
        pw_device_events d{};
        d.version = PW_VERSION_DEVICE_EVENTS;
        d.param = Callbacks::deviceParam;
        return d;
    }();
    return e;
}
const pw_client_events& clientEvents() {
    static const pw_client_events e = [] {
        pw_client_events c{};
        c.version = PW_VERSION_CLIENT_EVENTS;
        c.info = Callbacks::clientInfo;
        return c;
    }();
    return e;
}
const pw_metadata_events defaultEvents = {PW_VERSION_METADATA_EVENTS, Callbacks::defaultProperty};
const pw_metadata_events settingsEvents = {PW_VERSION_METADATA_EVENTS, Callbacks::settingsProperty};

// The hook goes first, so that no event can reach an object its owner is about to free. A null
// proxy means the hook was never attached, and it is left alone. Because the pointer is taken by
// reference and nulled, a second call does nothing.
void dropProxy(pw_proxy*& proxy, spa_hook& hook) {
    if (!proxy) return;
    spa_hook_remove(&hook);
    pw_proxy_destroy(proxy);
    proxy = nullptr;
}

} // namespace

// Builds the loop, its timers and the wake-up event but opens no connection; connect() or the
// reconnect timer does that. The timers stay idle until pw_loop_update_timer arms them.
Graph::Graph(LogSink log, StreamIdentitySink identities)
    : log_(std::move(log)), identities_(std::move(identities)), ownPID_(std::int32_t(::getpid())) {
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("tavrix-pipewire", nullptr);
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    reconnectTimer_ = pw_loop_add_timer(pw_thread_loop_get_loop(loop_), Callbacks::reconnect, this);
    defaultsTimer_ = pw_loop_add_timer(pw_thread_loop_get_loop(loop_), Callbacks::checkDefaults, this);
    linksTimer_ = pw_loop_add_timer(pw_thread_loop_get_loop(loop_), Callbacks::checkLinks, this);
    releaseTimer_ = pw_loop_add_timer(pw_thread_loop_get_loop(loop_), Callbacks::release, this);
    askedEvent_ = pw_loop_add_event(pw_thread_loop_get_loop(loop_), Callbacks::asked, this);
    ownProcessID_ = newID();
    // Started last, so everything above could be set up without the loop's lock. From here on,
    // other threads must hold that lock to touch PipeWire objects.
    pw_thread_loop_start(loop_);
}

// Takes down in dependency order: our filters and targets while the daemon still listens, then the
// connection, then the thread, then the sources and the context, and the loop they all hang on
// last.
Graph::~Graph() {
    pw_thread_loop_lock(loop_);
    shuttingDown_ = true;
    {
        Lock state(mutex_);
        for (auto& g : aggregates_) stopFilter(*g);
        // What we set on other programs' streams goes with us.
        const auto targets = ourTargets_;
        // Walks a copy, because setTarget erases from ourTargets_ as it goes. Clearing a target
        // also puts back the one it had displaced, if there was one.
        for (const auto& [subject, value] : targets) setTarget(subject, nullptr);
        for (auto& r : registrations_) r.live->store(false);
        registrations_.clear();
    }
    if (core_) {
        // The cleared targets reach the daemon before the connection closes.
        closingSeq_ = pw_core_sync(core_, PW_ID_CORE, 0);
        timespec deadline;
        // Waits at most half a second (500,000,000 ns), so a daemon that hangs can't hold up the
        // exit. The wait gives up the loop's lock, which lets the loop thread run onCoreDone; the
        // state lock was dropped above because callbacks on that thread take it too.
        pw_thread_loop_get_time(loop_, &deadline, std::int64_t(0.5 * SPA_NSEC_PER_SEC));
        while (!closingDone_ && core_)
            if (pw_thread_loop_timed_wait_full(loop_, &deadline) != 0) break;
    }
    closeCore();
    // The lock must be released before the stop, which joins the loop thread: that thread may need
    // the lock to finish. After the stop nothing runs on the loop, so its sources can be destroyed
    // without locking.
    pw_thread_loop_unlock(loop_);
    pw_thread_loop_stop(loop_);
    pw_loop_destroy_source(pw_thread_loop_get_loop(loop_), reconnectTimer_);
    pw_loop_destroy_source(pw_thread_loop_get_loop(loop_), defaultsTimer_);
    pw_loop_destroy_source(pw_thread_loop_get_loop(loop_), linksTimer_);
    pw_loop_destroy_source(pw_thread_loop_get_loop(loop_), releaseTimer_);
    pw_loop_destroy_source(pw_thread_loop_get_loop(loop_), askedEvent_);
    pw_context_destroy(context_);
    pw_thread_loop_destroy(loop_);
}

void Graph::log(const std::string& line) const {
    if (log_) log_("PipeWire: " + line);
}

// Opens the connection and blocks until the first full picture of the graph is in. False means
// either that no connection could be opened or that the daemon didn't finish answering in time; in
// the second case core_ stays open, and waitForDaemon counts on that.
bool Graph::connect(double timeoutSeconds) {
    pw_thread_loop_lock(loop_);
    const bool opened = openCore();
    bool ok = opened;
    if (opened) {
        timespec deadline;
        pw_thread_loop_get_time(loop_, &deadline, std::int64_t(timeoutSeconds * SPA_NSEC_PER_SEC));
        // The deadline is absolute, so being woken early doesn't lengthen the wait. The condition
        // is tested again after each wake-up, and a core_ closed in the meantime ends the loop as
        // a failure.
        while (!synced_ && core_)
            if (pw_thread_loop_timed_wait_full(loop_, &deadline) != 0) break;
        ok = synced_;
    }
    pw_thread_loop_unlock(loop_);
    return ok;
}

void Graph::waitForDaemon() {
    log("no daemon answers; waiting for one");
    pw_thread_loop_lock(loop_);
    {
        Lock state(mutex_);
        // Marks the coming connection as a recovery: when its sync completes, onCoreDone logs it
        // and posts serviceRestarted to those registered for it, as after a daemon restart.
        lost_ = true;
    }
    // A connection that is open waits for its answer; a failed one is tried again.
    if (!core_) {
        timespec soon{0, 250'000'000};
        pw_loop_update_timer(pw_thread_loop_get_loop(loop_), reconnectTimer_, &soon, nullptr, false);
    }
    pw_thread_loop_unlock(loop_);
}

// Needs the loop's lock or the loop thread: connect() holds the first, the reconnect timer runs on
// the second. On failure core_ is null and nothing else has changed.
bool Graph::openCore() {
    core_ = pw_context_connect(context_, nullptr, 0);
    if (!core_) return false;
    pw_core_add_listener(core_, &coreListener_, &coreEvents(), this);
    registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
    synced_ = false;
    // The daemon answers in order, so a sync sent after the registry request is answered after the
    // existing globals have been announced. onCoreDone recognises the answer by this number.
    syncSeq_ = pw_core_sync(core_, PW_ID_CORE, 0);
    return true;
}

// Drops everything that belongs to one connection, children before the core they were made
// through. It must not run inside one of the core's own callbacks, since it removes the core's
// listener and disconnects it. Without a connection it does nothing.
void Graph::closeCore() {
    if (!core_) return;
    {
        Lock state(mutex_);
        // The hooks live inside these objects, so each proxy is dropped before the maps are
        // cleared below; clearing first would free hooks that are still linked.
        for (auto& [id, n] : nodes_) dropProxy(n->proxy, n->listener);
        for (auto& [id, c] : clients_) dropProxy(c->proxy, c->listener);
        for (auto& [id, d] : devices_) dropProxy(d->proxy, d->listener);
        for (auto& [key, link] : ourLinks_) dropLink(*link);
        ourLinks_.clear();
        boundLinks_.clear();
        dropHolds();
        for (auto& r : retiring_) r.filter->destroy();
        retiring_.clear();
        for (auto& g : lostAggregates_) stopFilter(*g);
        lostAggregates_.clear();
        nodes_.clear();
        ports_.clear();
        links_.clear();
        clients_.clear();
        devices_.clear();
        targets_.clear();
        defaultSink_.clear();
        defaultSource_.clear();
        configuredSink_.clear();
        configuredSource_.clear();
    }
    dropProxy(defaultMetadata_, defaultListener_);
    dropProxy(settingsMetadata_, settingsListener_);
    // With the id at 0, a checkDefaults timer still pending finds nothing to bind again.
    defaultMetadataID_ = 0;
    defaultChecks_ = 0;
    spa_hook_remove(&registryListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    registry_ = nullptr;
    spa_hook_remove(&coreListener_);
    pw_core_disconnect(core_);
    core_ = nullptr;
    // The next connection counts its sync rounds from the start.
    syncRounds_ = 0;
    askedDuringSync_ = false;
}

// Two kinds of answer matter: the one the destructor waits for, and the one to the latest sync of
// the opening rounds. Anything else, including a late answer once synced_ is set, is ignored.
void Graph::onCoreDone(std::uint32_t id, int seq) {
    if (id == PW_ID_CORE && closingSeq_ != 0 && seq == closingSeq_) {
        closingDone_ = true;
        pw_thread_loop_signal(loop_, false);
        return;
    }
    if (id != PW_ID_CORE || seq != syncSeq_ || synced_) return;
    // Each round trip answers what the one before asked: the globals, then the info of those
    // bound, then the params that info made us follow. Until then a device has no channels.
    if (syncRounds_++ == 0 || (askedDuringSync_ && syncRounds_ < maxSyncRounds)) {
        // The first answer leads to a second round in every case. After that, another round is
        // made only if askedDuringSync_ was set since the last one, and maxSyncRounds caps the
        // count so that a graph that keeps changing can't postpone the sync for ever. Clearing the
        // flag makes each further round earn its place.
        askedDuringSync_ = false;
        syncSeq_ = pw_core_sync(core_, PW_ID_CORE, 0);
        return;
    }
    Lock state(mutex_);
    if (lost_) log("the daemon answers; connected");
    synced_ = true;
    // Has to wait until the mirror is complete: a node not yet announced would look gone, and a
    // target that is still good would be cleared.
    clearStaleTargets();
    for (auto& r : registrations_)
        if (r.object == ca::systemObject && r.address.selector == ca::selector::serviceRestarted && lost_) post(r);
    // Reset only now, since the log line and the serviceRestarted posts above depend on it. The
    // signal below then wakes connect(), which finds synced_ set.
    lost_ = false;
    refresh();
    reconcile();
    pw_thread_loop_signal(loop_, false);
}

void Graph::onCoreError(std::uint32_t id, int res, const char* message) {
    // -ENOENT answers our removal of an object the daemon already removed.
    if (res == -ENOENT) return;
    if (id != PW_ID_CORE) {
        const auto now = std::chrono::steady_clock::now();
        // Errors on single objects are counted but logged at most once a minute. If 40 errors
        // follow a logged line within that minute, nothing is written; the next one after it
        // brings the count to 41, and the line says "41 errors on objects since the last line".
        ++objectErrors_;
        if (objectErrorLogged_ && now - *objectErrorLogged_ < std::chrono::minutes(1)) return;
        log("error on object " + std::to_string(id) + ": " + spa_strerror(res) +
            (message ? std::string(" (") + message + ")" : "") +
            (objectErrors_ > 1
                 ? "; " + std::to_string(objectErrors_) + " errors on objects since the last line"
                 : ""));
        objectErrors_ = 0;
        objectErrorLogged_ = now;
        return;
    }
    log(std::string("error: ") + spa_strerror(res) + (message ? std::string(" (") + message + ")" : ""));
    // A broken pipe means the connection itself is gone. Other errors on the core are logged and
    // the connection is kept.
    if (res == -EPIPE) onServiceLost();
}

void Graph::onServiceLost() {
    log("the daemon went away; reconnecting");
    {
        Lock state(mutex_);
        lost_ = true;
        synced_ = false;
        // As after any audio-service restart: our taps, aggregates and procedures are gone, and
        // only the system object's registrations remain. Their nodes go with the connection,
        // which closes on the timer: not inside the core's own callback.
        for (auto& g : aggregates_) lostAggregates_.push_back(std::move(g));
        aggregates_.clear();
        taps_.clear();
        // Ids of the old daemon's streams mean nothing to the new one. Emptying ourTargets_ also
        // lets isStaleTarget treat a leftover target carrying our own pid as stale, instead of as
        // one whose node is still being made.
        ourTargets_.clear();
        displaced_.clear();
        // The live flag goes false before a registration is dropped, so whoever still holds the
        // flag can tell that it has ended. Registrations on the system object stay, because they
        // are the ones told of the restart when the new connection has synced.
        std::erase_if(registrations_, [](const Registration& r) {
            if (r.object == ca::systemObject) return false;
            r.live->store(false);
            return true;
        });
        processIDs_.clear();
        ownProcessID_ = newID();
    }
    // A delay of 100 ms takes the closing out of the current callback; the timer then finds lost_
    // set and core_ still open, and closes before it opens.
    timespec soon{0, 100'000'000};
    pw_loop_update_timer(pw_thread_loop_get_loop(loop_), reconnectTimer_, &soon, nullptr, false);
}

// Mirrors one announced object by type. Nodes, clients and devices are heap objects because their
// address is handed to a listener; ports and links are plain values read once from the properties.
// Types not handled here return early and trigger no refresh.
void Graph::onGlobal(std::uint32_t id, const char* type, const spa_dict* props, std::uint32_t permissions) {
    const std::string t = type ? type : "";
    Lock state(mutex_);
    if (t == PW_TYPE_INTERFACE_Node) {
        auto n = std::make_unique<Node>();
        n->graph = this;
        n->id = id;
        n->name = text(props, PW_KEY_NODE_NAME);
        // Any client may describe a node: a sink's name is shown as one clean line.
        n->description = text::oneLineName(text(props, PW_KEY_NODE_DESCRIPTION));
        // The display name falls back from description to nick to node name, and each is cleaned
        // before the test, so one that cleans to nothing is passed over too.
        if (n->description.empty()) n->description = text::oneLineName(text(props, PW_KEY_NODE_NICK));
        if (n->description.empty()) n->description = text::oneLineName(n->name);
        n->mediaClass = text(props, PW_KEY_MEDIA_CLASS);
        n->clientID = number(props, PW_KEY_CLIENT_ID);
        n->serial = std::strtoull(text(props, PW_KEY_OBJECT_SERIAL).c_str(), nullptr, 10);
        n->deviceID = number(props, PW_KEY_DEVICE_ID);
        n->permissions = permissions;
        if (n->isDevice()) {
            n->object = newID();
            n->stream = newID();
        }
        // Only devices and streams are bound and followed. Other nodes stay in the mirror with
        // what the registry said of them, so that they can still be found by id or name.
        if (n->isDevice() || n->isOutputStream() || n->isInputStream()) {
            n->proxy = static_cast<pw_proxy*>(pw_registry_bind(registry_, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
            if (n->proxy) {
                // A device's params are followed once its info says which it lets us read.
                pw_node_add_listener(reinterpret_cast<pw_node*>(n->proxy), &n->listener, &nodeEvents(), n.get());
            }
        }
        // Moving the pointer into the map leaves the Node where it is, so the address given to the
        // listener stays valid.
        nodes_[id] = std::move(n);
    } else if (t == PW_TYPE_INTERFACE_Port) {
        Port p;
        p.node = number(props, PW_KEY_NODE_ID);
        p.output = text(props, PW_KEY_PORT_DIRECTION) == "out";
        p.monitor = text(props, PW_KEY_PORT_MONITOR) == "true";
        p.index = number(props, PW_KEY_PORT_ID);
        p.channel = text(props, PW_KEY_AUDIO_CHANNEL);
        p.name = text(props, PW_KEY_PORT_NAME);
        ports_[id] = p;
    } else if (t == PW_TYPE_INTERFACE_Link) {
        Link l{number(props, PW_KEY_LINK_OUTPUT_NODE), number(props, PW_KEY_LINK_INPUT_NODE),
               number(props, PW_KEY_LINK_OUTPUT_PORT), number(props, PW_KEY_LINK_INPUT_PORT)};
        links_[id] = l;
    } else if (t == PW_TYPE_INTERFACE_Client) {
        auto c = std::make_unique<Client>();
        c->graph = this;
        c->id = id;
        c->secPID = c->pid = std::int32_t(number(props, PW_KEY_SEC_PID));
        c->proxy = static_cast<pw_proxy*>(pw_registry_bind(registry_, id, PW_TYPE_INTERFACE_Client, PW_VERSION_CLIENT, 0));
        if (c->proxy) pw_client_add_listener(reinterpret_cast<pw_client*>(c->proxy), &c->listener, &clientEvents(), c.get());
        clients_[id] = std::move(c);
    } else if (t == PW_TYPE_INTERFACE_Device) {
        auto d = std::make_unique<Device>();
        d->graph = this;
        d->id = id;
        d->api = text(props, PW_KEY_DEVICE_API);
        d->bus = text(props, PW_KEY_DEVICE_BUS);
        d->formFactor = text(props, PW_KEY_DEVICE_FORM_FACTOR);
        d->permissions = permissions;
        d->proxy = static_cast<pw_proxy*>(pw_registry_bind(registry_, id, PW_TYPE_INTERFACE_Device, PW_VERSION_DEVICE, 0));
        if (d->proxy) {
            pw_device_add_listener(reinterpret_cast<pw_device*>(d->proxy), &d->listener, &deviceEvents(), d.get());
            // Subscribing makes the daemon send the current routes and then each change, all
            // arriving through deviceParam.
            std::uint32_t ids[] = {SPA_PARAM_Route};
            pw_device_subscribe_params(reinterpret_cast<pw_device*>(d->proxy), ids, 1);
        }
        devices_[id] = std::move(d);
    } else if (t == PW_TYPE_INTERFACE_Metadata) {
        const std::string name = text(props, PW_KEY_METADATA_NAME);
        if (name == "default") defaultMetadataPermissions_ = permissions;
        // bindMetadata runs without the state lock, which is taken again for the refresh below.
        state.unlock();
        bindMetadata(id, name);
        state.lock();
    } else {
        return;
    }
    // Before the sync the mirror has gaps, so acting on each arrival would mean acting on half a
    // graph. onCoreDone makes one refresh and one reconcile for everything that came before it.
    if (synced_) {
        refresh();
        reconcile();
    }
}

// Binds the "default" or "settings" metadata and ignores other names. It is also how checkDefaults
// binds again: the old proxy is dropped first, and the new listener is told all properties afresh.
// Each name has one slot, so a later object replaces an earlier one.
void Graph::bindMetadata(std::uint32_t id, const std::string& name) {
    const bool isDefault = name == "default";
    if (!isDefault && name != "settings") return;
    if (isDefault) {
        defaultMetadataID_ = id;
        timespec later{1, 0};
        pw_loop_update_timer(pw_thread_loop_get_loop(loop_), defaultsTimer_, &later, nullptr, false);
    }
    pw_proxy*& proxy = isDefault ? defaultMetadata_ : settingsMetadata_;
    spa_hook& hook = isDefault ? defaultListener_ : settingsListener_;
    dropProxy(proxy, hook);
    proxy = static_cast<pw_proxy*>(pw_registry_bind(registry_, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
    if (proxy)
        pw_metadata_add_listener(reinterpret_cast<pw_metadata*>(proxy), &hook, isDefault ? &defaultEvents : &settingsEvents,
                                 this);
}

// Global ids are shared by all types, so the first map holding the id is the right one, and an id
// that was never mirrored changes nothing. As in closeCore, the proxy is dropped before the object
// that contains its hook is erased.
void Graph::onGlobalRemoved(std::uint32_t id) {
    Lock state(mutex_);
    if (auto it = nodes_.find(id); it != nodes_.end()) {
        dropProxy(it->second->proxy, it->second->listener);
        nodes_.erase(it);
    } else if (auto c = clients_.find(id); c != clients_.end()) {
        dropProxy(c->second->proxy, c->second->listener);
        clients_.erase(c);
    } else if (auto d = devices_.find(id); d != devices_.end()) {
        dropProxy(d->second->proxy, d->second->listener);
        devices_.erase(d);
    } else if (!ports_.erase(id) && !links_.erase(id)) {
        return;
    }
    // A stream that went takes what we set on it along.
    if (ourTargets_.erase(id)) targets_.erase(id);
    // Also forgets the target we displaced, so it can't be put back on another object that later
    // gets the same id.
    displaced_.erase(id);
    if (synced_) {
        refresh();
        reconcile();
    }
}

// A null value means the key was removed, and a null key means all of the subject's keys were. For
// the defaults, jsonName turns a removal into an empty name; for targets, the entry is erased.
void Graph::onMetadata(bool isDefault, std::uint32_t subject, const char* key, const char* value) {
    Lock state(mutex_);
    if (!isDefault) {
        if (subject == 0 && key) {
            if (value)
                settings_[key] = value;
            else
                settings_.erase(key);
        }
    } else if (!key) {
        targets_.erase(subject);
    } else if (subject == 0 && std::string(key) == "default.audio.sink") {
        defaultSink_ = jsonName(value);
    } else if (subject == 0 && std::string(key) == "default.audio.source") {
        defaultSource_ = jsonName(value);
    } else if (subject == 0 && std::string(key) == "default.configured.audio.sink") {
        configuredSink_ = jsonName(value);
    } else if (subject == 0 && std::string(key) == "default.configured.audio.source") {
        configuredSource_ = jsonName(value);
    } else if (std::string(key) == "target.object") {
        if (value)
            targets_[subject] = value;
        else
            targets_.erase(subject);
        // Moved by someone else while we held it: their choice stands, and is not ours to clear.
        if (value && std::string(value).rfind(ownNodePrefix, 0) != 0 && ourTargets_.erase(subject)) {
            // The target displaced earlier is forgotten as well; otherwise letting go later would
            // undo the newer choice with an older one.
            displaced_.erase(subject);
            releasing_.erase(subject);
        }
        // Targets that arrive before the sync are left to clearStaleTargets, which sees the whole
        // graph.
        if (value && synced_ && isStaleTarget(value)) {
            log("clearing a stale target of stream " + std::to_string(subject) + " (" + value + ")");
            setTarget(subject, nullptr);
        }
    }
    if (synced_) {
        refresh();
        reconcile();
    }
}

// Tells whether a target names one of our kind of nodes that no longer exists. A value without our
// prefix belongs to someone else and is never stale, and neither is one whose node is in the
// mirror.
bool Graph::isStaleTarget(const std::string& value) const {
    if (value.rfind(ownNodePrefix, 0) != 0 || nodeByName(value)) return false;
    // Our node names carry the pid of the program that made them.
    const std::int32_t pid = std::atoi(value.c_str() + std::strlen(ownNodePrefix));
    if (pid == ownPID_) {
        for (const auto& [subject, ours] : ourTargets_)
            if (ours == value) return false; // its node is still being made
        return true;
    }
    // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH counts as gone;
    // a refusal such as EPERM means that it is running under another user. Text without digits
    // after the prefix gives pid 0, and the first test keeps 0 and negative values from kill,
    // where they would address whole process groups.
    return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH);
}

void Graph::clearStaleTargets() {
    // A Tavrix that was killed leaves its targets behind: a stream pointing at one of its nodes,
    // which went with it, plays to its own sink again.
    std::vector<std::uint32_t> stale;
    for (const auto& [subject, value] : targets_)
        if (isStaleTarget(value)) stale.push_back(subject);
    for (std::uint32_t s : stale) {
        log("clearing a stale target of stream " + std::to_string(s) + " (" + targets_[s] + ")");
        setTarget(s, nullptr);
    }
}

// Sets our target on a stream, or with null lets go of it. It takes no lock, so the caller must
// hold the state lock. Without the metadata nothing is sent or recorded. targets_ is not touched
// here: it follows when the daemon reports the change to onMetadata.
void Graph::setTarget(std::uint32_t subject, const std::string* value) {
    if (!defaultMetadata_) return;
    // Someone else's target (a user's move) goes back when ours goes.
    const auto theirs = targets_.find(subject);
    // Only the first foreign target is kept. Say a stream points at "87" by a user's move: our
    // first target stores "87", a second one of ours leaves it stored, and setTarget(subject,
    // nullptr) writes "87" back.
    if (value && theirs != targets_.end() && theirs->second.rfind(ownNodePrefix, 0) != 0)
        displaced_.try_emplace(subject, theirs->second);
    const auto displaced = displaced_.find(subject);
    const std::string* put = value ? value : displaced != displaced_.end() ? &displaced->second : nullptr;
    // A null value removes the property, which happens when we let go and had displaced nothing.
    // The text may point into displaced_, so that entry is erased only after this call.
    pw_metadata_set_property(reinterpret_cast<pw_metadata*>(defaultMetadata_), subject, "target.object",
                             put ? "Spa:Id" : nullptr, put ? put->c_str() : nullptr);
    if (value) {
        ourTargets_[subject] = *value;
    } else {
        // With the entry gone, the daemon's report of a restored foreign target is not mistaken in
        // onMetadata for someone moving a stream we hold.
        ourTargets_.erase(subject);
        if (displaced != displaced_.end()) displaced_.erase(displaced);
    }
}

// If the first connection fails and waiting isn't wanted, the graph is destroyed on return and the
// caller gets null. With waiting, the caller gets a graph that may still be empty and fills once
// the daemon answers.
std::shared_ptr<ca::AudioHardware> makeGraph(LogSink log, double timeoutSeconds,
                                             StreamIdentitySink identities, bool waitForDaemon) {
    auto g = std::make_shared<Graph>(std::move(log), std::move(identities));
    if (g->connect(timeoutSeconds)) return g;
    if (!waitForDaemon) return nullptr;
    g->waitForDaemon();
    return g;
}

} // namespace tavrix::pipewire::detail

namespace tavrix::pipewire {

// Null when no daemon has answered fully within the timeout; the waiting variant below returns an
// object in that case too.
std::shared_ptr<coreaudio::AudioHardware> makePipeWireHardware(LogSink log, double timeoutSeconds,
                                                               StreamIdentitySink identities) {
    return detail::makeGraph(std::move(log), timeoutSeconds, std::move(identities), false);
}

std::shared_ptr<coreaudio::AudioHardware> makeWaitingPipeWireHardware(LogSink log, double timeoutSeconds,
                                                                      StreamIdentitySink identities) {
    return detail::makeGraph(std::move(log), timeoutSeconds, std::move(identities), true);
}

// Asks for one round trip on a loop of its own, run by the calling thread, and needs no Graph. It
// blocks until the answer, an error on the core or the timeout; only the answer sets the result to
// true.
bool pipeWireDaemonAnswers(double timeoutSeconds) {
    pw_init(nullptr, nullptr);
    pw_main_loop* loop = pw_main_loop_new(nullptr);
    if (!loop) return false;
    pw_context* context = pw_context_new(pw_main_loop_get_loop(loop), nullptr, 0);
    pw_core* core = context ? pw_context_connect(context, nullptr, 0) : nullptr;
    bool answered = false;
    if (core) {
        struct Wait {
            pw_main_loop* loop;
            int seq;
            bool* answered;
        } wait{loop, 0, &answered};
        spa_hook hook{};
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.done = [](void* data, std::uint32_t id, int seq) {
            auto* w = static_cast<Wait*>(data);
            if (id == PW_ID_CORE && seq == w->seq) {
                *w->answered = true;
                pw_main_loop_quit(w->loop);
            }
        };
        events.error = [](void* data, std::uint32_t id, int, int, const char*) {
            if (id == PW_ID_CORE) pw_main_loop_quit(static_cast<Wait*>(data)->loop);
        };
        pw_core_add_listener(core, &hook, &events, &wait);
        // The number is stored before the loop runs, and events are delivered only while it runs,
        // so the callback never compares against the initial 0. The same order lets wait, hook and
        // events live on the stack: the listener is removed before they go out of scope.
        wait.seq = pw_core_sync(core, PW_ID_CORE, 0);
        spa_source* timer = pw_loop_add_timer(
            pw_main_loop_get_loop(loop), [](void* data, std::uint64_t) { pw_main_loop_quit(static_cast<pw_main_loop*>(data)); },
            loop);
        // Splits the seconds into whole and fractional parts: 1.5 becomes 1 s and 500,000,000 ns.
        timespec after{std::time_t(timeoutSeconds), long((timeoutSeconds - std::time_t(timeoutSeconds)) * 1e9)};
        pw_loop_update_timer(pw_main_loop_get_loop(loop), timer, &after, nullptr, false);
        pw_main_loop_run(loop);
        // The timer goes while its loop still exists, and the core is disconnected before the
        // context it came from is destroyed.
        pw_loop_destroy_source(pw_main_loop_get_loop(loop), timer);
        spa_hook_remove(&hook);
        pw_core_disconnect(core);
    }
    if (context) pw_context_destroy(context);
    pw_main_loop_destroy(loop);
    return answered;
}

} // namespace tavrix::pipewire
