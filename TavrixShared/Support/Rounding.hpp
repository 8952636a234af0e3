#pragma once
// Rounding to the nearest value with halves away from zero (0.5 -> 1, -0.5 -> -1), the rule
// every displayed and stored rounding of the system follows.

#include <cstdint>
#include <optional>

namespace tavrix {

/// The nearest whole number, halves away from zero; NaN and infinities come back unchanged.
double roundHalfAwayFromZero(double value);

/// Rounded to `places` decimal places the way displays do it: multiply by 10^places, round
/// halves away from zero, divide again (0.05 -> 0.1, 12.34 -> 12.3 for one place).
double roundToDecimalPlaces(double value, int places);

/// The nearest whole number as an integer; none for NaN, infinities and values outside Int64.
std::optional<int64_t> roundedInt64(double value);

} // namespace tavrix
