// Node and device params: state, format, volume and mute, routes; the clients' process ids.
#include "Platform/PipeWire/detail/Graph.hpp"
#include "Platform/Text/OneLineName.hpp"

#include <spa/param/audio/raw.h>
#include <spa/param/format.h>
#include <spa/param/props.h>
#include <spa/param/route.h>
#include <spa/pod/builder.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace tavrix::pipewire::detail {

namespace {

// Returns one position id per channel, or nothing when the channel count is missing, is not a
// plain int or lies outside 1 to 64. onNodeParam takes the empty result as "no news" and keeps the
// positions it has.
std::vector<std::uint32_t> positionsOf(const spa_pod* format) {
    std::vector<std::uint32_t> positions;
    std::int32_t channels = 0;
    if (const spa_pod_prop* p = spa_pod_find_prop(format, nullptr, SPA_FORMAT_AUDIO_channels))
        spa_pod_get_int(&p->value, &channels);
    if (channels <= 0 || channels > 64) return positions;
    std::uint32_t ids[64] = {};
    std::uint32_t n = 0;
    if (const spa_pod_prop* p = spa_pod_find_prop(format, nullptr, SPA_FORMAT_AUDIO_position))
        n = spa_pod_copy_array(&p->value, SPA_TYPE_Id, ids, 64);
    // Channels without a position of their own become AUX ids numbered by channel: four channels
    // with only FL and FR given yield FL, FR, AUX2, AUX3. The result's size always equals the
    // channel count, which the readers rely on.
    for (std::int32_t c = 0; c < channels; ++c)
        positions.push_back(std::uint32_t(c) < n ? ids[c] : std::uint32_t(SPA_AUDIO_CHANNEL_AUX0 + c));
    return positions;
}

// Zero stands for "no pid" and covers null, text without a leading number, negatives and values
// too large. The range is checked on the long before narrowing: where long has 64 bits, 4294967297
// gives 0, not 1.
std::int32_t pidValue(const char* text) {
    if (!text) return 0;
    const long v = std::strtol(text, nullptr, 10);
    return v > 0 && v <= std::numeric_limits<std::int32_t>::max() ? std::int32_t(v) : 0;
}

/// Whether the process runs PipeWire's own program (as its PulseAudio bridge does).
bool runsPipeWire(std::int32_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/exe", int(pid));
    char target[4096];
    // readlink writes no terminator, so the string below is built from the returned length. A
    // process that has gone, or whose link we may not read, gives -1 and counts as not PipeWire.
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    if (n <= 0) return false;
    std::string exe(target, std::size_t(n));
    // The kernel adds these ten characters once the binary on disk has been replaced, as after an
    // upgrade under a running daemon. Without the cut, "pipewire-pulse (deleted)" would match
    // neither name.
    if (exe.size() > 10 && exe.compare(exe.size() - 10, 10, " (deleted)") == 0) exe.resize(exe.size() - 10);
    const std::string name = exe.substr(exe.rfind('/') + 1);
    return name == "pipewire" || name == "pipewire-pulse";
}

} // namespace

