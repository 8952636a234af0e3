// Property reads and writes over the mirror, and the listeners fired from its changes.
#include "Platform/PipeWire/detail/Graph.hpp"

#include <pipewire/extensions/metadata.h>
#include <spa/param/audio/raw.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tavrix::pipewire::detail {

namespace sel = ca::selector;

namespace {

// These selectors have no value to read. hasProperty answers for them separately, and their
// listeners are registered without a last value, so refresh passes them by.
bool isListenOnly(ca::Selector s) { return s == sel::serviceRestarted || s == sel::processorOverload; }

// Booleans travel as 32-bit integers in a PropertyValue. setPropertyData compares the variant's
// alternative with the one read, so a bool stored as such would refuse a caller's integer.
std::uint32_t flag(bool b) { return b ? 1u : 0u; }

} // namespace

// Lookups.

Node* Graph::deviceNode(ca::AudioObjectID id) const {
    // A node whose object is unset would otherwise match a lookup for noObject and be taken for a
    // real device.
    if (id == ca::noObject) return nullptr;
    for (auto& [gid, n] : nodes_)
        if (n->object == id) return n.get();
    return nullptr;
}

Node* Graph::nodeByName(const std::string& name) const {
    for (auto& [gid, n] : nodes_)
        if (n->name == name) return n.get();
    return nullptr;
}

Node* Graph::streamOwner(ca::AudioObjectID streamID) const {
    if (streamID == ca::noObject) return nullptr;
    for (auto& [gid, n] : nodes_)
        if (n->stream == streamID) return n.get();
    return nullptr;
}

Aggregate* Graph::aggregate(ca::AudioObjectID id) const {
    for (auto& g : aggregates_)
        if (g->id == id) return g.get();
    return nullptr;
}

Tap* Graph::tap(ca::AudioObjectID id) const {
    for (auto& t : taps_)
        if (t->id == id) return t.get();
    return nullptr;
}

Tap* Graph::tapByUID(const std::string& uid) const {
    for (auto& t : taps_)
        if (t->uid == uid) return t.get();
    return nullptr;
}

const Tap* Graph::tapByStream(ca::AudioObjectID id) const {
    for (auto& t : taps_)
        if (t->stream == id) return t.get();
    return nullptr;
}

// Our own process is kept apart from processIDs_, which refresh fills without ownPID_, so it has
// to be checked first. An empty optional means the id is no process object.
std::optional<std::int32_t> Graph::processPID(ca::AudioObjectID id) const {
    if (id == ownProcessID_) return ownPID_;
    for (const auto& [pid, object] : processIDs_)
        if (object == id) return pid;
    return std::nullopt;
}

// Zero covers both an unknown client and one whose pid has not been learned; the callers take
// neither as a process.
std::int32_t Graph::pidOfNode(const Node& n) const {
    auto it = clients_.find(n.clientID);
    return it == clients_.end() ? 0 : it->second->pid;
}

Node* Graph::defaultNode(bool output) const {
    // Accepts null, so lookups can be passed straight in. A node of the right name but the wrong
    // direction does not count as the default.
    const auto fits = [&](const Node* n) { return n && n->isDevice() && (output ? n->isSink() : n->isSource()); };
    const std::string& name = output ? defaultSink_ : defaultSource_;
    // A default named in the metadata that is neither present nor one of our own nodes gives null
    // below: no other device is put in its place.
    if (Node* n = nodeByName(name); fits(n)) return n;
    // A session manager that picked a node of ours: the user's default is still the configured
    // one, else the first device.
    if (name.rfind(ownNodePrefix, 0) != 0) return nullptr;
    if (Node* n = nodeByName(output ? configuredSink_ : configuredSource_); fits(n)) return n;
    for (const auto& [id, n] : nodes_)
        if (fits(n.get())) return n.get();
    return nullptr;
}

// A forced rate goes first, but the setting holds 0 while nothing is forced, hence the check for a
// positive value. With force-rate "0" and rate "44100" the result is 44100; without either it is
// 48000.
double Graph::graphRate() const {
    for (const char* key : {"clock.force-rate", "clock.rate"})
        if (auto it = settings_.find(key); it != settings_.end())
            if (double r = std::atof(it->second.c_str()); r > 0) return r;
    return 48000;
}

