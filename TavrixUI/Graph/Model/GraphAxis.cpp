/*
 * Converts between audio values and view positions, clamping in both directions so results stay on
 * the plot's axes.
 */
#include "TavrixUI/Graph/Model/GraphAxis.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::GraphAxis {

double plotSize(double extent, double padLow, double padHigh) {
    const double size = extent - padLow - padHigh;
    // Written as >= so that a not-a-number size fails the test and takes the minimum.
    return size >= minimumPlotSize ? size : minimumPlotSize;
}

double x(double freq, double padL, double plotW) {
    const double f = std::max(freq, 20.0);
    // From 20 kHz up the constant puts the point exactly on the right edge. 200 Hz lands one third
    // across.
    const double L = freq < 20000 ? std::log10(f) : logMaxFrequency;
    return padL + (L - logMinFrequency) / logDecades * plotW;
}

double y(double levelDB, double padT, double plotH) {
    const double t = levelDB >= topLevelDB ? 0 : (topLevelDB - std::max(levelDB, -topLevelDB)) / levelSpanDB;
    return padT + t * plotH;
}

double frequency(double x, double padL, double plotW) {
    double t = x - padL;
    // Skipping the division for tiny plots avoids dividing by zero.
    if (plotW >= 1) t /= plotW;
    t = std::clamp(t, 0.0, 1.0);
    return std::pow(10.0, logMinFrequency + t * logDecades);
}

double level(double y, double padT, double plotH) {
    double u = y - padT;
    if (plotH >= 1) u /= plotH;
    u = std::clamp(u, 0.0, 1.0);
    return topLevelDB - levelSpanDB * u;
}

} // namespace tavrix::GraphAxis
