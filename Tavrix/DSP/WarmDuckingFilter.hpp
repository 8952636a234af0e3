#pragma once
// The low-pass that ducked applications pass through so they recede in brightness as well as
// level. Writer side; pure.

#include "Tavrix/DSP/SVFCoeffs.hpp"

namespace tavrix {

/// "WarmBubbleLPF": low-pass, 800 Hz, Q 1/sqrt(2), at a rate.
SVFCoeffs makeWarmDuckingLPF(double sampleRate) noexcept;

} // namespace tavrix