// Merges one info event into the mirrored node: a field is looked at only if its bit in
// change_mask is set. Identities are gathered under the lock and told afterwards; listeners and
// reconcile come last, when the node is up to date.
void Graph::onNodeInfo(Node& n, const pw_node_info* info) {
    std::vector<StreamIdentity> told;
    Lock state(mutex_);
    if (info->change_mask & PW_NODE_CHANGE_MASK_STATE) n.running = info->state == PW_NODE_STATE_RUNNING;
    if ((info->change_mask & PW_NODE_CHANGE_MASK_PARAMS) && n.isDevice() && n.proxy) {
        // Asking for a param the node does not let us read (a suspended node's Format) is refused
        // with an error; follow only the readable ones, again whenever that changes.
        std::vector<std::uint32_t> ids;
        for (std::uint32_t i = 0; i < info->n_params; ++i) {
            const spa_param_info& p = info->params[i];
            const bool wanted = p.id == SPA_PARAM_Props || p.id == SPA_PARAM_EnumFormat || p.id == SPA_PARAM_Format;
            if (wanted && (p.flags & SPA_PARAM_INFO_READ) && std::find(ids.begin(), ids.end(), p.id) == ids.end())
                ids.push_back(p.id);
        }
        // Info events also come for plain state changes; comparing with the last list keeps each
        // of them from subscribing again and having the same params sent once more.
        if (ids != n.subscribed) {
            n.subscribed = ids;
            pw_node_subscribe_params(reinterpret_cast<pw_node*>(n.proxy), ids.data(), std::uint32_t(ids.size()));
            if (!synced_) askedDuringSync_ = true;
        }
    }
    if (info->change_mask & PW_NODE_CHANGE_MASK_PROPS) {
        // A key absent from the props leaves the earlier value in place here. The two targets
        // below differ: absent means empty, so a target that was taken back is forgotten.
        if (const char* v = spa_dict_lookup(info->props, PW_KEY_DEVICE_API)) n.api = v;
        if (const char* v = spa_dict_lookup(info->props, PW_KEY_DEVICE_BUS)) n.bus = v;
        if (const char* v = spa_dict_lookup(info->props, "card.profile.device")) n.profileDevice = std::atoi(v);
        if (const char* v = spa_dict_lookup(info->props, PW_KEY_APP_ID))
            n.applicationID = text::oneLineName(v);
        // An application's device menu changes these while the stream plays. No sink's name is
        // longer than a few dozen characters: a longer value names none.
        const auto target = [&](const char* key) {
            const char* v = spa_dict_lookup(info->props, key);
            return v && std::strlen(v) <= 1024 ? std::string(v) : std::string();
        };
        n.targetObject = target(PW_KEY_TARGET_OBJECT);
        n.nodeTarget = target("node.target");
        // Has to follow the applicationID update above, since gatherIdentity prefers the stream's
        // own id over its client's.
        gatherIdentity(n, told);
    }
    tellIdentities(state, told);
    // Before the first sync the mirror is only partly filled; comparing or reconciling then would
    // act on nodes that have merely not been announced yet.
    if (synced_) {
        refresh();
        reconcile();
    }
}

// Runs once per param object, so several EnumFormat offers may arrive for one node. The first that
// yields positions is kept until a Format replaces it; a later offer never overrides either.
void Graph::onNodeParam(Node& n, std::uint32_t id, const spa_pod* param) {
    if (!param || !spa_pod_is_object(param)) return;
    Lock state(mutex_);
    if (id == SPA_PARAM_Format || id == SPA_PARAM_EnumFormat) {
        auto positions = positionsOf(param);
        // The format in use wins over the offered one.
        if (!positions.empty() && (id == SPA_PARAM_Format || n.positions.empty())) n.positions = std::move(positions);
    } else if (id == SPA_PARAM_Props) {
        // These are linear volumes, one per channel. An empty array leaves the old ones; a node
        // that never reports any keeps an empty list, which readDevice answers as having neither
        // volume nor mute.
        if (const spa_pod_prop* p = spa_pod_find_prop(param, nullptr, SPA_PROP_channelVolumes)) {
            float v[64];
            const std::uint32_t count = spa_pod_copy_array(&p->value, SPA_TYPE_Float, v, 64);
            if (count > 0) n.volumes.assign(v, v + count);
        }
        if (const spa_pod_prop* p = spa_pod_find_prop(param, nullptr, SPA_PROP_mute)) {
            // n.mute is assigned only when a bool was really read, so it stays unset, and the
            // property unknown, for a node that reports no mute.
            bool m = false;
            if (spa_pod_get_bool(&p->value, &m) >= 0) n.mute = m;
        }
    }
    if (synced_) refresh();
}

