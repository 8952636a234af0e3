#pragma once
// A region's telemetry words read at the layout's byte offsets through a second mapping of its
// descriptor, bit for bit as the writer stored them (the region's own readers clamp, treat
// non-finite values and reset). The region must have a descriptor (createOwner) and outlive
// the reader.

#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavrix::test {

class TelemetryWords {
public:
    explicit TelemetryWords(const SharedTelemetryRegion& region);
    ~TelemetryWords();
    TelemetryWords(const TelemetryWords&) = delete;
    TelemetryWords& operator=(const TelemetryWords&) = delete;

    float outPeakLeft() const { return word<float>(Offset::outPeakLeft); }
    float outPeakRight() const { return word<float>(Offset::outPeakRight); }
    float minGain() const { return word<float>(Offset::minGain); }
    float bassMagicActivity() const { return word<float>(Offset::bassMagicActivity); }
    std::uint32_t clipped() const { return word<std::uint32_t>(Offset::clipped); }
    std::uint32_t fftSilentFlag() const { return word<std::uint32_t>(Offset::fftSilentFlag); }
    std::uint64_t fftWriteCursor() const { return word<std::uint64_t>(Offset::fftWriteCursor); }
    /// Slot 0...23.
    float slotPeak(int slot) const { return word<float>(Offset::slotPeak + 4 * std::size_t(slot)); }
    /// Index 0...31.
    float dynamicBandDelta(int index) const {
        return word<float>(Offset::dynamicBandDelta + 4 * std::size_t(index));
    }
    /// The ring sample a cursor position lands on.
    float spectrumSample(std::uint64_t position) const {
        return word<float>(Offset::fftRing + 4 * std::size_t(position & SharedTelemetryRegion::fftSpscMask));
    }

private:
    using Offset = SharedTelemetryRegion::Offset;
    template <class T> T word(std::size_t offset) const {
        T v;
        std::memcpy(&v, base_ + offset, sizeof v);
        return v;
    }
    const std::byte* base_;
};

} // namespace tavrix::test
