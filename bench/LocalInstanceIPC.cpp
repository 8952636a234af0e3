#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Tavrix/Shell/LocalInstanceIPCClient.hpp"
#include "Tavrix/Shell/LocalInstanceIPCServer.hpp"
#include "Tavrix/Shell/URLCommandIntake.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace tavrix;

namespace {

// A second launch's whole exchange with a running server: socket, connect, the peer check on
// both sides, a 2,048-byte URL frame, the server's read and reply, and the handler queued on a
// main loop of its own thread. Real queues and the system clock.
void BM_URLRequestRoundTrip(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "tavrix-bench-ipc-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path home = pattern;
    const fs::path socketPath = AppIdentity::localIPCSocketURL(home);

    std::atomic<int64_t> handled{0};
    dispatch::MainLoop* loop = nullptr;
    std::atomic<bool> loopReady{false};
    std::thread mainThread([&] {
        dispatch::MainLoop mainLoop;
        loop = &mainLoop;
        loopReady = true;
        mainLoop.run();
    });
    while (!loopReady)
        std::this_thread::yield();

    {
        LocalInstanceIPCServer server([] {}, [&](const std::string&) { ++handled; }, [](std::string_view) {});
        server.start(socketPath);
        const std::string url = "tavrix://preset?name=" + std::string(2048 - 21, 'a');
        for (auto _ : state) {
            if (!sendLocalIPCURL(url, socketPath)) {
                state.SkipWithError("the server refused");
                break;
            }
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(url.size()));
        server.stop();
    }
    loop->stop();
    mainThread.join();
    state.counters["handled"] = double(handled.load());
    std::error_code ignored;
    fs::remove_all(home, ignored);
}
BENCHMARK(BM_URLRequestRoundTrip)->UseRealTime();

class NoCore final : public URLCommandActions {
public:
    bool allowExternalURLAutomation() const override { return true; }
    AppLanguage language() const override { return AppLanguage::en; }
    bool isOn() const override { return true; }
    bool isBypassed() const override { return false; }
    bool loudnessEnabled() const override { return false; }
    bool isMicLocked() const override { return false; }
    MicLockStatus micLockStatus() const override { return {}; }
    std::optional<NamedPreset> selectPresetNamed(std::string_view) override { return std::nullopt; }
    void setEnabled(bool) override {}
    void setBypass(bool) override {}
    void toggleLoudness() override {}
    LoginItemStatus refreshLoginItemStatus(bool) override { return LoginItemStatus::disabled; }
    bool micLockManagerIsLocked() const override { return false; }
    MicLockStatus micLockManagerSetLocked(bool) override { return {}; }
    void showMixer(bool) override {}
    void showEQ(bool) override {}
    void handleHotKeyAction(HotKeyAction) override {}
    void sendOpen(CoreToUIMessage) override {}
};

// The gate per URL: the rate limiter, the log cleaning of the URL, the policy's parse and
// decision, the handling line and the command (a preset query that matches nothing). The clock
// moves 0.3 s per URL so every one is admitted.
void BM_URLGate(benchmark::State& state) {
    dispatch::FakeClock clock;
    dispatch::ScopedClock scope(clock);
    NoCore core;
    size_t logged = 0;
    URLCommandIntake intake(core, [&](std::string_view line) { logged += line.size(); });
    const std::string url = "tavrix://preset?name=Late%20Night%20" + std::string(size_t(state.range(0)), 'x');
    for (auto _ : state) {
        clock.advanceBy(0.3);
        intake.handleIPCURL(url);
    }
    benchmark::DoNotOptimize(logged);
}
BENCHMARK(BM_URLGate)->Arg(16)->Arg(2000);

} // namespace
