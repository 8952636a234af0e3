#include "TavrixUI/Shell/MachinePlayerAudioOutput.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

namespace tavrix {

namespace {

class PlayerConnectionQueue final : public AudioOutputQueue {
public:
    explicit PlayerConnectionQueue(int fd) : fd_(fd) {}
    ~PlayerConnectionQueue() override { dispose(true); }

    AudioQueueBuffer* allocateBuffer(uint32_t capacityBytes) override {
        AudioQueueBuffer& buffer = buffers_.emplace_back();
        buffer.capacityBytes = capacityBytes;
        buffer.samples.reserve(capacityBytes / sizeof(float));
        return &buffer;
    }
    bool enqueueBuffer(AudioQueueBuffer& buffer) override {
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
                const ssize_t n = ::send(fd_, bytes, left, MSG_NOSIGNAL);
                if (n <= 0) return;
                bytes += n;
                left -= size_t(n);
            }
        }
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

} // namespace

std::shared_ptr<AudioOutput> MachinePlayerAudioOutput::fromEnvironment() {
    const char* path = std::getenv("TAVRIX_MACHINE_PLAYER");
    return std::make_shared<MachinePlayerAudioOutput>(path && *path ? std::optional<std::string>(path)
                                                                    : std::nullopt);
}

std::unique_ptr<AudioOutputQueue> MachinePlayerAudioOutput::createOutputQueue(const AudioQueueFormat& format) {
    if (!socketPath_ || format.channelsPerFrame != 2) return nullptr;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath_->size() >= sizeof(address.sun_path)) return nullptr;
    std::memcpy(address.sun_path, socketPath_->c_str(), socketPath_->size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PlayerConnectionQueue>(fd);
}

} // namespace tavrix
