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
    applyGroup<3>({{&rt_.quickLowState, &rt_.quickMidState, &rt_.quickHighState},
                   {&rt_.quickLowCur, &rt_.quickMidCur, &rt_.quickHighCur},
                   {&rt_.quickLowTgt, &rt_.quickMidTgt, &rt_.quickHighTgt},
                   rt_.quickRampRemaining,
                   rt_.localQuickEQRunning,
                   rt_.localQuickEQTargetActive,
                   rt_.coeffRampSamples},
                  {slot.quickEQBass, slot.quickEQMid, slot.quickEQTreble}, active, snap);
}

void DSPProcessor::applyLoudnessParameters(const DSPParamSlot& slot, bool active, bool snap) noexcept
    TAVRIX_NONBLOCKING {
    applyGroup<2>({{&rt_.loudnessLowState, &rt_.loudnessHighState},
                   {&rt_.loudnessLowCur, &rt_.loudnessHighCur},
                   {&rt_.loudnessLowTgt, &rt_.loudnessHighTgt},
                   rt_.loudnessRampRemaining,
                   rt_.localLoudnessRunning,
                   rt_.localLoudnessTargetActive,
                   rt_.coeffRampSamples},
                  {slot.loudnessLow, slot.loudnessHigh}, active, snap);
}

void DSPProcessor::applySlotTone(int index, const SlotToneSpec& spec, bool snap) noexcept TAVRIX_NONBLOCKING {
    const int f = 3 * index;
    rt_.localSlotToneHasBoost[index] = spec.hasBoost;
    applyGroup<3>({{&rt_.localSlotToneStates[f], &rt_.localSlotToneStates[f + 1], &rt_.localSlotToneStates[f + 2]},
                   {&rt_.localSlotToneCur[f], &rt_.localSlotToneCur[f + 1], &rt_.localSlotToneCur[f + 2]},
                   {&rt_.localSlotToneTgt[f], &rt_.localSlotToneTgt[f + 1], &rt_.localSlotToneTgt[f + 2]},
                   rt_.localSlotToneRamp[index],
                   rt_.localSlotToneRunning[index],
                   rt_.localSlotToneTargetActive[index],
                   rt_.coeffRampSamples},
                  {spec.low, spec.mid, spec.high}, spec.active, snap);
}

void DSPProcessor::applyWarmDuckingParameters(const MixerParamSlot& slot, bool snap) noexcept TAVRIX_NONBLOCKING {
    const bool wanted = slot.warmDuckingEnabled && slot.slotDuckedMask != 0;
    // While fading out the same slots stay on the low-passed path; the kernel clears the mask
    // when the fade ends.
    if (wanted) {
        rt_.bgDuckActiveSlotMask = slot.slotDuckedMask;
    } else if (snap) {
        rt_.bgDuckActiveSlotMask = 0;
    }
    applyGroup<1>({{&rt_.bgDuckLPState}, {&rt_.bgDuckLPCur}, {&rt_.bgDuckLPTgt}, rt_.bgDuckRampRemaining, rt_.bgDuckRunning,
                   rt_.bgDuckTargetActive, rt_.bgDuckRampSamples, true},
                  {slot.warmDuckingLPF}, wanted, snap);
}

void DSPProcessor::applyBassParameters(bool snap, double amount, double cutoffHz) noexcept TAVRIX_NONBLOCKING {
    const double a = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
    const double cutoff = std::isfinite(cutoffHz) ? std::clamp(cutoffHz, 55.0, 130.0) : 96.0;
    const bool active = a > 0.005;
    rt_.bassMagic.targetAmount = active ? a : 0;
    rt_.bassMagic.targetCutoffHz = cutoff;
    rt_.bassMagic.targetActive = active;
    if (snap) {
        rt_.bassMagic.reset();
        rt_.bassMagic.currentAmount = rt_.bassMagic.targetAmount;
        rt_.bassMagic.setCutoff(cutoff);
        rt_.bassMagic.isRunning = active;
    } else if (active && !rt_.bassMagic.isRunning) {
        rt_.bassMagic.reset();
        rt_.bassMagic.currentAmount = 0;
        rt_.bassMagic.setCutoff(cutoff);
        rt_.bassMagic.isRunning = true;
    }
    // Otherwise the processor ramps the amount and follows the target cutoff itself.
}

