#pragma once
// The two records the writer side hands to the render through the parameter mailboxes: the
// equalizer chain with its gains and rate, and the mixer with formats and output targets.
//
// Every array is part of its slot for the slot's whole life: a publish copies values into it
// and never swaps it, so the arrays stay valid while the render owns the slot.

#include "Tavrix/DSP/DynamicBandSpec.hpp"
#include "Tavrix/DSP/OutputRouteTarget.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"
#include "Tavrix/DSP/SlotToneSpec.hpp"
#include "Tavrix/DSP/StreamSampleFormat.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"

#include <array>
#include <cstdint>

namespace tavrix {

struct DSPCapacity {
    static constexpr int bandsPerSlot = 32;
    /// Two per band, so a removed band can fade out while its successor fades in.
    static constexpr int bandFilterSlots = 64;
    static constexpr int appSlots = 24;
    static constexpr int outputTargets = 16;
    static constexpr int chunkFrames = 4096;
    static constexpr int crossfeedRingFrames = 128;
    static constexpr int fftRingSamples = 16384;
};

template <class T> constexpr std::array<T, DSPCapacity::appSlots> filledSlots(const T& v) {
    std::array<T, DSPCapacity::appSlots> a{};
    a.fill(v);
    return a;
}

struct DSPParamSlot {
    double gainL = 1.0;
    double gainR = 1.0;
    double softwareMasterGain = 1.0;
    bool softwareMasterMuted = false;
    int bandCount = 0;
    bool bypass = false;
    bool limiter = true;
    /// Selects the limiter's Bluetooth levels.
    bool isBluetoothOutput = false;
    CrossfeedMode crossfeed = CrossfeedMode::off;
    /// A band is soloed: the bass processor and the crossfeed are then off.
    bool soloActive = false;
    bool captureSpectrum = false;
    /// The rate the coefficients were designed for.
    double sampleRate = 48000;
    /// A change makes the render reset its whole chain.
    std::uint64_t resetEpoch = 0;
    /// The startup fade used at that reset.
    double startupFadeMs = 2.5;
    bool loudnessActive = false;
    SVFCoeffs loudnessLow = SVFCoeffs::identity;
    SVFCoeffs loudnessHigh = SVFCoeffs::identity;
    bool quickEQActive = false;
    SVFCoeffs quickEQBass = SVFCoeffs::identity;
    SVFCoeffs quickEQMid = SVFCoeffs::identity;
    SVFCoeffs quickEQTreble = SVFCoeffs::identity;
    double bassMagicAmount = 0;
    double bassMagicCutoffHz = 96;
    /// Stable key per band; 0 is no band.
    std::array<std::uint64_t, DSPCapacity::bandsPerSlot> bandKeys{};
    /// Identity filters and inactive specs by default, as the records' own defaults are.
    std::array<SVFCoeffs, DSPCapacity::bandsPerSlot> coeffs{};
    std::array<DynamicBandSpec, DSPCapacity::bandsPerSlot> dynamicSpecs{};
};

struct MixerParamSlot {
    int slotCount = 1;
    bool captureMixerPeaks = false;
    /// A change makes the render jump slot gains and tones instead of gliding.
    std::uint64_t snapGainsEpoch = 0;
    StreamSampleFormat inputSampleFormat = StreamSampleFormat::float32;
    StreamSampleFormat outputSampleFormat = StreamSampleFormat::float32;
    /// Index of the first tap buffer in the input buffer list.
    int inputBufferOffset = 0;
    bool isStackedMultiOutput = false;
    int outputTargetCount = 0;
    /// Bit i: slot i is ducked.
    std::uint32_t slotDuckedMask = 0;
    bool warmDuckingEnabled = true;
    SVFCoeffs warmDuckingLPF = SVFCoeffs::identity;
    std::array<float, DSPCapacity::appSlots> slotGains = filledSlots(1.0f);
    std::array<int, DSPCapacity::appSlots> slotBufferCounts = filledSlots(1);
    /// Neutral specs and default targets by default.
    std::array<SlotToneSpec, DSPCapacity::appSlots> slotTones{};
    std::array<OutputRouteTarget, DSPCapacity::outputTargets> outputTargets{};
};

/// The writer's mixer slot with what its tone specs were made from, which the render never
/// needs: publishing hands over the slot part alone.
struct MixerShadow : MixerParamSlot {
    std::array<AppToneTrim, DSPCapacity::appSlots> slotToneTrims = filledSlots(AppToneTrim::flat());
    /// The rate the tone specs and the warm-ducking filter were designed for.
    double toneSampleRate = 48000;
};

} // namespace tavrix
