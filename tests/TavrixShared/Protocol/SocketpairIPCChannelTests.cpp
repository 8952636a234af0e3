/*
 * Drives one channel over a real socket pair and checks framing, queueing and shutdown from the
 * far end. The channel's handlers run when the fixture's ManualDispatch is pumped, so a test
 * decides between which steps the channel may read, go on writing or finish closing. feed pushes
 * raw bytes in, and frames come back through onDataFrame; sendFrame or send pushes messages out,
 * and receive cuts the raw stream into payloads. Error lines and disconnects are collected in
 * members that the tests compare. Tests that need a waiting queue first block the socket with a
 * large frame.
 */
#include "TavrixShared/Protocol/SocketpairIPCChannel.hpp"

#include "ProtocolSamples.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <limits>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace tavrix;
using Channel = SocketpairIPCChannel;

namespace {

constexpr size_t kMaxFrame = Channel::maxFrameBytes;

// Four bytes, most significant first, so 258 becomes 0, 0, 1, 2. The length does not count the
// header itself.
std::string header(uint32_t length) {
    return {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
}
std::string frame(const std::string& payload) {
    return header(uint32_t(payload.size())) + payload;
}

// Varied bytes, so a shifted or truncated copy never compares equal.
std::string pattern(size_t size, unsigned seed = 0) {
    // 251 is prime, so the pattern repeats out of step with buffer sizes that are powers of two.
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char((i * 31 + seed) % 251);
    return s;
}

bool isOpenFD(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// The channel on one end of a real socket pair whose send buffer is small, so writes stall
// after a few kilobytes; the test holds the other end raw and reads or writes it by hand.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fds = Channel::makeSocketPair();
        ASSERT_TRUE(fds.ok());
        channelFD = (*fds)[0];
        peer = (*fds)[1];
        const int sendBuffer = 4096;
        ASSERT_EQ(setsockopt(channelFD, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer), 0);
        // The test and the channel share one thread, so a blocking read or write on this end would
        // wait for a channel that cannot run.
        ASSERT_EQ(fcntl(peer, F_SETFL, fcntl(peer, F_GETFL) | O_NONBLOCK), 0);
        channel = Channel::make(channelFD);
        channel->onDataFrame = [this](std::string payload) { frames.push_back(std::move(payload)); };
        channel->onDisconnect = [this] {
            ++disconnects;
            // The channel already counts as closed when the callback runs, so a handler cannot
            // send on it any more.
            EXPECT_FALSE(channel->isOpen());
        };
        channel->onEncodeError = [this](std::string line) { lines.push_back(std::move(line)); };
    }
    // The order matters: releasing the channel only cancels its sources, and the descriptor is
    // closed by the handlers that runUntilIdle then runs. Some tests call this and SetUp again by
    // hand to get a fresh channel within a loop.
    void TearDown() override {
        channel.reset();
        manual.runUntilIdle();
        if (peer >= 0) ::close(peer);
    }

    void pump() {
        while (manual.runUntilIdle() > 0) {
        }
    }

    // Writes `bytes` into the peer end, letting the channel read whenever the socket is full.
    void feed(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // A write may take just part of the bytes. EAGAIN means that the socket is full, which
            // the pump below relieves by letting the channel read.
            const ssize_t n = ::write(peer, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += size_t(n);
            else
                ASSERT_TRUE(n < 0 && errno == EAGAIN) << "peer write failed";
            pump();
        }
    }

    // Reads everything the channel writes until it has nothing left to send, cut into frames.
    std::vector<std::string> receive() {
        std::string stream;
        char buffer[65536];
        for (;;) {
            pump();
            const ssize_t n = ::read(peer, buffer, sizeof buffer);
            if (n > 0) {
                stream.append(buffer, size_t(n));
                continue;
            }
            // An empty socket is not yet the end: bytes may still wait in the channel's queue, and
            // the reading above has made room for them. A closed channel sends no more, so the
            // loop ends there too.
            if (channel->pendingWriteByteCount() == 0 || !channel->isOpen()) break;
        }
        std::vector<std::string> out;
        size_t p = 0;
        while (stream.size() - p >= 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(stream.data() + p);
            const size_t length = size_t(b[0]) << 24 | size_t(b[1]) << 16 | size_t(b[2]) << 8 | b[3];
            EXPECT_LE(p + 4 + length, stream.size()) << "truncated frame";
            out.push_back(stream.substr(p + 4, length));
            p += 4 + length;
        }
        EXPECT_EQ(p, stream.size()) << "bytes after the last frame";
        return out;
    }

    // An unfinished frame in the socket, so everything sent next has to wait.
    void stall() {
        // 256 KiB is far more than the socket takes at once. The part-sent frame still counts as
        // one pending frame, and it arrives first in receive, so tests that stall find their own
        // messages from index 1 on.
        channel->sendFrame(pattern(256 * 1024, 7));
        ASSERT_EQ(channel->pendingWriteFrameCount(), 1u);
        ASSERT_GT(channel->pendingWriteByteCount(), 0u);
    }

    dispatch::ManualDispatch manual;
    int channelFD = -1;
    int peer = -1;
    std::shared_ptr<Channel> channel;
    std::vector<std::string> frames;
    std::vector<std::string> lines;
    int disconnects = 0;
};

TEST_F(ChannelTest, PayloadSizesFromOneByteToTheFrameLimitPassAndOthersAreRefusedWithTheChannelOpen) {
    struct Case {
        size_t size;
        bool sent;
    };
    for (const Case c : {Case{1, true}, Case{kMaxFrame, true}, Case{kMaxFrame + 1, false}, Case{0, false}}) {
        SCOPED_TRACE(c.size);
        lines.clear();
        const std::string payload = pattern(c.size, unsigned(c.size));
        channel->sendFrame(payload);
        const auto received = receive();
        if (c.sent) {
            ASSERT_EQ(received.size(), 1u);
            // Compared with == inside EXPECT_TRUE, so a failure does not print a payload of the
            // largest size.
            EXPECT_TRUE(received[0] == payload);
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_TRUE(received.empty());
            EXPECT_EQ(lines, std::vector<std::string>{"SocketpairIPCChannel rejected invalid frame size (" +
                                                      std::to_string(c.size) + " B)"});
        }
        EXPECT_TRUE(channel->isOpen());
    }
    EXPECT_EQ(disconnects, 0);
}

TEST_F(ChannelTest, FramesSplitAtEveryByteAreReassembledInOrder) {
    const std::vector<std::string> payloads{R"({"ready":{}})", R"({"requestIdleShutdown":{"generation":3}})"};
    const std::string stream = frame(payloads[0]) + frame(payloads[1]);
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        frames.clear();
        feed(stream.substr(0, cut));
        // The first frame is 4 + 12 = 16 bytes long. Cuts 1 to 3 split its header, cut 15 leaves
        // its payload one byte short, and from cut 16 on it is delivered before the rest arrives.
        const size_t completeBefore = cut >= frame(payloads[0]).size() ? 1 : 0;
        EXPECT_EQ(frames.size(), completeBefore);
        feed(stream.substr(cut));
        EXPECT_EQ(frames, payloads);
    }
    EXPECT_TRUE(channel->isOpen());
}

