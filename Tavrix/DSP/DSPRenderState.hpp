#pragma once
// Everything the render owns: filter states, ramps, work buffers, fades and counters. Only the
// audio thread touches it, or any thread while no render runs; the parameters it renders with
// are the DSP and mixer slots it last took, never copied here. Every block is allocated at
// creation for chunks of 4,096 frames.

#include "Tavrix/DSP/ChunkBuffer.hpp"
#include "Tavrix/DSP/DSPParamSlot.hpp"
#include "Tavrix/DSP/DynamicBandSpec.hpp"
#include "Tavrix/DSP/LookaheadLimiter.hpp"
#include "Tavrix/DSP/OutputRouteTarget.hpp"
#include "Tavrix/DSP/PsychoacousticBassProcessor.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"
#include "Tavrix/DSP/StereoFrame.hpp"

#include <array>
#include <cstdint>

namespace tavrix {

// On a cache line of its own, so the filter arrays start on cache lines and no state straddles two.
struct alignas(64) DSPRenderState {
    static constexpr int maxAppSlots = DSPCapacity::appSlots;
    static constexpr int bandFilterSlots = DSPCapacity::bandFilterSlots;
    static constexpr int maxOutputTargets = DSPCapacity::outputTargets;
    static constexpr int crossfeedRingFrames = DSPCapacity::crossfeedRingFrames;
    static constexpr std::uint64_t ditherSeed = 0x9e3779b97f4a7c15;

    double currentSmoothedGainL = 1.0;
    double currentSmoothedGainR = 1.0;
    double currentSmoothedSWMasterGain = 1.0;
    bool snapMasterGainNext = true;
    bool snapSWMasterGainNext = true;
    /// The next taken DSP slot applies without ramps.
    bool snapFiltersNext = true;
    int localSlotCount = 1;
    std::uint64_t localResetEpoch = 0;
    std::uint64_t localSnapGainsEpoch = 0;
    /// 0...16.
    int localOutputTargetCount = 0;
    std::array<float, maxAppSlots> localCurrentGains = filledSlots(1.0f);
    std::array<float, maxAppSlots> localSlotPeaks{};
    /// Targets the render derives from the buffers when the published ones do not fit.
    std::array<OutputRouteTarget, maxOutputTargets> fallbackOutputTargets{};

    std::array<bool, maxAppSlots> localSlotToneTargetActive{};
    std::array<bool, maxAppSlots> localSlotToneRunning{};
    std::array<bool, maxAppSlots> localSlotToneHasBoost{};
    /// Tone states already cleared while the slot is silent.
    std::array<bool, maxAppSlots> localSlotToneMutedReset{};
    std::array<int, maxAppSlots> localSlotToneRamp{};
    /// Three per slot: low, mid, high.
    std::array<SVFStereoState, 3 * maxAppSlots> localSlotToneStates{};
    std::array<SVFCoeffs, 3 * maxAppSlots> localSlotToneCur{};
    std::array<SVFCoeffs, 3 * maxAppSlots> localSlotToneTgt{};
    StereoChunkBuffer<double> slotToneWorkBuf;

    /// Slots routed through the warm-ducking path.
    std::uint32_t bgDuckActiveSlotMask = 0;
    bool bgDuckTargetActive = false;
    bool bgDuckRunning = false;
    SVFStereoState bgDuckLPState;
    SVFCoeffs bgDuckLPCur;
    SVFCoeffs bgDuckLPTgt;
    int bgDuckRampRemaining = 0;
    int bgDuckRampSamples = 1920;
    /// The mix of the ducked slots.
    StereoChunkBuffer<float> bgDuckScratch;
    StereoChunkBuffer<double> bgDuckWorkBuf;