void DSPProcessor::setCrossfeedAtOnce(CrossfeedMode mode) noexcept TAVRIX_NONBLOCKING {
    resetCrossfeed();
    if (mode == CrossfeedMode::off) return;
    rt_.cfCurDirectHF = rt_.cfTgtDirectHF = directHighGain(mode);
    rt_.cfCurDirectLF = rt_.cfTgtDirectLF = directGain(mode);
    rt_.cfCurBleed = rt_.cfTgtBleed = bleedGain(mode);
    rt_.cfRunning = true;
    rt_.cfTargetOff = false;
}

void DSPProcessor::retargetCrossfeed(CrossfeedMode mode) noexcept TAVRIX_NONBLOCKING {
    const double hf = directHighGain(mode), lf = directGain(mode), bleed = bleedGain(mode);
    rt_.cfTargetOff = mode == CrossfeedMode::off;
    if (rt_.cfRunning) {
        if (std::fabs(rt_.cfTgtDirectHF - hf) > 1e-9 || std::fabs(rt_.cfTgtDirectLF - lf) > 1e-9 ||
            std::fabs(rt_.cfTgtBleed - bleed) > 1e-9) {
            rt_.cfTgtDirectHF = hf;
            rt_.cfTgtDirectLF = lf;
            rt_.cfTgtBleed = bleed;
            rt_.cfRampRemaining = rt_.cfRampSamples;
        }
    } else if (!rt_.cfTargetOff) {
        resetCrossfeed();
        rt_.cfTargetOff = false;
        rt_.cfTgtDirectHF = hf;
        rt_.cfTgtDirectLF = lf;
        rt_.cfTgtBleed = bleed;
        rt_.cfRampRemaining = rt_.cfRampSamples;
        rt_.cfRunning = true;
    }
}

