/*
 * Carries audio between PipeWire's planar ports and the interleaved buffers that an aggregate's
 * procedures work on. The constructor sizes the buffers, create() adds one port per channel in
 * layout order, and each data-thread cycle then goes through process() into run(), which
 * interleaves the inputs, calls the slots that are on and deinterleaves their output. Other
 * threads change a slot by turning it off, waiting for inFlight_ to fall to zero and only then
 * rewriting it. The constructor and create() must walk the layout in the same order, because
 * tapFirst_ and subFirst_ index the flat port lists.
 */
#include "Platform/PipeWire/detail/FilterNode.hpp"

#include <pipewire/pipewire.h>

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace tavrix::pipewire::detail {

namespace ca = coreaudio;

namespace {

// The listener keeps a pointer to this table, not a copy, so the table must outlive the filters
// that use it. A function-local static does.
const pw_filter_events& filterEvents() {
    static const pw_filter_events events = [] {
        pw_filter_events e{};
        e.version = PW_VERSION_FILTER_EVENTS;
        e.process = &FilterNode::process;
        e.state_changed = &FilterNode::stateChanged;
        return e;
    }();
    return events;
}

// pw_filter_add_port takes ownership of the properties, so nothing is freed here. The zero asks
// for no per-port user data: the returned pointer serves purely as the handle for dequeuing and
// queuing buffers, and null means the port was refused.
void* addPort(pw_filter* filter, pw_direction direction, const std::string& name, const std::string& channel) {
    pw_properties* props = pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME,
                                             name.c_str(), PW_KEY_AUDIO_CHANNEL, channel.c_str(), nullptr);
    return pw_filter_add_port(filter, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0, props, nullptr, 0);
}

// PipeWire's ports are planar and the procedures' buffers interleaved. Stereo, nearly every
// layout, gets a loop of its own that the compiler vectorises (its index as wide as a pointer,
// which a 32-bit one that could wrap would keep it from); a missing port reads as silence.
void interleave(float* __restrict dst, const float* const* src, std::size_t ch, std::uint32_t n) noexcept
    TAVRIX_NONBLOCKING {
    if (ch == 2 && src[0] && src[1]) {
        const float* __restrict left = src[0];
        const float* __restrict right = src[1];
        for (std::size_t f = 0; f < n; ++f) {
            dst[2 * f] = left[f];
            dst[2 * f + 1] = right[f];
        }
        return;
    }
    // With three channels, frame 2 of channel 1 lands at index 2 * 3 + 1 = 7.
    for (std::size_t c = 0; c < ch; ++c)
        for (std::uint32_t f = 0; f < n; ++f) dst[f * ch + c] = src[c] ? src[c][f] : 0.0f;
}

// A null destination is a port without a usable buffer this cycle. Its channel is skipped but
// still counts in the stride, so the other channels keep their place.
void deinterleave(float* const* dst, const float* __restrict src, std::size_t ch, std::uint32_t n) noexcept
    TAVRIX_NONBLOCKING {
    if (ch == 2 && dst[0] && dst[1]) {
        float* __restrict left = dst[0];
        float* __restrict right = dst[1];
        for (std::size_t f = 0; f < n; ++f) {
            left[f] = src[2 * f];
            right[f] = src[2 * f + 1];
        }
        return;
    }
    for (std::size_t c = 0; c < ch; ++c)
        if (dst[c])
            for (std::uint32_t f = 0; f < n; ++f) dst[c][f] = src[f * ch + c];
}

} // namespace

FilterNode::FilterNode(ca::AudioObjectID device, Layout layout) : device_(device), layout_(std::move(layout)) {
    // run() applies the same minimum of 1 to its chunk size. The two must agree, or a chunk could
    // run past the end of these buffers.
    const std::uint32_t frames = std::max<std::uint32_t>(1, layout_.maxFrames);
    std::uint32_t port = 0;
    // Taps of 2 and 1 channels give tapFirst_ {0, 2}, and with 1024 frames the buffers hold 2048
    // and 1024 floats.
    for (const auto& tap : layout_.taps) {
        tapFirst_.push_back(port);
        port += std::uint32_t(tap.size());
        inData_.emplace_back(std::size_t(frames) * tap.size(), 0.0f);
    }
    port = 0;
    for (const auto& sub : layout_.subs) {
        subFirst_.push_back(port);
        port += std::uint32_t(sub.size());
        outData_.emplace_back(std::size_t(frames) * sub.size(), 0.0f);
    }
    for (std::size_t i = 0; i < inData_.size(); ++i)
        inBuffers_.push_back({std::uint32_t(layout_.taps[i].size()), 0, inData_[i].data()});
    for (std::size_t i = 0; i < outData_.size(); ++i)
        outBuffers_.push_back({std::uint32_t(layout_.subs[i].size()), 0, outData_[i].data()});
    // The lists point into the vectors, so they are filled after the last push_back, which could
    // have moved the elements. None of these vectors may grow afterwards.
    inList_ = {std::uint32_t(inBuffers_.size()), inBuffers_.data()};
    outList_ = {std::uint32_t(outBuffers_.size()), outBuffers_.data()};
}

