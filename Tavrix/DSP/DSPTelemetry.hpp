#pragma once
// Where a DSPProcessor publishes its meters and spectrum samples: always a telemetry region.
// The main pipeline's processor writes into the region shared with the UI; a route pipeline's
// into a private region of the same layout that nobody but tests reads.
//
// Threads: the operations marked TAVRIX_NONBLOCKING are called by the render on the audio
// thread (no allocation, lock or system call). resetAll and clearForRestart are writer-side,
// called while no render of the processor runs.

#include "Platform/RealtimeAnnotations.hpp"

#include <cstddef>
#include <cstdint>

namespace tavrix {

class SharedTelemetryRegion;

class DSPTelemetry final {
public:
    /// Holds the region without owning it; the region must outlive the telemetry.
    explicit DSPTelemetry(SharedTelemetryRegion& region) noexcept : region_(region) {}

    /// Every meter, delta and spectrum word to its neutral value and the ring zeroed; the rate
    /// is recorded where the readers need it.
    void resetAll(double sampleRate);
    /// The words a new run starts from: peaks, clip, bass activity, slot peaks and band deltas
    /// 0, minimum gain 1.0, spectrum silent with its cursor at 0. The ring keeps its samples.
    void clearForRestart();

    /// Peaks are magnitudes; only positive finite ones are merged (as maxima).
    void raiseOutputPeaks(float peakLeft, float peakRight) noexcept TAVRIX_NONBLOCKING;
    void lowerMinGain(float gain) noexcept TAVRIX_NONBLOCKING;
    void markClipped() noexcept TAVRIX_NONBLOCKING;
    void raiseBassMagicActivity(float activity) noexcept TAVRIX_NONBLOCKING;
    /// Slot 0...23; others are ignored.
    void raiseSlotPeak(int slot, float peak) noexcept TAVRIX_NONBLOCKING;
    /// Index 0...31; clamped to ±24 dB, non-finite as 0.
    void storeDynamicBandDelta(float deltaDB, int index) noexcept TAVRIX_NONBLOCKING;
    /// Stores (left + right) / 2 of each interleaved stereo frame as Float (non-finite as 0)
    /// from `cursor` on and returns the advanced cursor; readers see nothing until it is
    /// published.
    std::uint64_t storeSpectrumFrames(std::uint64_t cursor, const double* stereo,
                                      std::size_t frames) noexcept TAVRIX_NONBLOCKING;
    /// Makes the samples below `cursor` visible and marks the spectrum live.
    void publishSpectrumCursor(std::uint64_t cursor) noexcept TAVRIX_NONBLOCKING;
    void markSpectrumSilent() noexcept TAVRIX_NONBLOCKING;
    /// Zeroes every ring sample (the cursor is left to its writer).
    void clearSpectrumRing() noexcept TAVRIX_NONBLOCKING;

    SharedTelemetryRegion& region() const noexcept { return region_; }

private:
    SharedTelemetryRegion& region_;
};

} // namespace tavrix