// Parses the route into a local value first and takes the lock only to store it, so a param that
// fails to parse changes nothing in the mirror.
void Graph::onDeviceParam(Device& d, std::uint32_t id, const spa_pod* param) {
    if (id != SPA_PARAM_Route || !param || !spa_pod_is_object(param)) return;
    Route r;
    std::uint32_t direction = SPA_DIRECTION_OUTPUT;
    const spa_pod* info = nullptr;
    // Index, direction and device are required, and the parse fails without them; info is optional
    // and leaves the pointer null.
    if (spa_pod_parse_object(param, SPA_TYPE_OBJECT_ParamRoute, nullptr, SPA_PARAM_ROUTE_index, SPA_POD_Int(&r.index),
                             SPA_PARAM_ROUTE_direction, SPA_POD_Id(&direction), SPA_PARAM_ROUTE_device,
                             SPA_POD_Int(&r.device), SPA_PARAM_ROUTE_info, SPA_POD_OPT_Pod(&info)) < 0)
        return;
    r.output = direction == SPA_DIRECTION_OUTPUT;
    if (info && spa_pod_is_struct(info)) {
        spa_pod_parser parser;
        spa_pod_frame frame;
        spa_pod_parser_pod(&parser, info);
        std::int32_t count = 0;
        // The struct holds a count followed by that many key and value strings, such as 1,
        // "port.type", "headphones". A broken pair ends the loop, but a port type found before it
        // still counts.
        if (spa_pod_parser_push_struct(&parser, &frame) >= 0 && spa_pod_parser_get_int(&parser, &count) >= 0)
            for (std::int32_t i = 0; i < count; ++i) {
                const char* key = nullptr;
                const char* value = nullptr;
                if (spa_pod_parser_get_string(&parser, &key) < 0 || spa_pod_parser_get_string(&parser, &value) < 0)
                    break;
                if (key && value && std::string(key) == "port.type") r.portType = value;
            }
    }
    Lock state(mutex_);
    // At most one route is kept per direction and device. When headphones are plugged in, their
    // route takes the speaker's place, so the data source and writeVolume follow the newest one.
    std::erase_if(d.routes, [&](const Route& o) { return o.output == r.output && o.device == r.device; });
    d.routes.push_back(r);
    if (synced_) refresh();
}

// Settles which process a client stands for, then passes that on to its streams. The /proc lookup
// happens before the mutex is taken, so readers do not wait for it.
void Graph::onClientInfo(Client& c, const pw_client_info* info) {
    if (!(info->change_mask & PW_CLIENT_CHANGE_MASK_PROPS) || !info->props) return;
    const std::int32_t secPID = pidValue(spa_dict_lookup(info->props, PW_KEY_SEC_PID));
    const std::int32_t claimed = pidValue(spa_dict_lookup(info->props, PW_KEY_APP_PROCESS_ID));
    // The daemon's pid is the process at the other end of the socket; only a sound server that
    // connects for its own clients (the PulseAudio bridge) is taken at its clients' word.
    const bool bridge = secPID > 0 && claimed > 0 && claimed != secPID && runsPipeWire(secPID);
    std::vector<StreamIdentity> told;
    Lock state(mutex_);
    if (secPID > 0) c.secPID = secPID;
    // With 900 from the daemon and 4000 claimed, the pid is 4000 if process 900 runs PipeWire's
    // program, otherwise 900. Without a daemon pid the claim is used, and with neither the pid is
    // 0.
    c.pid = c.secPID > 0 && !bridge ? c.secPID : claimed > 0 ? claimed : c.secPID;
    if (const char* v = spa_dict_lookup(info->props, PW_KEY_APP_ID)) c.applicationID = text::oneLineName(v);
    if (const char* v = spa_dict_lookup(info->props, PW_KEY_APP_PROCESS_BINARY))
        c.processBinary = text::oneLineName(v);
    if (const char* v = spa_dict_lookup(info->props, "pipewire.access.portal.app_id"))
        c.portalAppID = text::oneLineName(v);
    // The client's pid and names are part of each of its streams' identities, so all of them are
    // gathered again.
    for (const auto& [id, n] : nodes_)
        if (n->clientID == c.id) gatherIdentity(*n, told);
    tellIdentities(state, told);
    if (synced_) refresh();
}

// Adds nothing until the client is known with a pid. Node and client info may come in either
// order; both handlers call this, so whichever arrives last completes the identity.
void Graph::gatherIdentity(const Node& n, std::vector<StreamIdentity>& out) const {
    if (!identities_ || n.isOwn() || !(n.isOutputStream() || n.isInputStream())) return;
    const auto c = clients_.find(n.clientID);
    if (c == clients_.end() || c->second->pid <= 0) return;
    out.push_back({c->second->pid, n.applicationID.empty() ? c->second->applicationID : n.applicationID,
                   c->second->processBinary, c->second->portalAppID});
}

