// The device clocks of the simulated machine: processes rendered, taps fed, I/O procedures run and
// what each output device played recorded.
#include "Platform/CoreAudio/detail/Machine.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace tavrix::coreaudio::detail {

namespace {

// Capacities are in frames, not samples: 1u << 15 is 32768 frames, which holds 64 cycles of 512
// frames whatever the channel count.
constexpr std::uint32_t feedCapacityFrames = 1u << 15;
constexpr std::uint32_t pendingCapacityFrames = 1u << 15;

// Writers of a device's pending frames: the processes a device clocks, and each I/O procedure.
std::uint64_t directWriter(AudioObjectID clock) { return (std::uint64_t(clock) << 32) | 1u; }
// The device id fills the upper 32 bits and the low bit tells the two kinds of writer apart, so
// device 5 writes as 0x500000001 for its players and as 0x500000000 for its I/O cycle. The
// procedures of one device are mixed before they reach the fifo, so they share one key.
std::uint64_t ioWriter(AudioObjectID device) { return std::uint64_t(device) << 32; }

/// Adds a stereo block into `channels`-wide frames at the preferred pair (1-based), or its mean for mono.
void placeStereo(const float* stereo, std::uint32_t frames, float* dst, std::uint32_t channels,
                 std::optional<ChannelPair> pair) {
    if (channels == 0) return;
    // Mono takes the mean, so left 0.8 and right 0.2 add 0.5 and a signal equal on both sides
    // keeps its level.
    if (channels == 1) {
        for (std::uint32_t f = 0; f < frames; ++f) dst[f] += 0.5f * (stereo[2 * f] + stereo[2 * f + 1]);
        return;
    }
    std::uint32_t l = 0, r = 1;
    // The pair is used only if both channels exist and differ; otherwise the block goes to the
    // first two channels. In a 6-channel frame the pair 3/4 gives l = 2 and r = 3, while on a
    // 2-channel device the same pair falls back to 0 and 1.
    if (pair && pair->left >= 1 && pair->right >= 1 && pair->left != pair->right && pair->left <= channels &&
        pair->right <= channels) {
        l = pair->left - 1;
        r = pair->right - 1;
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        dst[std::size_t(f) * channels + l] += stereo[2 * f];
        dst[std::size_t(f) * channels + r] += stereo[2 * f + 1];
    }
}

void writeSample(unsigned char* p, SampleEncoding e, float v) {
    // Clamping comes before the integer cast because converting an out-of-range value is undefined
    // in C++. NaN and both infinities become 0 instead of full scale.
    auto clampInt = [](double x, double lo, double hi) { return std::isfinite(x) ? std::clamp(std::round(x), lo, hi) : 0.0; };
    switch (e) {
    case SampleEncoding::float32: std::memcpy(p, &v, 4); break;
    case SampleEncoding::float64: {
        double d = v;
        std::memcpy(p, &d, 8);
        break;
    }
    case SampleEncoding::int16: {
        // Scaling by 32768 makes -1.0 exactly -32768, while 1.0 gives 32768 and is clamped to
        // 32767. The float cases above are stored without clamping.
        auto s = std::int16_t(clampInt(double(v) * 32768.0, -32768, 32767));
        std::memcpy(p, &s, 2);
        break;
    }
    case SampleEncoding::int24Packed: {
        auto s = std::int32_t(clampInt(double(v) * 8388608.0, -8388608, 8388607));
        // Little-endian order, lowest byte first; readSample puts the bytes together in the same
        // order.
        p[0] = std::uint8_t(s);
        p[1] = std::uint8_t(s >> 8);
        p[2] = std::uint8_t(s >> 16);
        break;
    }
    case SampleEncoding::int24In32Low: {
        auto s = std::int32_t(clampInt(double(v) * 8388608.0, -8388608, 8388607));
        std::memcpy(p, &s, 4);
        break;
    }
    case SampleEncoding::int32: {
        // The product must stay in double: 2147483647 has no exact float value and would round up
        // to 2147483648, which overflows the cast.
        auto s = std::int32_t(clampInt(double(v) * 2147483648.0, -2147483648.0, 2147483647.0));
        std::memcpy(p, &s, 4);
        break;
    }
    default: std::memset(p, 0, 4); break;
    }
}

float readSample(const unsigned char* p, SampleEncoding e) {
    switch (e) {
    case SampleEncoding::float32: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case SampleEncoding::float64: {
        double d;
        std::memcpy(&d, p, 8);
        return float(d);
    }
    case SampleEncoding::int16: {
        std::int16_t s;
        std::memcpy(&s, p, 2);
        return float(s) / 32768.0f;
    }
    case SampleEncoding::int24Packed: {
        // The three bytes go into the top of the word so that the arithmetic shift back down
        // copies the sign: FF FF FF becomes 0xFFFFFF00 and then -1.
        std::int32_t s = std::int32_t((std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 24)) >> 8;
        return float(s) / 8388608.0f;
    }
    case SampleEncoding::int24In32Low: {
        std::uint32_t u;
        std::memcpy(&u, p, 4);
        // Shifting left first drops the unused high byte and makes bit 23 the sign, so the result
        // is right whether or not the writer sign-extended the sample.
        return float(std::int32_t(u << 8) >> 8) / 8388608.0f;
    }
    case SampleEncoding::int32: {
        std::int32_t s;
        std::memcpy(&s, p, 4);
        return float(double(s) / 2147483648.0);
    }
    default: return 0.0f;
    }
}

/// One stream's place in an I/O cycle: its buffers and where its channels come from or go.
struct StreamPlan {
    // An input plan carries either a device or a tap id, and runIOCycle picks the source of the
    // samples by it.
    AudioObjectID device = noObject; // sub-device (inputs and outputs)
    AudioObjectID tap = noObject;    // or a tap (inputs)
    std::uint32_t firstChannel = 0;  // of the sub-device's outputs
    std::uint32_t channels = 0;
    bool nonInterleaved = false;
    // False when encodingOf does not know the format. The stream still gets buffers, so the list
    // keeps its shape, but decodeAdd ignores what is in them.
    bool readable = false;
    SampleEncoding encoding = SampleEncoding::float32;
    std::uint32_t bytesPerSample = 4;
    // Index into the input or the output AudioBuffer list, counted separately for each. A
    // non-interleaved stream takes one entry per channel from here on.
    std::uint32_t firstBuffer = 0;
};

StreamPlan planFor(const StreamDescription& f) {
    StreamPlan p;
    p.channels = f.channelsPerFrame;
    p.nonInterleaved = f.isNonInterleaved();
    p.readable = encodingOf(f, p.encoding);
    // For an unreadable format the size is derived from the frame. Interleaved, 8 bytes per frame
    // over 2 channels gives 4; non-interleaved, bytesPerFrame already describes a single channel
    // and is not divided. The floor of 1 keeps later divisions by this value valid.
    p.bytesPerSample = p.readable ? bytesPerSample(p.encoding)
                                  : (f.channelsPerFrame ? std::max(1u, f.bytesPerFrame / (p.nonInterleaved ? 1 : f.channelsPerFrame)) : 4);
    return p;
}

void sizeBuffers(const std::vector<StreamPlan>& plans, std::uint32_t frames, std::vector<std::vector<unsigned char>>& data,
                 std::vector<AudioBuffer>& buffers, std::string& layout) {
    for (const auto& p : plans) {
        // This count has to match the step by which prepareIOCycle advances firstBuffer, including
        // the single buffer kept for a non-interleaved stream with no channels. If the two differ,
        // later streams point at the wrong buffers.
        const std::uint32_t count = p.nonInterleaved ? std::max(1u, p.channels) : 1;
        for (std::uint32_t b = 0; b < count; ++b) {
            const std::uint32_t ch = p.nonInterleaved ? 1 : p.channels;
            const std::uint32_t bytes = frames * ch * p.bytesPerSample;
            data.emplace_back(bytes, 0);
            // The data pointer stays null here; runIOCycle fills it in before the list is handed
            // out.
            buffers.push_back(AudioBuffer{ch, bytes, nullptr});
            // The layout string is a fingerprint of the buffer shapes. For 512 frames of stereo
            // float32 it reads "2x4096;" interleaved and "1x2048;1x2048;" non-interleaved.
            layout += std::to_string(ch) + "x" + std::to_string(bytes) + ";";
        }
    }
}

/// Writes interleaved float frames (`p.channels` wide) into the plan's buffers.
void encode(const StreamPlan& p, const float* src, std::uint32_t frames, AudioBuffer* buffers) {
    // Samples are overwritten here, not added, so what an input buffer held in the last cycle does
    // not show through.
    if (p.nonInterleaved) {
        for (std::uint32_t c = 0; c < std::max(1u, p.channels); ++c) {
            auto* dst = static_cast<unsigned char*>(buffers[p.firstBuffer + c].data);
            for (std::uint32_t f = 0; f < frames; ++f)
                writeSample(dst + std::size_t(f) * p.bytesPerSample, p.readable ? p.encoding : SampleEncoding::nonPCM,
                            c < p.channels ? src[std::size_t(f) * p.channels + c] : 0.0f);
        }
        return;
    }
    auto* dst = static_cast<unsigned char*>(buffers[p.firstBuffer].data);
    for (std::uint32_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < p.channels; ++c)
            writeSample(dst + (std::size_t(f) * p.channels + c) * p.bytesPerSample,
                        p.readable ? p.encoding : SampleEncoding::nonPCM, src[std::size_t(f) * p.channels + c]);
}

/// Adds the plan's buffers into `dst` (`dstChannels` wide) from channel `p.firstChannel` on.
void decodeAdd(const StreamPlan& p, const AudioBuffer* buffers, std::uint32_t frames, float* dst,
               std::uint32_t dstChannels) {
    if (!p.readable) return;
    // A second stereo stream with firstChannel 2 lands in channels 2 and 3 of a 4-wide mix.
    // Channels beyond dstChannels are dropped, since writing them would run into the next frame.
    for (std::uint32_t c = 0; c < p.channels && p.firstChannel + c < dstChannels; ++c) {
        const AudioBuffer& b = buffers[p.firstBuffer + (p.nonInterleaved ? c : 0)];
        const auto* src = static_cast<const unsigned char*>(b.data);
        const std::uint32_t stride = p.nonInterleaved ? 1 : p.channels;
        const std::uint32_t offset = p.nonInterleaved ? 0 : c;
        // A procedure may lower dataByteSize to say it wrote less. With stereo float32, 4096 bytes
        // are 512 frames and 2048 bytes are 256, and the rest of the cycle then gets nothing from
        // this stream. The min with frames keeps a larger size from reading further.
        const std::uint32_t have = b.dataByteSize / (stride * p.bytesPerSample);
        for (std::uint32_t f = 0; f < std::min(frames, have); ++f)
            dst[std::size_t(f) * dstChannels + p.firstChannel + c] +=
                readSample(src + (std::size_t(f) * stride + offset) * p.bytesPerSample, p.encoding);
    }
}

} // namespace

