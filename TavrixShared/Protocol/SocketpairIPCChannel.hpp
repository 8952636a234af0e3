#pragma once
// One end of the connected stream socket pair between the core and the UI program. Moves opaque
// payloads as frames: a 4-byte big-endian length (1 to maxFrameBytes), then the payload. The
// write queue coalesces keyed frames: a newer frame replaces a waiting one of the same key in its
// place, never the one being written. Past the queue ceilings the peer counts as stalled and the
// channel disconnects instead of buffering more.
//
// Main thread only: the sources deliver on the main queue, owners call it there, and the
// callbacks run there, synchronously inside the channel's own operations. A callback may send or
// close; the channel stops at once when it is closed under it.
//
// The descriptor is closed exactly once, after both dispatch sources are cancelled, even when
// the channel object is gone by then.

#include "TavrixShared/Support/Json.hpp"
#include "Platform/Result.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

struct CoreToUIMessage;

class SocketpairIPCChannel : public std::enable_shared_from_this<SocketpairIPCChannel> {
    struct Passkey {};

public:
    static constexpr size_t maxFrameBytes = 2'097'152;
    /// One largest frame with its header.
    static constexpr size_t maxReadBufferBytes = maxFrameBytes + 4;
    /// Headers included; the frame being written counts with its unwritten rest.
    static constexpr size_t maxWriteQueueBytes = 4'194'304;
    /// Frames waiting behind the one being written.
    static constexpr size_t maxWriteQueueFrames = 256;

    /// A connected stream socket pair, both ends close-on-exec. The error is the errno.
    static Result<std::array<int, 2>, int> makeSocketPair();

    /// Takes ownership of `fd`, a connected stream socket end (made non-blocking and
    /// close-on-exec here). A negative descriptor gives a closed channel.
    static std::shared_ptr<SocketpairIPCChannel> make(int fd);
    SocketpairIPCChannel(Passkey, int fd);
    /// Cancels the sources (the descriptor closes once they are gone); calls nothing.
    ~SocketpairIPCChannel();
    SocketpairIPCChannel(const SocketpairIPCChannel&) = delete;
    SocketpairIPCChannel& operator=(const SocketpairIPCChannel&) = delete;

    /// Queues one frame and starts writing. An empty or oversized payload is logged and
    /// dropped (the channel stays open); a closed channel ignores the call.
    void sendFrame(std::string_view payload, std::optional<std::string_view> coalesceKey = std::nullopt);

    /// Encodes `value` as compact JSON and sends it; an unencodable value (NaN, infinity, text
    /// that is not UTF-8) is logged and dropped, and nothing is raised. A closed channel
    /// encodes nothing.
    template <class T> void send(const T& value, std::optional<std::string_view> coalesceKey = std::nullopt) {
        if (!isOpen()) return;
        auto text = json::encode(value);
        if (!text.ok()) {
            emitDiagnostic("SocketpairIPCChannel encode failed for " + std::string(T::typeName) + ": " +
                           text.error().description());
            return;
        }
        sendFrame(*text, coalesceKey);
    }
    /// Snapshots and route peaks go under their coalescing keys, every other message unkeyed.
    void send(const CoreToUIMessage& message);

    /// Drops every queued and received byte and calls no callback; idempotent.
    void close();

    bool isOpen() const;
    size_t pendingWriteByteCount() const;
    size_t pendingWriteFrameCount() const;

    /// Once per received frame, with its payload.
    std::function<void(std::string payload)> onDataFrame;
    /// Once, when the channel closes itself (end of stream, socket error, protocol violation,
    /// stalled peer); never for close().
    std::function<void()> onDisconnect;
    /// Every diagnostic line of the channel, not only encoding failures; while it is unset
    /// the lines go to the shared log.
    std::function<void(std::string line)> onEncodeError;

private:
    class FDCleanupState;
    struct QueuedWriteFrame {
        std::string data; // header included
        std::optional<std::string> coalesceKey;
    };

    enum class Readiness { readable, writable };

    /// Makes, counts and resumes a source on the main queue; false when it cannot be made or a
    /// close came first.
    bool watch(Readiness readiness, int fd);
    void armWriteSource();
    void flushWrites();
    void handleReadable();
    void disconnect();
    void emitDiagnostic(std::string line);
    bool isActiveFrameUnfinished() const { return activeWriteOffset_ < activeWriteFrame_.size(); }
    size_t waitingFrameCount() const { return pendingWriteFrames_.size() - pendingWriteHead_; }

    std::shared_ptr<FDCleanupState> state_;
    std::string readBuffer_;
    std::vector<char> readChunk_;
    std::string activeWriteFrame_;
    size_t activeWriteOffset_ = 0;
    std::vector<QueuedWriteFrame> pendingWriteFrames_;
    size_t pendingWriteHead_ = 0;
    size_t pendingWriteBytes_ = 0;
    bool closed_ = false;
};

} // namespace tavrix