FilterNode::~FilterNode() { destroy(); }

// Inputs and outputs are counted apart, so 64 of each fit while 33 stereo taps, 66 inputs, do not.
// run() relies on this limit for its fixed-size stack arrays.
bool FilterNode::fits() const {
    std::size_t in = 0, out = 0;
    for (const auto& tap : layout_.taps)
        in += tap.size();
    for (const auto& sub : layout_.subs)
        out += sub.size();
    return in <= maxPorts && out <= maxPorts;
}

bool FilterNode::create(pw_core* core, const std::string& name, double rate) {
    if (!fits()) return false;
    // The latency is a fraction of a second in frames over rate, such as "1024/48000"; the cast
    // drops any fraction of the rate.
    const std::string latency = std::to_string(layout_.maxFrames) + "/" + std::to_string(long(rate));
    pw_properties* props = pw_properties_new(PW_KEY_NODE_NAME, name.c_str(), PW_KEY_NODE_DESCRIPTION, "Tavrix",
                                             PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_NODE_LATENCY, latency.c_str(),
                                             PW_KEY_NODE_AUTOCONNECT, "false", PW_KEY_NODE_DONT_RECONNECT, "true",
                                             nullptr);
    filter_ = pw_filter_new(core, name.c_str(), props);
    if (!filter_) return false;
    // PipeWire hands `this` back to process() and stateChanged(), so the object must stay at its
    // address while the filter exists.
    pw_filter_add_listener(filter_, &listener_, &filterEvents(), this);
    // Names such as "tap0_FL" are a contract with Graph::reconcile(), which finds the ports of a
    // tap or sub-device by this prefix.
    for (std::size_t t = 0; t < layout_.taps.size(); ++t)
        for (std::size_t c = 0; c < layout_.taps[t].size(); ++c)
            inPorts_.push_back(addPort(filter_, PW_DIRECTION_INPUT,
                                       "tap" + std::to_string(t) + "_" + layout_.taps[t][c], layout_.taps[t][c]));
    for (std::size_t s = 0; s < layout_.subs.size(); ++s)
        for (std::size_t c = 0; c < layout_.subs[s].size(); ++c)
            outPorts_.push_back(addPort(filter_, PW_DIRECTION_OUTPUT,
                                        "out" + std::to_string(s) + "_" + layout_.subs[s][c], layout_.subs[s][c]));
    const auto refused = [](const void* port) { return port == nullptr; };
    // Connecting comes last: from then on the data thread may enter run(), which reads the port
    // vectors without a lock, so they must be complete.
    if (std::any_of(inPorts_.begin(), inPorts_.end(), refused) ||
        std::any_of(outPorts_.begin(), outPorts_.end(), refused) ||
        pw_filter_connect(filter_, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) < 0) {
        destroy();
        return false;
    }
    return true;
}

// The port vectors are cleared after the filter is gone because run() still reads them until then.
// A second call, as from the destructor, finds filter_ null and does nothing.
void FilterNode::destroy() {
    if (!filter_) return;
    for (auto& s : slots_) s.on.store(false);
    // Destroying the filter takes its node off the data loop before it returns.
    pw_filter_destroy(filter_);
    filter_ = nullptr;
    inPorts_.clear();
    outPorts_.clear();
    waitIdle();
}

void FilterNode::stateChanged(void* data, pw_filter_state, pw_filter_state state, const char*) {
    auto* self = static_cast<FilterNode*>(data);
    // The first error alone is recorded and signalled. The owner learns of it through refused()
    // once it handles the signal.
    if (state != PW_FILTER_STATE_ERROR || self->refused_) return;
    self->refused_ = true;
    if (self->askedFn_) self->askedFn_(self->askedData_);
}

