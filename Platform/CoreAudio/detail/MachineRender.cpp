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

constexpr std::uint32_t feedCapacityFrames = 1u << 15;
constexpr std::uint32_t pendingCapacityFrames = 1u << 15;

// Writers of a device's pending frames: the processes a device clocks, and each I/O procedure.
std::uint64_t directWriter(AudioObjectID clock) { return (std::uint64_t(clock) << 32) | 1u; }
std::uint64_t ioWriter(AudioObjectID device) { return std::uint64_t(device) << 32; }

/// Adds a stereo block into `channels`-wide frames at the preferred pair (1-based), or its mean for mono.
void placeStereo(const float* stereo, std::uint32_t frames, float* dst, std::uint32_t channels,
                 std::optional<ChannelPair> pair) {
    if (channels == 0) return;
    if (channels == 1) {
        for (std::uint32_t f = 0; f < frames; ++f) dst[f] += 0.5f * (stereo[2 * f] + stereo[2 * f + 1]);
        return;
    }
    std::uint32_t l = 0, r = 1;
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
    auto clampInt = [](double x, double lo, double hi) { return std::isfinite(x) ? std::clamp(std::round(x), lo, hi) : 0.0; };
    switch (e) {
    case SampleEncoding::float32: std::memcpy(p, &v, 4); break;
    case SampleEncoding::float64: {
        double d = v;
        std::memcpy(p, &d, 8);
        break;
    }
    case SampleEncoding::int16: {
        auto s = std::int16_t(clampInt(double(v) * 32768.0, -32768, 32767));
        std::memcpy(p, &s, 2);
        break;
    }
    case SampleEncoding::int24Packed: {
        auto s = std::int32_t(clampInt(double(v) * 8388608.0, -8388608, 8388607));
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
        std::int32_t s = std::int32_t((std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 24)) >> 8;
        return float(s) / 8388608.0f;
    }
    case SampleEncoding::int24In32Low: {
        std::uint32_t u;
        std::memcpy(&u, p, 4);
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
    AudioObjectID device = noObject; // sub-device (inputs and outputs)
    AudioObjectID tap = noObject;    // or a tap (inputs)
    std::uint32_t firstChannel = 0;  // of the sub-device's outputs
    std::uint32_t channels = 0;
    bool nonInterleaved = false;
    bool readable = false;
    SampleEncoding encoding = SampleEncoding::float32;
    std::uint32_t bytesPerSample = 4;
    std::uint32_t firstBuffer = 0;
};

StreamPlan planFor(const StreamDescription& f) {
    StreamPlan p;
    p.channels = f.channelsPerFrame;
    p.nonInterleaved = f.isNonInterleaved();
    p.readable = encodingOf(f, p.encoding);
    p.bytesPerSample = p.readable ? bytesPerSample(p.encoding)
                                  : (f.channelsPerFrame ? std::max(1u, f.bytesPerFrame / (p.nonInterleaved ? 1 : f.channelsPerFrame)) : 4);
    return p;
}

void sizeBuffers(const std::vector<StreamPlan>& plans, std::uint32_t frames, std::vector<std::vector<unsigned char>>& data,
                 std::vector<AudioBuffer>& buffers, std::string& layout) {
    for (const auto& p : plans) {
        const std::uint32_t count = p.nonInterleaved ? std::max(1u, p.channels) : 1;
        for (std::uint32_t b = 0; b < count; ++b) {
            const std::uint32_t ch = p.nonInterleaved ? 1 : p.channels;
            const std::uint32_t bytes = frames * ch * p.bytesPerSample;
            data.emplace_back(bytes, 0);
            buffers.push_back(AudioBuffer{ch, bytes, nullptr});
            layout += std::to_string(ch) + "x" + std::to_string(bytes) + ";";
        }
    }
}

/// Writes interleaved float frames (`p.channels` wide) into the plan's buffers.
void encode(const StreamPlan& p, const float* src, std::uint32_t frames, AudioBuffer* buffers) {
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
    for (std::uint32_t c = 0; c < p.channels && p.firstChannel + c < dstChannels; ++c) {
        const AudioBuffer& b = buffers[p.firstBuffer + (p.nonInterleaved ? c : 0)];
        const auto* src = static_cast<const unsigned char*>(b.data);
        const std::uint32_t stride = p.nonInterleaved ? 1 : p.channels;
        const std::uint32_t offset = p.nonInterleaved ? 0 : c;
        const std::uint32_t have = b.dataByteSize / (stride * p.bytesPerSample);
        for (std::uint32_t f = 0; f < std::min(frames, have); ++f)
            dst[std::size_t(f) * dstChannels + p.firstChannel + c] +=
                readSample(src + (std::size_t(f) * stride + offset) * p.bytesPerSample, p.encoding);
    }
}

} // namespace

void Machine::record(Device& d, const float* frames, std::uint32_t count) {
    const std::uint32_t ch = d.pending.channels();
    if (ch == 0) return;
    if (d.captureChannels != ch) {
        d.captureChannels = ch;
        d.captureTotal = 0;
        const std::uint64_t capacity = std::max<std::uint64_t>(1, captureSampleLimit_ / ch);
        d.capture.assign(std::size_t(capacity * ch), 0.0f);
    }
    const std::uint64_t capacity = d.capture.size() / ch;
    for (std::uint32_t f = 0; f < count; ++f, ++d.captureTotal)
        std::memcpy(&d.capture[std::size_t(d.captureTotal % capacity) * ch], frames + std::size_t(f) * ch, ch * sizeof(float));
}

void Machine::runIOCycle(Lock& lock, AudioObjectID id, std::uint32_t frames) {
    Device* A = device(id);
    if (!A || frames == 0) return;
    std::vector<StreamPlan> inputs, outputs;
    std::vector<Device*> subs = A->isAggregate ? leavesOf(*A) : std::vector<Device*>{A};
    std::erase_if(subs, [](Device* d) { return !d->alive; });
    std::uint32_t buffer = 0;
    for (Device* s : subs)
        for (auto& st : s->in) {
            StreamPlan p = planFor(st.format);
            p.device = s->id;
            p.firstBuffer = buffer;
            buffer += p.nonInterleaved ? std::max(1u, p.channels) : 1;
            inputs.push_back(p);
        }
    if (A->isAggregate)
        for (Tap* t : tapsOf(*A)) {
            StreamPlan p = planFor(tapFormat(*t));
            p.tap = t->id;
            p.firstBuffer = buffer;
            buffer += p.nonInterleaved ? std::max(1u, p.channels) : 1;
            inputs.push_back(p);
        }
    buffer = 0;
    for (Device* s : subs) {
        std::uint32_t channel = 0;
        for (auto& st : s->out) {
            StreamPlan p = planFor(st.format);
            p.device = s->id;
            p.firstChannel = channel;
            p.firstBuffer = buffer;
            channel += p.channels;
            buffer += p.nonInterleaved ? std::max(1u, p.channels) : 1;
            outputs.push_back(p);
        }
    }

    // The buffers stay from cycle to cycle while the layout holds, so outputs are not cleared.
    auto fresh = std::make_shared<IOBuffers>();
    sizeBuffers(inputs, frames, fresh->inData, fresh->in, fresh->layout);
    fresh->layout += "|";
    sizeBuffers(outputs, frames, fresh->outData, fresh->out, fresh->layout);
    if (!A->ioBuffers || A->ioBuffers->layout != fresh->layout) A->ioBuffers = fresh;
    std::shared_ptr<IOBuffers> io = A->ioBuffers;
    for (std::size_t i = 0; i < io->in.size(); ++i) io->in[i].data = io->inData[i].data();
    for (std::size_t i = 0; i < io->out.size(); ++i) io->out[i].data = io->outData[i].data();
    io->inList = AudioBufferList{std::uint32_t(io->in.size()), io->in.data()};
    io->outList = AudioBufferList{std::uint32_t(io->out.size()), io->out.data()};

    std::vector<float> scratch, stereo;
    for (const auto& p : inputs) {
        scratch.assign(std::size_t(frames) * std::max(1u, p.channels), 0.0f);
        if (p.tap) {
            auto& feed = A->tapFeeds[p.tap];
            if (feed.channels() != p.channels) feed.configure(p.channels, feedCapacityFrames);
            feed.pop(scratch.data(), frames);
            // Without the permission a tap is made but hears only exact zeros.
            if (permission_ != RecordingPermission::granted) std::fill(scratch.begin(), scratch.end(), 0.0f);
        } else if (Device* s = device(p.device)) {
            stereo.assign(std::size_t(frames) * 2, 0.0f);
            s->inputGen.render(stereo.data(), frames, s->rate);
            for (std::uint32_t f = 0; f < frames; ++f)
                for (std::uint32_t c = 0; c < p.channels; ++c) scratch[std::size_t(f) * p.channels + c] = stereo[2 * f];
        }
        encode(p, scratch.data(), frames, io->in.data());
    }

    std::vector<IOProcRecord> procs;
    for (auto& p : A->procs)
        if (p.started) procs.push_back(p);
    AudioTimeStamp now{A->sampleTime, std::uint64_t(A->sampleTime), 1.0};
    AudioTimeStamp outTime{A->sampleTime + frames, std::uint64_t(A->sampleTime + frames), 1.0};
    std::map<AudioObjectID, std::vector<float>> mixed;
    for (Device* s : subs) mixed[s->id].assign(std::size_t(frames) * outputChannels(*s), 0.0f);

    for (const auto& proc : procs) {
        A = device(id);
        if (!A) return;
        auto live = std::find_if(A->procs.begin(), A->procs.end(), [&](auto& p) { return p.id == proc.id && p.started; });
        if (live == A->procs.end()) continue;
        inFlight_ = InFlight{id, proc.id, std::this_thread::get_id()};
        const auto hook = ioProcCallHook_;
        lock.unlock();
        if (hook) (*hook)(true);
        proc.fn(id, &now, &io->inList, &now, &io->outList, &outTime, proc.client);
        if (hook) (*hook)(false);
        lock.lock();
        inFlight_ = InFlight{};
        callDone_.notify_all();
        for (const auto& p : outputs) {
            auto it = mixed.find(p.device);
            if (it == mixed.end()) continue;
            const std::uint32_t width = std::uint32_t(it->second.size() / frames);
            decodeAdd(p, io->out.data(), frames, it->second.data(), width);
        }
    }
    A = device(id);
    if (!A) return;
    for (auto& [devID, buf] : mixed) {
        Device* s = device(devID);
        if (!s) continue;
        const std::uint32_t ch = std::uint32_t(buf.size() / frames);
        if (s->pending.channels() != ch) s->pending.configure(ch, pendingCapacityFrames);
        s->pending.add(ioWriter(id), buf.data(), frames);
    }
    A->sampleTime += frames;
    ++A->ioCycles;
}

void Machine::runDeviceCycle(Lock& lock, AudioObjectID id) {
    Device* D = device(id);
    if (!D || !D->alive || D->isAggregate) return;
    const std::uint32_t n = D->bufferFrames;
    const std::uint32_t ch = outputChannels(*D);
    if (n == 0) return;
    if (ch == 0) {
        // An input-only device runs only the procedures on it.
        if (std::any_of(D->procs.begin(), D->procs.end(), [](auto& p) { return p.started; })) runIOCycle(lock, id, n);
        return;
    }
    if (D->pending.channels() != ch) D->pending.configure(ch, pendingCapacityFrames);

    std::vector<Device*> runningAggregates;
    for (auto& a : devices_)
        if (a->isAggregate && aggregateRunning(*a)) runningAggregates.push_back(a.get());

    std::map<AudioObjectID, std::vector<float>> direct;
    std::map<std::pair<AudioObjectID, AudioObjectID>, std::vector<float>> feeds;
    std::vector<float> stereo(std::size_t(n) * 2);
    for (auto& P : processes_) {
        if (P->isOwn || !P->spec.playing) continue;
        const auto leaves = outputLeaves(*P);
        if (leaves.empty() || leaves.front() != D) continue;
        P->gen.render(stereo.data(), n, D->rate);
        if (!processMuted(*P))
            for (Device* L : leaves) {
                const std::uint32_t lch = outputChannels(*L);
                auto& buf = direct[L->id];
                if (buf.empty()) buf.assign(std::size_t(n) * lch, 0.0f);
                placeStereo(stereo.data(), n, buf.data(), lch, L->pair);
            }
        for (Device* A : runningAggregates)
            for (Tap* T : tapsOf(*A)) {
                if (!tapCaptures(*T, *P, leaves)) continue;
                const std::uint32_t tch = tapChannels(*T);
                auto& buf = feeds[{A->id, T->id}];
                if (buf.empty()) buf.assign(std::size_t(n) * tch, 0.0f);
                Device* bound = T->desc.isDeviceBound() ? deviceByUID(T->desc.deviceUID) : nullptr;
                placeStereo(stereo.data(), n, buf.data(), tch, bound ? bound->pair : std::nullopt);
            }
    }
    for (auto& [lid, buf] : direct) {
        Device* L = device(lid);
        const std::uint32_t lch = std::uint32_t(buf.size() / n);
        if (L->pending.channels() != lch) L->pending.configure(lch, pendingCapacityFrames);
        L->pending.add(directWriter(id), buf.data(), n);
    }
    for (auto& [key, buf] : feeds) {
        Device* A = device(key.first);
        auto& feed = A->tapFeeds[key.second];
        const std::uint32_t tch = std::uint32_t(buf.size() / n);
        if (feed.channels() != tch) feed.configure(tch, feedCapacityFrames);
        feed.add(directWriter(id), buf.data(), n);
    }

    if (std::any_of(D->procs.begin(), D->procs.end(), [](auto& p) { return p.started; })) runIOCycle(lock, id, n);
    std::vector<AudioObjectID> clocked;
    for (auto& a : devices_)
        if (a->isAggregate && aggregateRunning(*a) && clockOf(*a) == device(id)) clocked.push_back(a->id);
    for (AudioObjectID aid : clocked) {
        Device* A = device(aid);
        if (!A) continue;
        A->accFrames += n;
        while (A && A->bufferFrames > 0 && A->accFrames >= A->bufferFrames) {
            A->accFrames -= A->bufferFrames;
            runIOCycle(lock, aid, A->bufferFrames);
            A = device(aid);
        }
    }

    D = device(id);
    if (!D) return;
    const std::uint32_t outCh = D->pending.channels();
    std::vector<float> out(std::size_t(n) * outCh);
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
        gainOf(c + 1, gain, muted);
        if (!muted && gain == 1.0f) continue;
        for (std::uint32_t f = 0; f < n; ++f) {
            float& s = out[std::size_t(f) * outCh + c];
            s = muted ? 0.0f : s * gain;
        }
    }
    if (deviceRunningSomewhere(*D)) record(*D, out.data(), n);
}

