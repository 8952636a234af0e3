#pragma once
// The block of memory the core shares with the UI for meters and spectrum samples: the core
// creates it and is its only writer, the UI maps the descriptor it inherits and reads it
// without locks. The layout binds both programs byte for byte, so the offsets below are a
// format, not an implementation detail.
//
// Threads: the writer operations marked TAVRIX_NONBLOCKING run on audio I/O threads and do no
// allocation, no lock and no system call. Sample rate, generations, slot resets and full
// resets come from the core outside the audio threads. Every reader runs on the UI's main
// thread, which writes nothing but the neutral values of its read-and-reset exchanges.

#include "Platform/RealtimeAnnotations.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrix {

class SharedTelemetryRegion final {
public:
    static constexpr uint64_t magic = 0x5441565249580001;
    static constexpr uint32_t formatVersion = 2;
    static constexpr std::size_t regionSize = 81920;
    static constexpr std::size_t fftRingSize = 4096;
    static constexpr std::size_t fftSpscSize = 16384;
    static constexpr std::size_t fftSpscMask = 16383;
    static constexpr std::size_t maxMixerSlots = 24;
    static constexpr std::size_t maxDynamicBands = 32;

    // Byte offsets from the start of the mapping. Everything not listed is reserved and zero.
    struct Offset {
        static constexpr std::size_t magic = 0x0000;
        static constexpr std::size_t formatVersion = 0x0008;
        static constexpr std::size_t outPeak = 0x0010;
        static constexpr std::size_t minGain = 0x0014;
        static constexpr std::size_t clipped = 0x0018;
        static constexpr std::size_t fftSilentFlag = 0x001C;
        static constexpr std::size_t fftWriteCursor = 0x0020;
        static constexpr std::size_t sampleRate = 0x0028;
        static constexpr std::size_t slotPeak = 0x0030;
        static constexpr std::size_t slotTopologyGeneration = 0x0090;
        static constexpr std::size_t fftRing = 0x0100;
        static constexpr std::size_t outPeakLeft = 0x10100;
        static constexpr std::size_t outPeakRight = 0x10104;
        static constexpr std::size_t bassMagicActivity = 0x10108;
        static constexpr std::size_t dynamicBandDelta = 0x10140;
        static constexpr std::size_t sidecarSlotPeak = 0x10200;
        static constexpr std::size_t sidecarSlotTopologyGeneration = 0x10260;
    };

    struct StereoMeterReading {
        float outPeak = 0;
        float outPeakLeft = 0;
        float outPeakRight = 0;
        float minGain = 1;
        bool clipped = false;
        float bassMagicActivity = 0;
        bool operator==(const StereoMeterReading&) const = default;
    };
    struct MeterReading {
        float outPeak = 0;
        float minGain = 1;
        bool clipped = false;
        bool operator==(const MeterReading&) const = default;
    };

    /// Creates, maps and initialises a new region: a sealed memfd, or an unlinked temporary
    /// file where memfd is unavailable. Nothing on failure; the core then runs without one.
    static std::unique_ptr<SharedTelemetryRegion> createOwner();
    /// The temporary-file path of createOwner(), in the given folder.
    static std::unique_ptr<SharedTelemetryRegion> createOwnerInDirectory(const std::string& directory);
    /// The same layout in memory no other process can map (no descriptor): the words of a
    /// pipeline whose meters no UI reads. Nothing when the memory cannot be had.
    static std::unique_ptr<SharedTelemetryRegion> createPrivate();
    /// Maps the region behind an inherited descriptor after checking size, magic and layout
    /// version. The descriptor is always closed (when it is 0 or more).
    static std::unique_ptr<SharedTelemetryRegion> attachClient(int fd);

    ~SharedTelemetryRegion();
    SharedTelemetryRegion(const SharedTelemetryRegion&) = delete;
    SharedTelemetryRegion& operator=(const SharedTelemetryRegion&) = delete;

    /// The owner's descriptor; -1 in a client.
    int backingFD() const { return backingFD_; }

    // Core, outside the audio threads.
    void resetAll(double sampleRate);
    void setSampleRate(double sampleRate);
    void setSlotTopologyGeneration(uint64_t generation);
    void setSidecarSlotTopologyGeneration(uint64_t generation);
    void resetSlotPeaks();
    void resetSidecarSlotPeaks();