TEST_F(ChannelTest, AHeaderOutsideTheFrameRangeDisconnectsAfterTheFramesBeforeIt) {
    for (const uint32_t length : {uint32_t(0), uint32_t(kMaxFrame + 1)}) {
        SCOPED_TRACE(length);
        TearDown();
        frames.clear();
        lines.clear();
        disconnects = 0;
        SetUp();
        // The length is judged from the header alone: just four bytes follow it, far fewer than
        // the second length announces, and the channel does not wait for more.
        feed(frame("first") + header(length) + "rest");
        EXPECT_EQ(frames, std::vector<std::string>{"first"});
        EXPECT_EQ(lines, std::vector<std::string>{
                             "SocketpairIPCChannel rejected oversized/empty frame header (len=" +
                             std::to_string(length) + " B); disconnecting peer"});
        EXPECT_EQ(disconnects, 1);
        EXPECT_FALSE(channel->isOpen());
    }
}

// The end of a nearly maximal frame and the start of the next arrive in one read; together they
// exceed the read ceiling, though each frame on its own is valid.
TEST_F(ChannelTest, ALargestFrameFollowedAtOnceByAnotherIsDeliveredNotDisconnected) {
    const std::string big = pattern(kMaxFrame, 3);
    const std::string stream = frame(big) + frame("next");
    const size_t tail = 10;
    feed(stream.substr(0, frame(big).size() - tail));
    EXPECT_TRUE(frames.empty());
    feed(stream.substr(frame(big).size() - tail));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0] == big);
    EXPECT_EQ(frames[1], "next");
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(channel->isOpen());
}

