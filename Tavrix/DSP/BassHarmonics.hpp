#pragma once
// Harmonic generation in the bass processor: the magnitudes and the second and third
// harmonics of the whole band and of each sub-band, and their synthesis into the wet signal
// by the polyphony weight and the gate.

#include "Tavrix/DSP/BassBlock.hpp"

namespace tavrix::bass {

/// Magnitudes, harmonics and the terms of the transient, coherence and excess measures.
inline void measureBands(const BassBlock b, int n) noexcept {
    const F64x2 zero = F64x2::splat(0), one = F64x2::splat(1);
    for (int i = 0; i < n; i += 2) {
        F64x2 reW, imW, re1, im1, re2, im2, re3, im3;
        loadParts(b.zW + 2 * i, reW, imW);
        loadParts(b.z1 + 2 * i, re1, im1);
        loadParts(b.z2 + 2 * i, re2, im2);
        loadParts(b.z3 + 2 * i, re3, im3);
        const F64x2 eW = magnitude(reW, imW);
        const F64x2 e1 = magnitude(re1, im1);
        const F64x2 e2 = magnitude(re2, im2);
        const F64x2 e3 = magnitude(re3, im3);
        eW.store(b.eW + i);
        e1.store(b.e1 + i);
        e2.store(b.e2 + i);
        e3.store(b.e3 + i);

        harmonic2(reW, imW, eW).store(b.h2W + i);
        (harmonic2(re3, im3, e3) + harmonic2(re1, im1, e1) - harmonic2(re2, im2, e2)).store(b.bandH2 + i);
        (0.08 * harmonic3(re3, im3, e3) + 0.25 * harmonic3(re2, im2, e2) + 0.48 * harmonic3(re1, im1, e1))
            .store(b.bandH3 + i);
        (0.5 * harmonic3(reW, imW, eW)).store(b.h3In + i);

        // The whole-band envelope running ahead of the sub-bands marks a transient (a kick).
        const F64x2 sum = e1 + e2 + e3;
        clamp(3.5 * (eW - 1.15 * sum) / (eW + 1e-5), zero, one).store(b.kick + i);
        (sum + 1e-7).store(b.sumE + i);

        storePairs(b.cohDen + 2 * i, e1 * e2, e2 * e3);
        storePairs(b.coh12 + 2 * i, re1 * re2 + im1 * im2, im1 * re2 - re1 * im2);
        storePairs(b.coh23 + 2 * i, re2 * re3 + im2 * im3, im2 * re3 - re2 * im3);

        const F64x2 P2 = e1 * e1 + e2 * e2 + e3 * e3;
        sqrt(P2).store(b.rootP2 + i);
        (P2 + 2.0 * e1 * e3).store(b.sumP + i);
    }
}

/// The harmonics mixed by the polyphony weight V, gated and level-limited: the wet signal
/// before the band limits.
inline void synthesize(const BassBlock b, const OutputBuffers out, int n) noexcept {
    const F64x2 zero = F64x2::splat(0);
    for (int i = 0; i < n; i += 2) {
        const F64x2 V = F64x2::load(b.V + i);
        const F64x2 gate = F64x2::load(b.gate + i);
        const F64x2 H2 = F64x2::load(b.bandH2U + i) * V + F64x2::load(b.h2W + i) * (1.0 - V);
        const F64x2 H3 = F64x2::load(b.bandH3 + i) * V + F64x2::load(b.h3In + i) * (1.0 - V);
        // Half gain at an envelope of 0.015: a steep gate that keeps noise out of the wet path.
        const F64x2 gq = min(gate, F64x2::splat(16));
        const F64x2 y = gq * gq * gq * gq;
        const F64x2 G = select(gate > F64x2::splat(1e-9), y / (y + 5.0625e-8), zero);
        (F64x2::load(b.gain + i) * G / (4.6 * gate + 1.0) / F64x2::load(b.dryDen + i) * (H2 + H3)).store(out.wet + i);
    }
}

} // namespace tavrix::bass