// Keeps the latest frames a device played in a ring. `frames` must be as wide as d.pending, which
// holds for the block runDeviceCycle has just popped from it.
void Machine::record(Device& d, const float* frames, std::uint32_t count) {
    const std::uint32_t ch = d.pending.channels();
    if (ch == 0) return;
    // A new channel count changes the frame size, so the old capture cannot be kept and the total
    // restarts at zero. Capacity is the sample limit divided by the channels: 96000 samples give
    // 48000 stereo frames. It is at least 1, so the modulo below never divides by zero.
    if (d.captureChannels != ch) {
        d.captureChannels = ch;
        d.captureTotal = 0;
        const std::uint64_t capacity = std::max<std::uint64_t>(1, captureSampleLimit_ / ch);
        d.capture.assign(std::size_t(capacity * ch), 0.0f);
    }
    const std::uint64_t capacity = d.capture.size() / ch;
    // captureTotal counts on past the capacity, and its remainder is the slot to write. With 48000
    // slots, total 48001 goes to slot 1 and replaces the oldest frame there.
    for (std::uint32_t f = 0; f < count; ++f, ++d.captureTotal)
        std::memcpy(&d.capture[std::size_t(d.captureTotal % capacity) * ch], frames + std::size_t(f) * ch, ch * sizeof(float));
}

