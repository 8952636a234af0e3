#pragma once
// Where a DSPProcessor publishes its meters and spectrum samples. The main pipeline's
// processor writes into the region shared with the UI; a route pipeline's into private words
// nobody but tests reads. The render writes through this interface and never knows which.
//
// Threads: the operations marked TAVRIX_NONBLOCKING are called by the render on the audio
// thread (no allocation, lock or system call). resetAll and clearForRestart are writer-side,
// called while no render of the processor runs.

#include "Platform/RealtimeAnnotations.hpp"

#include <cstddef>
#include <cstdint>

namespace tavrix {

class DSPTelemetry {
public:
    virtual ~DSPTelemetry() = default;

    /// Every meter, delta and spectrum word to its neutral value and the ring zeroed; the rate
    /// is recorded where the readers need it.
    virtual void resetAll(double sampleRate) = 0;
    /// The words a new run starts from: peaks, clip, bass activity, slot peaks and band deltas
    /// 0, minimum gain 1.0, spectrum silent with its cursor at 0. The ring keeps its samples.
    virtual void clearForRestart() = 0;

    /// Peaks are magnitudes; only positive finite ones are merged (as maxima).
    virtual void raiseOutputPeaks(float peakLeft, float peakRight) noexcept TAVRIX_NONBLOCKING = 0;
    virtual void lowerMinGain(float gain) noexcept TAVRIX_NONBLOCKING = 0;
    virtual void markClipped() noexcept TAVRIX_NONBLOCKING = 0;
    virtual void raiseBassMagicActivity(float activity) noexcept TAVRIX_NONBLOCKING = 0;
    /// Slot 0...23; others are ignored.
    virtual void raiseSlotPeak(int slot, float peak) noexcept TAVRIX_NONBLOCKING = 0;
    /// Index 0...31; clamped to ±24 dB, non-finite as 0.
    virtual void storeDynamicBandDelta(float deltaDB, int index) noexcept TAVRIX_NONBLOCKING = 0;
    /// Stores (left + right) / 2 of each interleaved stereo frame as Float (non-finite as 0)
    /// from `cursor` on and returns the advanced cursor; readers see nothing until it is
    /// published.
    virtual std::uint64_t storeSpectrumFrames(std::uint64_t cursor, const double* stereo,
                                              std::size_t frames) noexcept TAVRIX_NONBLOCKING = 0;
    /// Makes the samples below `cursor` visible and marks the spectrum live.
    virtual void publishSpectrumCursor(std::uint64_t cursor) noexcept TAVRIX_NONBLOCKING = 0;
    virtual void markSpectrumSilent() noexcept TAVRIX_NONBLOCKING = 0;
    /// Zeroes every ring sample (the cursor is left to its writer).
    virtual void clearSpectrumRing() noexcept TAVRIX_NONBLOCKING = 0;
};

} // namespace tavrix