// Same order as graphRate: the forced quantum if positive, then the current one, else 1024 frames.
std::uint32_t Graph::quantum() const {
    for (const char* key : {"clock.force-quantum", "clock.quantum"})
        if (auto it = settings_.find(key); it != settings_.end())
            if (long q = std::atol(it->second.c_str()); q > 0) return std::uint32_t(q);
    return 1024;
}

// Each bound falls back on its own when its setting is missing, zero or not a number, so without
// settings the range is 32 to 2048. setPropertyData checks buffer sizes against this same range.
ca::ValueRange Graph::quantumRange() const {
    auto value = [&](const char* key, double fallback) {
        auto it = settings_.find(key);
        const double v = it == settings_.end() ? 0 : std::atof(it->second.c_str());
        return v > 0 ? v : fallback;
    };
    return {value("clock.min-quantum", 32), value("clock.max-quantum", 2048)};
}

// Every stream is described as float32 at the graph's rate, whatever the hardware's own format;
// only the channel count differs.
ca::StreamDescription Graph::formatOf(std::uint32_t channels) const {
    return ca::makeStreamDescription(ca::SampleEncoding::float32, graphRate(), channels);
}

// Resolves a target as a stream or the metadata states it: a node name, or a number that is the
// registry id with byID and the object serial without it. Empty and "-1" mean no target.
Node* Graph::sinkNamed(const std::string& value, bool byID) const {
    if (value.empty() || value == "-1") return nullptr;
    Node* n = nodeByName(value);
    // A name that matches goes before a number. Twenty digits are enough for the largest 64-bit
    // value, and a longer run of digits is not taken as a number at all.
    if (!n && value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 20) {
        const std::uint64_t number = std::strtoull(value.c_str(), nullptr, 10);
        for (auto& [gid, node] : nodes_)
            if (byID ? gid == number : node->serial == number) n = node.get();
    }
    return n && n->isDevice() && n->isSink() ? n : nullptr;
}

// Tries the displaced target, the metadata's, the stream's target object and its node target in
// turn. A value that names no sink present now does not end the search; the next one is tried.
Node* Graph::chosenSink(const Node& stream) const {
    // As the session manager reads it: the metadata's target over the stream's own. Ours (a hold)
    // is no one's choice; the one it replaced still is.
    if (auto d = displaced_.find(stream.id); d != displaced_.end())
        if (Node* n = sinkNamed(d->second, false)) return n;
    if (auto t = targets_.find(stream.id); t != targets_.end() && t->second.rfind(ownNodePrefix, 0) != 0)
        if (Node* n = sinkNamed(t->second, false)) return n;
    if (Node* n = sinkNamed(stream.targetObject, false)) return n;
    return sinkNamed(stream.nodeTarget, true);
}