/// What the clock of one device does in a cycle: the players it clocks and where each one's
/// block goes, and the aggregates it clocks.
struct DeviceCyclePlan {
    /// A device that a player plays to directly, or a tap feed that hears it.
    struct Target {
        // Raw pointers into devices and processes. They are valid only while changes_ stands where
        // it stood when the plan was made, so they must not be used after the lock has been
        // released.
        MixFifo* fifo = nullptr;
        std::uint32_t channels = 0;
        std::uint32_t capacity = 0;
        std::optional<ChannelPair> pair;
        // One cycle of summed audio for this fifo. Players that share the target add into it, and
        // the fifo then receives a single block.
        std::vector<float> block;
    };
    struct Player {
        Process* process = nullptr;
        std::vector<std::size_t> direct, feeds; // indices into the lists below
    };
    std::uint32_t outputChannels = 0;
    bool runsOwnIO = false;
    std::vector<Player> players;
    std::vector<Target> direct, feeds;
    std::vector<AudioObjectID> clockedAggregates;
    bool records = false;
    std::vector<float> stereo, out;
};

/// One I/O cycle of a device: the layout of its buffers and the cycle's working memory.
struct IOCyclePlan {
    // The value of changes_ when the plan was built; a different value or another frame count
    // makes runIOCycle build a new plan.
    std::uint64_t changes = 0;
    std::uint32_t frames = 0;
    std::vector<StreamPlan> inputs, outputs;
    // Runs parallel to `inputs`, with null for the streams of sub-devices. The two lists must grow
    // together.
    std::vector<MixFifo*> tapFeeds;          // per input: the tap's feed, or none
    std::vector<AudioObjectID> subs;         // the alive leaves
    std::vector<std::size_t> outputSub;      // per output: its index in `subs`
    std::vector<std::vector<float>> mixed;   // per sub: what the procedures played
    std::vector<IOProcRecord> procs;         // the started procedures
    std::vector<float> scratch, stereo;
    // Shared with the device, so the buffers a procedure is using outlive a change of layout made
    // during its call.
    std::shared_ptr<IOBuffers> io;
};

