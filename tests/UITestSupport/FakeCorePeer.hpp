#pragma once
// The core's side of the UI channel, for tests and the preview: it owns one end of a socket
// pair in a SocketpairIPCChannel, decodes every UIToCoreMessage that arrives and sends
// CoreToUIMessage frames (or raw payloads) to the UI. The other end goes to the UI side, in
// process or in a spawned TavrixUI. Main thread only, like the channel.

#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/SocketpairIPCChannel.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::test {

class FakeCorePeer {
public:
    FakeCorePeer();
    ~FakeCorePeer();
    FakeCorePeer(const FakeCorePeer&) = delete;
    FakeCorePeer& operator=(const FakeCorePeer&) = delete;

    /// The UI's end of the pair (close-on-exec); the caller owns it from then on. Once only.
    int takeUIEnd();

    void send(const CoreToUIMessage& message);
    /// Any payload, also one that is not a message.
    void sendRaw(std::string_view payload);
    /// Closes the peer's end, running the main queue until the descriptor is closed: the UI
    /// sees its peer go away.
    void close();

    const std::vector<UIToCoreMessage>& received() const { return received_; }
    /// Payloads that did not decode as a UIToCoreMessage.
    const std::vector<std::string>& undecodable() const { return undecodable_; }
    bool peerDisconnected() const { return peerDisconnected_; }
    void clearReceived() { received_.clear(); }

    /// Runs the main queue (ManualDispatch when one exists, else MainQueue::runUntilIdle) and
    /// waits for the socket until `done` holds or `timeoutSeconds` of real time passed.
    bool waitUntil(const std::function<bool()>& done, double timeoutSeconds = 10);

    /// Called with each decoded message after it was recorded.
    std::function<void(const UIToCoreMessage&)> onMessage;

private:
    std::shared_ptr<SocketpairIPCChannel> channel_;
    int peerFD_ = -1;
    int uiFD_ = -1;
    std::vector<UIToCoreMessage> received_;
    std::vector<std::string> undecodable_;
    bool peerDisconnected_ = false;
};

} // namespace tavrix::test