void DSPProcessor::applyBandParameters(const DSPParamSlot& slot, bool snap) noexcept TAVRIX_NONBLOCKING {
    const int n = std::clamp(slot.bandCount, 0, maxBands);

    if (snap) {
        for (int s = 0; s < bandFilterSlots; ++s) {
            if (rt_.activeSlotMask & bit(s)) releaseBandSlot(s);
        }
        rt_.activeSlotMask = rt_.targetActiveMask = rt_.dynamicActiveMask = 0;
        for (int i = 0; i < n; ++i) {
            if (slot.bandKeys[i] == 0) continue;
            rt_.svfSlotKeys[i] = slot.bandKeys[i];
            rt_.svfCurrentCoeffs[i] = rt_.svfTargetCoeffs[i] = slot.coeffs[i];
            rt_.svfRampRemaining[i] = 0;
            rt_.svfStates[i] = {};
            rt_.svfDynamicStates[i] = {};
            rt_.svfDynamicStates[i].spec = slot.dynamicSpecs[i];
            rt_.activeSlotMask |= bit(i);
            rt_.targetActiveMask |= bit(i);
            if (slot.dynamicSpecs[i].active) rt_.dynamicActiveMask |= bit(i);
        }
        return;
    }

    std::uint64_t claimed = 0;
    const auto zeroEnvelopes = [this](int s, const DynamicBandSpec& spec) noexcept TAVRIX_NONBLOCKING {
        rt_.svfDynamicStates[s] = {};
        rt_.svfDynamicStates[s].spec = spec;
    };

    for (int i = 0; i < n; ++i) {
        const std::uint64_t key = slot.bandKeys[i];
        if (key == 0) continue;
        const SVFCoeffs& c = slot.coeffs[i];
        const DynamicBandSpec& spec = slot.dynamicSpecs[i];

        int found = -1;
        for (int s = 0; s < bandFilterSlots && found < 0; ++s) {
            if ((rt_.activeSlotMask & bit(s)) && rt_.svfSlotKeys[s] == key) found = s;
        }

        if (found >= 0) {
            const int s = found;
            if (!(rt_.targetActiveMask & bit(s)) && rt_.svfRampRemaining[s] < 1) {
                // It had finished fading out: come back from neutral.
                rt_.svfCurrentCoeffs[s] = neutralForm(c);
            }
            rt_.targetActiveMask |= bit(s);
            DynamicBandSpec& old = rt_.svfDynamicStates[s].spec;
            bool restart = false;
            if (spec.active) {
                rt_.dynamicActiveMask |= bit(s);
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
                rt_.svfTargetCoeffs[s] = c;
            } else if (old.active) {
                rt_.dynamicActiveMask &= ~bit(s);
                zeroEnvelopes(s, DynamicBandSpec::inactive);
                rt_.svfTargetCoeffs[s] = c;
                restart = true;
            } else if (!sameFilter(rt_.svfTargetCoeffs[s], c)) {
                rt_.svfTargetCoeffs[s] = c;
                restart = true;
            }
            if (restart) rt_.svfRampRemaining[s] = rt_.coeffRampSamples;
            claimed |= bit(s);
            continue;
        }

        int s = 0;
        if (rt_.activeSlotMask != ~std::uint64_t(0)) {
            s = std::countr_zero(~rt_.activeSlotMask);
        } else {
            // Every slot is busy: reuse the one with the least fade left, preferring slots that
            // are fading out and not claimed by an earlier band of this pass.
            std::uint64_t pool = rt_.activeSlotMask & ~rt_.targetActiveMask & ~claimed;
            if (pool == 0) pool = ~claimed;
            if (pool == 0) pool = bit(0);
            int best = -1;
            for (int t = 0; t < bandFilterSlots; ++t) {
                if (!(pool & bit(t))) continue;
                if (best < 0 || rt_.svfRampRemaining[t] < rt_.svfRampRemaining[best]) best = t;
                if (rt_.svfRampRemaining[t] == 0) break;
            }
            s = best;
        }
        rt_.svfSlotKeys[s] = key;
        rt_.svfStates[s] = {};
        zeroEnvelopes(s, spec);
        rt_.svfCurrentCoeffs[s] = neutralForm(c);
        rt_.svfTargetCoeffs[s] = c;
        rt_.svfRampRemaining[s] = rt_.coeffRampSamples;
        rt_.activeSlotMask |= bit(s);
        rt_.targetActiveMask |= bit(s);
        if (spec.active) {
            rt_.dynamicActiveMask |= bit(s);
        } else {
            rt_.dynamicActiveMask &= ~bit(s);
        }
        claimed |= bit(s);
    }

    for (int s = 0; s < bandFilterSlots; ++s) {
        if (!(rt_.activeSlotMask & bit(s)) || (claimed & bit(s))) continue;
        if (rt_.dynamicActiveMask & bit(s)) {
            rt_.dynamicActiveMask &= ~bit(s);
            zeroEnvelopes(s, DynamicBandSpec::inactive);
        }
        if (rt_.targetActiveMask & bit(s)) {
            rt_.targetActiveMask &= ~bit(s);
            const SVFCoeffs neutral = neutralForm(rt_.svfCurrentCoeffs[s]);
            if (!sameFilter(rt_.svfTargetCoeffs[s], neutral)) {
                rt_.svfTargetCoeffs[s] = neutral;
                rt_.svfRampRemaining[s] = rt_.coeffRampSamples;
            }
        }
        // The slot stays active until the cascade sees its fade-out ramp end and frees it.
    }
}

} // namespace tavrix