    // Core, audio threads. Peaks are absolute values; only finite positive ones count.
    void raiseOutputPeaks(float peakLeft, float peakRight) noexcept TAVRIX_NONBLOCKING;
    void lowerMinGain(float gain) noexcept TAVRIX_NONBLOCKING;
    void markClipped() noexcept TAVRIX_NONBLOCKING;
    void raiseBassMagicActivity(float activity) noexcept TAVRIX_NONBLOCKING;
    void raiseSlotPeak(int slot, float peak) noexcept TAVRIX_NONBLOCKING;
    void raiseSidecarSlotPeak(int slot, float peak) noexcept TAVRIX_NONBLOCKING;
    /// Index 0...31; the value clamped to ±24 dB, a non-finite one as 0. Other indexes store nothing.
    void storeDynamicBandDelta(float deltaDB, int index) noexcept TAVRIX_NONBLOCKING;
    /// Stores the average of each frame's two samples from the writer's private cursor on and
    /// returns the advanced cursor; nothing is visible to readers until it is published.
    uint64_t storeSpectrumFrames(uint64_t cursor, const float* left, const float* right,
                                 std::size_t frames) noexcept TAVRIX_NONBLOCKING;
    /// Makes the samples below `cursor` visible and marks the spectrum live.
    void publishSpectrumCursor(uint64_t cursor) noexcept TAVRIX_NONBLOCKING;
    void markSpectrumSilent() noexcept TAVRIX_NONBLOCKING;

    // UI, main thread.
    double sampleRate() const;
    bool hasLiveSpectrumData() const;
    uint64_t spectrumWriteCursor() const;
    uint64_t slotTopologyGeneration() const;
    uint64_t sidecarSlotTopologyGeneration() const;
    std::vector<float> readAndResetSlotPeaks(int count);
    std::vector<float> readAndResetSidecarSlotPeaks(int count);
    std::vector<float> peekSlotPeaks(int count) const;
    std::vector<float> peekSidecarSlotPeaks(int count) const;
    StereoMeterReading readAndResetStereoMeter();
    StereoMeterReading peekStereoMeterSnapshot() const;
    MeterReading readAndResetMeter();
    MeterReading peekMeterSnapshot() const;
    void readDynamicBandDeltas(std::vector<float>& into) const;
    std::vector<float> readDynamicBandDeltas(int count) const;
    /// Copies the newest 4,096 ring samples, oldest first, into `into` and tells whether the
    /// copy is consistent. `onAttemptCopied` gets each attempt's index after its copy and
    /// before its validation.
    bool readLatestSpectrumSamples(std::vector<float>& into, int maxAttempts,
                                   const std::function<void(int)>& onAttemptCopied = {}) const;
    bool readLatestSpectrumSamples(std::vector<float>& into) const { return readLatestSpectrumSamples(into, 4); }

private:
    SharedTelemetryRegion(std::byte* base, int backingFD);
    /// Maps a new descriptor of the full size (anonymous memory for -1), writes the header and
    /// resets every field.
    static std::unique_ptr<SharedTelemetryRegion> mapNewRegion(int fd);

    template <class T> T* at(std::size_t offset) const { return reinterpret_cast<T*>(basePtr_ + offset); }

    std::byte* basePtr_;
    int backingFD_;
    uint32_t* outPeakBitsPtr_;
    uint32_t* outPeakLeftBitsPtr_;
    uint32_t* outPeakRightBitsPtr_;
    uint32_t* minGainBitsPtr_;
    uint32_t* clippedPtr_;
    uint32_t* fftSilentFlagPtr_;
    uint64_t* fftWriteCursorPtr_;
    uint64_t* sampleRateBitsPtr_;
    uint64_t* slotTopologyGenerationPtr_;
    uint64_t* sidecarSlotTopologyGenerationPtr_;
    uint32_t* slotPeakBitsPtr_;
    uint32_t* sidecarSlotPeakBitsPtr_;
    uint32_t* bassMagicActivityBitsPtr_;
    uint32_t* dynamicBandDeltaBitsPtr_;
    uint32_t* fftRingBitsPtr_;
};

} // namespace tavrix
