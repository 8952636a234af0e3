#pragma once
// A parameter's range and its snap to the top, stated once for every place that takes the value:
// the UI keeps its local copy with it and the core, the trust boundary, clamps again with the same.

#include <algorithm>

namespace tavrix {

template <class T> struct ParameterRange {
    T lower;
    T upper;
    /// What a value that is not a number becomes.
    T notANumber;
    /// From here up a value is taken as exactly `upper`.
    T snapsToUpperFrom;

    /// NaN becomes `notANumber`; any other value, an infinity too, is held to lower…upper.
    constexpr T clamped(T value) const { return value != value ? notANumber : std::clamp(value, lower, upper); }
    constexpr T snapped(T value) const { return value >= snapsToUpperFrom ? upper : value; }
};

namespace MasterVolume {

/// The master volume's slider level; in software a level this close to full is full.
inline constexpr ParameterRange<float> level{0.0f, 1.0f, 1.0f, 0.992f};
/// The software master's linear gain; no snap.
inline constexpr ParameterRange<double> softwareGain{0.0, 1.0, 1.0, 1.0};
/// A level above this unmutes the output; at or below it the master is silent.
inline constexpr float audibleAbove = 0.005f;
/// Below this the software master attenuates.
inline constexpr float fullLevel = 0.995f;

} // namespace MasterVolume

} // namespace tavrix