    /// Band key held by each filter slot; 0 is free.
    std::array<std::uint64_t, bandFilterSlots> svfSlotKeys{};
    std::array<SVFStereoState, bandFilterSlots> svfStates{};
    std::array<SVFCoeffs, bandFilterSlots> svfCurrentCoeffs{};
    std::array<SVFCoeffs, bandFilterSlots> svfTargetCoeffs{};
    std::array<int, bandFilterSlots> svfRampRemaining{};
    std::array<DynamicBandRTState, bandFilterSlots> svfDynamicStates{};
    /// Filter slots in the cascade.
    std::uint64_t activeSlotMask = 0;
    /// Filter slots holding a current band (the others in activeSlotMask are fading out).
    std::uint64_t targetActiveMask = 0;
    std::uint64_t dynamicActiveMask = 0;
    /// Dynamic-band telemetry entries last written non-zero.
    std::uint32_t lastPublishedDynamicBandMask = 0;
    int coeffRampSamples = 384;

    PsychoacousticBassProcessor bassMagic;

    SVFStereoState quickLowState, quickMidState, quickHighState;
    SVFCoeffs quickLowCur, quickLowTgt, quickMidCur, quickMidTgt, quickHighCur, quickHighTgt;
    int quickRampRemaining = 0;
    bool localQuickEQTargetActive = false;
    bool localQuickEQRunning = false;

    SVFStereoState loudnessLowState, loudnessHighState;
    SVFCoeffs loudnessLowCur, loudnessLowTgt, loudnessHighCur, loudnessHighTgt;
    int loudnessRampRemaining = 0;
    bool localLoudnessTargetActive = false;
    bool localLoudnessRunning = false;

    /// The application mix.
    StereoChunkBuffer<float> mixScratch;
    /// The processed signal.
    StereoChunkBuffer<double> stereoWorkBuf;
    /// The dry copy for the bypass crossfade.
    StereoChunkBuffer<double> dryWorkBuf;

    LookaheadLimiter limiter;
    /// Share of the limited signal.
    double limiterMixCurrent = 1.0;
    double limiterCrossfadeStep = 1.0 / 144;
    bool delayPathActive = false;
    bool snapDelayPathNext = true;
    /// 1 is fully processed, 0 fully bypassed.
    double bypassPhase = 1.0;
    double bypassRampStep = 1.0 / 384;
    /// The chain is reset and parked after a completed bypass.
    bool bypassEQParked = false;
    bool didResetForSilence = false;

    std::array<StereoFrame, crossfeedRingFrames> cfRing{};
    int cfWriteIdx = 0;
    int cfDelaySamples = 4;
    double cfLPCoeff = 0;
    StereoFrame cfLPState;
    double cfCurDirectHF = 1, cfCurDirectLF = 1, cfCurBleed = 0;
    double cfTgtDirectHF = 1, cfTgtDirectLF = 1, cfTgtBleed = 0;
    int cfRampRemaining = 0;
    int cfRampSamples = 864;
    bool cfRunning = false;
    bool cfTargetOff = true;

    std::uint64_t ditherRNGState = ditherSeed;
    double localStartupFadeMs = 2.5;
    /// Startup fade length in frames.
    int fadeTotal = 120;
    int fadePos = 0;
    int rebuildFadeOutTotal = 240;
    int rebuildFadeOutPos = 0;
    /// One-pole coefficient of the input and master gain smoothing.
    double masterGainRampCoeff = 0;
    /// One-pole coefficient of the slot gain smoothing.
    float slotGainRampCoeff = 0;
    /// Consecutive silent frames.
    std::uint64_t silenceRunFrames = 0;
    std::uint64_t localSilentFramesCounter = 0;
    std::uint64_t localTotalCallbacksCounter = 0;
    std::uint64_t localNonZeroInputCallbacks = 0;
    std::uint64_t localExactZeroInputCallbacks = 0;
    /// The rate every rate-dependent value was made for.
    double sampleRateCache = 48000;
    double antiDenormalSign = 1.0;
    std::uint64_t localFFTWriteCursor = 0;
};

} // namespace tavrix
