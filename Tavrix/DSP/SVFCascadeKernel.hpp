#pragma once
// The steady-state band cascade: every static band with no ramp in progress, in ascending slot
// order, over one block of interleaved stereo Double frames in place.
//
// Run one band after the other, each frame waits for the whole chain of dependent filter
// steps. The fast form keeps every filter's arithmetic as it is but skews the schedule: at step
// t band s works on frame t - s, so the steps of one schedule step are independent and packed
// into vector registers (two bands by two channels with AVX2, one band by two channels
// otherwise). Each block is drained completely, so no latency is added, and the results are
// bit-identical to the reference form, which the tests compare against.
//
// Audio thread; no allocation, lock or system call.

#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"

#include <cstdint>

namespace tavrix {

/// The cascade filters in groups of this many bands; a mask with more set bits runs group
/// after group.
inline constexpr int cascadeGroupBands = 32;

/// `coeffs` and `states` are indexed by slot (0...63); the slots of `slotMask` are processed
/// lowest bit first, every frame through the per-sample step with the slot's coefficients,
/// and each slot's state gets state hygiene at the end of the block.
void processStaticCascadeReference(double* buffer, int frameCount, std::uint64_t slotMask, const SVFCoeffs* coeffs,
                                   SVFStereoState* states) noexcept TAVRIX_NONBLOCKING;

/// The same result, bit for bit, by the fastest schedule the processor supports.
void processStaticCascade(double* buffer, int frameCount, std::uint64_t slotMask, const SVFCoeffs* coeffs,
                          SVFStereoState* states) noexcept TAVRIX_NONBLOCKING;

/// The schedules processStaticCascade chooses from; exposed so each can be checked.
enum class CascadeKernelPath { portable, avx2 };

bool isCascadeKernelPathAvailable(CascadeKernelPath path) noexcept TAVRIX_NONBLOCKING;

/// processStaticCascade on the given path; an unavailable path falls back to the portable one.
void processStaticCascadeOn(CascadeKernelPath path, double* buffer, int frameCount, std::uint64_t slotMask,
                            const SVFCoeffs* coeffs, SVFStereoState* states) noexcept TAVRIX_NONBLOCKING;

} // namespace tavrix