// Expects the mutex held through state and returns with it held again. In between, other threads
// may take it, so callers must not carry values read before the call across it.
void Graph::tellIdentities(Lock& state, std::vector<StreamIdentity>& gathered) const {
    if (gathered.empty()) return;
    // On the loop thread, which holds the loop's lock: no object goes meanwhile, and the engine's
    // reads answer from the state as it stands.
    state.unlock();
    for (const auto& identity : gathered)
        identities_(identity);
    state.lock();
}

// Sends a request for the given parts only and leaves n untouched: the mirror changes when the
// daemon reports the new params. The caller holds both the loop lock and the mutex.
ca::OSStatus Graph::writeVolume(Node& n, std::optional<float> scalar, std::optional<bool> mute) {
    std::vector<float> volumes = n.volumes;
    if (scalar) {
        // Desktop mixers show the cube root of the linear volume; the channels keep their balance.
        const float target = std::pow(std::clamp(*scalar, 0.0f, 1.0f), 3.0f);
        const float loudest = volumes.empty() ? 0.0f : *std::max_element(volumes.begin(), volumes.end());
        if (volumes.empty()) volumes.assign(std::max<std::size_t>(1, n.positions.size()), 1.0f);
        // Volumes {0.5, 0.25} set to scalar 0.5 have target 0.125 and become {0.125, 0.0625}. When
        // all channels are at zero there is no balance left to keep, and the division is avoided
        // by giving each the target.
        for (float& v : volumes) v = loudest > 0 ? v / loudest * target : target;
    }
    std::uint8_t buffer[2048];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    // Writes at the builder's current place: nested as the route's props value, or as a pod of its
    // own for the node. It must therefore be called exactly where the object belongs.
    auto props = [&] {
        spa_pod_frame f;
        spa_pod_builder_push_object(&b, &f, SPA_TYPE_OBJECT_Props, SPA_PARAM_Props);
        if (scalar) {
            spa_pod_builder_prop(&b, SPA_PROP_channelVolumes, 0);
            spa_pod_builder_array(&b, sizeof(float), SPA_TYPE_Float, std::uint32_t(volumes.size()), volumes.data());
        }
        if (mute) {
            spa_pod_builder_prop(&b, SPA_PROP_mute, 0);
            spa_pod_builder_bool(&b, *mute);
        }
        return static_cast<spa_pod*>(spa_pod_builder_pop(&b, &f));
    };
    const Device* device = nullptr;
    if (auto it = devices_.find(n.deviceID); it != devices_.end()) device = it->second.get();
    const Route* route = nullptr;
    // A node tied to a card's device is set through that device's route; the direction must match
    // too, since a sink and a source may share the number.
    if (device && n.profileDevice >= 0)
        for (const auto& r : device->routes)
            if (r.device == n.profileDevice && r.output == n.isSink()) route = &r;
    // The daemon refuses a write without the permission to; said at once rather than answered ok.
    if (route && device->proxy) {
        if (!PW_PERM_IS_W(device->permissions)) return ca::status::permissionDenied;
        spa_pod_frame f;
        spa_pod_builder_push_object(&b, &f, SPA_TYPE_OBJECT_ParamRoute, SPA_PARAM_Route);
        spa_pod_builder_add(&b, SPA_PARAM_ROUTE_index, SPA_POD_Int(route->index), SPA_PARAM_ROUTE_device,
                            SPA_POD_Int(route->device), 0);
        spa_pod_builder_prop(&b, SPA_PARAM_ROUTE_props, 0);
        props();
        spa_pod_builder_prop(&b, SPA_PARAM_ROUTE_save, 0);
        spa_pod_builder_bool(&b, true);
        auto* pod = static_cast<spa_pod*>(spa_pod_builder_pop(&b, &f));
        // The pod lies in the local buffer, so it has to be handed over before this function
        // returns. The ok below means the request was made, not that the daemon has applied it.
        pw_device_set_param(reinterpret_cast<pw_device*>(device->proxy), SPA_PARAM_Route, 0, pod);
        return ca::status::ok;
    }
    // Without a usable route the volume goes to the node's own Props, with the node's permissions
    // deciding instead of the device's.
    if (!n.proxy) return ca::status::badObject;
    if (!PW_PERM_IS_W(n.permissions)) return ca::status::permissionDenied;
    pw_node_set_param(reinterpret_cast<pw_node*>(n.proxy), SPA_PARAM_Props, 0, props());
    return ca::status::ok;
}

} // namespace tavrix::pipewire::detail
