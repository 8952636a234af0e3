// Process taps, aggregates and their I/O procedures, and the links and targets that carry them out.
#include "Platform/PipeWire/detail/Graph.hpp"

#include <pipewire/extensions/metadata.h>
#include <spa/debug/types.h>
#include <spa/param/audio/raw-types.h>

#include <algorithm>
#include <cctype>

namespace tavrix::pipewire::detail {

namespace {

// The front left position gives "FL"; a position without a known name, say 70000, gives
// "AUX70000". The names go into port names and properties, which reconcile() compares with those
// of other nodes.
std::string channelName(std::uint32_t position) {
    const char* name = spa_debug_type_find_short_name(spa_type_audio_channel, position);
    return name ? name : "AUX" + std::to_string(position);
}

std::vector<std::string> channelNames(const std::vector<std::uint32_t>& positions) {
    std::vector<std::string> names;
    for (std::uint32_t p : positions) names.push_back(channelName(p));
    return names;
}

// A missing key or a value that is no array gives an empty list, and entries without a string
// "uid" are skipped. Order and duplicates are kept.
std::vector<std::string> uidList(const ca::Dictionary& d, const char* key) {
    std::vector<std::string> out;
    auto it = d.find(key);
    if (it == d.end() || !it->is_array()) return out;
    for (const auto& e : *it)
        if (auto u = ca::stringValue(e, "uid")) out.push_back(*u);
    return out;
}

// The callback only records the state in the OwnLink; checkLinks() reads it later on its timer and
// decides what to do.
const pw_link_events& linkEvents() {
    static const pw_link_events events = [] {
        pw_link_events e{};
        e.version = PW_VERSION_LINK_EVENTS;
        e.info = [](void* data, const pw_link_info* info) {
            if (info->change_mask & PW_LINK_CHANGE_MASK_STATE) static_cast<OwnLink*>(data)->state = info->state;
        };
        return e;
    }();
    return events;
}

const pw_proxy_events& linkProxyEvents() {
    static const pw_proxy_events events = [] {
        pw_proxy_events e{};
        e.version = PW_VERSION_PROXY_EVENTS;
        e.bound = [](void* data, std::uint32_t) { static_cast<OwnLink*>(data)->bound = true; };
        // A removal before the link was bound means that the daemon did not make it. After binding
        // it is an ordinary loss, which wantLink() answers by making the link again.
        e.removed = [](void* data) {
            auto* link = static_cast<OwnLink*>(data);
            if (!link->bound) link->refused = true;
        };
        e.error = [](void* data, int, int, const char*) { static_cast<OwnLink*>(data)->refused = true; };
        return e;
    }();
    return events;
}

// Unlike a link's error, which waits for the next check, a refused hold is acted on at once,
// because streams may already be directed to it.
const pw_proxy_events& holdEvents() {
    static const pw_proxy_events events = [] {
        pw_proxy_events e{};
        e.version = PW_VERSION_PROXY_EVENTS;
        e.error = [](void* data, int, int, const char*) {
            auto* hold = static_cast<Hold*>(data);
            hold->graph->onHoldRefused(*hold);
        };
        return e;
    }();
    return events;
}

// Counted from the link's creation, so a stuck link is dealt with at the first check past this
// age.
constexpr auto linkPatience = std::chrono::milliseconds(1500);
// An aggregate whose links failed on so many new nodes in a row keeps the failed ones as they are.
constexpr int linkAttempts = 4;

} // namespace

// The loop lock is taken before mutex_, here and wherever both are needed. Loop callbacks such as
// onHoldRefused() already run under the loop lock when they take mutex_, so the opposite order
// could deadlock.
ca::OSStatus Graph::createProcessTap(const ca::TapDescription& d, ca::AudioObjectID& out) {
    out = ca::noObject;
    LoopLock loop(loop_);
    Lock state(mutex_);
    // For a tap that is not exclusive, a single process without a known PID refuses the whole tap.
    // An exclusive one is accepted without this check.
    if (!d.isExclusive())
        for (ca::AudioObjectID p : d.processes)
            if (!processPID(p)) return ca::status::badObject;
    if (d.isDeviceBound()) {
        Node* n = nodeByName(d.deviceUID);
        if (!n || !n->isDevice() || !n->isSink()) return ca::status::badDevice;
        if (d.stream != 0) return ca::status::badValue;
    }
    // Upper case makes two spellings of one UUID compare equal, so "ab…" and "AB…" count as a
    // duplicate below. Text that is no UUID is replaced by a new one, and the stored description
    // carries the final form.
    std::string uid = ca::isUUIDString(d.uuid) ? d.uuid : ca::newUUIDString();
    std::transform(uid.begin(), uid.end(), uid.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (tapByUID(uid)) return ca::status::illegalOperation;
    auto t = std::make_unique<Tap>();
    t->id = newID();
    t->stream = newID();
    t->uid = uid;
    t->desc = d;
    t->desc.uuid = uid;
    t->channels = tapChannelsFor(d, t->positions);
    out = t->id;
    taps_.push_back(std::move(t));
    refresh();
    // A started aggregate that idles may already list this uid, in which case it can start now if
    // the tap captures a running stream.
    reconcile();
    return ca::status::ok;
}

ca::OSStatus Graph::destroyProcessTap(ca::AudioObjectID id) {
    LoopLock loop(loop_);
    Lock state(mutex_);
    if (!tap(id)) return ca::status::badObject;
    // A running filter keeps the ports it made for this tap. reconcile() no longer finds the uid,
    // so it wants no links for them and drops the existing ones.
    std::erase_if(taps_, [&](const auto& t) { return t->id == id; });
    refresh();
    reconcile();
    return ca::status::ok;
}

// This only records the aggregate; its node in the graph is made by startFilter(). The uid must
// differ from the other aggregates' and from node names, because devices are looked up by both.
ca::OSStatus Graph::createAggregateDevice(const ca::Dictionary& desc, ca::AudioObjectID& out) {
    out = ca::noObject;
    if (!desc.is_object()) return ca::status::badValue;
    const auto uid = ca::stringValue(desc, "uid");
    if (!uid || uid->empty()) return ca::status::badValue;
    LoopLock loop(loop_);
    Lock state(mutex_);
    for (const auto& g : aggregates_)
        if (g->uid == *uid) return ca::status::illegalOperation;
    if (nodeByName(*uid)) return ca::status::illegalOperation;
    auto g = std::make_unique<Aggregate>();
    g->id = newID();
    g->uid = *uid;
    g->name = ca::stringValue(desc, "name").value_or("");
    g->composition = desc;
    g->subUIDs = uidList(desc, "subdevices");
    g->tapUIDs = uidList(desc, "taps");
    // "clock" wins over "master"; with neither the uid is empty.
    g->clockUID = ca::stringValue(desc, "clock").value_or(ca::stringValue(desc, "master").value_or(""));
    g->autoStart = ca::numberValue(desc, "tapautostart").value_or(0) != 0;
    g->bufferFrames = quantum();
    out = g->id;
    aggregates_.push_back(std::move(g));
    refresh();
    return ca::status::ok;
}

ca::OSStatus Graph::destroyAggregateDevice(ca::AudioObjectID id) {
    LoopLock loop(loop_);
    Lock state(mutex_);
    Aggregate* g = aggregate(id);
    // A device that exists but is not an aggregate gives illegalOperation, an unknown id
    // badObject. The procedure calls below make the same distinction.
    if (!g) return deviceNode(id) ? ca::status::illegalOperation : ca::status::badObject;
    // Stopped while the aggregate still exists, so its procedures are no longer called once its
    // entry is erased.
    stopFilter(*g);
    std::erase_if(aggregates_, [&](const auto& a) { return a->id == id; });
    refresh();
    reconcile();
    return ca::status::ok;
}

// Only mutex_ is taken, since nothing here calls PipeWire. The procedure is recorded as not
// started and reaches the data thread later, through setProc().
ca::OSStatus Graph::createIOProcID(ca::AudioObjectID device, ca::IOProc proc, void* client, ca::IOProcID& out) {
    out = 0;
    Lock state(mutex_);
    Aggregate* g = aggregate(device);
    if (!g) return deviceNode(device) ? ca::status::illegalOperation : ca::status::badObject;
    if (!proc) return ca::status::badValue;
    int slot = -1;
    // Picks the lowest free slot: with 0 and 2 taken it is 1. With all four taken the call is
    // refused, as FilterNode has no further place to call from.
    for (int s = 0; s < FilterNode::slotCount && slot < 0; ++s)
        if (std::none_of(g->procs.begin(), g->procs.end(), [&](const Proc& p) { return p.slot == s; })) slot = s;
    if (slot < 0) return ca::status::illegalOperation;
    out = nextProcID_++;
    g->procs.push_back(Proc{out, proc, client, false, slot});
    return ca::status::ok;
}

// From inside a procedure the destroy is only noted, and takeAsked() erases the entry later.
// Otherwise stopDevice() takes and releases both locks itself, so the aggregate is looked up
// afresh afterwards: it may have gone in between. A procedure that was not running is no error.
ca::OSStatus Graph::destroyIOProcID(ca::AudioObjectID device, ca::IOProcID id) {
    if (FilterNode::askFromInside(device, id, true)) return ca::status::ok;
    if (ca::OSStatus s = stopDevice(device, id); s != ca::status::ok && s != ca::status::notRunning) return s;
    LoopLock loop(loop_);
    Lock state(mutex_);
    if (Aggregate* g = aggregate(device)) std::erase_if(g->procs, [&](const Proc& p) { return p.id == id; });
    return ca::status::ok;
}

// On success `p` points into g->procs, so it holds only until that vector changes and while mutex_
// is held.
ca::OSStatus Graph::findProc(ca::AudioObjectID device, ca::IOProcID id, Aggregate*& g, Proc*& p) {
    g = aggregate(device);
    if (!g) return deviceNode(device) ? ca::status::illegalOperation : ca::status::badObject;
    auto it = std::find_if(g->procs.begin(), g->procs.end(), [&](const Proc& x) { return x.id == id; });
    if (it == g->procs.end()) return ca::status::badValue;
    p = &*it;
    return ca::status::ok;
}

ca::OSStatus Graph::startDevice(ca::AudioObjectID device, ca::IOProcID id) {
    LoopLock loop(loop_);
    Lock state(mutex_);
    Aggregate* g = nullptr;
    Proc* p = nullptr;
    if (ca::OSStatus s = findProc(device, id, g, p)) return s;
    // Without a clock device or a live connection nothing would drive the node, so the start is
    // refused before any state changes.
    if (!clockOf(*g) || !core_ || lost_) return ca::status::notRunning;
    const bool wasStarted = g->started();
    // The first start makes the node, unless the aggregate waits for a captured stream; then
    // reconcile() makes it later. On failure the procedure stays unstarted.
    if (!wasStarted && !g->autoStart && !startFilter(*g)) return ca::status::unspecified;
    p->started = true;
    // startFilter() ran before `started` was set and so skipped this procedure; it is switched on
    // here. Without a node yet, startFilter() will do it when the node is made.
    if (g->filter) g->filter->setProc(p->slot, p->id, p->fn, p->client);
    // Only the first start may put the aggregate into idle; a second procedure joining a running
    // one must not.
    if (!wasStarted) g->idle = g->autoStart;
    refresh();
    reconcile();
    return ca::status::ok;
}

ca::OSStatus Graph::stopDevice(ca::AudioObjectID device, ca::IOProcID id) {
    // From inside the procedure neither lock is taken: the loop thread may be destroying a filter,
    // which waits for this very call to end.
    if (FilterNode::askFromInside(device, id, false)) return ca::status::ok;
    LoopLock loop(loop_);
    Lock state(mutex_);
    Aggregate* g = nullptr;
    Proc* p = nullptr;
    if (ca::OSStatus s = findProc(device, id, g, p)) return s;
    stopProc(*g, *p);
    refresh();
    reconcile();
    return ca::status::ok;
}

// `started` is cleared before g.started() is asked, so stopping the last procedure also retires
// the node. Clearing `idle` keeps reconcile() from starting the aggregate afterwards.
void Graph::stopProc(Aggregate& g, Proc& p) {
    p.started = false;
    if (g.filter) g.filter->clearProc(p.slot);
    if (!g.started()) {
        stopFilter(g);
        g.idle = false;
    }
}

void Graph::takeAsked(Aggregate& g) {
    if (!g.filter) return;
    if (g.filter->refused() && core_ && !lost_) {
        // As a device that stops by itself: its procedures are stopped and it reads not running.
        log("the daemon refused the node of aggregate " + g.uid + "; its procedures are stopped");
        // The entries stay in g.procs, so their ids remain valid and can be started again.
        for (auto& p : g.procs)
            if (p.started) stopProc(g, p);
        return;
    }
    // The requests come in a vector of their own, so the loop can go on after stopProc() has reset
    // g.filter with the last procedure.
    for (const auto& asked : g.filter->takeAsked()) {
        auto p =
            std::find_if(g.procs.begin(), g.procs.end(), [&](const Proc& x) { return x.id == asked.id; });
        if (p == g.procs.end()) continue;
        if (p->started) stopProc(g, *p);
        // Erased after the stop, which still works through a reference to this entry.
        if (asked.destroy) g.procs.erase(p);
    }
}

// The signal does not say which aggregate asked, and several signals may arrive as one, so all the
// aggregates are looked at.
void Graph::takeAsked() {
    Lock state(mutex_);
    for (auto& g : aggregates_)
        takeAsked(*g);
    refresh();
    reconcile();
}

// Returns true at once when a node is there. g.filter is set only at the very end, so after a
// failure the aggregate still reads as having no node.
bool Graph::startFilter(Aggregate& g) {
    if (g.filter) return true;
    if (!core_) return false;
    FilterNode::Layout layout;
    layout.maxFrames = std::max<std::uint32_t>(16, g.bufferFrames);
    g.filterTaps.clear();
    g.filterSubs.clear();
    // Uids that are not found are skipped, so port prefixes count within filterTaps and not within
    // tapUIDs: if the first of two taps is gone, the second one's ports start with "tap0_".
    // reconcile() must use the same lists.
    for (const auto& uid : g.tapUIDs)
        if (const Tap* t = tapByUID(uid)) {
            g.filterTaps.push_back(uid);
            layout.taps.push_back(channelNames(t->positions));
        }
    for (const auto& uid : g.subUIDs)
        if (Node* n = nodeByName(uid); n && n->isDevice() && n->isSink()) {
            g.filterSubs.push_back(uid);
            // A sink that reports no positions still gets one output port, named MONO.
            layout.subs.push_back(channelNames(n->positions.empty() ? std::vector<std::uint32_t>{SPA_AUDIO_CHANNEL_MONO}
                                                                    : n->positions));
        }
    auto filter = std::make_shared<FilterNode>(g.id, std::move(layout));
    if (!filter->fits()) {
        log("aggregate " + g.uid + " has more channels than its node carries (" +
            std::to_string(FilterNode::maxPorts) + " inputs and as many outputs)");
        return false;
    }
    // The counter gives each node a name of its own, so a retiring node and its successor can
    // exist side by side.
    const std::string name = std::string(ownNodePrefix) + std::to_string(ownPID_) + ".aggregate." + std::to_string(++ownNodeCount_);
    // Set before create(), since an error state or a request from inside may arrive as soon as the
    // node is connected.
    filter->onAsked(&Graph::signalAsked, this);
    if (!filter->create(core_, name, graphRate())) {
        log("could not create the node of aggregate " + g.uid);
        return false;
    }
    // Carries the running procedures over to a new node, as when checkLinks() replaces one that
    // hung.
    for (const auto& p : g.procs)
        if (p.started) filter->setProc(p.slot, p.id, p.fn, p.client);
    g.filter = std::move(filter);
    return true;
}

// May run on the data thread, where no lock can be taken. Signalling the event leaves the actual
// work to the loop thread.
void Graph::signalAsked(void* graph) {
    auto* g = static_cast<Graph*>(graph);
    pw_loop_signal_event(pw_thread_loop_get_loop(g->loop_), g->askedEvent_);
}

// One hold serves all the taps with the same channel layout; stereo has the key "[ FL FR ]". An
// empty result means that there is no usable sink, and reconcile() then leaves the streams where
// they play.
const std::string& Graph::holdFor(const Tap& t) {
    std::string positions = "[ ";
    for (const auto& c : channelNames(t.positions)) positions += c + " ";
    positions += "]";
    static const std::string none;
    Hold& hold = holds_[positions];
    if (hold.proxy) return hold.refused ? none : hold.name;
    // A sink of our own that the tapped streams move to, so they leave their own sink: it dies with
    // our connection, and the session manager then links them back where they were.
    const std::string name = std::string(ownNodePrefix) + std::to_string(ownPID_) + ".hold." + std::to_string(++ownNodeCount_);
    pw_properties* props = pw_properties_new(
        "factory.name", "support.null-audio-sink", PW_KEY_NODE_NAME, name.c_str(), PW_KEY_NODE_DESCRIPTION, "Tavrix",
        PW_KEY_MEDIA_CLASS, "Audio/Sink/Internal", "audio.position", positions.c_str(), PW_KEY_PRIORITY_SESSION, "0",
        PW_KEY_PRIORITY_DRIVER, "0", PW_KEY_OBJECT_LINGER, "false",
        // Counted as a device node with routes, the session manager keeps no state of it (one
        // entry per hold would pile up over the runs).
        "device.routes", "1", nullptr);
    auto* proxy = static_cast<pw_proxy*>(
        pw_core_create_object(core_, "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &props->dict, 0));
    // pw_core_create_object only reads the dictionary during the call, so the properties remain
    // ours to free, unlike those given to pw_filter_new.
    pw_properties_free(props);
    if (!proxy) {
        // Named nowhere, so the streams stay where they play rather than name a node that is not.
        log("could not make the sink that holds muted streams");
        // Removes the entry that the lookup above created, so the next call tries again.
        holds_.erase(positions);
        return none;
    }
    hold.graph = this;
    hold.proxy = proxy;
    hold.name = name;
    // The listener keeps the address of this map entry, so the entry must not be erased before
    // dropHold() has removed the listener.
    pw_proxy_add_listener(proxy, &hold.listener, &holdEvents(), &hold);
    return hold.name;
}

bool Graph::isHold(const std::string& nodeName) const {
    return std::any_of(holds_.begin(), holds_.end(), [&](const auto& h) { return h.second.name == nodeName; });
}

// The listener goes before the proxy, so no event of the dying proxy reaches the hold. Erasing the
// map entry is left to the caller.
void Graph::dropHold(Hold& hold) {
    if (!hold.proxy) return;
    spa_hook_remove(&hold.listener);
    pw_proxy_destroy(hold.proxy);
    hold.proxy = nullptr;
}

void Graph::onHoldRefused(Hold& hold) {
    Lock state(mutex_);
    // Further errors on the same hold are ignored, so the message and the reconcile happen once.
    // From now on holdFor() answers with an empty name for this layout.
    if (hold.refused) return;
    hold.refused = true;
    log("the daemon refused the sink that holds muted streams (" + hold.name +
        "); they stay where they play");
    reconcile();
}

// The records of who is held and what is being released go too, since they describe streams placed
// on these sinks.
void Graph::dropHolds() {
    for (auto& [layout, hold] : holds_)
        dropHold(hold);
    holds_.clear();
    heldBy_.clear();
    releasing_.clear();
}

// With a live connection the node is retired: its procedures are off and it puts out silence until
// retireDue() destroys it. On a lost connection or at shutdown there is nothing to wait for, so it
// is destroyed here. Either way g.filter ends up empty.
void Graph::stopFilter(Aggregate& g) {
    if (!g.filter) return;
    if (core_ && !lost_ && !shuttingDown_) {
        // No call once the stop returns; the node itself goes a moment later.
        g.filter->clearProcs();
        const auto now = std::chrono::steady_clock::now();
        retiring_.push_back({std::move(g.filter), now + retireAfter});
        armRelease(now);
    } else {
        g.filter->destroy();
    }
    g.filter.reset();
}

// Expects the caller's idea of now; a node whose time has come is destroyed before its entry is
// erased.
void Graph::retireDue(std::chrono::steady_clock::time_point now) {
    std::erase_if(retiring_, [&](Retiring& r) {
        if (now < r.until) return false;
        r.filter->destroy();
        return true;
    });
}

// One timer serves both the streams being released and the retiring nodes, so it is set to the
// earliest deadline of the two lists. With both empty it is left alone.
void Graph::armRelease(std::chrono::steady_clock::time_point now) {
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const auto& [subject, until] : releasing_)
        if (!next || until < *next) next = until;
    for (const auto& r : retiring_)
        if (!next || r.until < *next) next = r.until;
    if (!next) return;
    // A deadline already past would give zero or less, and a zero time disarms a timer instead of
    // firing it; hence at least one millisecond.
    const auto wait = std::max<std::int64_t>(
        1'000'000, std::chrono::duration_cast<std::chrono::nanoseconds>(*next - now).count());
    // A wait of 1,500,000,000 ns becomes 1 s and 500,000,000 ns. The final false makes the time
    // relative.
    timespec t{time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
    pw_loop_update_timer(pw_thread_loop_get_loop(loop_), releaseTimer_, &t, nullptr, false);
}

// Both listeners hold a pointer to the OwnLink, so they are removed before the proxy goes. The map
// entry stays: the caller erases it or keeps it as a mark that the link was given up.
void Graph::dropLink(OwnLink& link) {
    if (!link.proxy) return;
    spa_hook_remove(&link.listener);
    spa_hook_remove(&link.proxyListener);
    pw_proxy_destroy(link.proxy);
    link.proxy = nullptr;
}

// Looks over our links, drops those that are refused or stuck, and gives the aggregates they touch
// a new node. It sets its timer again only while some link is neither working nor given up.
void Graph::checkLinks() {
    Lock state(mutex_);
    if (!core_ || lost_) return;
    const auto now = std::chrono::steady_clock::now();
    bool waiting = false;
    std::set<Aggregate*> renew;
    // Compares with the current filter only, so a link of a retiring node finds no aggregate and
    // causes no renewal. An aggregate may be found more than once; `renew` is a set and takes it
    // once.
    const auto touching = [&](const std::pair<std::uint32_t, std::uint32_t>& key) {
        std::vector<Aggregate*> found;
        for (auto& g : aggregates_)
            for (std::uint32_t port : {key.first, key.second})
                if (auto p = ports_.find(port);
                    g->filter && p != ports_.end() && p->second.node == g->filter->nodeID())
                    found.push_back(g.get());
        return found;
    };
    for (auto it = ourLinks_.begin(); it != ourLinks_.end();) {
        OwnLink& l = *it->second;
        const bool fine = l.state == PW_LINK_STATE_PAUSED || l.state == PW_LINK_STATE_ACTIVE;
        // One working link sets the count back to zero, so only failures without a success between
        // them add up to linkAttempts.
        if (fine)
            for (Aggregate* g : touching(it->first))
                g->linkRenewals = 0;
        if (!fine && !l.gaveUp) waiting = true;
        // A link between nodes that do not run yet rests in init once made: nothing is wrong with
        // it. One the daemon refused at creation, or has not made, rests in init too.
        const bool settling = l.state == PW_LINK_STATE_NEGOTIATING || l.state == PW_LINK_STATE_ALLOCATING ||
                              l.state == PW_LINK_STATE_ERROR || l.refused || !l.bound;
        // A link still negotiating after 400 ms is left alone; after 1600 ms it counts as stuck.
        if (fine || l.gaveUp || !settling || now - l.made < linkPatience) {
            ++it;
            continue;
        }
        const std::string which = "the link of port " + std::to_string(it->first.first) + " to port " +
                                  std::to_string(it->first.second);
        const std::string how = l.refused  ? "was refused"
                                : !l.bound ? "was not made"
                                           : std::string("stayed ") + pw_link_state_as_string(l.state);
        const auto aggregates = touching(it->first);
        // The count is 0 at the first failure and 4 at the fifth, so the first node and four
        // replacements have failed before the link is left.
        const auto spent = std::find_if(aggregates.begin(), aggregates.end(),
                                        [](const Aggregate* g) { return g->linkRenewals >= linkAttempts; });
        if (spent != aggregates.end()) {
            // Failed for good: said once, and not made again while it is wanted.
            log(which + " " + how + " after " + std::to_string(linkAttempts) + " new nodes of aggregate " +
                (*spent)->uid + "; leaving it");
            dropLink(l);
            // The entry stays without a proxy, so wantLink() finds it and does not try again. It
            // goes once reconcile() no longer wants the pair.
            l.gaveUp = true;
            ++it;
            continue;
        }
        log(which + " " + how + "; making it again");
        // Once a link has hung, the filter's own ports on it may never get buffers again.
        renew.insert(aggregates.begin(), aggregates.end());
        dropLink(l);
        // If the key stayed here, wantLink() would take the replacement for a link that was made
        // and has vanished, and would make it again while it is still settling.
        boundLinks_.erase(it->first);
        it = ourLinks_.erase(it);
    }
    // Done after the scan, so an aggregate with several failed links gets one new node and not one
    // per link.
    for (Aggregate* g : renew) {
        // Requests made from inside live in the old filter's slots. Taken after the swap they
        // would be lost, and the new node would call procedures that had asked to stop.
        takeAsked(*g);
        // Those requests may have stopped the last procedure, in which case there is no node to
        // renew.
        if (!g->filter) continue;
        ++g->linkRenewals;
        // Retired, not destroyed: the streams linked to it keep playing until the new one has them.
        stopFilter(*g);
        startFilter(*g);
    }
    reconcile();
    if (waiting) {
        timespec again{0, 500'000'000};
        pw_loop_update_timer(pw_thread_loop_get_loop(loop_), linksTimer_, &again, nullptr, false);
    }
}

// A pair in ourLinks_ alone is still being made; one also in boundLinks_ has been seen in links_.
// If it is then missing from links_, it has gone and is made again. The pair enters `wanted` in
// all cases, which keeps reconcile() from dropping it.
void Graph::wantLink(std::uint32_t outNode, std::uint32_t outPort, std::uint32_t inNode, std::uint32_t inPort,
                     std::set<std::pair<std::uint32_t, std::uint32_t>>& wanted) {
    const auto key = std::make_pair(outPort, inPort);
    wanted.insert(key);
    bool exists = false;
    // Only the two ports are compared, so an existing link between them is enough, whoever made
    // it.
    for (const auto& [id, l] : links_) exists = exists || (l.outPort == outPort && l.inPort == inPort);
    auto ours = ourLinks_.find(key);
    if (exists) {
        if (ours != ourLinks_.end()) boundLinks_.insert(key);
        return;
    }
    if (ours != ourLinks_.end()) {
        if (ours->second->gaveUp || !boundLinks_.count(key)) return; // left for good, or still being made
        // It was made and is gone (a port went): make it again.
        dropLink(*ours->second);
        ourLinks_.erase(ours);
        boundLinks_.erase(key);
    }
    const std::string on = std::to_string(outNode), op = std::to_string(outPort);
    const std::string in = std::to_string(inNode), ip = std::to_string(inPort);
    pw_properties* props = pw_properties_new(PW_KEY_LINK_OUTPUT_NODE, on.c_str(), PW_KEY_LINK_OUTPUT_PORT, op.c_str(),
                                             PW_KEY_LINK_INPUT_NODE, in.c_str(), PW_KEY_LINK_INPUT_PORT, ip.c_str(),
                                             PW_KEY_OBJECT_LINGER, "false", nullptr);
    auto* proxy = static_cast<pw_proxy*>(
        pw_core_create_object(core_, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
    pw_properties_free(props);
    // Nothing is stored, so the next reconcile() tries again.
    if (!proxy) return;
    auto link = std::make_unique<OwnLink>();
    link->proxy = proxy;
    link->made = std::chrono::steady_clock::now();
    pw_link_add_listener(reinterpret_cast<pw_link*>(proxy), &link->listener, &linkEvents(), link.get());
    pw_proxy_add_listener(proxy, &link->proxyListener, &linkProxyEvents(), link.get());
    // Moving the unique_ptr leaves the OwnLink at its address, which the two listeners registered
    // above rely on.
    ourLinks_[key] = std::move(link);
    timespec check{0, 500'000'000};
    pw_loop_update_timer(pw_thread_loop_get_loop(loop_), linksTimer_, &check, nullptr, false);
}

// Works out which links, stream targets and holds the present state calls for, then makes what is
// missing and removes the rest. What already fits is left alone, so it can be called after any
// change. Until the graph is synced it does nothing, as decisions on a partial picture would drop
// links that are needed.
void Graph::reconcile() {
    if (!core_ || !synced_ || shuttingDown_) return;
    // Aggregates that idle until a captured stream plays.
    for (auto& g : aggregates_) {
        if (!g->started() || !g->idle) continue;
        bool playing = false;
        for (const auto& uid : g->tapUIDs)
            if (const Tap* t = tapByUID(uid))
                for (auto& [gid, n] : nodes_) playing = playing || (n->running && tapCaptures(*t, *n));
        if (playing) {
            g->idle = false;
            startFilter(*g);
        }
    }

    std::map<std::uint32_t, std::string> targets;
    std::map<std::uint32_t, ca::AudioObjectID> heldBy;
    std::set<std::string> holdsInUse;
    std::set<std::pair<std::uint32_t, std::uint32_t>> wanted;
    for (auto& g : aggregates_) {
        if (!g->filter) continue;
        const std::uint32_t filterNode = g->filter->nodeID();
        // A new node has no id until it is bound, and its ports are known only after that, so its
        // links are left to a later pass.
        if (filterNode == 0 || !nodes_.count(filterNode)) continue;
        std::vector<std::pair<std::uint32_t, const Port*>> inputs, outputs;
        for (const auto& [id, p] : ports_)
            if (p.node == filterNode) (p.output ? outputs : inputs).emplace_back(id, &p);
        for (std::size_t k = 0; k < g->filterTaps.size(); ++k) {
            const Tap* t = tapByUID(g->filterTaps[k]);
            if (!t) continue;
            // The closing underscore keeps "tap1_" from matching the ports of "tap10_".
            const std::string prefix = "tap" + std::to_string(k) + "_";
            // A description rewritten in place may have become a muted one.
            const bool muted = t->desc.muteBehavior != ca::TapMuteBehavior::unmuted;
            const std::string hold = muted ? holdFor(*t) : std::string();
            if (muted) holdsInUse.insert(hold);
            for (auto& [gid, n] : nodes_) {
                if (!tapCaptures(*t, *n)) continue;
                // If the hold is refused the stream keeps its place but is still linked below, so
                // it is captured without being moved.
                if (muted && !hold.empty()) {
                    targets[n->id] = hold;
                    heldBy[n->id] = g->id;
                }
                for (const auto& [sid, sp] : ports_) {
                    if (sp.node != n->id || !sp.output || sp.monitor) continue;
                    // An "FL" port goes to the tap's FL port alone, whereas a "MONO" port goes to
                    // all the ports of the tap, so a mono stream is heard in both channels of a
                    // stereo one.
                    for (const auto& [iid, ip] : inputs)
                        if (ip->name.rfind(prefix, 0) == 0 && (ip->channel == sp.channel || sp.channel == "MONO"))
                            wantLink(n->id, sid, filterNode, iid, wanted);
                }
            }
        }
        for (std::size_t s = 0; s < g->filterSubs.size(); ++s) {
            Node* sub = nodeByName(g->filterSubs[s]);
            if (!sub) continue;
            std::vector<std::pair<std::uint32_t, const Port*>> playback;
            for (const auto& [id, p] : ports_)
                if (p.node == sub->id && !p.output) playback.emplace_back(id, &p);
            // Sorted by port index because the fallback below pairs ports by their place in this
            // list.
            std::sort(playback.begin(), playback.end(), [](auto& a, auto& b) { return a.second->index < b.second->index; });
            const std::string prefix = "out" + std::to_string(s) + "_";
            std::vector<std::pair<std::uint32_t, const Port*>> ours;
            for (const auto& entry : outputs)
                if (entry.second->name.rfind(prefix, 0) == 0) ours.push_back(entry);
            std::sort(ours.begin(), ours.end(), [](auto& a, auto& b) { return a.second->index < b.second->index; });
            // Channel to channel where both sides name theirs: the daemon reuses freed ids, so the
            // order of our ports' ids is not the order of their channels.
            for (std::size_t c = 0; c < ours.size(); ++c) {
                const Port* op = ours[c].second;
                // Outputs FL and FR on a device whose ports are AUX0 and AUX1 find no namesake, so
                // they pair by place: FL to AUX0, FR to AUX1. An output beyond the device's last
                // port gets no link. The empty check keeps two unnamed ports from counting as a
                // match.
                auto same = std::find_if(playback.begin(), playback.end(), [&](const auto& p) {
                    return !op->channel.empty() && p.second->channel == op->channel;
                });
                if (same != playback.end())
                    wantLink(filterNode, ours[c].first, sub->id, same->first, wanted);
                else if (c < playback.size())
                    wantLink(filterNode, ours[c].first, sub->id, playback[c].first, wanted);
            }
        }
    }
    const auto now = std::chrono::steady_clock::now();
    // A retiring node keeps the links it has.
    for (const auto& r : retiring_)
        for (const auto& [key, link] : ourLinks_)
            for (std::uint32_t port : {key.first, key.second})
                if (auto p = ports_.find(port); p != ports_.end() && p->second.node == r.filter->nodeID()) wanted.insert(key);
    // Links given up go here too once unwanted, so a pair that is wanted again later gets a fresh
    // try.
    for (auto it = ourLinks_.begin(); it != ourLinks_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        dropLink(*it->second);
        boundLinks_.erase(it->first);
        it = ourLinks_.erase(it);
    }
    std::vector<std::uint32_t> cleared;
    // A stream that is wanted again, or no longer has a target of ours, loses its deadline; a
    // later release then gets the full grace time.
    std::erase_if(releasing_, [&](const auto& r) { return targets.count(r.first) || !ourTargets_.count(r.first); });
    for (const auto& [subject, value] : ourTargets_) {
        if (targets.count(subject)) continue;
        // try_emplace keeps the first deadline, so repeated passes do not push it back. Until then
        // the stream stays on its hold, which must therefore count as in use, and its holder is
        // carried over.
        if (now < releasing_.try_emplace(subject, now + releaseGrace).first->second) {
            holdsInUse.insert(value);
            if (auto h = heldBy_.find(subject); h != heldBy_.end()) heldBy.insert(*h);
            continue;
        }
        releasing_.erase(subject);
        cleared.push_back(subject);
    }
    // Run after the walk over ourTargets_, which setTarget() is thus free to change.
    for (std::uint32_t s : cleared) setTarget(s, nullptr);
    heldBy_ = std::move(heldBy);
    // Only new or changed targets are written, so an unchanged pass sends none.
    for (const auto& [subject, value] : targets)
        if (auto it = ourTargets_.find(subject); it == ourTargets_.end() || it->second != value) setTarget(subject, &value);
    // Comes after the targets are updated, so a hold is removed only when no stream is directed to
    // it any more.
    for (auto it = holds_.begin(); it != holds_.end();) {
        if (holdsInUse.count(it->second.name)) {
            ++it;
            continue;
        }
        // A refused one stays, so it is not asked for again under a new name at every change.
        if (it->second.refused) {
            ++it;
            continue;
        }
        dropHold(it->second);
        it = holds_.erase(it);
    }
    // Sets the timer for the deadlines recorded in this pass, so streams in their grace time are
    // released even if nothing else changes.
    armRelease(now);
}

} // namespace tavrix::pipewire::detail
