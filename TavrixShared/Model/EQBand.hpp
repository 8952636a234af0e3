#pragma once
// One band of an equalizer curve. Stored values are not clamped: any double may be held;
// clamping happens where values are used (the effective accessors, the coefficient math)
// and where they come from outside (the input sanitizer).

#include "TavrixShared/Model/FilterType.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <optional>
#include <string>

namespace tavrix {

struct EQBand {
    static constexpr double defaultDynamicThresholdDB = -24.0;
    static constexpr double dynamicRangeActivationEpsilon = 0.05;

    UUID id;
    std::string name;
    FilterType type = FilterType::peaking;
    double freq = 1000;
    double q = 1;
    double gain = 0;
    bool enabled = true;
    std::optional<double> dynamicRangeDB;
    std::optional<double> dynamicThresholdDB;

    /// 0 unless a gain type with a finite range; then clamped to ±24 dB, and 0 below 0.05 dB.
    double effectiveDynamicRangeDB() const;
    /// The threshold clamped to [-60, 0] dB when present and finite, else -24 dB.
    double effectiveDynamicThresholdDB() const;
    bool isDynamicActive() const;

    // IEEE comparison: a band holding a NaN is never equal to itself.
    bool operator==(const EQBand&) const = default;
};

template <> struct json::Codec<EQBand> {
    static EQBand decode(const Value& v, const Path& p);
    static Value encode(const EQBand& b, const Path& p);
};

} // namespace tavrix
