#pragma once
// The shapes of the status-item glyphs on an 18 × 18 point canvas (origin bottom left, y up),
// snapped to the device pixels of a scale. Pure functions without a toolkit: any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace tavrix::MenuBarIconRenderer {

/// Which mixer glyph the status item shows.
struct MixerVariant {
    enum class Kind { micLocked, normal, eqActive, pureMixer, masterMuted, focusBubble };
    Kind kind = Kind::normal;
    /// Only for `micLocked`: some inputs stayed uncontrollable.
    bool partial = false;

    static MixerVariant micLocked(bool partial) { return {Kind::micLocked, partial}; }
    static MixerVariant normal() { return {Kind::normal, false}; }
    static MixerVariant eqActive() { return {Kind::eqActive, false}; }
    static MixerVariant pureMixer() { return {Kind::pureMixer, false}; }
    static MixerVariant masterMuted() { return {Kind::masterMuted, false}; }
    static MixerVariant focusBubble() { return {Kind::focusBubble, false}; }

    /// The coloured microphone glyph is the only one not drawn as a template.
    bool isTemplate() const { return kind != Kind::micLocked; }
    bool operator==(const MixerVariant& o) const {
        return kind == o.kind && (kind != Kind::micLocked || partial == o.partial);
    }
};

struct MixerVariantHash {
    std::size_t operator()(const MixerVariant& v) const {
        if (v.kind == MixerVariant::Kind::micLocked) return 10 + (v.partial ? 1 : 0);
        return static_cast<std::size_t>(v.kind) - 1;
    }
};

inline constexpr double canvasSize = 18.0;
inline constexpr std::array<double, 3> knotPositions = {4.0, 9.0, 14.0};

struct IconPoint {
    double x = 0;
    double y = 0;
    bool operator==(const IconPoint&) const = default;
};

struct IconRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double radius = 0;
    bool operator==(const IconRect&) const = default;
};

/// The device scale of a context whose unit square is `unitWidthInDevice` wide: rounded, at least 1.
int deviceScale(double unitWidthInDevice);
/// A coordinate or length on the device grid.
double snap(double v, int scale);
/// A thickness of `t` points, at least one device pixel.
double tw(double t, int scale);
/// The coordinate moved so that a line of width `lineWidth` lies on whole device pixels.
double pixelAlignedCoordinate(double v, double lineWidth, int scale);

/// The glyph's curve shape: a low bump, a dip at the middle knot, a high bump.
double curveShape(double x);
/// The 49 points of the curve with base `base` and amplitude `amplitude`, from x 1.5 to 16.5.
std::vector<IconPoint> curvePoints(double base, double amplitude);

/// Tracks and bars of `normal`, `eqActive` and `masterMuted`, one per knot.
struct BarGeometry {
    std::array<IconRect, 3> tracks;
    std::array<IconRect, 3> bars;
    double trackAlpha = 0;
    double barAlpha = 0;
};
/// Only for the three bar variants; another kind gives the `normal` bars.
BarGeometry barGeometry(MixerVariant::Kind kind, int scale);

struct FaderGeometry {
    std::optional<IconRect> upper;
    std::optional<IconRect> lower;
    IconRect knob;
};
/// The three faders of `pureMixer`.
std::array<FaderGeometry, 3> faderGeometry(int scale);

struct FocusBubbleGeometry {
    std::array<IconRect, 2> sideBars;
    IconRect centreBar;
};
FocusBubbleGeometry focusBubbleGeometry(int scale);

/// The microphone's stem and foot in the `micLocked` glyph.
struct MicrophoneStrokes {
    IconPoint stemTop;
    IconPoint stemBottom;
    IconPoint footLeft;
    IconPoint footRight;
};
MicrophoneStrokes microphoneStrokes(int scale);

/// The baseline of the equalizer glyph.
double eqBaseline(int scale);

} // namespace tavrix::MenuBarIconRenderer
