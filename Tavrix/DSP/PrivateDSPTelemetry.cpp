/*
 * Keeps meters and a spectrum ring in atomic words, so the render side can write while another
 * thread reads without a lock. Levels are stored as float bit patterns and merged as running
 * maxima or minima until a restart clears them or a slot peak is taken. Spectrum data goes in two
 * steps: storeSpectrumFrames fills the ring, then publishSpectrumCursor makes the frames visible.
 * A reader loads the silent flag and cursor first and the samples after them.
 */
#include "Tavrix/DSP/PrivateDSPTelemetry.hpp"

#include "Tavrix/DSP/AtomicFloatWord.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// The finite test comes first because clamp would let NaN through. A delta of 30 becomes 24, while
// infinity becomes 0 and not 24.
float clampedDelta(float v) noexcept TAVRIX_NONBLOCKING { return std::isfinite(v) ? std::clamp(v, -24.0f, 24.0f) : 0.0f; }

} // namespace

PrivateDSPTelemetry::PrivateDSPTelemetry() : words_(std::make_unique<Words>()) {}

void PrivateDSPTelemetry::resetAll(double) {
    clearForRestart();
    clearSpectrumRing();
}

// Leaves the ring samples in place; with the cursor at 0 and the silent flag set, they no longer
// count as published.
void PrivateDSPTelemetry::clearForRestart() {
    Words& w = *words_;
    // Silent first, so a reader never pairs the old cursor with a live flag.
    w.fftSilentFlag.store(1, std::memory_order_release);
    w.fftWriteCursor.store(0, std::memory_order_release);
    // An all-zero word is also the bit pattern of 0.0f, so the same store clears the float peaks
    // and the integer clip flag.
    for (auto* word : {&w.outPeakBits, &w.outPeakLeftBits, &w.outPeakRightBits, &w.clipped, &w.bassMagicActivityBits})
        word->store(0);
    // The minimum starts at unity gain; starting at 0 would hide every later reduction.
    w.minGainBits.store(floatBits(1.0f));
    for (auto& s : w.slotPeakBits) s.store(0);
    for (auto& d : w.dynamicBandDeltaBits) d.store(0);
}

// The three words are merged one after another, so a reader may briefly see a new left peak beside
// an older combined one.
void PrivateDSPTelemetry::raiseOutputPeaks(float peakLeft, float peakRight) noexcept TAVRIX_NONBLOCKING {
    mergeMaximumFloatBits(words_->outPeakLeftBits, peakLeft);
    mergeMaximumFloatBits(words_->outPeakRightBits, peakRight);
    mergeMaximumFloatBits(words_->outPeakBits, peakLeft > peakRight ? peakLeft : peakRight);
}

void PrivateDSPTelemetry::lowerMinGain(float gain) noexcept TAVRIX_NONBLOCKING {
    mergeMinimumFloatBits(words_->minGainBits, gain);
}

void PrivateDSPTelemetry::markClipped() noexcept TAVRIX_NONBLOCKING {
    // Stays set until clearForRestart; reading it does not clear it.
    words_->clipped.store(1, std::memory_order_relaxed);
}

void PrivateDSPTelemetry::raiseBassMagicActivity(float activity) noexcept TAVRIX_NONBLOCKING {
    mergeMaximumFloatBits(words_->bassMagicActivityBits, activity);
}

void PrivateDSPTelemetry::raiseSlotPeak(int slot, float peak) noexcept TAVRIX_NONBLOCKING {
    if (slot >= 0 && slot < slotPeakCount) mergeMaximumFloatBits(words_->slotPeakBits[std::size_t(slot)], peak);
}

void PrivateDSPTelemetry::storeDynamicBandDelta(float deltaDB, int index) noexcept TAVRIX_NONBLOCKING {
    if (index < 0 || index >= dynamicBandCount) return;
    // A plain store, not a merge: readers get the latest delta, which may be smaller than the one
    // before.
    words_->dynamicBandDeltaBits[std::size_t(index)].store(floatBits(clampedDelta(deltaDB)), std::memory_order_relaxed);
}

