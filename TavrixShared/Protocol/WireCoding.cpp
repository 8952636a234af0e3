/*
 * Rewrites whole floating-point numbers in a JSON tree as integers, in place: 1000.0 becomes 1000,
 * while -3.5, -0.0, NaN, infinities and magnitudes from 2^63 up stay floating.
 */
#include "TavrixShared/Protocol/WireCoding.hpp"

#include <cmath>

namespace tavrix::wire {

void writeWholeNumbersAsIntegers(json::Value& v) {
    switch (v.type()) {
    case json::Value::value_t::number_float: {
        const double d = v.get<double>();
        // 2^63 is the first double past int64's range.
        if (d == std::trunc(d) && std::fabs(d) < 9223372036854775808.0 && !(d == 0 && std::signbit(d)))
            v = static_cast<int64_t>(d);
        break;
    }
    case json::Value::value_t::array:
    case json::Value::value_t::object:
        // Iterates by reference, so nested values are changed in the tree itself.
        for (auto& child : v) writeWholeNumbersAsIntegers(child);
        break;
    default: break;
    }
}

} // namespace tavrix::wire
