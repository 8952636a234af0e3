#pragma once
// A logarithmic frequency grid from 20 Hz to 20 kHz with the trigonometric terms of every point,
// so a cascade of biquad sections is evaluated in dB without any trigonometry per drawing.
// Tables are immutable once built and readable from any thread; `shared` hands out cached ones
// (at most 16, the cache starting over when a seventeenth key arrives) and may be called from
// any thread.

#include "TavrixShared/Model/FilterMath.hpp"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace tavrix {

class EQCurveTrigLUT final {
public:
    /// Builds a table without the cache: steps raised to at least 8, a rate that is not finite
    /// counts as 48,000 Hz and any other is raised to at least 8,000 Hz.
    EQCurveTrigLUT(int steps, double sampleRate);

    /// The cached table for steps clamped to 8...2048 and the rate made finite, raised to at
    /// least 8,000 Hz and rounded to whole hertz; built outside the lock on a miss.
    static std::shared_ptr<const EQCurveTrigLUT> shared(int steps, double sampleRate);

    /// The cascade's level in dB plus the offset at every point; the offset alone at points at
    /// or above 0.49 of the rate, and everywhere for an empty cascade.
    std::vector<double> responseDB(std::span<const BiquadCoeffs> cascade, double offsetDB) const;
    /// One section's level in dB at every valid point (floored at -180 dB), 0 elsewhere; `out`
    /// is first made `count` zeros when its length differs.
    void bandResponseDB(const BiquadCoeffs& section, std::vector<double>& out) const;
    /// The cascade at one frequency plus the offset, without a table; the offset for an empty
    /// cascade or a frequency that is not finite, not above 0 or not below 0.49 of the rate.
    static double responseDBAtFrequency(std::span<const BiquadCoeffs> cascade, double offsetDB, double freq,
                                        double sampleRate);

    const int steps;
    const int count;
    const double sampleRate;
    /// The leading points below 0.49 of the rate; only these are evaluated.
    const int validCount;
    const std::vector<double> fracs;
    const std::vector<double> freqs;
    const std::vector<double> cosW;
    const std::vector<double> cos2W;
    /// sin²(ω/2) of each point.
    const std::vector<double> phi;
    const int validVecCount;
    /// φ of the valid points four to a group, the last group padded with 0, and their squares.
    const std::vector<std::array<double, 4>> phi4;
    const std::vector<std::array<double, 4>> phi2_4;

private:
    struct Grid;
    explicit EQCurveTrigLUT(Grid grid);
};

} // namespace tavrix
