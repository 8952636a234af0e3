/*
 * Sends interleaved float frames to a local stream socket through two kinds of queue.
 * PlayerConnectionQueue takes its buffers before the start and writes them in one go;
 * PlayerStreamQueue takes them at any time until disposal, paces them by the clock and hands them
 * back through a callback. In both, one writer thread sends while the caller's thread controls it,
 * with a mutex over the state they share. Disposal joins the writer before closing the descriptor,
 * so the thread cannot write to a descriptor number that has been reused.
 */
#include "TavrixUI/Shell/MachinePlayerAudioOutput.hpp"

#include "TavrixUI/Shell/PipeWireAudioOutput.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>

namespace tavrix {

namespace {

// The list keeps each buffer at a fixed address, so the returned pointer stays good while more are
// added; the queue owns it. Memory is reserved but samples stays empty: 4096 bytes reserve 1024
// floats, and the caller must size samples before enqueuing.
AudioQueueBuffer* addBuffer(std::list<AudioQueueBuffer>& buffers, uint32_t capacityBytes) {
    AudioQueueBuffer& buffer = buffers.emplace_back();
    buffer.capacityBytes = capacityBytes;
    buffer.samples.reserve(capacityBytes / sizeof(float));
    return &buffer;
}

class PlayerConnectionQueue final : public AudioOutputQueue {
public:
    explicit PlayerConnectionQueue(int fd) : fd_(fd) {}
    ~PlayerConnectionQueue() override { dispose(true); }

    AudioQueueBuffer* allocateBuffer(uint32_t capacityBytes) override { return addBuffer(buffers_, capacityBytes); }
    bool enqueueBuffer(AudioQueueBuffer& buffer) override {
        // Refusing buffers after the start lets the writer walk enqueued_ without a lock. The size
        // is checked against the samples present, not the capacity, so the send cannot read past
        // them.
        if (fd_ < 0 || started_ || buffer.dataByteSize > buffer.samples.size() * sizeof(float)) return false;
        enqueued_.push_back(&buffer);
        return true;
    }
    bool start() override {
        if (fd_ < 0 || started_) return false;
        started_ = true;
        writer_ = std::thread([this] { sendAll(); });
        return true;
    }
    // A gentle stop must not cut off frames still being written. If all are sent, the write side
    // is closed here; otherwise stopWhenSent_ leaves that to the writer.
    bool stop(bool immediate) override {
        std::lock_guard lock(m_);
        if (immediate) {
            if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        } else if (sent_) {
            if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
        } else {
            stopWhenSent_ = true;
        }
        return true;
    }
    // An immediate disposal shuts the socket down first, which makes a blocked send fail and lets
    // the join finish. A gentle one waits in the join until everything is sent or a send fails. A
    // second call finds fd_ at -1 and returns.
    void dispose(bool immediate) override {
        if (fd_ < 0) return;
        if (immediate) {
            std::lock_guard lock(m_);
            ::shutdown(fd_, SHUT_RDWR);
        }
        if (writer_.joinable()) writer_.join();
        ::close(fd_);
        fd_ = -1;
    }

private:
    void sendAll() {
        for (const AudioQueueBuffer* buffer : enqueued_) {
            const char* bytes = reinterpret_cast<const char*>(buffer->samples.data());
            size_t left = buffer->dataByteSize;
            while (left > 0) {
                // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
                // closed peer into an error return instead of a SIGPIPE, which would end the
                // process by default.
                const ssize_t n = ::send(fd_, bytes, left, MSG_NOSIGNAL);
                if (n <= 0) return;
                bytes += n;
                left -= size_t(n);
            }
        }
        // Setting sent_ and reading stopWhenSent_ under the same lock as stop means that whichever
        // of the two comes second closes the write side.
        std::lock_guard lock(m_);
        sent_ = true;
        if (stopWhenSent_) ::shutdown(fd_, SHUT_WR);
    }

    int fd_;
    std::list<AudioQueueBuffer> buffers_;
    std::vector<const AudioQueueBuffer*> enqueued_;
    bool started_ = false;
    std::mutex m_;
    bool sent_ = false;
    bool stopWhenSent_ = false;
    std::thread writer_;
};

// A streaming connection. The machine's stream takes whatever arrives and drops what does not
// fit, so the sender keeps itself to the frames' own pace: it stays one buffer ahead of real
// time, and a buffer goes back to the callback once it has been sent and its time has begun.
class PlayerStreamQueue final : public AudioOutputQueue {
public:
    PlayerStreamQueue(int fd, double sampleRate, uint32_t bytesPerFrame, AudioQueueOutputCallback callback)
        : fd_(fd), sampleRate_(sampleRate), bytesPerFrame_(bytesPerFrame), callback_(std::move(callback)) {}
    ~PlayerStreamQueue() override { dispose(true); }

