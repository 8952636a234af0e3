/*
 * Turns numbers into text through std::to_chars, which ignores the locale, so no separator ever
 * has to be corrected afterwards. Non-finite doubles are answered before any conversion. The
 * shortest form takes its digits and exponent from one scientific conversion and then lays them
 * out again by hand, because the layout log lines need is not one that to_chars offers.
 */
#include "TavrixShared/Support/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace tavrix {

std::string fixedText(double value, int decimals) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) std::abort(); // 400 bytes hold every finite double at up to 60 places
    return std::string(buffer, r.ptr);
}

std::string integerText(int64_t value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string shortestText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits and their exponent, from the scientific form "d.ddde±x".
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string sci(buffer, r.ptr);
    const bool negative = sci.front() == '-';
    // For 48000.0 the text is "4.8e+04": the digits become "48" and the exponent 4.
    const size_t e = sci.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    const int exponent = std::atoi(sci.c_str() + e + 1);

    std::string out = negative ? "-" : "";
    // Exponential form for tiny values and for magnitudes beyond the doubles' exact integers.
    if (exponent < -4 || std::fabs(value) > 18014398509481984.0 /* 2^54 */) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
        return out;
    }
    if (exponent < 0) {
        // 0.00012 has digits "12" and exponent -4, so three zeros go in front.
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        return out;
    }
    // Digits before the point: 48000.0 has whole = 5, so "48" gains three zeros and ".0", while
    // 123.45 splits "12345" after 3.
    const auto whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits + std::string(whole - digits.size(), '0') + ".0";
    } else {
        out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return out;
}

} // namespace tavrix