// Finds the devices a stream plays to or records from. A chosen sink settles it for an output
// stream; otherwise the links are followed, and an unlinked output stream falls back on the
// default sink.
std::vector<Node*> Graph::streamDevices(const Node& stream) const {
    std::vector<Node*> out;
    auto add = [&](Node* n) {
        // PipeWire links single ports, so a stereo stream has two links to the same sink; the
        // device must still be listed once.
        if (n && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    };
    // Goes before the links because a stream we hold is linked to our node, while the user's
    // choice is still the sink it had.
    if (stream.isOutputStream())
        if (Node* chosen = chosenSink(stream)) return {chosen};
    bool linked = false;
    for (const auto& [id, l] : links_) {
        const bool fromStream = stream.isOutputStream() ? l.outNode == stream.id : l.inNode == stream.id;
        if (!fromStream) continue;
        auto it = nodes_.find(stream.isOutputStream() ? l.inNode : l.outNode);
        if (it == nodes_.end()) continue;
        Node* other = it->second.get();
        if (other->isDevice()) {
            add(other);
            linked = true;
        } else if (other->isOwn()) {
            // Through one of our nodes the stream plays on that aggregate's clock device.
            for (auto& g : aggregates_) {
                bool mine = g->filter && g->filter->nodeID() == other->id;
                // A hold node does not tell by itself which aggregate it serves; heldBy_ gives
                // that for the stream. A filter's node is matched by its id instead.
                if (auto h = heldBy_.find(stream.id); h != heldBy_.end() && isHold(other->name)) mine = mine || h->second == g->id;
                if (mine) add(clockOf(*g));
            }
            // Set even if the aggregate has no clock device at the moment, so the stream is not
            // reported on the default sink it does not play to.
            linked = true;
        }
    }
    if (!linked && stream.isOutputStream()) add(defaultNode(true));
    std::erase(out, nullptr);
    return out;
}

// With sub devices A and B and clock B the answer is B, or A while B is absent. An aggregate
// without sub devices follows the default output; null means none of its sinks is present.
Node* Graph::clockOf(const Aggregate& g) const {
    if (g.subUIDs.empty()) return defaultNode(true);
    Node* first = nullptr;
    for (const auto& uid : g.subUIDs) {
        Node* n = nodeByName(uid);
        if (!n || !n->isDevice() || !n->isSink()) continue;
        if (uid == g.clockUID) return n;
        if (!first) first = n;
    }
    return first;
}

bool Graph::aggregateRunning(const Aggregate& g) const { return g.started() && !g.idle && clockOf(g) != nullptr; }

// Decides whether the tap takes this stream. Our own nodes and our own process are left out of
// every form, so a tap never picks up what we play ourselves.
bool Graph::tapCaptures(const Tap& t, const Node& stream) const {
    if (!stream.isOutputStream() || stream.isOwn()) return false;
    const std::int32_t pid = pidOfNode(stream);
    // A stream whose process is unknown cannot be checked against the list, so even a global tap
    // leaves it out.
    if (pid <= 0 || pid == ownPID_) return false;
    auto it = processIDs_.find(pid);
    const ca::AudioObjectID object = it == processIDs_.end() ? ca::noObject : it->second;
    const bool listed = std::find(t.desc.processes.begin(), t.desc.processes.end(), object) != t.desc.processes.end();
    bool onDevice = false;
    // Looked up only for forms bound to a device, as streamDevices walks all the links. One
    // matching device is enough.
    if (t.desc.isDeviceBound())
        for (Node* d : streamDevices(stream)) onDevice = onDevice || d->name == t.desc.deviceUID;
    // Take a list holding only process A, and a stream of process B on the bound device: the first
    // two forms leave it out, the two excluding forms take it.
    switch (t.desc.form) {
    case ca::TapForm::processesOnDeviceStream: return listed && onDevice;
    case ca::TapForm::stereoMixdownOfProcesses: return listed;
    case ca::TapForm::excludingProcessesOnDeviceStream: return !listed && onDevice;
    case ca::TapForm::globalExcludingProcesses: return !listed;
    }
    return false;
}

// Stereo is the starting point and stays when the tap is not bound to a device, or when that
// device is absent or has not reported positions. The returned count always matches the positions.
std::uint32_t Graph::tapChannelsFor(const ca::TapDescription& d, std::vector<std::uint32_t>& positions) const {
    positions = {SPA_AUDIO_CHANNEL_FL, SPA_AUDIO_CHANNEL_FR};
    if (d.isDeviceBound())
        if (Node* n = nodeByName(d.deviceUID); n && !n->positions.empty()) positions = n->positions;
    return std::uint32_t(positions.size());
}

// Reads.

ca::OSStatus Graph::readSystem(const ca::PropertyAddress& a, ca::PropertyValue& v, const ca::PropertyValue* q) const {
    switch (a.selector) {
    case sel::devices: {
        ca::ObjectList ids;
        for (auto& [gid, n] : nodes_)
            if (n->isDevice()) ids.push_back(n->object);
        for (auto& g : aggregates_) ids.push_back(g->id);
        v = ids;
        return ca::status::ok;
    }
    case sel::defaultOutputDevice:
    case sel::defaultSystemOutputDevice:
    case sel::defaultInputDevice: {
        // The system output is the same as the default output. Having no default is not an error:
        // the value is then noObject with status ok.
        Node* n = defaultNode(a.selector != sel::defaultInputDevice);
        v = std::uint32_t(n ? n->object : ca::noObject);
        return ca::status::ok;
    }
    case sel::processObjects: {
        ca::ObjectList ids{ownProcessID_};
        for (const auto& [pid, object] : processIDs_) ids.push_back(object);
        // Sorted by object id, so the list refresh compares depends only on which processes are in
        // it.
        std::sort(ids.begin(), ids.end());
        v = ids;
        return ca::status::ok;
    }
    case sel::translatePIDToProcess: {
        const std::optional<std::int32_t> asked = ca::pidQualifier(q);
        if (!asked) return ca::status::badValue;
        const std::int32_t pid = *asked;
        auto it = processIDs_.find(pid);
        // A pid without audio streams is a valid question too and gives noObject with status ok.
        v = std::uint32_t(pid == ownPID_ ? ownProcessID_ : it == processIDs_.end() ? ca::noObject : it->second);
        return ca::status::ok;
    }
    default: return ca::status::unknownProperty;
    }
}

// Answers from the mirror alone, without asking the daemon. Each node has one direction, own, and
// properties tied to a scope are compared with it.
ca::OSStatus Graph::readDevice(const Node& n, const ca::PropertyAddress& a, ca::PropertyValue& v) const {
    const ca::Scope own = n.isSink() ? ca::scope::output : ca::scope::input;
    const bool scoped = a.scope == ca::scope::output || a.scope == ca::scope::input;
    // A suspended node may not have told its format yet; it is then reported with one channel
    // rather than none.
    const std::uint32_t channels = std::uint32_t(std::max<std::size_t>(1, n.positions.size()));
    const Device* device = nullptr;
    if (auto it = devices_.find(n.deviceID); it != devices_.end()) device = it->second.get();
    switch (a.selector) {
    case sel::deviceUID: v = n.name; return ca::status::ok;
    case sel::name: v = n.description; return ca::status::ok;
    case sel::transportType: {
        const std::string api = device && !device->api.empty() ? device->api : n.api;
        const std::string bus = device && !device->bus.empty() ? device->bus : n.bus;
        // The order matters: a Bluetooth device is known by its api before its bus is looked at,
        // and a built-in card's HDMI output must be caught by name before the general api check. A
        // node without any api is virtual.
        ca::FourCC t = ca::transport::virtualDevice;
        if (api == "bluez5")
            t = ca::transport::bluetooth;
        else if (bus == "usb")
            t = ca::transport::usb;
        else if (n.name.find("hdmi") != std::string::npos)
            t = ca::transport::hdmi;
        else if (!api.empty())
            t = ca::transport::builtIn;
        v = std::uint32_t(t);
        return ca::status::ok;
    }
    case sel::deviceIsAlive: v = std::uint32_t(1); return ca::status::ok;
    case sel::deviceIsRunning:
    case sel::deviceIsRunningSomewhere: v = flag(n.running); return ca::status::ok;
    case sel::streamConfiguration:
        if (!scoped) return ca::status::unknownProperty;
        // The opposite scope is a valid question with an empty answer, while a scope that is
        // neither input nor output is refused above.
        v = a.scope == own ? ca::StreamConfiguration{{channels}} : ca::StreamConfiguration{};
        return ca::status::ok;
    case sel::streams:
        if (!scoped) return ca::status::unknownProperty;
        v = a.scope == own ? ca::ObjectList{n.stream} : ca::ObjectList{};
        return ca::status::ok;
    case sel::streamFormat:
        if (a.scope != own) return ca::status::unknownProperty;
        v = formatOf(channels);
        return ca::status::ok;
    case sel::nominalSampleRate: v = graphRate(); return ca::status::ok;
    case sel::bufferFrameSize: v = quantum(); return ca::status::ok;
    case sel::bufferFrameSizeRange: v = quantumRange(); return ca::status::ok;
    case sel::preferredChannelsForStereo: {
        if (!n.isSink() || channels < 2) return ca::status::unknownProperty;
        // Channel numbers count from 1. The pair starts as 1 and 2 for layouts without FL or FR;
        // positions {FR, FL} turn it into left 2, right 1.
        ca::ChannelPair pair{1, 2};
        for (std::size_t c = 0; c < n.positions.size(); ++c) {
            if (n.positions[c] == SPA_AUDIO_CHANNEL_FL) pair.left = std::uint32_t(c + 1);
            if (n.positions[c] == SPA_AUDIO_CHANNEL_FR) pair.right = std::uint32_t(c + 1);
        }
        v = pair;
        return ca::status::ok;
    }
    case sel::dataSource: {
        if (a.scope == ca::scope::input || !n.isSink() || !device) return ca::status::unknownProperty;
        for (const auto& r : device->routes) {
            // A card may have several active routes, one per profile device; only the output route
            // of this node's own device tells what it plays through.
            if (!r.output || r.device != n.profileDevice) continue;
            if (r.portType == "headphones" || r.portType == "headset") return v = std::uint32_t(ca::dataSource::headphones), ca::status::ok;
            if (r.portType == "speaker") return v = std::uint32_t(ca::dataSource::speakers), ca::status::ok;
        }
        return ca::status::unknownProperty;
    }
    case sel::volumeScalar:
    case sel::mute: {
        if (a.scope != own || n.volumes.empty()) return ca::status::unknownProperty;
        if (a.selector == sel::mute) {
            if (a.element != ca::mainElement || !n.mute) return ca::status::unknownProperty;
            v = flag(*n.mute);
            return ca::status::ok;
        }
        // Single channels are numbered from 1, so the element may equal the size but not exceed
        // it.
        if (a.element > n.volumes.size()) return ca::status::unknownProperty;
        const float linear = a.element == ca::mainElement ? *std::max_element(n.volumes.begin(), n.volumes.end())
                                                          : n.volumes[a.element - 1];
        // The inverse of the cube in writeVolume. Linear volumes {0.125, 0.064} read as 0.5 for
        // channel 1 and 0.4 for channel 2, and the main element gives the loudest, 0.5.
        v = float(std::cbrt(std::max(0.0f, linear)));
        return ca::status::ok;
    }
    default: return ca::status::unknownProperty;
    }
}

ca::OSStatus Graph::readAggregate(const Aggregate& g, const ca::PropertyAddress& a, ca::PropertyValue& v) const {
    const bool scoped = a.scope == ca::scope::output || a.scope == ca::scope::input;
    std::vector<const Node*> subs;
    // Sub devices that are absent or no longer sinks are skipped, so the streams and channels
    // reported shrink and grow with what is plugged in. The order stays that of subUIDs.
    for (const auto& uid : g.subUIDs)
        if (Node* n = nodeByName(uid); n && n->isDevice() && n->isSink()) subs.push_back(n);
    std::vector<const Tap*> taps;
    for (const auto& uid : g.tapUIDs)
        if (const Tap* t = tapByUID(uid)) taps.push_back(t);
    const Node* clock = clockOf(g);
    switch (a.selector) {
    case sel::deviceUID: v = g.uid; return ca::status::ok;
    case sel::name: v = g.name; return ca::status::ok;
    case sel::transportType: v = std::uint32_t(ca::transport::aggregate); return ca::status::ok;
    case sel::deviceIsAlive: v = flag(clock != nullptr); return ca::status::ok;
    case sel::deviceIsRunning: v = flag(aggregateRunning(g)); return ca::status::ok;
    // Also true when something else keeps the clock device running while the aggregate itself is
    // stopped or idle.
    case sel::deviceIsRunningSomewhere: v = flag(aggregateRunning(g) || (clock && clock->running)); return ca::status::ok;
    case sel::streamConfiguration:
    case sel::streams:
    case sel::streamFormat: {
        if (!scoped) return ca::status::unknownProperty;
        ca::StreamConfiguration config;
        ca::ObjectList ids;
        std::vector<ca::StreamDescription> formats;
        // Outputs come from the sub devices and inputs from the taps, one buffer each. Sinks of 2
        // and 6 channels give the buffers {2, 6}, two streams, and the first one's 2-channel
        // format as the stream format.
        if (a.scope == ca::scope::output)
            for (const Node* n : subs) {
                const auto ch = std::uint32_t(std::max<std::size_t>(1, n->positions.size()));
                config.bufferChannels.push_back(ch);
                ids.push_back(n->stream);
                formats.push_back(formatOf(ch));
            }
        else
            for (const Tap* t : taps) {
                config.bufferChannels.push_back(t->channels);
                ids.push_back(t->stream);
                formats.push_back(formatOf(t->channels));
            }
        if (a.selector == sel::streamConfiguration)
            v = config;
        else if (a.selector == sel::streams)
            v = ids;
        else if (formats.empty())
            return ca::status::unknownProperty;
        else
            v = formats.front();
        return ca::status::ok;
    }
    case sel::nominalSampleRate: v = graphRate(); return ca::status::ok;
    // The aggregate's own setting, which may differ from the graph's quantum that plain devices
    // report.
    case sel::bufferFrameSize: v = g.bufferFrames; return ca::status::ok;
    case sel::bufferFrameSizeRange: v = quantumRange(); return ca::status::ok;
    case sel::aggregateComposition: v = g.composition; return ca::status::ok;
    case sel::activeSubDevices: {
        ca::ObjectList ids;
        for (const Node* n : subs) ids.push_back(n->object);
        v = ids;
        return ca::status::ok;
    }
    case sel::preferredChannelsForStereo:
        if (!clock) return ca::status::unknownProperty;
        return readDevice(*clock, a, v);
    default: return ca::status::unknownProperty;
    }
}

// Collects everything in one pass over the process's streams and then picks the answer. A pid
// without streams gives an empty bundle id and nothing running, with status ok.
ca::OSStatus Graph::readProcess(std::int32_t pid, const ca::PropertyAddress& a, ca::PropertyValue& v) const {
    bool out = false, in = false;
    std::string bundleID;
    ca::ObjectList devices;
    for (auto& [gid, n] : nodes_) {
        if (!(n->isOutputStream() || n->isInputStream()) || n->isOwn() || pidOfNode(*n) != pid) continue;
        // A stream's own application.id names it over its client's.
        if (bundleID.empty()) bundleID = n->applicationID;
        if (auto c = clients_.find(n->clientID); c != clients_.end() && bundleID.empty()) bundleID = c->second->applicationID;
        // Placed after the bundle id on purpose: a paused stream still names its application, but
        // adds neither to the running state nor to the devices.
        if (!n->running) continue;
        (n->isOutputStream() ? out : in) = true;
        // Input scope lists the devices recorded from; any other scope lists those played to.
        if (n->isOutputStream() == (a.scope != ca::scope::input))
            for (Node* d : streamDevices(*n))
                if (std::find(devices.begin(), devices.end(), d->object) == devices.end()) devices.push_back(d->object);
    }
    switch (a.selector) {
    case sel::processPID: v = pid; return ca::status::ok;
    case sel::processBundleID: v = bundleID; return ca::status::ok;
    case sel::processIsRunning: v = flag(out || in); return ca::status::ok;
    case sel::processIsRunningOutput: v = flag(out); return ca::status::ok;
    case sel::processIsRunningInput: v = flag(in); return ca::status::ok;
    case sel::processDevices: v = devices; return ca::status::ok;
    default: return ca::status::unknownProperty;
    }
}

// The one place that maps an object id to its kind; the caller must hold the mutex. Property
// queries, listeners and refresh all go through it, so they agree on what exists.
ca::OSStatus Graph::read(ca::AudioObjectID o, const ca::PropertyAddress& a, ca::PropertyValue& v,
                         const ca::PropertyValue* q) const {
    if (o == ca::systemObject) return readSystem(a, v, q);
    if (const Node* n = deviceNode(o)) return readDevice(*n, a, v);
    if (const Aggregate* g = aggregate(o)) return readAggregate(*g, a, v);
    if (auto pid = processPID(o)) return readProcess(*pid, a, v);
    if (const Tap* t = tap(o)) {
        switch (a.selector) {
        case sel::tapUID: v = t->uid; return ca::status::ok;
        case sel::tapFormat: v = formatOf(t->channels); return ca::status::ok;
        case sel::tapDescription: v = t->desc; return ca::status::ok;
        case sel::name: v = t->desc.name; return ca::status::ok;
        default: return ca::status::unknownProperty;
        }
    }
    // A stream object knows only its format. Any other selector on it is an unknown property,
    // whereas an id that matches nothing at all ends as a bad object.
    if (a.selector != sel::streamFormat && (streamOwner(o) || tapByStream(o))) return ca::status::unknownProperty;
    if (const Node* n = streamOwner(o)) return v = formatOf(std::uint32_t(std::max<std::size_t>(1, n->positions.size()))), ca::status::ok;
    if (const Tap* t = tapByStream(o)) return v = formatOf(t->channels), ca::status::ok;
    return ca::status::badObject;
}

bool Graph::settable(ca::AudioObjectID o, const ca::PropertyAddress& a) const {
    if (o == ca::systemObject)
        return a.selector == sel::defaultOutputDevice || a.selector == sel::defaultInputDevice ||
               a.selector == sel::defaultSystemOutputDevice;
    if (deviceNode(o)) return a.selector == sel::volumeScalar || a.selector == sel::mute;
    if (aggregate(o)) return a.selector == sel::bufferFrameSize;
    if (tap(o)) return a.selector == sel::tapDescription;
    return false;
}

// The interface.

bool Graph::hasProperty(ca::AudioObjectID o, const ca::PropertyAddress& a) {
    Lock state(mutex_);
    if (isListenOnly(a.selector)) return o == ca::systemObject ? a.selector == sel::serviceRestarted : deviceNode(o) || aggregate(o);
    // This read needs a pid as its qualifier and would fail with the null passed below, though the
    // property exists.
    if (o == ca::systemObject && a.selector == sel::translatePIDToProcess) return true;
    ca::PropertyValue v;
    return read(o, a, v, nullptr) == ca::status::ok;
}

ca::OSStatus Graph::isPropertySettable(ca::AudioObjectID o, const ca::PropertyAddress& a, bool& isSettable) {
    Lock state(mutex_);
    isSettable = false;
    ca::PropertyValue v;
    const ca::PropertyValue pid = std::int32_t(0);
    if (ca::OSStatus s = read(o, a, v, &pid)) return s;
    isSettable = settable(o, a);
    return ca::status::ok;
}

ca::OSStatus Graph::getPropertyDataSize(ca::AudioObjectID o, const ca::PropertyAddress& a, std::uint32_t& size,
                                        const ca::PropertyValue* q) {
    Lock state(mutex_);
    ca::PropertyValue v;
    // Performs the full read and measures the result. The lock is released afterwards, so a list
    // may have changed its size by the time the data is asked for.
    if (ca::OSStatus s = read(o, a, v, q)) return s;
    size = ca::dataSizeOf(v);
    return ca::status::ok;
}

ca::OSStatus Graph::getPropertyData(ca::AudioObjectID o, const ca::PropertyAddress& a, ca::PropertyValue& v,
                                    const ca::PropertyValue* q) {
    Lock state(mutex_);
    return read(o, a, v, q);
}

// Takes the loop lock first and the mutex second, as the loop thread's callbacks do; the other
// order could deadlock with them. The loop lock is needed for the calls on PipeWire proxies made
// from here.
ca::OSStatus Graph::setPropertyData(ca::AudioObjectID o, const ca::PropertyAddress& a, const ca::PropertyValue& v) {
    LoopLock loop(loop_);
    Lock state(mutex_);
    ca::PropertyValue current;
    if (ca::OSStatus s = read(o, a, current, nullptr)) return s;
    if (!settable(o, a)) return ca::status::notSettable;
    // The new value must hold the same variant alternative as the current one, which is what lets
    // the std::get calls below succeed without checks of their own.
    if (current.index() != v.index()) return ca::status::badValue;
    if (o == ca::systemObject) {
        const bool output = a.selector != sel::defaultInputDevice;
        // Only nodes are looked up, so an aggregate's id is refused as a bad device: the session
        // manager could not follow it.
        Node* n = deviceNode(std::get<std::uint32_t>(v));
        if (!n || (output ? !n->isSink() : !n->isSource())) return ca::status::badDevice;
        if (!defaultMetadata_) return ca::status::notRunning;
        if (!PW_PERM_IS_W(defaultMetadataPermissions_)) return ca::status::permissionDenied;
        // As a desktop mixer does: the configured default, which the session manager then follows.
        const std::string value = nlohmann::json{{"name", n->name}}.dump();
        // The value is an object such as {"name":"some.sink"}, built by the JSON library so that
        // quotes in a name are escaped. Our own default is not changed here.
        pw_metadata_set_property(reinterpret_cast<pw_metadata*>(defaultMetadata_), 0,
                                 output ? "default.configured.audio.sink" : "default.configured.audio.source",
                                 "Spa:String:JSON", value.c_str());
        return ca::status::ok;
    }
    if (Node* n = deviceNode(o)) {
        // Volume is set for the device as a whole; writeVolume spreads it over the channels in
        // their present balance.
        if (a.element != ca::mainElement) return ca::status::notSettable;
        if (a.selector == sel::mute) return writeVolume(*n, std::nullopt, std::get<std::uint32_t>(v) != 0);
        const float x = std::get<float>(v);
        // A NaN would pass through the clamp in writeVolume unchanged and end up in every channel.
        if (!std::isfinite(x)) return ca::status::badValue;
        return writeVolume(*n, x, std::nullopt);
    }
    if (Aggregate* g = aggregate(o)) {
        const auto frames = std::get<std::uint32_t>(v);
        const ca::ValueRange range = quantumRange();
        // Both bounds are allowed: with the default range 32 and 2048 are accepted, 4096 is
        // refused and the old size stays.
        if (frames < range.minimum || frames > range.maximum) return ca::status::badValue;
        // A running filter keeps its latency until it starts again.
        g->bufferFrames = frames;
        refresh();
        return ca::status::ok;
    }
    if (Tap* t = tap(o)) {
        t->desc = std::get<ca::TapDescription>(v);
        // The caller's description may carry another uuid. Aggregates find their taps by uid, so
        // the tap keeps the one it was created with.
        t->desc.uuid = t->uid;
        // Recomputed before refresh, so that listeners on the tap's format see the new channel
        // count, and before reconcile acts on the changed tap.
        t->channels = tapChannelsFor(t->desc, t->positions);
        refresh();
        reconcile();
        return ca::status::ok;
    }
    return ca::status::notSettable;
}

ca::OSStatus Graph::addPropertyListener(ca::AudioObjectID o, const ca::PropertyAddress& a, const dispatch::Queue& q,
                                        const ca::ListenerBlock& b) {
    Lock state(mutex_);
    const bool exists = o == ca::systemObject || deviceNode(o) || aggregate(o) || tap(o) || processPID(o) ||
                        streamOwner(o) || tapByStream(o);
    // The object must exist, but the property need not be readable: a listener may wait for a
    // value that appears later.
    if (!exists) return ca::status::badObject;
    if (!b || !*b) return ca::status::badValue;
    Registration r{o, a, q, b, std::make_shared<std::atomic<bool>>(true), {}, false};
    if (!isListenOnly(a.selector)) {
        const ca::PropertyValue pid = std::int32_t(0);
        // The starting value is read under the same lock that adds the registration, so no change
        // falls between the two. An unreadable property starts as monostate, and its first real
        // value then counts as a change.
        if (read(o, a, r.last, &pid) != ca::status::ok) r.last = std::monostate{};
        r.hasLast = true;
    }
    registrations_.push_back(std::move(r));
    return ca::status::ok;
}

// Object, address, queue and block must all match. If the same listener was added twice, one call
// removes one of them.
ca::OSStatus Graph::removePropertyListener(ca::AudioObjectID o, const ca::PropertyAddress& a,
                                           const dispatch::Queue& q, const ca::ListenerBlock& b) {
    Lock state(mutex_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        return r.object == o && r.address == a && r.queue == q && r.block == b;
    });
    if (it == registrations_.end()) return ca::status::badValue;
    // Calls already queued still hold this shared flag and do nothing once it is false. Erasing
    // the registration alone would not stop them.
    it->live->store(false);
    registrations_.erase(it);
    return ca::status::ok;
}