// Lays out one I/O cycle: the input streams of the leaves, then the taps, and the output streams
// with their place in each leaf's mix. A plain device is treated as its own single leaf. Dead
// leaves are left out, so they have no buffers in the lists.
void Machine::prepareIOCycle(Device& A, std::uint32_t frames) {
    auto plan = std::make_shared<IOCyclePlan>();
    plan->changes = changes_;
    plan->frames = frames;
    std::vector<Device*> subs = A.isAggregate ? leavesOf(A) : std::vector<Device*>{&A};
    std::erase_if(subs, [](Device* d) { return !d->alive; });
    std::uint32_t buffer = 0;
    // Starts at 1 so that scratch also covers a stream without channels, for which runIOCycle
    // still clears one sample per frame.
    std::uint32_t widest = 1;
    for (Device* s : subs)
        for (auto& st : s->in) {
            StreamPlan p = planFor(st.format);
            p.device = s->id;
            p.firstBuffer = buffer;
            buffer += p.nonInterleaved ? std::max(1u, p.channels) : 1;
            plan->inputs.push_back(p);
            plan->tapFeeds.push_back(nullptr);
        }
    if (A.isAggregate)
        for (Tap* t : tapsOf(A)) {
            StreamPlan p = planFor(tapFormat(*t));
            p.tap = t->id;
            p.firstBuffer = buffer;
            buffer += p.nonInterleaved ? std::max(1u, p.channels) : 1;
            plan->inputs.push_back(p);
            MixFifo& feed = A.tapFeeds[t->id];
            if (feed.channels() != p.channels) feed.configure(p.channels, feedCapacityFrames);
            plan->tapFeeds.push_back(&feed);
        }
    for (const auto& p : plan->inputs) widest = std::max(widest, p.channels);
    buffer = 0;
    for (std::size_t k = 0; k < subs.size(); ++k) {
        Device* s = subs[k];
        plan->subs.push_back(s->id);
        plan->mixed.emplace_back(std::size_t(frames) * outputChannels(*s), 0.0f);
        // Counts channels across the streams of one leaf, so two stereo streams start at 0 and 2.
        // It restarts for each leaf because each has its own mix, whereas the buffer index runs on
        // over the leaves.
        std::uint32_t channel = 0;
        for (auto& st : s->out) {
            StreamPlan p = planFor(st.format);
            p.device = s->id;
            p.firstChannel = channel;
            p.firstBuffer = buffer;
            channel += p.channels;
            buffer += p.nonInterleaved ? std::max(1u, p.channels) : 1;
            plan->outputs.push_back(p);
            plan->outputSub.push_back(k);
        }
    }
    // A copy of the records, since a procedure may add or remove others during its call and so
    // disturb A.procs.
    for (const auto& p : A.procs)
        if (p.started) plan->procs.push_back(p);
    plan->scratch.assign(std::size_t(frames) * widest, 0.0f);
    plan->stereo.assign(std::size_t(frames) * 2, 0.0f);

    // The buffers stay while the layout holds, so outputs are not cleared between cycles.
    auto fresh = std::make_shared<IOBuffers>();
    sizeBuffers(plan->inputs, frames, fresh->inData, fresh->in, fresh->layout);
    // The bar separates inputs from outputs; without it one stereo stream would give the same
    // string on either side.
    fresh->layout += "|";
    sizeBuffers(plan->outputs, frames, fresh->outData, fresh->out, fresh->layout);
    if (!A.ioBuffers || A.ioBuffers->layout != fresh->layout) A.ioBuffers = fresh;
    plan->io = A.ioBuffers;
    A.ioPlan = std::move(plan);
}

