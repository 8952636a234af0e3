// The bass processor's block passes built for every processor this program runs on.

#include "Tavrix/DSP/BassBlockPasses.hpp"
#include "Tavrix/DSP/BassKernelBuilds.hpp"

namespace tavrix::bass {

__attribute__((flatten)) double runBlocksPortable(PsychoacousticBassProcessor& p, double* work, const double* dry,
                                                  double* scratch, int frameCount, double& a,
                                                  bool amountRamps) noexcept TAVRIX_NONBLOCKING {
    return runBlocks(p, work, dry, scratch, frameCount, a, amountRamps);
}

} // namespace tavrix::bass
