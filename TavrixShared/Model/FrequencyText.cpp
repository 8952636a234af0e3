#include "TavrixShared/Model/FrequencyText.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tavrix {

namespace {

// Fixed notation of any double: at most 309 integer digits, a sign and one decimal.
std::string fixed(double x, int decimals, const char* suffix) {
    std::array<char, 400> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, decimals);
    return std::string(buf.data(), r.ptr) + suffix;
}

} // namespace

std::string formatFrequency(double freq) {
    if (!std::isfinite(freq)) return "\u2014";
    if (freq < 1000) return fixed(std::round(freq), 0, " Hz");
    const double k = freq / 1000;
    // Near-whole values read as whole kHz: "2 kHz", not "2.0 kHz".
    if (std::fabs(k - std::round(k)) < 0.05) return fixed(k, 0, " kHz");
    return fixed(k, 1, " kHz");
}

std::string musicalNoteName(double freq) {
    static constexpr std::array<const char*, 12> names = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};
    long n = 137;
    if (freq < 22000) n = std::lround(69 + 12 * std::log2(std::max(freq, 16.0) / 440));
    const long pitchClass = ((n % 12) + 12) % 12;
    const long octave = static_cast<long>(std::floor(static_cast<double>(n) / 12)) - 1;
    return std::string(names[static_cast<std::size_t>(pitchClass)]) + std::to_string(octave);
}

} // namespace tavrix