// Block, flag and address are copied into the queued call because the registration may be erased
// or moved before it runs. The block runs later on the listener's own queue.
void Graph::post(Registration& r) {
    auto block = r.block;
    auto live = r.live;
    const ca::PropertyAddress address = r.address;
    r.queue.async([block, live, address] {
        if (live->load()) (*block)(1, &address);
    });
}

// Call with the mutex held after any change to the mirror. Process objects are brought up to date
// first, because the reads that follow look them up.
void Graph::refresh() {
    // One process object per pid that has audio streams, kept while any of them remains.
    std::set<std::int32_t> pids;
    for (auto& [gid, n] : nodes_)
        if ((n->isOutputStream() || n->isInputStream()) && !n->isOwn())
            if (const std::int32_t pid = pidOfNode(*n); pid > 0 && pid != ownPID_) pids.insert(pid);
    // A process that loses its last stream loses its object; if it plays again later it gets a new
    // id. While a stream remains, the id stays the same.
    std::erase_if(processIDs_, [&](const auto& e) { return !pids.count(e.first); });
    for (std::int32_t pid : pids)
        if (!processIDs_.count(pid)) processIDs_[pid] = newID();

    for (auto& r : registrations_) {
        if (!r.hasLast) continue;
        ca::PropertyValue now;
        const ca::PropertyValue pid = std::int32_t(0);
        // A failed read becomes monostate, so an object that goes away is told once and then stays
        // quiet until it can be read again.
        if (read(r.object, r.address, now, &pid) != ca::status::ok) now = std::monostate{};
        // Only a difference from the last value told is posted. Volume going from 0.5 to 0.6 and
        // back between two refreshes is therefore not noticed.
        if (!(now == r.last)) {
            r.last = now;
            post(r);
        }
    }
}

} // namespace tavrix::pipewire::detail
