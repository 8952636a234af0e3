#pragma once
// The three tone filters of one application slot (low shelf, mid peak, high shelf), as the
// writer side designs them from the application's tone trim and the render glides to them.

#include "Tavrix/DSP/SVFCoeffs.hpp"

namespace tavrix {

struct SlotToneSpec {
    bool active = false;
    /// At least one trim boosts; the render then keeps the limiter in the chain.
    bool hasBoost = false;
    SVFCoeffs low = SVFCoeffs::identity;
    SVFCoeffs mid = SVFCoeffs::identity;
    SVFCoeffs high = SVFCoeffs::identity;

    /// Inactive, no boost, three identity filters.
    static const SlotToneSpec neutral;

    bool operator==(const SlotToneSpec&) const = default;
};

inline constexpr SlotToneSpec SlotToneSpec::neutral{};

/// The tone of one application from its trims in dB, at a rate. The trims are sanitized first
/// (non-finite 0, ±12 dB, dead zone 0.05 dB, 0.1 dB steps); with all three within 0.05 dB the
/// result is the neutral spec, otherwise a trim within 0.05 dB designs an identity filter.
/// A cut is no boost. Pure.
SlotToneSpec makeSlotToneSpec(double bassDB, double midDB, double trebleDB, double sampleRate);

} // namespace tavrix
