// The bass processor's block passes in the AVX2 encoding, taken where the processor has it.

#include "Tavrix/DSP/BassBlockPasses.hpp"
#include "Tavrix/DSP/BassKernelBuilds.hpp"

namespace tavrix::bass {

#if defined(__x86_64__)

__attribute__((target("avx2"), flatten)) double runBlocksAVX2(PsychoacousticBassProcessor& p, double* work,
                                                              const double* dry, double* scratch, int frameCount,
                                                              double& a, bool amountRamps) noexcept TAVRIX_NONBLOCKING {
    return runBlocks(p, work, dry, scratch, frameCount, a, amountRamps);
}

#endif

} // namespace tavrix::bass
