/*
 * Plays one end of a socket pair over a real channel. An arriving frame is parsed and goes either
 * to the received list and then the callback, or to the undecodable list. Arrivals are handled
 * when the main queue runs, which waitUntil and close see to themselves, preferring a current
 * manual queue.
 */
#include "UITestSupport/FakeCorePeer.hpp"

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tavrix::test {

FakeCorePeer::FakeCorePeer() {
    auto pair = SocketpairIPCChannel::makeSocketPair();
    if (!pair.ok()) {
        std::fprintf(stderr, "FakeCorePeer: socketpair failed (errno %d)\n", pair.error());
        std::abort();
    }
    peerFD_ = (*pair)[0];
    uiFD_ = (*pair)[1];
    channel_ = SocketpairIPCChannel::make(peerFD_);
    channel_->onDataFrame = [this](std::string payload) {
        auto message = json::parse<UIToCoreMessage>(payload);
        if (!message.ok()) {
            undecodable_.push_back(std::move(payload));
            return;
        }
        // Recorded first, so the callback already finds the message in received(); its argument
        // refers into that vector and ends with clearReceived().
        received_.push_back(*message);
        if (onMessage) onMessage(received_.back());
    };
    channel_->onDisconnect = [this] { peerDisconnected_ = true; };
}

FakeCorePeer::~FakeCorePeer() {
    channel_->close();
    // Closes only an end that was not taken: takeUIEnd leaves -1 here.
    if (uiFD_ >= 0) ::close(uiFD_);
}

int FakeCorePeer::takeUIEnd() {
    const int fd = uiFD_;
    uiFD_ = -1;
    return fd;
}

void FakeCorePeer::send(const CoreToUIMessage& message) { channel_->send(message); }

void FakeCorePeer::sendRaw(std::string_view payload) { channel_->sendFrame(payload); }

void FakeCorePeer::close() {
    channel_->close();
    // The descriptor closes once the channel's sources are cancelled, which takes a queue turn.
    if (auto* manual = dispatch::ManualDispatch::current())
        manual->runUntilIdle();
    else
        dispatch::MainQueue::runUntilIdle();
}

bool FakeCorePeer::waitUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        if (auto* manual = dispatch::ManualDispatch::current())
            manual->runUntilIdle();
        else
            dispatch::MainQueue::runUntilIdle();
        // Checked before the deadline, so even a timeout of 0 gets one run of the queue.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Reads nothing, only sleeps until bytes arrive or 10 ms pass, so the queue and the
        // deadline get another look.
        pollfd p{peerFD_, POLLIN, 0};
        ::poll(&p, 1, 10);
    }
}

} // namespace tavrix::test
