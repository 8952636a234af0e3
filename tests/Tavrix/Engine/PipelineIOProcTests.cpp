/*
 * Builds a pipeline on a simulated engine, lets the hardware drive its IO callback, and checks
 * that the tapped tone reaches the speakers with no heap traffic inside the callback. A second
 * test calls `pipelineIOProc` directly with null client data.
 */
#include "EngineWorld.hpp"
#include "TestSupport/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace tavrix::test {
namespace {

TEST(PipelineIOProc, RendersTheTapsToTheOutputWithoutAllocating) {
    EngineWorld w;
    w.hw->setPlaying(502, false);
    auto handles = w.buildPipeline("com.tavrix.agg.main", {501}, w.engine->state().dsp);
    std::optional<AllocationGuard> guard;
    std::size_t calls = 0, allocations = 0;
    // The hook fires on entry and again on exit, so a fresh guard covers one callback at a time
    // and the test's own work stays uncounted. Releases count as well as allocations.
    w.hw->setIOProcCallHook([&](bool entering) {
        if (entering) {
            guard.emplace();
            return;
        }
        allocations += guard->allocations() + guard->releases();
        guard.reset();
        ++calls;
    });
    w.run(0.2);
    // The hook holds references to locals, so it is cleared before they are read.
    w.hw->setIOProcCallHook({});

    EXPECT_GT(calls, 10u);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(w.engine->state().dsp->sharedWords().atomicTotalCallbacks.load(), calls);
    EXPECT_GT(w.engine->state().dsp->sharedWords().atomicNonZeroInputCallbacks.load(), 0u)
        << "the tap's tone reached the render";
    const auto played = w.hw->capture("Speakers");
    float peak = 0;
    for (float s : played.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f) << "the tapped player is muted, so what plays came through the pipeline";
    EngineTestAccess::lifecycleQueue(*w.engine).sync([&] { destroyPipelineHandles(handles); });
}

TEST(PipelineIOProc, WithoutAProcessorItAnswersNoError) {
    float out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Four stereo frames, passed below as both input and output.
    AudioBuffer buffer{2, sizeof out, out};
    AudioBufferList list{1, &buffer};
    EXPECT_EQ(pipelineIOProc(noObject, nullptr, &list, nullptr, &list, nullptr, nullptr), status::ok);
    EXPECT_EQ(out[0], 1.0f) << "nothing is rendered";
}

} // namespace
} // namespace tavrix::test