// Writes without publishing. The caller passes the returned cursor to publishSpectrumCursor, or to
// the next call if more frames follow first.
std::uint64_t PrivateDSPTelemetry::storeSpectrumFrames(std::uint64_t cursor, const double* stereo,
                                                       std::size_t frames) noexcept TAVRIX_NONBLOCKING {
    for (std::size_t i = 0; i < frames; ++i, ++cursor) {
        const float mid = static_cast<float>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
        // The cursor counts frames without wrapping and only the slot is masked, which needs a
        // power-of-two ring size. Cursor 16385 lands in slot 1, over the sample from cursor 1.
        words_->fftRing[cursor & (ringSize - 1)].store(floatBits(std::isfinite(mid) ? mid : 0.0f),
                                                       std::memory_order_relaxed);
    }
    return cursor;
}

void PrivateDSPTelemetry::publishSpectrumCursor(std::uint64_t cursor) noexcept TAVRIX_NONBLOCKING {
    // The cursor goes before the flag, so a reader that sees the cleared flag through its acquire
    // load also sees this cursor or a later one.
    words_->fftWriteCursor.store(cursor, std::memory_order_release);
    words_->fftSilentFlag.store(0, std::memory_order_release);
}

void PrivateDSPTelemetry::markSpectrumSilent() noexcept TAVRIX_NONBLOCKING {
    words_->fftSilentFlag.store(1, std::memory_order_release);
}

void PrivateDSPTelemetry::clearSpectrumRing() noexcept TAVRIX_NONBLOCKING {
    for (auto& w : words_->fftRing) w.store(0, std::memory_order_relaxed);
}

float PrivateDSPTelemetry::outPeak() const noexcept { return floatFromBits(words_->outPeakBits.load()); }
float PrivateDSPTelemetry::outPeakLeft() const noexcept { return floatFromBits(words_->outPeakLeftBits.load()); }
float PrivateDSPTelemetry::outPeakRight() const noexcept { return floatFromBits(words_->outPeakRightBits.load()); }
float PrivateDSPTelemetry::minGain() const noexcept { return floatFromBits(words_->minGainBits.load()); }
std::uint32_t PrivateDSPTelemetry::clipped() const noexcept { return words_->clipped.load(); }
float PrivateDSPTelemetry::bassMagicActivity() const noexcept {
    return floatFromBits(words_->bassMagicActivityBits.load());
}
float PrivateDSPTelemetry::slotPeak(int slot) const noexcept {
    return slot >= 0 && slot < slotPeakCount ? floatFromBits(words_->slotPeakBits[std::size_t(slot)].load()) : 0.0f;
}
// A single exchange reads and clears, so a peak raised between the two cannot be lost as it could
// with a load followed by a store.
float PrivateDSPTelemetry::takeSlotPeak(int slot) noexcept {
    return slot >= 0 && slot < slotPeakCount ? floatFromBits(words_->slotPeakBits[std::size_t(slot)].exchange(0)) : 0.0f;
}
float PrivateDSPTelemetry::dynamicBandDelta(int index) const noexcept {
    return index >= 0 && index < dynamicBandCount
               ? floatFromBits(words_->dynamicBandDeltaBits[std::size_t(index)].load())
               : 0.0f;
}
std::uint32_t PrivateDSPTelemetry::fftSilentFlag() const noexcept {
    return words_->fftSilentFlag.load(std::memory_order_acquire);
}
std::uint64_t PrivateDSPTelemetry::fftWriteCursor() const noexcept {
    return words_->fftWriteCursor.load(std::memory_order_acquire);
}
// The relaxed load relies on an earlier acquire load of the cursor for ordering. Only the 16384
// indices just below the cursor can still be in the ring; an older index returns a newer sample.
float PrivateDSPTelemetry::spectrumSample(std::uint64_t index) const noexcept {
    return floatFromBits(words_->fftRing[index & (ringSize - 1)].load(std::memory_order_relaxed));
}

} // namespace tavrix
