#pragma once
// The steady-state band cascade: every static band with no ramp in progress, in ascending slot
// order, over one block of interleaved stereo Double frames in place.
//
// Run one band after the other, each frame waits for the whole chain of dependent filter
// steps. The fast form keeps every filter's arithmetic as it is but skews the schedule: the
// bands go in small groups held in registers, and at step t band s of a group works on frame
// t - s, so the steps of one schedule step are independent and packed into vector registers
// (one band by two channels per 128-bit register, or two bands per 256-bit register). Each
// block is drained completely, so no latency is added, and the results are bit-identical to
// the reference form, which the tests compare against.
//
// Audio thread; no allocation, lock or system call.

#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"

#include <cstdint>

namespace tavrix {

/// `coeffs` and `states` are indexed by slot (0...63); the slots of `slotMask` are processed
/// lowest bit first, every frame through the per-sample step with the slot's coefficients,
/// and each slot's state gets state hygiene at the end of the block.
void processStaticCascadeReference(double* buffer, int frameCount, std::uint64_t slotMask, const SVFCoeffs* coeffs,
                                   SVFStereoState* states) noexcept TAVRIX_NONBLOCKING;

/// The same result, bit for bit, by the fastest schedule the processor supports.
void processStaticCascade(double* buffer, int frameCount, std::uint64_t slotMask, const SVFCoeffs* coeffs,
                          SVFStereoState* states) noexcept TAVRIX_NONBLOCKING;

/// The same for filters listed one by one: coeffs[i] with states[i], i = 0 ... count - 1 in
/// that order.
void processStaticCascade(double* buffer, int frameCount, const SVFCoeffs* const* coeffs,
                          SVFStereoState* const* states, int count) noexcept TAVRIX_NONBLOCKING;

/// A fixed group of filters that glide together (Quick EQ, an app's tone). While a ramp is
/// in progress every filter glides over the block (processRampedSVF); otherwise the filters not
/// at the identity run as a static cascade. Returns the ramp left after the block.
int processFilterGroup(double* buffer, int frameCount, int rampRemaining, SVFCoeffs* const* current,
                       const SVFCoeffs* const* target, SVFStereoState* const* states, int count) noexcept
    TAVRIX_NONBLOCKING;

/// The schedules processStaticCascade chooses from; exposed so each can be checked. portable
/// is SSE2 on x86 (the reference loop elsewhere); avx128 is the same 128-bit form in the AVX
/// encoding, for processors that split 256-bit operations; avx256 packs two bands a register.
enum class CascadeKernelPath { portable, avx128, avx256 };

bool isCascadeKernelPathAvailable(CascadeKernelPath path) noexcept TAVRIX_NONBLOCKING;

/// The path processStaticCascade takes on this processor.
CascadeKernelPath preferredCascadeKernelPath() noexcept TAVRIX_NONBLOCKING;

/// processStaticCascade on the given path; an unavailable path falls back to the portable one.
void processStaticCascadeOn(CascadeKernelPath path, double* buffer, int frameCount, std::uint64_t slotMask,
                            const SVFCoeffs* coeffs, SVFStereoState* states) noexcept TAVRIX_NONBLOCKING;

void processStaticCascadeOn(CascadeKernelPath path, double* buffer, int frameCount, const SVFCoeffs* const* coeffs,
                            SVFStereoState* const* states, int count) noexcept TAVRIX_NONBLOCKING;

} // namespace tavrix