// Runs one cycle in three stages: fill the input buffers, call the procedures with the lock
// released, then queue their sum on the leaves. Anything looked up before a call may be gone after
// it, so devices are found again by id.
void Machine::runIOCycle(Lock& lock, AudioObjectID id, std::uint32_t frames) {
    Device* A = device(id);
    if (!A || frames == 0) return;
    if (!A->ioPlan || A->ioPlan->changes != changes_ || A->ioPlan->frames != frames) prepareIOCycle(*A, frames);
    // The local reference keeps the plan alive if a procedure's call causes a new one to be
    // prepared while this cycle is still going on.
    const std::shared_ptr<IOCyclePlan> plan = A->ioPlan;
    IOBuffers& io = *plan->io;
    // Pointers are set again in each cycle, since the lists are handed to procedures that can
    // change them.
    for (std::size_t i = 0; i < io.in.size(); ++i) io.in[i].data = io.inData[i].data();
    for (std::size_t i = 0; i < io.out.size(); ++i) io.out[i].data = io.outData[i].data();
    io.inList = AudioBufferList{std::uint32_t(io.in.size()), io.in.data()};
    io.outList = AudioBufferList{std::uint32_t(io.out.size()), io.out.data()};

    float* scratch = plan->scratch.data();
    for (std::size_t i = 0; i < plan->inputs.size(); ++i) {
        const StreamPlan& p = plan->inputs[i];
        const std::size_t samples = std::size_t(frames) * std::max(1u, p.channels);
        std::fill(scratch, scratch + samples, 0.0f);
        if (MixFifo* feed = plan->tapFeeds[i]) {
            if (feed->channels() != p.channels) feed->configure(p.channels, feedCapacityFrames);
            // The pop happens even without permission, so the feed keeps draining and old audio is
            // not heard later when permission is granted.
            feed->pop(scratch, frames);
            // Without the permission a tap is made but hears only exact zeros.
            if (permission_ != RecordingPermission::granted) std::fill(scratch, scratch + samples, 0.0f);
        } else if (Device* s = device(p.device)) {
            float* stereo = plan->stereo.data();
            std::fill(stereo, stereo + std::size_t(frames) * 2, 0.0f);
            s->inputGen.render(stereo, frames, s->rate);
            // The generator renders stereo, but its left sample goes to every channel of the input
            // stream.
            for (std::uint32_t f = 0; f < frames; ++f)
                for (std::uint32_t c = 0; c < p.channels; ++c) scratch[std::size_t(f) * p.channels + c] = stereo[2 * f];
        }
        encode(p, scratch, frames, io.in.data());
    }

    // Host time simply equals sample time here. Output is stamped one buffer ahead: at sample time
    // 1024 with 512 frames, `now` is 1024 and outTime is 1536.
    AudioTimeStamp now{A->sampleTime, std::uint64_t(A->sampleTime), 1.0};
    AudioTimeStamp outTime{A->sampleTime + frames, std::uint64_t(A->sampleTime + frames), 1.0};
    for (auto& m : plan->mixed) std::fill(m.begin(), m.end(), 0.0f);

    for (const auto& proc : plan->procs) {
        A = device(id);
        if (!A) return;
        // The list was copied earlier, so a procedure stopped or removed by a previous one's call
        // must be checked for here and skipped.
        auto live = std::find_if(A->procs.begin(), A->procs.end(), [&](auto& p) { return p.id == proc.id && p.started; });
        if (live == A->procs.end()) continue;
        // Set before the lock is released, so that another thread can see which procedure is
        // running and on which thread. It is cleared under the lock again before callDone_ wakes
        // the waiters.
        inFlight_ = InFlight{id, proc.id, std::this_thread::get_id()};
        // Copied under the lock because the member may be replaced once it is released; the same
        // hook then sees both the start and the end of the call.
        const auto hook = ioProcCallHook_;
        lock.unlock();
        if (hook) (*hook)(true);
        proc.fn(id, &now, &io.inList, &now, &io.outList, &outTime, proc.client);
        if (hook) (*hook)(false);
        lock.lock();
        inFlight_ = InFlight{};
        callDone_.notify_all();
        // Decoded straight after each call, because the next procedure writes into the same output
        // buffers. The sum of all procedures builds up in `mixed`.
        for (std::size_t j = 0; j < plan->outputs.size(); ++j) {
            auto& mixed = plan->mixed[plan->outputSub[j]];
            // Empty for a leaf without output channels.
            if (mixed.empty()) continue;
            decodeAdd(plan->outputs[j], io.out.data(), frames, mixed.data(), std::uint32_t(mixed.size() / frames));
        }
    }
    A = device(id);
    if (!A) return;
    for (std::size_t k = 0; k < plan->subs.size(); ++k) {
        Device* s = device(plan->subs[k]);
        const auto& buf = plan->mixed[k];
        if (!s) continue;
        // The width is recovered from the size: 2048 samples over 512 frames are 4 channels.
        const std::uint32_t ch = std::uint32_t(buf.size() / frames);
        if (s->pending.channels() != ch) s->pending.configure(ch, pendingCapacityFrames);
        s->pending.add(ioWriter(id), buf.data(), frames);
    }
    A->sampleTime += frames;
    ++A->ioCycles;
}

