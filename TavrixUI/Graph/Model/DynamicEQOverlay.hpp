#pragma once
// Point builder of the dynamic-EQ overlay: per dynamic band the envelope it can reach, its range
// marker and node ring, and while it moves the live curve and gauge; then the whole response
// with the live gains. Main thread.

#include "TavrixUI/Graph/Model/GraphCurves.hpp"

namespace tavrix {

struct DynamicEQOverlayInput {
    std::vector<EQBand> bands;
    double preamp = 0;
    QuickEQOffset quickEQOffset;
    double sampleRate = 48000;
    bool eqEffectActive = true;
    std::optional<UUID> soloBandID;
    GraphGeometry geometry;
    ColorScheme scheme = ColorScheme::dark;
    AppThemeMode themeMode = AppThemeMode::system;
    bool reduceTransparency = false;

    ThemePalette palette() const { return {scheme, themeMode, reduceTransparency}; }
    /// No band soloed and some enabled gain-type band with an active dynamic range.
    bool hasVisibleDynamics() const;
    bool operator==(const DynamicEQOverlayInput&) const = default;
};

struct DynamicBandOverlay {
    size_t index = 0;
    PaletteColor accent;
    GraphPolyline envelope;
    GraphPolyline staticCurve;
    double xn = 0, yn = 0, ye = 0;
    /// Present only while |delta| exceeds 0.04 dB.
    std::optional<GraphPolyline> live;
    /// Gauge fraction 0.05...1 and its direction (clockwise on screen for a boost).
    double gauge = 0;
    bool boost = true;
};

struct DynamicEQOverlayDrawing {
    std::vector<DynamicBandOverlay> bands;
    /// The whole response with the live gains, when some band moves.
    std::optional<GraphPolyline> liveComposite;

    static DynamicEQOverlayDrawing build(const DynamicEQOverlayInput& input, std::span<const float> deltasDB);
};

} // namespace tavrix
