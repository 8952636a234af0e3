#include "TavrixShared/Support/Rounding.hpp"

#include <cmath>

namespace tavrix {

double roundHalfAwayFromZero(double value) {
    return std::round(value);
}

double roundToDecimalPlaces(double value, int places) {
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

std::optional<int64_t> roundedInt64(double value) {
    const double r = std::round(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(r);
}

} // namespace tavrix
