#pragma once
// The small observable models and values that live beside the store and that the graph, the
// band inspector, the mixer and the numeric popover share. Main thread only.

#include "TavrixUI/Store/Published.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

/// The app row under the pointer in the mixer.
class MixerHoverModel {
public:
    ChangeNotifier notifier;
    OwnedPublished<std::optional<std::string>, MixerHoverModel> hoveredAppKey{notifier, std::nullopt};

    /// The pointer is over this application's row.
    void hover(std::string appKey) { hoveredAppKey.set(std::move(appKey)); }
    /// The pointer left this application's row; a hover another row took meanwhile stays.
    void endHover(const std::string& appKey) {
        if (hoveredAppKey() == appKey) hoveredAppKey.set(std::nullopt);
    }
    void clear() { hoveredAppKey.set(std::nullopt); }
};

struct GraphPoint {
    double x = 0;
    double y = 0;
    bool operator==(const GraphPoint&) const = default;
};

/// The graph's hover readout.
class CrosshairHUDState {
public:
    ChangeNotifier notifier;
    Published<std::optional<double>> freq{notifier, std::nullopt};
    Published<std::optional<double>> db{notifier, std::nullopt};
    Published<std::optional<GraphPoint>> point{notifier, std::nullopt};

    /// All three to none; nothing is written when they are none already.
    void clear();
    /// Writes nothing while the point moved under 0.25 on both axes and the level under
    /// 0.02 dB (the frequency is not compared); else frequency, level and point, each publishing.
    void update(double freq, double db, GraphPoint point);
};

/// Hovered and dragged bands of the graph.
class BandInteractionState {
public:
    ChangeNotifier notifier;
    Published<std::optional<UUID>> hoveredBandID{notifier, std::nullopt};
    Published<std::optional<UUID>> draggingBandID{notifier, std::nullopt};
    Published<std::optional<UUID>> dynamicDragBandID{notifier, std::nullopt};
    /// The range shown while a dynamic range is dragged.
    Published<std::optional<double>> dynamicDragRangeDB{notifier, std::nullopt};

    /// Each field that is set to none, in declaration order, so an idle clear publishes nothing.
    void clear();
};

/// The visible height of the screen that holds the mixer popover.
class PopoverLayoutMetrics {
public:
    static constexpr double defaultVisibleHeight = 920;
    static constexpr double minimumVisibleHeight = 420;

    ChangeNotifier notifier;
    OwnedPublished<double, PopoverLayoutMetrics> screenVisibleHeight{notifier, defaultVisibleHeight};

    /// A height that is not finite counts as the default; raised to the minimum; stored only
    /// when it moves more than one point.
    void updateVisibleHeight(double height);
};

/// The numeric field of a band that a numeric-entry popover edits.
enum class NumericFieldKind { gain, freq, q, dynamicRange, dynamicThreshold };
std::string_view toRaw(NumericFieldKind kind);

struct BandEditTarget {
    UUID bandID;
    NumericFieldKind field = NumericFieldKind::gain;

    /// The band id's text, an underscore and the field's case name.
    std::string id() const;
    bool operator==(const BandEditTarget&) const = default;
};

} // namespace tavrix