    AudioQueueBuffer* allocateBuffer(uint32_t capacityBytes) override { return addBuffer(buffers_, capacityBytes); }
    bool enqueueBuffer(AudioQueueBuffer& buffer) override {
        std::lock_guard lock(m_);
        if (fd_ < 0 || disposed_ || buffer.dataByteSize > buffer.samples.size() * sizeof(float)) return false;
        pending_.push_back(&buffer);
        wake_.notify_all();
        return true;
    }
    bool start() override {
        std::lock_guard lock(m_);
        if (fd_ < 0 || writer_.joinable()) return false;
        writer_ = std::thread([this] { run(); });
        return true;
    }
    // A gentle stop lets the buffers already queued go out at their normal pace, without further
    // callbacks for them; an immediate one makes the writer leave at its next check.
    bool stop(bool immediate) override {
        std::lock_guard lock(m_);
        if (immediate) {
            disposed_ = true;
            if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        }
        stopping_ = true;
        wake_.notify_all();
        return true;
    }
    void dispose(bool immediate) override {
        {
            // The lock ends before the join, because the writer needs the mutex to wake and
            // finish. The callback must not dispose of the queue, as the writer would then join
            // itself.
            std::lock_guard lock(m_);
            if (fd_ < 0) return;
            if (immediate) {
                disposed_ = true;
                ::shutdown(fd_, SHUT_RDWR);
            }
            stopping_ = true;
            wake_.notify_all();
        }
        // The writer is the only thread that calls back: once it has ended, none runs.
        if (writer_.joinable()) writer_.join();
        ::close(fd_);
        fd_ = -1;
    }

private:
    void run() {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point begin = Clock::now();
        uint64_t framesSent = 0;
        uint64_t lead = 0;
        std::unique_lock lock(m_);
        for (;;) {
            // The predicate also covers a stop or a buffer that came before the wait began, so no
            // wake-up is lost.
            wake_.wait(lock, [this] { return disposed_ || stopping_ || !pending_.empty(); });
            if (disposed_) return;
            // Awake with nothing pending means a gentle stop whose buffers have all gone; closing
            // the write side tells the player that the stream has ended.
            if (pending_.empty()) {
                ::shutdown(fd_, SHUT_WR);
                return;
            }
            AudioQueueBuffer* buffer = pending_.front();
            const uint64_t frames = buffer->dataByteSize / bytesPerFrame_;
            // The first buffer that holds frames sets the lead. At 48000 Hz with buffers of 4800
            // frames, the first two are due at once, the third has framesSent 9600 and is due at
            // 4800 / 48000 = 0.1 s, the fourth at 0.2 s. The comparison keeps the unsigned
            // subtraction from wrapping.
            if (lead == 0) lead = frames;
            const auto due = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                         static_cast<double>(framesSent > lead ? framesSent - lead : 0) / sampleRate_));
            // Only disposal cuts this wait short; a gentle stop or a new buffer leaves the pace
            // alone. A due time already past returns at once, so after a gap buffers go out
            // without waiting until the count catches up.
            if (wake_.wait_until(lock, due, [this] { return disposed_; })) return;
            pending_.pop_front();
            // Sending can block, so the lock is released to let stop, dispose and enqueueBuffer
            // run meanwhile.
            lock.unlock();
            const bool sent = sendAll(reinterpret_cast<const char*>(buffer->samples.data()), buffer->dataByteSize);
            lock.lock();
            if (!sent || disposed_) return;
            framesSent += frames;
            if (stopping_) continue;
            // The callback may enqueue the buffer again, which takes m_; calling it with the lock
            // held would deadlock.
            lock.unlock();
            callback_(*this, *buffer);
            lock.lock();
        }
    }
    bool sendAll(const char* bytes, size_t left) {
        while (left > 0) {
            const ssize_t n = ::send(fd_, bytes, left, MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes += n;
            left -= size_t(n);
        }
        return true;
    }

    int fd_;
    double sampleRate_;
    uint32_t bytesPerFrame_;
    AudioQueueOutputCallback callback_;
    std::list<AudioQueueBuffer> buffers_;
    std::mutex m_;
    std::condition_variable wake_;
    std::deque<AudioQueueBuffer*> pending_;
    bool stopping_ = false;
    bool disposed_ = false;
    std::thread writer_;
};

int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing null must both fit: with the 108 bytes Linux gives sun_path, 107
    // characters is the longest path.
    if (path.size() >= sizeof(address.sun_path)) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // SOCK_CLOEXEC keeps programs started later from inheriting the connection, which would hold
    // it open after this side closes it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::shared_ptr<AudioOutput> MachinePlayerAudioOutput::fromEnvironment() {
    // This choice comes first, so a player path is ignored when PipeWire is asked for. An unset
    // path and an empty one both give an output that makes no queues.
    if (const char* audio = std::getenv("TAVRIX_AUDIO"); audio && std::string_view(audio) == "pipewire")
        return std::make_shared<PipeWireAudioOutput>();
    const char* path = std::getenv("TAVRIX_MACHINE_PLAYER");
    return std::make_shared<MachinePlayerAudioOutput>(path && *path ? std::optional<std::string>(path)
                                                                    : std::nullopt);
}

std::unique_ptr<AudioOutputQueue> MachinePlayerAudioOutput::createOutputQueue(const AudioQueueFormat& format) {
    if (!socketPath_ || format.channelsPerFrame != 2) return nullptr;
    const int fd = connectTo(*socketPath_);
    if (fd < 0) return nullptr;
    return std::make_unique<PlayerConnectionQueue>(fd);
}

std::unique_ptr<AudioOutputQueue> MachinePlayerAudioOutput::createOutputQueue(const AudioQueueFormat& format,
                                                                              AudioQueueOutputCallback callback) {
    // The rate divides the frame count in the pacing, so zero and negative rates are refused;
    // written this way, the test refuses NaN too.
    if (!socketPath_ || format.channelsPerFrame != 2 || !callback || !(format.sampleRate > 0)) return nullptr;
    const int fd = connectTo(*socketPath_);
    if (fd < 0) return nullptr;
    return std::make_unique<PlayerStreamQueue>(fd, format.sampleRate, format.bytesPerFrame(), std::move(callback));
}

} // namespace tavrix
