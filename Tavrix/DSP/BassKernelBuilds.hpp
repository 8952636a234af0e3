#pragma once
// The builds of one bass processor call, each the whole of BassBlockPasses.hpp inlined: one
// for every processor and one in the three-operand AVX2 encoding, which saves the register
// copies of the two-operand one (about 5 % in bench_DSPKernels). Both give the same bits;
// process picks one at run time. Audio thread only.

#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/PsychoacousticBassProcessor.hpp"

namespace tavrix::bass {

/// Every block of a call: advances the amount `a` and gives the largest wet magnitude.
double runBlocksPortable(PsychoacousticBassProcessor& p, double* work, const double* dry, double* scratch,
                         int frameCount, double& a, bool amountRamps) noexcept TAVRIX_NONBLOCKING;

#if defined(__x86_64__)
__attribute__((target("avx2"))) double runBlocksAVX2(PsychoacousticBassProcessor& p, double* work, const double* dry,
                                                     double* scratch, int frameCount, double& a,
                                                     bool amountRamps) noexcept TAVRIX_NONBLOCKING;
#endif

} // namespace tavrix::bass
