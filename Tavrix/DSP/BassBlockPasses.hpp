#pragma once
// The block passes of one bass processor call, in their order: analysis, band split,
// measures, detectors, the serial tail and synthesis, block after block. Each instruction-set
// build of the call (BassKernelBuilds.hpp) includes this and inlines all of it.

#include "Tavrix/DSP/BassAnalysis.hpp"
#include "Tavrix/DSP/BassDetectors.hpp"
#include "Tavrix/DSP/BassHarmonics.hpp"

#include <algorithm>

namespace tavrix::bass {

/// Every block of a call: advances the amount `a` and gives the largest wet magnitude.
inline double runBlocks(PsychoacousticBassProcessor& p, double* work, const double* dry, double* scratch,
                        int frameCount, double& a, bool amountRamps) noexcept TAVRIX_NONBLOCKING {
    constexpr int blockFrames = PsychoacousticBassProcessor::blockFrames;
    const BassBlock b = carve(scratch);
    AnalysisPipeline analysis(p, dry != nullptr ? dry : work, frameCount);
    SerialTail tail(p);
    // The output stages of a block run with the next one; blocks alternate buffer sets.
    OutputJob pending{b.out[1], work, 0};

    for (int start = 0, set = 0; start < frameCount; start += blockFrames, set ^= 1) {
        const int n = std::min(blockFrames, frameCount - start);
        double* x = work + 2 * start;
        const OutputBuffers& out = b.out[set];

        analysis.run(b.zW, start, n);
        splitBands(p, b, n);
        padOddFrame(n, {}, {b.zW, b.z1, b.z2, b.z3});
        measureBands(b, n);
        a = followDetectors(p, b, out.relief, x, n, a, amountRamps);
        padOddFrame(n, {b.amount, b.rFastMean, b.dryPeak, b.reliefEnv}, {});
        prepareDetector(p, b, out, n);
        tail.run(b, n, pending);
        padOddFrame(n, {b.V, b.gate, b.h3In}, {});
        synthesize(b, out, n);
        pending = {out, x, n};
    }
    tail.drain(b, pending);
    analysis.saveTo(p);
    tail.saveTo(p);
    return tail.wetPeak();
}

} // namespace tavrix::bass