TEST_F(ChannelTest, AFrameHandlerThatClosesStopsDeliveryAtOnce) {
    channel->onDataFrame = [this](std::string payload) {
        frames.push_back(std::move(payload));
        channel->close();
    };
    // The three frames go out in one write, so b and c are waiting behind a when its handler
    // closes the channel. Closing from the channel's own side reports no disconnect.
    feed(frame("a") + frame("b") + frame("c"));
    EXPECT_EQ(frames, std::vector<std::string>{"a"});
    EXPECT_EQ(disconnects, 0);
}

// A replacement takes over the waiting frame's place, so neither the length nor the order of the
// queue changes. A frame whose first bytes are out cannot be swapped, since its header has already
// announced its length and the peer would take the new bytes as the rest of it; the new frame
// joins the end instead.
TEST_F(ChannelTest, AKeyedFrameReplacesTheWaitingOneInItsPlaceButNeverTheOneBeingWritten) {
    const std::string filler = pattern(256 * 1024, 7);
    struct Send {
        std::string payload;
        std::optional<std::string> key;
    };
    struct Case {
        const char* name;
        std::vector<Send> sends;
        std::vector<std::string> received;
    };
    const std::vector<Case> cases{
        {"first snapshot still waiting",
         {{filler, {}}, {"snapshot 1", "snapshot"}, {"showEQ", {}}, {"snapshot 2", "snapshot"}},
         {filler, "snapshot 2", "showEQ"}},
        {"first snapshot being written",
         {{filler, "snapshot"}, {"showEQ", {}}, {"snapshot 2", "snapshot"}},
         {filler, "showEQ", "snapshot 2"}},
        {"keys coalesce apart",
         {{filler, {}},
          {"peaks 1", "routePeaks"},
          {"snapshot 1", "snapshot"},
          {"peaks 2", "routePeaks"},
          {"snapshot 2", "snapshot"}},
         {filler, "peaks 2", "snapshot 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& s : c.sends)
            channel->sendFrame(s.payload, s.key);
        EXPECT_EQ(channel->pendingWriteFrameCount(), c.received.size());
        const auto received = receive();
        EXPECT_TRUE(received == c.received) << "received " << received.size() << " frames";
        EXPECT_EQ(channel->pendingWriteByteCount(), 0u);
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(channel->isOpen());
}

// Six messages go in behind the stalled frame and four come out: snapshot2 and peaks2 take the
// places of their predecessors, and so arrive before showEQ although they were sent after it.
TEST_F(ChannelTest, TheCoreCoalescesSnapshotsAndRoutePeaksAndDeliversEveryOtherMessageInOrder) {
    using M = CoreToUIMessage;
    auto snapshot = [](uint64_t acked) {
        auto s = samples::fullSnapshot();
        s.ackedClientSeq = acked;
        return M{M::Snapshot{std::move(s)}};
    };
    const M snapshot1 = snapshot(1), snapshot2 = snapshot(2);
    const M peaks1{M::RoutePeaks{{{"app.one", 0.25f}}}};
    const M peaks2{M::RoutePeaks{{{"app.two", 0.5f}}}};
    const M showEQ{M::ShowEQ{true}};
    const M shutdown{M::Shutdown{}};

    stall();
    for (const M& m : {snapshot1, peaks1, showEQ, snapshot2, peaks2, shutdown})
        channel->send(m);
    const auto received = receive();
    ASSERT_EQ(received.size(), 5u);
    std::vector<M> messages;
    for (size_t i = 1; i < received.size(); ++i) {
        auto m = json::parse<M>(received[i]);
        ASSERT_TRUE(m.ok()) << received[i];
        messages.push_back(*m);
    }
    EXPECT_TRUE(messages == (std::vector<M>{snapshot2, peaks2, showEQ, shutdown}));
}

// Both equal requests must arrive, at 1 and 3, so the checks at 2 and 4 also fix the order.
TEST_F(ChannelTest, TheUIsMessagesAreNeverCoalesced) {
    using M = UIToCoreMessage;
    const std::vector<M> sent{M{M::RequestRoutePeaks{}}, M{M::Ready{}}, M{M::RequestRoutePeaks{}},
                              M{M::RequestIdleShutdown{3}}};
    stall();
    for (const M& m : sent)
        channel->send(m);
    const auto received = receive();
    ASSERT_EQ(received.size(), sent.size() + 1);
    EXPECT_EQ(received[2], R"({"ready":{}})");
    EXPECT_EQ(received[4], R"({"requestIdleShutdown":{"generation":3}})");
}

// JSON has no NaN, and its text has to be valid UTF-8: 0xff occurs nowhere in UTF-8, and 0xc3
// opens a two-byte sequence that the string does not finish. Such a message costs one log line and
// leaves the queue and the channel as they were.
TEST_F(ChannelTest, AnUnencodableMessageIsLoggedWithItsTypeAndNothingIsSent) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string typeName;
        std::function<void(Channel&)> send;
    };
    const std::vector<Case> cases{
        {"CoreToUIMessage",
         [](Channel& c) {
             CoreToUIMessage::ShowHUDVolume volume;
             volume.level = float(nan);
             c.send(CoreToUIMessage{volume});
         }},
        {"UIToCoreMessage",
         [](Channel& c) {
             c.send(UIToCoreMessage{UIToCoreMessage::Command{7, UICommand{UICommand::AddBand{nan, 0}}}});
         }},
        {"CoreToUIMessage",
         [](Channel& c) {
             CoreToUIMessage::ShowHUDMessage hud;
             hud.message = "Muted \xff";
             c.send(CoreToUIMessage{hud});
         }},
        {"UIToCoreMessage",
         [](Channel& c) {
             UICommand::ToggleAppMute mute;
             mute.appKey = "com.example.\xc3";
             c.send(UIToCoreMessage{UIToCoreMessage::Command{8, UICommand{mute}}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        lines.clear();
        c.send(*channel);
        ASSERT_EQ(lines.size(), 1u);
        const std::string prefix = "SocketpairIPCChannel encode failed for " + c.typeName + ": ";
        EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix);
        EXPECT_GT(lines[0].size(), prefix.size());
        EXPECT_EQ(channel->pendingWriteFrameCount(), 0u);
        EXPECT_TRUE(receive().empty());
        EXPECT_TRUE(channel->isOpen());
    }
}

// The frame being written is not held against the limit: 255 plain frames and one keyed make 256
// waiting, and with the stalled one 257 pending. The next unkeyed frame would be the 257th to
// wait, and it ends the connection.
TEST_F(ChannelTest, TwoHundredFiftySixWaitingFramesThenAnUnkeyedSendDisconnects) {
    stall();
    for (size_t i = 0; i + 1 < Channel::maxWriteQueueFrames; ++i)
        channel->sendFrame("x");
    channel->sendFrame("snapshot 1", "snapshot");
    EXPECT_EQ(channel->pendingWriteFrameCount(), Channel::maxWriteQueueFrames + 1);
    channel->sendFrame("snapshot 2", "snapshot"); // a replacement adds no frame
    EXPECT_TRUE(channel->isOpen());
    EXPECT_TRUE(lines.empty());

    // The reported bytes include the refused frame, 4 + 1 = 5 here, while the reported frames
    // count those already waiting.
    const size_t total = channel->pendingWriteByteCount() + frame("y").size();
    channel->sendFrame("y");
    EXPECT_EQ(lines,
              std::vector<std::string>{"SocketpairIPCChannel write queue ceiling exceeded (bytes=" +
                                       std::to_string(total) + ", frames=256); disconnecting stalled peer"});
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(channel->isOpen());
    EXPECT_EQ(channel->pendingWriteByteCount(), 0u);
    channel->sendFrame("late");
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(disconnects, 1);
}

// The queue holds few frames here, so the byte ceiling alone decides. In units of kMaxFrame, 1 +
// 1/2 + 1/4 = 1.75 still fits. A new full frame makes 2.75; the keyed one replaces the half and
// makes 2.25. Both are too much, even less the bytes the socket has already taken.
TEST_F(ChannelTest, QueuedBytesPastFourMebibytesDisconnect) {
    struct Case {
        const char* name;
        std::optional<std::string> lastKey;
        std::string line;
    };
    const std::vector<Case> cases{
        {"new frame", {}, "SocketpairIPCChannel write queue ceiling exceeded (bytes="},
        {"keyed replacement", "snapshot",
         "SocketpairIPCChannel write queue exceeded 4194304 B ceiling; disconnecting stalled peer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        lines.clear();
        disconnects = 0;
        SetUp();
        channel->sendFrame(pattern(kMaxFrame));
        channel->sendFrame(pattern(kMaxFrame / 2), "snapshot");
        channel->sendFrame(pattern(kMaxFrame / 4));
        ASSERT_TRUE(channel->isOpen());
        ASSERT_LE(channel->pendingWriteByteCount(), Channel::maxWriteQueueBytes);
        channel->sendFrame(pattern(kMaxFrame), c.lastKey);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, c.line.size()), c.line);
        EXPECT_EQ(disconnects, 1);
        EXPECT_FALSE(channel->isOpen());
    }
}

TEST_F(ChannelTest, OwnCloseIsSilentAndClosesTheDescriptorOnceBothSourcesAreGone) {
    stall();   // the write source now exists
    receive(); // and is suspended again once the queue drained
    channel->close();
    channel->close();
    EXPECT_FALSE(channel->isOpen());
    // close only cancels the sources. The descriptor stays open until their handlers have run,
    // since its number could otherwise be reused while a source still watches it.
    EXPECT_TRUE(isOpenFD(channelFD)) << "closed before the cancel handlers ran";
    pump();
    EXPECT_FALSE(isOpenFD(channelFD));
    char byte;
    EXPECT_EQ(::read(peer, &byte, 1), 0) << "the peer sees the end of the stream";
    channel->sendFrame("late");
    // Sending on a closed channel is ignored without a report, so even a message that cannot be
    // encoded gives no line.
    CoreToUIMessage::ShowHUDVolume unencodable;
    unencodable.level = std::numeric_limits<float>::quiet_NaN();
    channel->send(CoreToUIMessage{unencodable});
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ChannelTest, ThePeerClosingDisconnectsOnce) {
    ::close(peer);
    // Keeps TearDown from closing the number again, which may by then belong to another
    // descriptor.
    peer = -1;
    pump();
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(channel->isOpen());
    EXPECT_FALSE(isOpenFD(channelFD));
    channel->close();
    EXPECT_EQ(disconnects, 1);
}

// Dropping the last reference without close must still cancel the sources and close the
// descriptor, or the peer would wait for an end of stream that does not come.
TEST_F(ChannelTest, ReleasingTheChannelClosesTheDescriptorWithoutCallingBack) {
    channel.reset();
    pump();
    EXPECT_FALSE(isOpenFD(channelFD));
    char byte;
    EXPECT_EQ(::read(peer, &byte, 1), 0);
    EXPECT_EQ(disconnects, 0);
}

TEST_F(ChannelTest, WithoutAnErrorHookTheLinesGoToTheSharedLog) {
    std::string folder = (std::filesystem::temp_directory_path() / "tavrix-channel-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    // Moves the home folder for this scope, so the shared log is written under the temporary one.
    const ScopedHomeDirectory home(folder);
    channel->onEncodeError = nullptr;
    channel->sendFrame("");
    CoreToUIMessage::ShowHUDVolume volume;
    volume.level = std::numeric_limits<float>::infinity();
    channel->send(CoreToUIMessage{volume});
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(channel->isOpen());

    std::ifstream file(SafeFileLogger::shared().logURL());
    std::stringstream log;
    log << file.rdbuf();
    EXPECT_NE(log.str().find("SocketpairIPCChannel rejected invalid frame size (0 B)"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("SocketpairIPCChannel encode failed for CoreToUIMessage: "), std::string::npos);
    std::filesystem::remove_all(folder);
}

// The same empty payload that gives an error line on an open channel passes without one here, and
// no disconnect is reported.
TEST(SocketpairIPCChannel, ANegativeDescriptorGivesAClosedChannelThatIgnoresSends) {
    dispatch::ManualDispatch manual;
    auto channel = Channel::make(-1);
    int calls = 0;
    channel->onEncodeError = [&](std::string) { ++calls; };
    channel->onDisconnect = [&] { ++calls; };
    channel->sendFrame("");
    channel->sendFrame("x");
    EXPECT_FALSE(channel->isOpen());
    EXPECT_EQ(channel->pendingWriteFrameCount(), 0u);
    EXPECT_EQ(calls, 0);
}

TEST(SocketpairIPCChannel, EveryEndIsCloseOnExecAndAWrappedOneNonBlocking) {
    dispatch::ManualDispatch manual;
    auto pair = Channel::makeSocketPair();
    ASSERT_TRUE(pair.ok());
    for (const int fd : *pair)
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ::close((*pair)[1]);

    // Made without SOCK_CLOEXEC or SOCK_NONBLOCK, so the flags seen below can only come from make.
    int inherited[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, inherited), 0);
    auto channel = Channel::make(inherited[0]);
    EXPECT_TRUE(fcntl(inherited[0], F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(inherited[0], F_GETFL) & O_NONBLOCK);
    // The channel owns the end it wraps and closes it during runUntilIdle; the test closes the
    // ends that no channel took.
    channel->close();
    manual.runUntilIdle();
    ::close(inherited[1]);
    ::close((*pair)[0]);
}

} // namespace
