#pragma once
// The response graph's one coordinate system: a logarithmic frequency axis from 20 Hz at the
// plot's left edge to 20 kHz at its right edge and a level axis from +26 dB at the top to
// -26 dB at the bottom, inside four paddings. View coordinates: origin top left, y downwards.
// Any thread (plain values).

#include <array>

namespace tavrix {

namespace GraphAxis {

inline constexpr double logMinFrequency = 1.3010299956639813;
inline constexpr double logMaxFrequency = 4.301029995663981;
inline constexpr double logDecades = 3.0;
inline constexpr double topLevelDB = 26;
inline constexpr double levelSpanDB = 52;
inline constexpr std::array<double, 10> frequencyGridLines = {20,   50,   100,  200,  500,
                                                              1000, 2000, 5000, 10000, 20000};
inline constexpr std::array<double, 7> levelGridLines = {24, 12, 6, 0, -6, -12, -24};
/// The smallest plot side; a smaller or not-a-number size becomes this.
inline constexpr double minimumPlotSize = 10;

/// w − padL − padR (or h − padT − padB) raised to the 10-point floor.
double plotSize(double extent, double padLow, double padHigh);

double x(double freq, double padL, double plotW);
double y(double levelDB, double padT, double plotH);
/// Clamped to 20 Hz...20 kHz; the offset is divided by plotW only when plotW is at least 1.
double frequency(double x, double padL, double plotW);
/// Clamped to ±26 dB; the offset is divided by plotH only when plotH is at least 1.
double level(double y, double padT, double plotH);

} // namespace GraphAxis

/// A graph view's size and paddings with the floored plot every layer but the crosshair uses.
struct GraphGeometry {
    double width = 0;
    double height = 0;
    double padL = 32;
    double padR = 12;
    double padT = 10;
    double padB = 22;

    double plotW() const { return GraphAxis::plotSize(width, padL, padR); }
    double plotH() const { return GraphAxis::plotSize(height, padT, padB); }
    /// The 0 dB line, baseline of the curve fills.
    double zeroY() const { return padT + 0.5 * plotH(); }
    double x(double freq) const { return GraphAxis::x(freq, padL, plotW()); }
    double y(double levelDB) const { return GraphAxis::y(levelDB, padT, plotH()); }

    bool operator==(const GraphGeometry&) const = default;
};

} // namespace tavrix
