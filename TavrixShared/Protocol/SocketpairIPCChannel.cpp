/*
 * Moves length-prefixed frames over a stream socket from the main queue. An outgoing payload
 * becomes the active frame or waits behind it, and flushWrites() sends until the socket takes no
 * more; a write source then continues once the descriptor is writable. Incoming bytes gather in
 * the read buffer, from which handleReadable() cuts complete frames for the callback. The channel
 * and its sources share one FDCleanupState, which counts the sources and closes the descriptor
 * only after a close was requested and the last counted source has reported its cancellation.
 */
#include "TavrixShared/Protocol/SocketpairIPCChannel.hpp"

#include "Platform/Dispatch/FDSource.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrix {

using dispatch::FDSource;

namespace {

constexpr size_t kReadChunkBytes = 16'384;
// Drained buffers up to this size keep their storage; larger ones give it back, so that one
// large frame does not pin memory for the life of the connection.
constexpr size_t kRetainedBufferBytes = 65'536;
constexpr size_t kCompactionHead = 32;

void emptyBuffer(std::string& buffer) {
    // clear() keeps the allocation, so a large buffer has to be swapped with an empty string to
    // release it.
    if (buffer.capacity() > kRetainedBufferBytes)
        std::string().swap(buffer);
    else
        buffer.clear();
}

void assignFrame(std::string& frame, std::string_view payload) {
    const auto n = uint32_t(payload.size());
    frame.clear();
    frame.reserve(4 + payload.size());
    // The length goes out highest byte first: a payload of 300 bytes gets the header 00 00 01 2C.
    // sendFrame() has already bounded the size, so it fits in 32 bits.
    frame.push_back(char(n >> 24));
    frame.push_back(char(n >> 16));
    frame.push_back(char(n >> 8));
    frame.push_back(char(n));
    frame.append(payload);
}

uint32_t readBigEndian32(const char* p) {
    // Where char is signed, a header byte of 0x80 or more would otherwise extend its sign into the
    // higher bytes of the length.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

// Lives apart from the channel because the cancel handlers run after cancellation, possibly
// after the channel is gone, and still need the count and the descriptor. Destroying it never
// closes the descriptor.
class SocketpairIPCChannel::FDCleanupState {
public:
    explicit FDCleanupState(int fd) : fd_(fd) {}

    /// -1 once a close was requested.
    int currentFD() {
        // Reports -1 from the request on, although the descriptor may stay open until the last
        // source is cancelled. No new I/O can therefore start on it in between.
        std::lock_guard guard(lock_);
        return closeRequested_ ? -1 : fd_;
    }
    bool isClosed() {
        std::lock_guard guard(lock_);
        return closeRequested_ || fd_ < 0;
    }

    /// Stores and counts a new, not yet resumed source; false when a close came first, and the
    /// source then never counted.
    bool adopt(const std::shared_ptr<FDSource>& source) {
        std::lock_guard guard(lock_);
        if (closeRequested_ || fd_ < 0) return false;
        if (source->kind() == FDSource::Kind::read) {
            readSource_ = source;
        } else {
            writeSource_ = source;
            // watch() resumes the source right after adoption, so it already counts as running.
            isWriteSourceResumed_ = true;
        }
        // Counted under the same lock as the check above, so a later requestClose() sees this
        // source and leaves the descriptor to its cancel handler.
        ++activeSourceCount_;
        return true;
    }

    /// The write source to resume: none when it is missing, already resumed or a close was
    /// requested. Sets `missing` when it has to be made first.
    std::shared_ptr<FDSource> takeWriteSourceToResume(bool& missing) {
        std::lock_guard guard(lock_);
        missing = false;
        if (closeRequested_ || fd_ < 0) return nullptr;
        if (!writeSource_) {
            missing = true;
            return nullptr;
        }
        if (isWriteSourceResumed_) return nullptr;
        // Changed before the caller resumes the source, so repeated calls hand it out only once
        // until takeWriteSourceToSuspend() clears the flag. Resumes and suspends stay paired this
        // way.
        isWriteSourceResumed_ = true;
        return writeSource_;
    }

    std::shared_ptr<FDSource> takeWriteSourceToSuspend() {
        std::lock_guard guard(lock_);
        if (closeRequested_ || !writeSource_ || !isWriteSourceResumed_) return nullptr;
        isWriteSourceResumed_ = false;
        return writeSource_;
    }

    void sourceDidCancel() {
        int taken = -1;
        {
            std::lock_guard guard(lock_);
            if (activeSourceCount_ > 0) --activeSourceCount_;
            // With a read and a write source, the count falls from 2 to 1 and then to 0, and only
            // that last step takes the descriptor. The swap leaves -1 behind, so no later call can
            // close it again.
            if (activeSourceCount_ == 0 && closeRequested_) std::swap(taken, fd_);
        }
        if (taken >= 0) ::close(taken);
    }

    void requestClose() {
        std::shared_ptr<FDSource> readSource, writeSource;
        int taken = -1;
        {
            std::lock_guard guard(lock_);
            closeRequested_ = true;
            // Moved out under the lock and cancelled after it, because the cancel handlers take
            // the same lock in sourceDidCancel().
            readSource.swap(readSource_);
            writeSource.swap(writeSource_);
            isWriteSourceResumed_ = false;
            // Without a counted source no cancel handler will come, so the descriptor is closed
            // here. A repeated request finds -1 and does nothing, which lets the destructor run
            // after close().
            if (activeSourceCount_ == 0) std::swap(taken, fd_);
        }
        // A suspended source still runs its cancel handler.
        if (readSource) readSource->cancel();
        if (writeSource) writeSource->cancel();
        if (taken >= 0) ::close(taken);
    }

private:
    // Guards the fields below. Resuming, suspending, cancelling and closing happen after it is
    // released.
    dispatch::UnfairLock lock_;
    int fd_;
    int activeSourceCount_ = 0;
    bool closeRequested_ = false;
    std::shared_ptr<FDSource> readSource_;
    std::shared_ptr<FDSource> writeSource_;
    bool isWriteSourceResumed_ = false;
};

Result<std::array<int, 2>, int> SocketpairIPCChannel::makeSocketPair() {
    std::array<int, 2> fds{-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds.data()) != 0) return makeErr(errno);
    return fds;
}

std::shared_ptr<SocketpairIPCChannel> SocketpairIPCChannel::make(int fd) {
    auto channel = std::make_shared<SocketpairIPCChannel>(Passkey{}, fd);
    if (fd < 0) return channel;
    // Failures here are ignored: a blocking descriptor still works, only less smoothly.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // An inherited end must not leak into programs this one starts: a child holding it would
    // keep the peer from ever seeing the end of the stream.
    if (const int flags = ::fcntl(fd, F_GETFD); flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    // Has to wait until the shared_ptr exists: watch() uses weak_from_this(), which is still empty
    // inside the constructor.
    channel->watch(Readiness::readable, fd);
    return channel;
}

SocketpairIPCChannel::SocketpairIPCChannel(Passkey, int fd)
    : state_(std::make_shared<FDCleanupState>(fd)), closed_(fd < 0) {}

SocketpairIPCChannel::~SocketpairIPCChannel() {
    state_->requestClose();
}

bool SocketpairIPCChannel::watch(Readiness readiness, int fd) {
    auto source = readiness == Readiness::readable ? FDSource::forReading(fd, dispatch::Queue::main())
                                                   : FDSource::forWriting(fd, dispatch::Queue::main());
    if (!source) return false;
    // A strong reference here would form a cycle through the state and its sources. The locked one
    // keeps the channel alive while a callback inside the handler drops the owner's reference.
    source->setEventHandler([weak = weak_from_this(), readiness] {
        auto self = weak.lock();
        if (!self) return;
        if (readiness == Readiness::readable)
            self->handleReadable();
        else
            self->flushWrites();
    });
    source->setCancelHandler([state = state_] { state->sourceDidCancel(); });
    if (!state_->adopt(source)) {
        // This source was never counted, so its cancel handler must not lower the count on behalf
        // of another one.
        source->setCancelHandler({});
        source->cancel();
        return false;
    }
    source->resume();
    return true;
}

bool SocketpairIPCChannel::isOpen() const {
    return !closed_ && !state_->isClosed();
}

size_t SocketpairIPCChannel::pendingWriteByteCount() const {
    // If 600 bytes of a 1,004-byte active frame are written and 504 bytes wait, the result is 404
    // + 504 = 908.
    const size_t activeRest = isActiveFrameUnfinished() ? activeWriteFrame_.size() - activeWriteOffset_ : 0;
    return activeRest + pendingWriteBytes_;
}

size_t SocketpairIPCChannel::pendingWriteFrameCount() const {
    return waitingFrameCount() + (isActiveFrameUnfinished() ? 1 : 0);
}

void SocketpairIPCChannel::sendFrame(std::string_view payload, std::optional<std::string_view> coalesceKey) {
    if (closed_ || state_->isClosed()) return;
    // onDisconnect may drop the owner's last reference while this call is still under way.
    const auto keepAlive = weak_from_this().lock();
    if (payload.empty() || payload.size() > maxFrameBytes) {
        emitDiagnostic("SocketpairIPCChannel rejected invalid frame size (" + std::to_string(payload.size()) +
                       " B)");
        return;
    }
    const size_t frameBytes = 4 + payload.size();

    if (coalesceKey) {
        // Starts at the head, past the spent entries. The active frame carries no key and cannot
        // match, since part of it may already be on the wire.
        for (size_t i = pendingWriteHead_; i < pendingWriteFrames_.size(); ++i) {
            auto& waiting = pendingWriteFrames_[i];
            if (waiting.coalesceKey != *coalesceKey) continue;
            // The replaced frame's bytes are taken off first, so only the difference counts. The
            // frame ceiling needs no check, as the number of frames stays the same.
            if (pendingWriteByteCount() - waiting.data.size() + frameBytes > maxWriteQueueBytes) {
                emitDiagnostic("SocketpairIPCChannel write queue exceeded " +
                               std::to_string(maxWriteQueueBytes) + " B ceiling; disconnecting stalled peer");
                // Empties the queue and leaves `waiting` dangling, so nothing may touch it
                // afterwards.
                disconnect();
                return;
            }
            // Must precede assignFrame(), which overwrites the old size subtracted here.
            pendingWriteBytes_ = pendingWriteBytes_ - waiting.data.size() + frameBytes;
            assignFrame(waiting.data, payload);
            flushWrites();
            return;
        }
    }

    const size_t total = pendingWriteByteCount() + frameBytes;
    const size_t waitingCount = waitingFrameCount();
    if (total > maxWriteQueueBytes || waitingCount >= maxWriteQueueFrames) {
        emitDiagnostic("SocketpairIPCChannel write queue ceiling exceeded (bytes=" + std::to_string(total) +
                       ", frames=" + std::to_string(waitingCount) + "); disconnecting stalled peer");
        disconnect();
        return;
    }
    // A new frame must not overtake waiting ones or overwrite an active frame that is only partly
    // sent.
    if (isActiveFrameUnfinished() || waitingCount > 0) {
        QueuedWriteFrame queued;
        assignFrame(queued.data, payload);
        if (coalesceKey) queued.coalesceKey.emplace(*coalesceKey);
        pendingWriteFrames_.push_back(std::move(queued));
        pendingWriteBytes_ += frameBytes;
    } else {
        assignFrame(activeWriteFrame_, payload);
        activeWriteOffset_ = 0;
    }
    flushWrites();
}

void SocketpairIPCChannel::send(const CoreToUIMessage& message) {
    // The second argument selects the template overload; with the message alone the call would
    // come back to this function.
    send(message, message.coalesceKey());
}

void SocketpairIPCChannel::flushWrites() {
    if (closed_) return;
    const int fd = state_->currentFD();
    if (fd < 0) return;
    while (!closed_) {
        if (!isActiveFrameUnfinished()) {
            if (waitingFrameCount() == 0) {
                pendingWriteFrames_ = {};
                pendingWriteHead_ = 0;
                pendingWriteBytes_ = 0;
                emptyBuffer(activeWriteFrame_);
                activeWriteOffset_ = 0;
                break;
            }
            auto& next = pendingWriteFrames_[pendingWriteHead_++];
            // The clamp keeps the unsigned counter from wrapping below zero.
            pendingWriteBytes_ -= std::min(pendingWriteBytes_, next.data.size());
            activeWriteFrame_ = std::exchange(next.data, std::string());
            activeWriteOffset_ = 0;
            // Taking a frame only advances the head, and the spent entries are erased in bulk.
            // With 100 entries, 32 taken ones are not yet half, so the erase waits until 50 are
            // spent.
            if (pendingWriteHead_ >= kCompactionHead && pendingWriteHead_ * 2 >= pendingWriteFrames_.size()) {
                pendingWriteFrames_.erase(pendingWriteFrames_.begin(),
                                          pendingWriteFrames_.begin() + std::ptrdiff_t(pendingWriteHead_));
                pendingWriteHead_ = 0;
            }
            continue;
        }
        // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t n = ::send(fd, activeWriteFrame_.data() + activeWriteOffset_,
                                 activeWriteFrame_.size() - activeWriteOffset_, MSG_NOSIGNAL);
        if (n > 0) {
            activeWriteOffset_ += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The active frame and its offset stay as they are, so the next call continues in the
        // middle of the frame.
        if (n < 0 && wouldBlock(errno)) {
            armWriteSource();
            return;
        }
        disconnect();
        return;
    }
    // A source left running on a writable socket would keep firing with nothing to send.
    if (pendingWriteByteCount() != 0) return;
    if (auto source = state_->takeWriteSourceToSuspend()) source->suspend();
}

// Made on the first EAGAIN and then kept, suspended whenever the queue drains.
void SocketpairIPCChannel::armWriteSource() {
    if (closed_) return;
    bool missing = false;
    // No source and `missing` still false means that it is already running or that a close came
    // first; either way nothing is left to do.
    if (auto source = state_->takeWriteSourceToResume(missing)) {
        source->resume();
    } else if (missing) {
        const int fd = state_->currentFD();
        if (fd >= 0) watch(Readiness::writable, fd);
    }
}

void SocketpairIPCChannel::handleReadable() {
    if (closed_) return;
    const int fd = state_->currentFD();
    if (fd < 0) return;
    readChunk_.resize(kReadChunkBytes);
    for (;;) {
        if (closed_) return;
        // Never more than the ceiling leaves: the end of a nearly maximal frame and the start of
        // the next one may arrive together, and together they must not count as an overflow.
        const size_t room = maxReadBufferBytes - readBuffer_.size();
        // No read exceeds the room left, so the subtraction cannot wrap. The parsing below leaves
        // less than one whole frame, at most maxFrameBytes + 3 bytes.
        if (room == 0) {
            emitDiagnostic("SocketpairIPCChannel readBuffer exceeded " + std::to_string(maxReadBufferBytes) +
                           " B ceiling; disconnecting peer");
            disconnect();
            return;
        }
        const ssize_t n = ::read(fd, readChunk_.data(), std::min(room, readChunk_.size()));
        // The peer has ended the stream; a frame received only in part is dropped with the buffer.
        if (n == 0) {
            disconnect();
            return;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (!wouldBlock(errno)) disconnect();
            return;
        }
        readBuffer_.append(readChunk_.data(), size_t(n));

        const size_t s = readBuffer_.size();
        size_t p = 0;
        size_t unfinishedFrameBytes = 0;
        // One read may hold several frames or a piece of one. Given a 3-byte payload with its
        // header and 3 bytes of the next header, p stops at 7 and those last 3 bytes wait for the
        // next read.
        while (s - p >= 4) {
            const uint32_t length = readBigEndian32(readBuffer_.data() + p);
            // Checked before waiting for the payload: after a bad length the start of the next
            // frame is unknown, and an oversized frame would never fit the buffer.
            if (length == 0 || length > maxFrameBytes) {
                emitDiagnostic("SocketpairIPCChannel rejected oversized/empty frame header (len=" +
                               std::to_string(length) + " B); disconnecting peer");
                disconnect();
                return;
            }
            if (s - p - 4 < length) {
                unfinishedFrameBytes = 4 + length;
                break;
            }
            // Copied out because the callback may close the channel, which releases the read
            // buffer.
            std::string payload(readBuffer_.data() + p + 4, length);
            p += 4 + length;
            if (onDataFrame) onDataFrame(std::move(payload));
            // After a close the buffer is empty, and `s` and `p` no longer describe it.
            if (closed_) return;
        }
        if (p == s)
            emptyBuffer(readBuffer_);
        else if (p > 0)
            readBuffer_.erase(0, p);
        // Room for the whole frame at once: growing step by step would copy a large one many times.
        if (readBuffer_.capacity() < unfinishedFrameBytes) readBuffer_.reserve(unfinishedFrameBytes);
    }
}

void SocketpairIPCChannel::close() {
    if (closed_) return;
    // Set before anything is released, so the loops that called out to a callback stop at their
    // next check.
    closed_ = true;
    state_->requestClose();
    std::string().swap(readBuffer_);
    std::string().swap(activeWriteFrame_);
    activeWriteOffset_ = 0;
    pendingWriteFrames_ = {};
    pendingWriteHead_ = 0;
    pendingWriteBytes_ = 0;
}

void SocketpairIPCChannel::disconnect() {
    if (closed_) return;
    // Copied so that the callback may replace or clear onDisconnect while it runs. Closing first
    // means it finds the channel closed, and a nested disconnect() returns at once.
    auto callback = onDisconnect;
    close();
    if (callback) callback();
}

void SocketpairIPCChannel::emitDiagnostic(std::string line) {
    // Callers report before they disconnect, so the owner gets the reason ahead of onDisconnect.
    // If this callback closes the channel, the disconnect() that follows does nothing.
    if (onEncodeError)
        onEncodeError(std::move(line));
    else
        logMsg(line);
}

} // namespace tavrix