// Works out what this device's clock drives, so that a cycle needs no search through processes and
// taps. A device without output channels, or with a zero buffer size, gets only the first fields.
void Machine::prepareDeviceCycle(Device& D, const std::vector<Device*>& runningAggregates) {
    auto plan = std::make_shared<DeviceCyclePlan>();
    const std::uint32_t n = D.bufferFrames;
    plan->outputChannels = outputChannels(D);
    plan->runsOwnIO = std::any_of(D.procs.begin(), D.procs.end(), [](auto& p) { return p.started; });
    if (plan->outputChannels > 0 && n > 0) {
        if (D.pending.channels() != plan->outputChannels) D.pending.configure(plan->outputChannels, pendingCapacityFrames);
        plan->stereo.assign(std::size_t(n) * 2, 0.0f);
        plan->out.assign(std::size_t(n) * plan->outputChannels, 0.0f);
        const auto targetOf = [&](std::vector<DeviceCyclePlan::Target>& list, MixFifo* fifo, std::uint32_t channels,
                                  std::uint32_t capacity, std::optional<ChannelPair> pair) {
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i].fifo == fifo) return i;
            if (fifo->channels() != channels) fifo->configure(channels, capacity);
            list.push_back({fifo, channels, capacity, pair, std::vector<float>(std::size_t(n) * channels, 0.0f)});
            return list.size() - 1;
        };
        for (auto& P : processes_) {
            if (P->isOwn || !P->spec.playing) continue;
            const auto leaves = outputLeaves(*P);
            // A process is clocked by the first of its leaves only. Playing to three leaves, it is
            // rendered once per cycle of the first and the block is copied to all three; otherwise
            // its generator would advance three times as fast.
            if (leaves.empty() || leaves.front() != &D) continue;
            DeviceCyclePlan::Player player;
            player.process = P.get();
            // Muting removes the process from the devices only. The feeds below are still filled,
            // so a tap goes on hearing it.
            if (!processMuted(*P))
                for (Device* L : leaves)
                    player.direct.push_back(
                        targetOf(plan->direct, &L->pending, outputChannels(*L), pendingCapacityFrames, L->pair));
            for (Device* A : runningAggregates)
                for (Tap* T : tapsOf(*A)) {
                    if (!tapCaptures(*T, *P, leaves)) continue;
                    Device* bound = T->desc.isDeviceBound() ? deviceByUID(T->desc.deviceUID) : nullptr;
                    player.feeds.push_back(targetOf(plan->feeds, &A->tapFeeds[T->id], tapChannels(*T),
                                                    feedCapacityFrames, bound ? bound->pair : std::nullopt));
                }
            plan->players.push_back(std::move(player));
        }
        for (auto& a : devices_)
            if (a->isAggregate && aggregateRunning(*a) && clockOf(*a) == &D) plan->clockedAggregates.push_back(a->id);
        plan->records = deviceRunningSomewhere(D);
    }
    D.cyclePlan = std::move(plan);
}