void Machine::step(int cycles) {
    std::lock_guard<std::mutex> stepping(stepMutex_);
    Lock lock(mutex_);
    for (int c = 0; c < cycles && !asleep_; ++c) {
        std::vector<AudioObjectID> ids;
        for (auto& d : devices_)
            if (!d->isAggregate) ids.push_back(d->id);
        for (AudioObjectID id : ids) runDeviceCycle(lock, id);
        refresh();
    }
}

void Machine::realtimeLoop() {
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
        last = now;
        std::lock_guard<std::mutex> stepping(stepMutex_);
        Lock lock(mutex_);
        if (asleep_) continue;
        std::vector<AudioObjectID> ids;
        for (auto& d : devices_)
            if (!d->isAggregate) ids.push_back(d->id);
        for (AudioObjectID id : ids) {
            Device* d = device(id);
            if (!d || d->bufferFrames == 0) continue;
            d->realtimeFrames = std::min(d->realtimeFrames + dt * d->rate, 4.0 * d->bufferFrames);
            while (d && d->realtimeFrames >= d->bufferFrames) {
                d->realtimeFrames -= d->bufferFrames;
                runDeviceCycle(lock, id);
                d = device(id);
            }
        }
        refresh();
    }
}

void Machine::startRealtimeClock() {
    if (realtimeRunning_.exchange(true)) return;
    realtime_ = std::thread([this] { realtimeLoop(); });
}

void Machine::stopRealtimeClock() {
    if (!realtimeRunning_.exchange(false)) return;
    if (realtime_.joinable()) realtime_.join();
}

} // namespace tavrix::coreaudio::detail