std::uint32_t FilterNode::nodeID() const {
    if (!filter_) return 0;
    const std::uint32_t id = pw_filter_get_node_id(filter_);
    return id == SPA_ID_INVALID ? 0 : id;
}

// Turning the slot off and waiting first keeps the data thread from pairing the new function with
// the old client. Clearing `asked` keeps a request made against the slot's former procedure from
// being applied to the new one.
void FilterNode::setProc(int slot, ca::IOProcID id, ca::IOProc fn, void* client) {
    Slot& s = slots_[slot];
    s.on.store(false, std::memory_order_seq_cst);
    waitIdle();
    s.asked.store(0);
    s.fn.store(fn, std::memory_order_relaxed);
    s.client.store(client, std::memory_order_relaxed);
    s.id.store(id, std::memory_order_relaxed);
    // Releases the three above to the call that sees it on.
    s.on.store(true, std::memory_order_seq_cst);
}

// The function, client and id stay in the slot, so takeAsked() can still report a request's id
// after the slot went off.
void FilterNode::clearProc(int slot) {
    slots_[slot].on.store(false, std::memory_order_seq_cst);
    waitIdle();
}

// The count covers a whole cycle, not a single procedure. On the data thread the cycle in progress
// is the caller's own, so waiting for zero would never end.
void FilterNode::waitIdle() const {
    if (dataThread_.load() == static_cast<unsigned long>(pthread_self())) return;
    while (inFlight_.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

namespace {
// The filter whose procedures this thread is calling now.
thread_local FilterNode* insideFilter = nullptr;
} // namespace

// insideFilter is set just around run()'s calls, so on another thread this returns false and the
// caller goes on to the path that takes locks. The id may belong to any slot of the device, not
// only to the procedure now running.
bool FilterNode::askFromInside(ca::AudioObjectID device, ca::IOProcID id, bool destroy) noexcept {
    FilterNode* self = insideFilter;
    // Id 0 is what a slot holds before its first setProc(), so it must not match one.
    if (!self || self->device_ != device || id == 0) return false;
    for (auto& s : self->slots_) {
        if (s.id.load(std::memory_order_relaxed) != id) continue;
        s.on.store(false, std::memory_order_seq_cst);
        if (destroy)
            s.asked.store(2);
        else {
            // A stop is recorded only when nothing is pending, so a stop that follows a destroy
            // leaves the 2 in place.
            int none = 0;
            s.asked.compare_exchange_strong(none, 1);
        }
        if (self->askedFn_) self->askedFn_(self->askedData_);
        return true;
    }
    return false;
}

std::vector<FilterNode::Asked> FilterNode::takeAsked() {
    std::vector<Asked> asked;
    // The exchange reads and clears in one step, so a request is reported once and one arriving
    // meanwhile is kept for the next call.
    for (auto& s : slots_)
        if (const int a = s.asked.exchange(0)) asked.push_back({s.id.load(), a == 2});
    return asked;
}

// PipeWire's own functions carry no effect attributes; these do not allocate, lock or block.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#pragma clang diagnostic ignored "-Wfunction-effects"
#endif

void FilterNode::process(void* data, spa_io_position* position) noexcept TAVRIX_NONBLOCKING {
    auto* self = static_cast<FilterNode*>(data);
    // Stored before any procedure runs, so a waitIdle() made from inside one recognises its own
    // thread.
    self->dataThread_.store(static_cast<unsigned long>(pthread_self()), std::memory_order_relaxed);
    self->run(position ? std::uint32_t(position->clock.duration) : 0);
}

void FilterNode::run(std::uint32_t frames) noexcept TAVRIX_NONBLOCKING {
    // Raised before any slot's `on` is read; a writer that has cleared `on` therefore either sees
    // this count or has its change seen here.
    inFlight_.fetch_add(1, std::memory_order_seq_cst);
    const std::uint32_t chunk = std::max<std::uint32_t>(1, layout_.maxFrames);
    const std::size_t inPorts = std::min(inPorts_.size(), maxPorts),
                      outPorts = std::min(outPorts_.size(), maxPorts);
    float* in[maxPorts] = {};
    float* out[maxPorts] = {};
    pw_buffer* inBuf[maxPorts] = {};
    pw_buffer* outBuf[maxPorts] = {};
    // The clock's count never runs past the end of a port's buffer.
    const auto take = [&frames](void* port, pw_buffer*& buf) -> float* {
        buf = pw_filter_dequeue_buffer(port);
        if (!buf || !buf->buffer || buf->buffer->n_datas == 0 || !buf->buffer->datas[0].data) return nullptr;
        // A buffer of 4096 bytes holds 1024 floats, so a cycle of 2048 frames is cut to 1024 for
        // all the ports.
        frames = std::min<std::uint32_t>(frames, buf->buffer->datas[0].maxsize / sizeof(float));
        return static_cast<float*>(buf->buffer->datas[0].data);
    };
    for (std::size_t p = 0; p < inPorts; ++p)
        in[p] = take(inPorts_[p], inBuf[p]);
    for (std::size_t p = 0; p < outPorts; ++p)
        out[p] = take(outPorts_[p], outBuf[p]);
    // The sizes are written after both loops above because any port may still have lowered
    // `frames`. 1024 frames give 4096 bytes.
    for (std::size_t p = 0; p < outPorts; ++p)
        if (out[p] && outBuf[p]->buffer->datas[0].chunk) {
            spa_chunk* c = outBuf[p]->buffer->datas[0].chunk;
            c->offset = 0;
            c->size = frames * std::uint32_t(sizeof(float));
            c->stride = sizeof(float);
            c->flags = 0;
        }
    insideFilter = this;

    // With a chunk of 1024, a cycle of 2500 frames makes calls of 1024, 1024 and 452, so a
    // procedure gets no more frames than its buffers hold.
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(chunk, frames - done);
        for (std::size_t t = 0; t < inData_.size(); ++t) {
            const std::size_t ch = layout_.taps[t].size();
            const float* src[maxPorts] = {}; // create() refuses a layout of more ports
            for (std::size_t c = 0; c < ch; ++c) {
                const std::size_t p = tapFirst_[t] + c;
                if (p < maxPorts && in[p]) src[c] = in[p] + done;
            }
            interleave(inData_[t].data(), src, ch, n);
            inBuffers_[t].dataByteSize = std::uint32_t(n * ch * sizeof(float));
        }
        for (std::size_t s = 0; s < outData_.size(); ++s)
            outBuffers_[s].dataByteSize = std::uint32_t(n * layout_.subs[s].size() * sizeof(float));
        // The time stamps count frames processed by this node, not host time. The output stamp
        // lies one chunk ahead of the input.
        const ca::AudioTimeStamp now{sampleTime_, std::uint64_t(sampleTime_), 1.0};
        const ca::AudioTimeStamp later{sampleTime_ + n, std::uint64_t(sampleTime_ + n), 1.0};
        bool called = false;
        for (auto& slot : slots_) {
            // Read again for each chunk, so a stop asked from inside takes effect before the next
            // chunk of the same cycle. The slots share one output list and are called in slot
            // order.
            if (!slot.on.load(std::memory_order_seq_cst)) continue;
            const ca::IOProc fn = slot.fn.load(std::memory_order_relaxed);
            if (fn) fn(device_, &now, &inList_, &now, &outList_, &later, slot.client.load(std::memory_order_relaxed));
            called = true;
        }
        for (std::size_t s = 0; s < outData_.size(); ++s) {
            const std::size_t ch = layout_.subs[s].size();
            float* dst[maxPorts] = {};
            for (std::size_t c = 0; c < ch; ++c) {
                const std::size_t p = subFirst_[s] + c;
                if (p < maxPorts && out[p]) dst[c] = out[p] + done;
            }
            // With no slot on, the ports get silence, since outData_ may still hold samples of an
            // earlier chunk.
            if (called) {
                deinterleave(dst, outData_[s].data(), ch, n);
            } else {
                for (std::size_t c = 0; c < ch; ++c)
                    if (dst[c]) std::memset(dst[c], 0, n * sizeof(float));
            }
        }
        sampleTime_ += n;
        done += n;
    }
    insideFilter = nullptr;
    // Every dequeued buffer goes back, including those take() found unusable; a port whose buffers
    // were kept would run out of them.
    for (std::size_t p = 0; p < inPorts; ++p)
        if (inBuf[p]) pw_filter_queue_buffer(inPorts_[p], inBuf[p]);
    for (std::size_t p = 0; p < outPorts; ++p)
        if (outBuf[p]) pw_filter_queue_buffer(outPorts_[p], outBuf[p]);
    // This must stay the last step: at zero, waitIdle() returns and another thread may rewrite the
    // slots.
    inFlight_.fetch_sub(1, std::memory_order_seq_cst);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

} // namespace tavrix::pipewire::detail