void Machine::prepareCycles() {
    // Noted first; cycleOrder and runDeviceCycle compare it with changes_ to tell whether the
    // plans still hold.
    preparedChanges_ = changes_;
    std::vector<Device*> runningAggregates;
    for (auto& a : devices_)
        if (a->isAggregate && aggregateRunning(*a)) runningAggregates.push_back(a.get());
    clockOrder_.clear();
    for (auto& d : devices_) {
        // Aggregates have no clock of their own here; they run from the cycle of the device that
        // clockOf names.
        if (d->isAggregate) continue;
        clockOrder_.push_back(d->id);
        prepareDeviceCycle(*d, runningAggregates);
    }
}

const std::vector<AudioObjectID>& Machine::cycleOrder() {
    if (preparedChanges_ != changes_) prepareCycles();
    // A copy: a procedure's call may change the machine, and so the plan, during the pass.
    cycleOrder_.assign(clockOrder_.begin(), clockOrder_.end());
    return cycleOrder_;
}

void Machine::refreshAfterCycles() {
    if (refreshedChanges_ == changes_) return;
    refresh();
    // Read after refresh(), so a change that refresh itself makes does not cause another refresh
    // after the next pass.
    refreshedChanges_ = changes_;
}

// One buffer of one physical device. Players are rendered into the fifos first, then I/O runs so
// that procedures can hear those frames through taps, and the device's own fifo is popped last so
// that it includes what the procedures played.
void Machine::runDeviceCycle(Lock& lock, AudioObjectID id) {
    if (preparedChanges_ != changes_) prepareCycles();
    Device* D = device(id);
    if (!D || !D->alive || D->isAggregate || !D->cyclePlan) return;
    const std::uint32_t n = D->bufferFrames;
    if (n == 0) return;
    const std::shared_ptr<DeviceCyclePlan> plan = D->cyclePlan;
    if (plan->outputChannels == 0) {
        // An input-only device runs only the procedures on it.
        if (plan->runsOwnIO) runIOCycle(lock, id, n);
        return;
    }
    if (plan->stereo.size() != std::size_t(n) * 2) return; // prepared for another buffer size

    for (auto& t : plan->direct) std::fill(t.block.begin(), t.block.end(), 0.0f);
    for (auto& t : plan->feeds) std::fill(t.block.begin(), t.block.end(), 0.0f);
    for (const auto& player : plan->players) {
        player.process->gen.render(plan->stereo.data(), n, D->rate);
        for (std::size_t i : player.direct) {
            auto& t = plan->direct[i];
            placeStereo(plan->stereo.data(), n, t.block.data(), t.channels, t.pair);
        }
        for (std::size_t i : player.feeds) {
            auto& t = plan->feeds[i];
            placeStereo(plan->stereo.data(), n, t.block.data(), t.channels, t.pair);
        }
    }
    // All use of the plan's fifo and process pointers ends with this loop. The I/O cycles below
    // release the lock, after which those objects may be gone.
    for (auto* list : {&plan->direct, &plan->feeds})
        for (auto& t : *list) {
            if (t.fifo->channels() != t.channels) t.fifo->configure(t.channels, t.capacity);
            t.fifo->add(directWriter(id), t.block.data(), n);
        }

    if (plan->runsOwnIO) runIOCycle(lock, id, n);
    for (AudioObjectID aid : plan->clockedAggregates) {
        Device* A = device(aid);
        if (!A) continue;
        // Frames are saved up until the aggregate's buffer is full. With a clock of 512 frames, an
        // aggregate of 1024 runs every second cycle and one of 128 runs four times in each.
        A->accFrames += n;
        while (A && A->bufferFrames > 0 && A->accFrames >= A->bufferFrames) {
            A->accFrames -= A->bufferFrames;
            runIOCycle(lock, aid, A->bufferFrames);
            // The call released the lock, so the aggregate is looked up again and the loop ends if
            // it no longer exists.
            A = device(aid);
        }
    }

    D = device(id);
    if (!D) return;
    const std::uint32_t outCh = D->pending.channels();
    std::vector<float>& out = plan->out;
    // The channel count may have changed during the I/O calls, so the block is matched to the fifo
    // before popping.
    if (out.size() != std::size_t(n) * outCh) out.assign(std::size_t(n) * outCh, 0.0f);
    D->pending.pop(out.data(), n);
    // The device's own volume and mute on its main element, then per channel.
    auto gainOf = [&](Element e, float& gain, bool& muted) {
        auto it = D->controls.find({scope::output, e});
        if (it == D->controls.end()) return;
        if (it->second.volume) gain *= *it->second.volume;
        if (it->second.mute && *it->second.mute) muted = true;
    };
    float mainGain = D->virtualMainVolume.value_or(1.0f);
    bool mainMuted = false;
    gainOf(mainElement, mainGain, mainMuted);
    for (std::uint32_t c = 0; c < outCh; ++c) {
        float gain = mainGain;
        bool muted = mainMuted;
        // Channel elements count from 1, so channel index 0 is element 1.
        gainOf(c + 1, gain, muted);
        if (!muted && gain == 1.0f) continue;
        for (std::uint32_t f = 0; f < n; ++f) {
            float& s = out[std::size_t(f) * outCh + c];
            s = muted ? 0.0f : s * gain;
        }
    }
    // A change during this cycle's calls is not in the plan yet.
    const bool records = preparedChanges_ == changes_ ? plan->records : deviceRunningSomewhere(*D);
    if (records) record(*D, out.data(), n);
}

