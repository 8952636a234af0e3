#include "TavrixShared/Protocol/SocketpairIPCChannel.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"

#include <benchmark/benchmark.h>

#include <string>

using tavrix::SocketpairIPCChannel;

namespace {

// One frame from one channel to the other over a socket pair with default buffers: the send,
// the writes, the reads, the reassembly and the delivery, with the main queue driven by hand.
// Sizes: a route-peaks message, a typical snapshot, a large snapshot, the frame limit.
void BM_FrameWriteAndRead(benchmark::State& state) {
    tavrix::dispatch::ManualDispatch manual;
    auto fds = SocketpairIPCChannel::makeSocketPair();
    if (!fds.ok()) {
        state.SkipWithError("socketpair failed");
        return;
    }
    auto sender = SocketpairIPCChannel::make((*fds)[0]);
    auto receiver = SocketpairIPCChannel::make((*fds)[1]);
    size_t received = 0;
    receiver->onDataFrame = [&](std::string payload) { received += payload.size(); };
    const std::string payload(size_t(state.range(0)), 'x');

    for (auto _ : state) {
        const size_t before = received;
        sender->sendFrame(payload);
        while (received == before)
            manual.runUntilIdle();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    sender->close();
    receiver->close();
    manual.runUntilIdle();
}
BENCHMARK(BM_FrameWriteAndRead)->Arg(129)->Arg(4'400)->Arg(36'000)->Arg(2'097'152);

} // namespace
