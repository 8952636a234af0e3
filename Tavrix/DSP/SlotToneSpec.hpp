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

} // namespace tavrix