// Gives each device one cycle per pass whatever its rate or buffer size, without looking at
// elapsed time. stepMutex_ is taken before mutex_, as in realtimeLoop, and stays held while
// procedures run without mutex_; this keeps two passes from sharing cycleOrder_ and the plans'
// working memory.
void Machine::step(int cycles) {
    std::lock_guard<std::mutex> stepping(stepMutex_);
    Lock lock(mutex_);
    for (int c = 0; c < cycles && !asleep_; ++c) {
        for (AudioObjectID id : cycleOrder()) runDeviceCycle(lock, id);
        refreshAfterCycles();
    }
}

void Machine::realtimeLoop() {
    // With all signals blocked on this thread, those sent to the process are delivered to another
    // one and do not interrupt the clock.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_setname_np(pthread_self(), "tavrix.sim.io");
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    // Without the privilege the clock runs at normal priority, which is fine for a simulation.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    auto last = std::chrono::steady_clock::now();
    while (realtimeRunning_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = std::chrono::steady_clock::now();
        const double dt = std::chrono::duration<double>(now - last).count();
        // Updated before the sleep check, so time spent asleep is not credited to the devices on
        // waking.
        last = now;
        std::lock_guard<std::mutex> stepping(stepMutex_);
        Lock lock(mutex_);
        if (asleep_) continue;
        for (AudioObjectID id : cycleOrder()) {
            Device* d = device(id);
            if (!d || d->bufferFrames == 0) continue;
            // Elapsed time becomes frames: 2 ms at 48 kHz is 96, so a 512-frame device runs about
            // every sixth wake-up and the fraction carries over. The cap of four buffers means a
            // long stall drops time instead of causing a burst of cycles.
            d->realtimeFrames = std::min(d->realtimeFrames + dt * d->rate, 4.0 * d->bufferFrames);
            while (d && d->realtimeFrames >= d->bufferFrames) {
                // Subtracted before the cycle, because `d` may no longer be valid once
                // runDeviceCycle has released the lock.
                d->realtimeFrames -= d->bufferFrames;
                runDeviceCycle(lock, id);
                d = device(id);
            }
        }
        refreshAfterCycles();
    }
}

void Machine::startRealtimeClock() {
    // The exchange lets only the first caller start a thread; assigning over a std::thread that is
    // still joinable would terminate the program.
    if (realtimeRunning_.exchange(true)) return;
    realtime_ = std::thread([this] { realtimeLoop(); });
}

void Machine::stopRealtimeClock() {
    if (!realtimeRunning_.exchange(false)) return;
    // Waits for the loop to finish its current sleep and pass. The caller must hold neither
    // stepMutex_ nor mutex_, since the loop needs both before it can check the flag again.
    if (realtime_.joinable()) realtime_.join();
}

} // namespace tavrix::coreaudio::detail
