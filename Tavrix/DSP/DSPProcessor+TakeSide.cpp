// How each stage moves from what it is doing to what a taken slot asks for without a click: a
// changed filter glides over a ramp, a filter switched on starts from a neutral version of
// itself, one switched off glides to neutral before it leaves the path, and a removed band
// keeps its filter slot until it has faded out while a new band fades in on another slot.
// A snap applies everything at once with cleared states. Audio thread only.

#include "Tavrix/DSP/DSPProcessor.hpp"

#include <bit>
#include <cmath>

namespace tavrix {

namespace {

/// Same structure, no effect: g and k kept (clamped), output mix (1, 0, 0). Fading between a
/// filter and its neutral form changes only the output mix, so the state stays valid.
SVFCoeffs neutralForm(const SVFCoeffs& f) noexcept TAVRIX_NONBLOCKING { return makeClampedSVFCoeffs(f.g, f.k, 1, 0, 0); }

/// a1..a3 follow from g and k and are not compared.
bool sameFilter(const SVFCoeffs& a, const SVFCoeffs& b) noexcept TAVRIX_NONBLOCKING {
    return std::fabs(a.g - b.g) < 1e-12 && std::fabs(a.k - b.k) < 1e-12 && std::fabs(a.m0 - b.m0) < 1e-12 &&
           std::fabs(a.m1 - b.m1) < 1e-12 && std::fabs(a.m2 - b.m2) < 1e-12;
}

/// One smoothed filter group (Quick EQ, loudness, one slot's tone, warm ducking): per filter a
/// state, a current and a target; one ramp, one running flag, one target-active flag.
template <std::size_t N> struct FilterGroup {
    std::array<SVFStereoState*, N> states;
    std::array<SVFCoeffs*, N> current;
    std::array<SVFCoeffs*, N> target;
    int& ramp;
    bool& running;
    bool& targetActive;
    int rampLength;
    /// The warm-ducking path starts ramping as soon as it is switched on.
    bool rampsFromNeutral = false;
};

template <std::size_t N>
void applyGroup(FilterGroup<N> g, const std::array<SVFCoeffs, N>& wanted, bool isWanted, bool snap) noexcept
    TAVRIX_NONBLOCKING {
    g.targetActive = isWanted;
    if (snap) {
        for (std::size_t i = 0; i < N; ++i) {
            *g.states[i] = {};
            *g.current[i] = *g.target[i] = isWanted ? wanted[i] : SVFCoeffs::identity;
        }
        g.running = isWanted;
        g.ramp = 0;
        return;
    }
    if (isWanted) {
        if (!g.running) {
            for (std::size_t i = 0; i < N; ++i) {
                *g.states[i] = {};
                *g.current[i] = neutralForm(wanted[i]);
            }
            g.running = true;
            if (g.rampsFromNeutral) {
                for (std::size_t i = 0; i < N; ++i) *g.target[i] = wanted[i];
                g.ramp = g.rampLength;
                return;
            }
        }
        bool same = true;
        for (std::size_t i = 0; i < N; ++i) same = same && sameFilter(*g.target[i], wanted[i]);
        if (same) return;
        for (std::size_t i = 0; i < N; ++i) *g.target[i] = wanted[i];
        g.ramp = g.rampLength;
        return;
    }
    if (!g.running) return;
    std::array<SVFCoeffs, N> neutral;
    bool same = true;
    for (std::size_t i = 0; i < N; ++i) {
        neutral[i] = neutralForm(*g.current[i]);
        same = same && sameFilter(*g.target[i], neutral[i]);
    }
    if (same) return;
    for (std::size_t i = 0; i < N; ++i) *g.target[i] = neutral[i];
    g.ramp = g.rampLength;
}

std::uint64_t bit(int s) noexcept TAVRIX_NONBLOCKING { return std::uint64_t(1) << s; }

} // namespace

void DSPProcessor::applyQuickEQParameters(const DSPParamSlot& slot, bool active, bool snap) noexcept
    TAVRIX_NONBLOCKING {
    applyGroup<3>({{&quickLowState, &quickMidState, &quickHighState},
                   {&quickLowCur, &quickMidCur, &quickHighCur},
                   {&quickLowTgt, &quickMidTgt, &quickHighTgt},
                   quickRampRemaining,
                   localQuickEQRunning,
                   localQuickEQTargetActive,
                   coeffRampSamples},
                  {slot.quickEQBass, slot.quickEQMid, slot.quickEQTreble}, active, snap);
}

void DSPProcessor::applyLoudnessParameters(const DSPParamSlot& slot, bool active, bool snap) noexcept
    TAVRIX_NONBLOCKING {
    applyGroup<2>({{&loudnessLowState, &loudnessHighState},
                   {&loudnessLowCur, &loudnessHighCur},
                   {&loudnessLowTgt, &loudnessHighTgt},
                   loudnessRampRemaining,
                   localLoudnessRunning,
                   localLoudnessTargetActive,
                   coeffRampSamples},
                  {slot.loudnessLow, slot.loudnessHigh}, active, snap);
}

void DSPProcessor::applySlotTone(int index, const SlotToneSpec& spec, bool snap) noexcept TAVRIX_NONBLOCKING {
    const int f = 3 * index;
    localSlotToneHasBoost[index] = spec.hasBoost;
    applyGroup<3>({{&localSlotToneStates[f], &localSlotToneStates[f + 1], &localSlotToneStates[f + 2]},
                   {&localSlotToneCur[f], &localSlotToneCur[f + 1], &localSlotToneCur[f + 2]},
                   {&localSlotToneTgt[f], &localSlotToneTgt[f + 1], &localSlotToneTgt[f + 2]},
                   localSlotToneRamp[index],
                   localSlotToneRunning[index],
                   localSlotToneTargetActive[index],
                   coeffRampSamples},
                  {spec.low, spec.mid, spec.high}, spec.active, snap);
}

void DSPProcessor::applyWarmDuckingParameters(const MixerParamSlot& slot, bool snap) noexcept TAVRIX_NONBLOCKING {
    localSlotDuckedMask = slot.slotDuckedMask;
    localWarmDuckingEnabled = slot.warmDuckingEnabled;
    const bool wanted = slot.warmDuckingEnabled && slot.slotDuckedMask != 0;
    // While fading out the same slots stay on the low-passed path; the kernel clears the mask
    // when the fade ends.
    if (wanted) {
        bgDuckActiveSlotMask = slot.slotDuckedMask;
    } else if (snap) {
        bgDuckActiveSlotMask = 0;
    }
    applyGroup<1>({{&bgDuckLPState}, {&bgDuckLPCur}, {&bgDuckLPTgt}, bgDuckRampRemaining, bgDuckRunning,
                   bgDuckTargetActive, bgDuckRampSamples, true},
                  {slot.warmDuckingLPF}, wanted, snap);
}

void DSPProcessor::applyBassParameters(bool snap, double amount, double cutoffHz) noexcept TAVRIX_NONBLOCKING {
    const double a = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
    const double cutoff = std::isfinite(cutoffHz) ? std::clamp(cutoffHz, 55.0, 130.0) : 96.0;
    const bool active = a > 0.005;
    bassMagic.targetAmount = active ? a : 0;
    bassMagic.targetCutoffHz = cutoff;
    bassMagic.targetActive = active;
    if (snap) {
        bassMagic.reset();
        bassMagic.currentAmount = bassMagic.targetAmount;
        bassMagic.setCutoff(cutoff);
        bassMagic.isRunning = active;
    } else if (active && !bassMagic.isRunning) {
        bassMagic.reset();
        bassMagic.currentAmount = 0;
        bassMagic.setCutoff(cutoff);
        bassMagic.isRunning = true;
    }
    // Otherwise the processor ramps the amount and follows the target cutoff itself.
}

void DSPProcessor::setCrossfeedAtOnce(CrossfeedMode mode) noexcept TAVRIX_NONBLOCKING {
    resetCrossfeed();
    if (mode == CrossfeedMode::off) return;
    cfCurDirectHF = cfTgtDirectHF = directHighGain(mode);
    cfCurDirectLF = cfTgtDirectLF = directGain(mode);
    cfCurBleed = cfTgtBleed = bleedGain(mode);
    cfRunning = true;
    cfTargetOff = false;
}

void DSPProcessor::retargetCrossfeed(CrossfeedMode mode) noexcept TAVRIX_NONBLOCKING {
    const double hf = directHighGain(mode), lf = directGain(mode), bleed = bleedGain(mode);
    cfTargetOff = mode == CrossfeedMode::off;
    if (cfRunning) {
        if (std::fabs(cfTgtDirectHF - hf) > 1e-9 || std::fabs(cfTgtDirectLF - lf) > 1e-9 ||
            std::fabs(cfTgtBleed - bleed) > 1e-9) {
            cfTgtDirectHF = hf;
            cfTgtDirectLF = lf;
            cfTgtBleed = bleed;
            cfRampRemaining = cfRampSamples;
        }
    } else if (!cfTargetOff) {
        resetCrossfeed();
        cfTargetOff = false;
        cfTgtDirectHF = hf;
        cfTgtDirectLF = lf;
        cfTgtBleed = bleed;
        cfRampRemaining = cfRampSamples;
        cfRunning = true;
    }
}

void DSPProcessor::applyBandParameters(const DSPParamSlot& slot, bool snap) noexcept TAVRIX_NONBLOCKING {
    const int n = std::clamp(slot.bandCount, 0, maxBands);

    if (snap) {
        for (int s = 0; s < bandFilterSlots; ++s) {
            if (activeSlotMask & bit(s)) releaseBandSlot(s);
        }
        activeSlotMask = targetActiveMask = dynamicActiveMask = 0;
        for (int i = 0; i < n; ++i) {
            if (slot.bandKeys[i] == 0) continue;
            svfSlotKeys[i] = slot.bandKeys[i];
            svfCurrentCoeffs[i] = svfTargetCoeffs[i] = slot.coeffs[i];
            svfRampRemaining[i] = 0;
            svfStates[i] = {};
            svfDynamicStates[i] = {};
            svfDynamicStates[i].spec = slot.dynamicSpecs[i];
            activeSlotMask |= bit(i);
            targetActiveMask |= bit(i);
            if (slot.dynamicSpecs[i].active) dynamicActiveMask |= bit(i);
        }
        return;
    }

    std::uint64_t claimed = 0;
    const auto zeroEnvelopes = [this](int s, const DynamicBandSpec& spec) noexcept TAVRIX_NONBLOCKING {
        svfDynamicStates[s] = {};
        svfDynamicStates[s].spec = spec;
    };

    for (int i = 0; i < n; ++i) {
        const std::uint64_t key = slot.bandKeys[i];
        if (key == 0) continue;
        const SVFCoeffs& c = slot.coeffs[i];
        const DynamicBandSpec& spec = slot.dynamicSpecs[i];

        int found = -1;
        for (int s = 0; s < bandFilterSlots && found < 0; ++s) {
            if ((activeSlotMask & bit(s)) && svfSlotKeys[s] == key) found = s;
        }

        if (found >= 0) {
            const int s = found;
            if (!(targetActiveMask & bit(s)) && svfRampRemaining[s] < 1) {
                // It had finished fading out: come back from neutral.
                svfCurrentCoeffs[s] = neutralForm(c);
            }
            targetActiveMask |= bit(s);
            DynamicBandSpec& old = svfDynamicStates[s].spec;
            bool restart = false;
            if (spec.active) {
                dynamicActiveMask |= bit(s);
                if (old.active && old.filterType == spec.filterType) {
                    restart = std::fabs(old.freq - spec.freq) >= 1e-6 || std::fabs(old.q - spec.q) >= 1e-6 ||
                              std::fabs(old.staticGainDB - spec.staticGainDB) > 1e-6 ||
                              std::fabs(old.dynamicRangeDB - spec.dynamicRangeDB) > 1e-6 ||
                              std::fabs(old.thresholdDB - spec.thresholdDB) > 1e-6;
                    old = spec; // the detector envelopes stay
                } else {
                    zeroEnvelopes(s, spec);
                    restart = true;
                }
                svfTargetCoeffs[s] = c;
            } else if (old.active) {
                dynamicActiveMask &= ~bit(s);
                zeroEnvelopes(s, DynamicBandSpec::inactive);
                svfTargetCoeffs[s] = c;
                restart = true;
            } else if (!sameFilter(svfTargetCoeffs[s], c)) {
                svfTargetCoeffs[s] = c;
                restart = true;
            }
            if (restart) svfRampRemaining[s] = coeffRampSamples;
            claimed |= bit(s);
            continue;
        }

        int s = 0;
        if (activeSlotMask != ~std::uint64_t(0)) {
            s = std::countr_zero(~activeSlotMask);
        } else {
            // Every slot is busy: reuse the one with the least fade left, preferring slots that
            // are fading out and not claimed by an earlier band of this pass.
            std::uint64_t pool = activeSlotMask & ~targetActiveMask & ~claimed;
            if (pool == 0) pool = ~claimed;
            if (pool == 0) pool = bit(0);
            int best = -1;
            for (int t = 0; t < bandFilterSlots; ++t) {
                if (!(pool & bit(t))) continue;
                if (best < 0 || svfRampRemaining[t] < svfRampRemaining[best]) best = t;
                if (svfRampRemaining[t] == 0) break;
            }
            s = best;
        }
        svfSlotKeys[s] = key;
        svfStates[s] = {};
        zeroEnvelopes(s, spec);
        svfCurrentCoeffs[s] = neutralForm(c);
        svfTargetCoeffs[s] = c;
        svfRampRemaining[s] = coeffRampSamples;
        activeSlotMask |= bit(s);
        targetActiveMask |= bit(s);
        if (spec.active) {
            dynamicActiveMask |= bit(s);
        } else {
            dynamicActiveMask &= ~bit(s);
        }
        claimed |= bit(s);
    }

    for (int s = 0; s < bandFilterSlots; ++s) {
        if (!(activeSlotMask & bit(s)) || (claimed & bit(s))) continue;
        if (dynamicActiveMask & bit(s)) {
            dynamicActiveMask &= ~bit(s);
            zeroEnvelopes(s, DynamicBandSpec::inactive);
        }
        if (targetActiveMask & bit(s)) {
            targetActiveMask &= ~bit(s);
            const SVFCoeffs neutral = neutralForm(svfCurrentCoeffs[s]);
            if (!sameFilter(svfTargetCoeffs[s], neutral)) {
                svfTargetCoeffs[s] = neutral;
                svfRampRemaining[s] = coeffRampSamples;
            }
        }
        // The slot stays active until the cascade sees its fade-out ramp end and frees it.
    }
}

} // namespace tavrix
