/*
 * Times three costs of running the UI as a separate program: starting it, checking its signed
 * executable, and sending it a state snapshot. Each benchmark builds its own temporary signed
 * bundle. The start and the send also create a supervisor over that bundle and pump a manual
 * dispatch queue by hand, so queued work runs at a chosen point, inside or outside the timed
 * region. In both, the queue and the bundle are declared before the supervisor and so outlive it.
 */
#include "Tavrix/Shell/UIHelperSupervisor.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Security/CodeSignature.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TestSupport/TestPaths.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// A temporary core bundle whose UI executable is the fake UI program, signed in place; the
// fake's script comes from the environment, as in the tests.
struct TemporaryBundle {
    fs::path root;
    fs::path bundle;
    fs::path helper;
    // Stays false when the constructor returns early, so callers test it before using the paths.
    bool ok = false;

    explicit TemporaryBundle(const std::string& script) {
        std::string pattern = (fs::temp_directory_path() / "tavrix-ui-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a mutable buffer; on failure
        // root stays empty.
        if (!::mkdtemp(pattern.data())) return;
        root = pattern;
        bundle = root / "Tavrix.app";
        helper = UIHelperVerification::executablePath(bundle);
        fs::create_directories(helper.parent_path());
        fs::copy_file(testpaths::fakeUIProgram, helper);
        ::setenv("TAVRIX_FAKE_UI_SCRIPT", script.c_str(), 1);
        ::unsetenv("TAVRIX_FAKE_UI_REPORT");
        // Signing comes after the copy because it works on the file in place.
        ok = bool(security::signBundleExecutable(helper, {"com.tavrix.app.ui", std::nullopt, std::nullopt}));
    }
    ~TemporaryBundle() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

std::shared_ptr<UIHelperSupervisor> quietSupervisor(const fs::path& bundle) {
    UIHelperSupervisor::Environment environment;
    environment.log = [](std::string_view) {};
    return UIHelperSupervisor::create(nullptr, bundle, environment);
}

// Alternates between running queued work and sleeping 100 microseconds, which gives the child
// process time to act. Returns false once ten seconds pass without the condition holding.
bool pumpUntil(dispatch::ManualDispatch& manual, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        manual.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// One start of the UI program once the verdict is cached: locating and the path tests, the
// socket pair, the spawn and the wiring. The child exits at once; reaping is not timed.
void BM_SpawnWithCachedVerdict(benchmark::State& state) {
    dispatch::ManualDispatch manual;
    TemporaryBundle temporary("exit 0\n");
    if (!temporary.ok) return state.SkipWithError("bundle setup failed");
    auto supervisor = quietSupervisor(temporary.bundle);
    // Drains what creation may have queued, so it doesn't count towards the first timed start.
    manual.runUntilIdle();
    for (auto _ : state) {
        supervisor->prewarm();
        state.PauseTiming();
        // Waits until the child's pid is back to 0, so the next prewarm starts a new child instead
        // of finding one running.
        if (supervisor->childPID() <= 0 || !pumpUntil(manual, [&] { return supervisor->childPID() == 0; })) {
            state.SkipWithError("the child did not start or end");
            break;
        }
        state.ResumeTiming();
    }
    supervisor->terminate();
}
BENCHMARK(BM_SpawnWithCachedVerdict)->Unit(benchmark::kMicrosecond);

// The static check of a 20 MB signed executable: path tests, manifest and the whole file's hash.
void BM_StaticVerificationOf20MB(benchmark::State& state) {
    // The script is empty because this benchmark never runs the program.
    TemporaryBundle temporary("");
    if (!temporary.ok) return state.SkipWithError("bundle setup failed");
    {
        // Replaces the copied program with 20 blocks of 1 MiB, 20,971,520 bytes in all; the inner
        // scope closes the file before it is signed.
        std::ofstream out(temporary.helper, std::ios::binary | std::ios::trunc);
        const std::string block(1 << 20, '\x5a');
        for (int i = 0; i < 20; ++i)
            out << block;
    }
    // The constructor signed the earlier contents, so the new ones need signing again.
    if (!security::signBundleExecutable(temporary.helper, {"com.tavrix.app.ui", std::nullopt, std::nullopt}))
        return state.SkipWithError("signing failed");
    const auto quiet = [](std::string_view) {};
    for (auto _ : state) {
        auto executable = UIHelperVerification::locateExecutable(temporary.bundle);
        auto verdict =
            UIHelperVerification::verifyStatically(*executable, temporary.bundle, std::nullopt, quiet);
        if (!verdict.valid) return state.SkipWithError("verification failed");
        benchmark::DoNotOptimize(verdict);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (20 << 20));
}
BENCHMARK(BM_StaticVerificationOf20MB)->Unit(benchmark::kMillisecond);

// `count` user presets of `bands` bands each, made from the built-in curves.
CoreStateSnapshot libraryOf(size_t count, size_t bands) {
    std::vector<NamedPreset> curves = NamedPreset::builtInFactoryPresets();
    // Curves without bands must go, since the band loop below takes an index modulo the source's
    // size.
    std::erase_if(curves, [](const NamedPreset& p) { return p.preset.bands.empty(); });
    CoreStateSnapshot s;
    s.isOn = true;
    for (size_t i = 0; i < count; ++i) {
        NamedPreset p = curves[i % curves.size()];
        // The large base keeps the ids equally long, user_10000000 to user_10000511 for 512
        // presets.
        p.id = "user_" + std::to_string(10000000 + i);
        p.name += " " + std::to_string(i);
        p.isBuiltIn = false;
        const std::vector<EQBand> source = p.preset.bands;
        p.preset.bands.clear();
        for (size_t k = 0; k < bands; ++k) {
            // Repeats the source as needed: six bands stretched to ten give 0 to 5, then 0 to 3.
            p.preset.bands.push_back(source[k % source.size()]);
            // Repeated bands would otherwise share an id.
            p.preset.bands.back().id = UUID::random();
        }
        s.presets.push_back(std::move(p));
    }
    // Needs a count of at least one, as front() on an empty list is undefined.
    s.activePresetID = s.presets.front().id;
    s.preset = s.presets.front().preset;
    for (int i = 0; i < 12; ++i) {
        const std::string key = "com.example.player" + std::to_string(i);
        s.mixerRules.emplace(key, AppMixerRule::defaultRule(key, "Player " + std::to_string(i)));
    }
    return s;
}

// One coalesced snapshot send to a ready UI program: the provider's copy, the encoding, the
// size check and the frame queued on the socket pair, which the child reads and drops.
void coalescedSnapshotSend(benchmark::State& state, const CoreStateSnapshot& snapshot) {
    dispatch::ManualDispatch manual;
    TemporaryBundle temporary("ready\n");
    if (!temporary.ok) return state.SkipWithError("bundle setup failed");
    auto supervisor = quietSupervisor(temporary.bundle);
    // Captures the caller's snapshot by reference, so it must outlive the supervisor; both callers
    // pass a static.
    supervisor->snapshotProvider = [&] { return snapshot; };
    manual.runUntilIdle();
    supervisor->prewarm();
    if (!pumpUntil(manual, [&] { return supervisor->isHelperReady(); }))
        return state.SkipWithError("no ready");
    for (auto _ : state) {
        supervisor->scheduleSnapshotSend();
        // Draining in each iteration keeps successive requests from merging into one send.
        manual.runUntilIdle();
    }
    // Encoded once more after the loop, so measuring the size adds nothing to the timing.
    state.counters["bytes"] =
        double(json::encode(CoreToUIMessage(CoreToUIMessage::Snapshot{snapshot}))->size());
    supervisor->terminate();
}

void BM_CoalescedSnapshotSendTypical(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count.
    static const CoreStateSnapshot snapshot = libraryOf(20, 10);
    coalescedSnapshotSend(state, snapshot);
}
BENCHMARK(BM_CoalescedSnapshotSendTypical)->Unit(benchmark::kMicrosecond);

void BM_CoalescedSnapshotSend512x10(benchmark::State& state) {
    static const CoreStateSnapshot snapshot = libraryOf(512, 10);
    coalescedSnapshotSend(state, snapshot);
}
BENCHMARK(BM_CoalescedSnapshotSend512x10)->Unit(benchmark::kMillisecond);

} // namespace
